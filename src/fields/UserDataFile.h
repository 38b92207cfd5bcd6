#pragma once

#include "fields/FieldDefinitions.h"

#include <nlohmann/json.hpp>

namespace quom {

class Platform;

inline constexpr const char* USER_DATA_ERROR_TITLE = "Fehler";
inline constexpr const char* USER_DATA_WRITE_ERROR_TEXT = "Benutzerdaten konnten nicht gespeichert werden.";

// The user data record. A read fills the known keys (defaults where the file
// lacks them) and nothing else; after a successful write the record mirrors
// the whole file that was written, so keys this version does not know are
// kept in `other_keys`.
struct UserData {
    // Box type key -> list of field definition records; always a JSON object.
    nlohmann::ordered_json user_box_field_definitions = nlohmann::ordered_json::object();
    nlohmann::ordered_json other_keys = nlohmann::ordered_json::object();
};

// Never fails: a missing, unreadable or invalid file, or a member of the
// wrong type, gives the defaults and one line on standard error.
UserData read_user_data_file();

// Re-reads the file, overwrites its keys with the record's and replaces the
// file atomically through "<file>.tmp". Keys the file holds and the record
// does not survive. On failure (an existing file that is not valid JSON
// included, which is then left as it is) the temporary file is removed, the
// error box is shown through `platform`, the record is unchanged and the
// result is false.
bool write_user_data_file(UserData& user_data, Platform& platform);

// The user definitions from the user data file, normalised with source "user".
BoxFieldDefinitionsByType load_user_box_field_definitions();

// Read-modify-write of `user_box_field_definitions`; false when the file could
// not be written (the error box has then been shown).
bool save_user_box_field_definitions(const BoxFieldDefinitionsByType& definitions, Platform& platform);

}  // namespace quom
