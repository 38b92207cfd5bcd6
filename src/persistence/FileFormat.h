#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quom {

using ordered_json = nlohmann::ordered_json;

inline constexpr int DIAGRAM_FILE_VERSION = 4;

// The member `name` of `value` (null when `value` is no object or has no
// such member), as value.find(name) finds it, but comparing lengths first:
// a record's members are searched one after the other, and the reader and
// the restore look up every member of hundreds of thousands of records.
inline const ordered_json* find_member(const ordered_json& value, std::string_view name) {
    if (!value.is_object()) return nullptr;
    for (const auto& [key, member] : value.get_ref<const ordered_json::object_t&>())
        if (key.size() == name.size() && std::char_traits<char>::compare(key.data(), name.data(), name.size()) == 0)
            return &member;
    return nullptr;
}

// The farthest coordinate and the largest size a diagram file may hold.
inline constexpr double MAX_FILE_COORDINATE = 1.0e9;

// A logical value as the file writes it: whole numbers as integers.
ordered_json json_number(double value);

// The file's text: indent 2, UTF-8 written as it is.
std::string diagram_to_text(const ordered_json& state);

// The format version as the loader uses it: 1 when absent, a whole number
// also when written as 4.0; nothing for any other value (refused as unknown).
std::optional<long long> diagram_version(const ordered_json& state);

// Checks every member the restore reads, before anything is cleared. Returns
// the reason for a refusal, naming the element kind, its id and the member.
std::optional<std::string> validate_diagram(const ordered_json& state);

// Clears the fixation of every marker in `state` whose target the restore
// would not find: no element of that id, an element that takes no markers
// (a circlebox, a box connector, any other kind), or a point key the target
// does not have. Such a marker is opened, counted and written free. Returns
// how many were freed; members of the wrong type are left to the validation.
std::size_t free_dangling_markers(ordered_json& state);

// Thrown by parse_diagram_text for arrays and objects nested deeper than
// `max_depth`.
struct JsonNestingTooDeep : std::runtime_error {
    JsonNestingTooDeep() : std::runtime_error("zu tief verschachtelt") {}
};

// Thrown by parse_diagram_text for text that is no JSON: the reader's own
// message, and the 1-based byte it stopped at (one past the end when the
// text ends early), from which the user's sentence is made
// (platform/FileMessages.h).
struct JsonTextInvalid : std::runtime_error {
    JsonTextInvalid(const std::string& message, std::size_t byte_position)
        : std::runtime_error(message), byte(byte_position) {}
    std::size_t byte;
};

// The value of a file's JSON text, as ordered_json::parse gives it, in time
// linear in the text however many members an object has. Throws on invalid
// JSON, and JsonNestingTooDeep (checked while reading, so no pass before it).
ordered_json parse_diagram_text(const std::string& text, int max_depth = 64);

// Nesting deeper than this is refused before parsing.
bool json_nesting_within(const std::string& text, int max_depth);

}  // namespace quom
