/*
 * Loads and saves the per-user JSON settings file, of which this program interprets one key, the
 * user's box field definitions. Reading falls back to an empty record on any problem. Writing
 * merges the record into the file as it stands on disk, puts the result in a ".tmp" neighbour and
 * renames that over the original. The load and save functions at the end convert between the
 * stored JSON and the typed definitions, and saving is a read, change and write in one call. No
 * state is kept between calls, so the file itself is the only shared data.
 */
#include "platform/Logging.h"
#include "fields/UserDataFile.h"

#include "fields/FieldJson.h"
#include "fields/FieldMerge.h"
#include "platform/Platform.h"
#include "platform/ReadFile.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <system_error>

namespace quom {

using nlohmann::ordered_json;

namespace {

constexpr const char* KEY_USER_BOX_FIELD_DEFINITIONS = "user_box_field_definitions";

// Going through char8_t makes the path constructor take the bytes as UTF-8 on every platform. A
// plain std::string would be read in the native narrow encoding, which on Windows need not be
// UTF-8, and a name with umlauts could then point to a different file.
std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Reads and parses a file; the error text is set when that fails.
std::optional<ordered_json> parse_file(const QString& path, std::string& error) {
    // A device or pipe put in its place is refused, never read or waited on.
    std::string bytes;
    if (auto reason = read_regular_file(path.toStdString(), MAX_DIAGRAM_FILE_BYTES, bytes)) {
        error = "nicht lesbar: " + *reason;
        return std::nullopt;
    }
    // With exceptions switched off, bad JSON comes back as a discarded value, which has to be
    // tested before the result is used.
    ordered_json parsed = ordered_json::parse(bytes, nullptr, false);
    if (parsed.is_discarded()) {
        error = "kein gültiges JSON";
        return std::nullopt;
    }
    return parsed;
}

// Splits a written map into the record's known key and the rest.
UserData record_from_map(const ordered_json& map) {
    // Used after a write, so that the caller's record matches the merged file, keys taken over
    // from disk included.
    UserData out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.key() == KEY_USER_BOX_FIELD_DEFINITIONS) out.user_box_field_definitions = it.value();
        else out.other_keys[it.key()] = it.value();
    }
    // Keeps the rule that the definitions are an object, even if the map held another type under
    // that key.
    if (!out.user_box_field_definitions.is_object()) out.user_box_field_definitions = ordered_json::object();
    return out;
}

// The flush is part of the check: QFile buffers, so a full disk may show only when the buffer is
// handed to the system. A short write counts as a failure too.
bool write_all(QFile& file, const std::string& text, std::string& error) {
    const qint64 size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.flush()) {
        error = "Schreiben fehlgeschlagen: " + file.errorString().toStdString();
        return false;
    }
    return true;
}

}  // namespace

UserData read_user_data_file() {
    UserData record;
    const QString path = QString::fromStdString(get_user_data_path());
    if (!QFileInfo::exists(path)) {
        qCDebug(lcFiles).noquote() << "Benutzerdaten: keine Datei" << path << ", Standardwerte";
        return record;
    }
    std::string error;
    std::optional<ordered_json> parsed = parse_file(path, error);
    if (!parsed) {
        qCWarning(lcFiles).noquote() << "Benutzerdaten:" << path << qs(error) << ", Standardwerte";
        return record;
    }
    if (!parsed->is_object()) {
        qCWarning(lcFiles).noquote() << "Benutzerdaten:" << path << "ist kein JSON-Objekt, Standardwerte";
        return record;
    }
    // Other keys are not copied into the record. They are not lost by a later save, because
    // write_user_data_file reads the file again and starts from its content.
    auto it = parsed->find(KEY_USER_BOX_FIELD_DEFINITIONS);
    if (it != parsed->end()) {
        if (it->is_object()) record.user_box_field_definitions = *it;
        else qCWarning(lcFiles) << "Benutzerdaten: user_box_field_definitions ist keine Zuordnung, leer";
    }
    return record;
}

bool write_user_data_file(UserData& user_data, Platform& platform) {
    const std::string path_utf8 = get_user_data_path();
    const QString path = QString::fromStdString(path_utf8);
    const QString tmp_path = path + QStringLiteral(".tmp");
    std::string error;

    // Shared exit for failures. It captures `error` by reference, so the text must be set before
    // the call; that detail goes to the log, while the user sees the fixed message.
    auto fail = [&]() {
        if (QFileInfo::exists(tmp_path)) QFile::remove(tmp_path);
        qCWarning(lcFiles).noquote() << "Benutzerdaten konnten nicht gespeichert werden:" << qs(error);
        platform.show_error(USER_DATA_ERROR_TITLE, USER_DATA_WRITE_ERROR_TEXT);
        return false;
    };

    // Start from the file as it is now, so keys written by another instance
    // or a newer version survive.
    ordered_json result = ordered_json::object();
    // A missing file starts from an empty object. One that cannot be read or parsed stops the
    // save, since going on would replace content that was never seen. Valid JSON that is not an
    // object, such as a list, is replaced.
    if (QFileInfo::exists(path)) {
        std::optional<ordered_json> current = parse_file(path, error);
        if (!current) return fail();
        if (current->is_object()) result = std::move(*current);
    }
    // Later assignments win: file first, then other_keys, then the definitions. With {"a":1,"b":2}
    // on disk and {"b":3} in other_keys, the result holds a=1 and b=3.
    if (user_data.other_keys.is_object())
        for (auto it = user_data.other_keys.begin(); it != user_data.other_keys.end(); ++it)
            result[it.key()] = it.value();
    result[KEY_USER_BOX_FIELD_DEFINITIONS] = user_data.user_box_field_definitions.is_object()
                                                 ? user_data.user_box_field_definitions
                                                 : ordered_json::object();

    // Invalid UTF-8 in a string becomes the replacement character; the default handler would throw
    // here instead.
    const std::string text = result.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
    {
        QFile tmp(tmp_path);
        if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = tmp_path.toStdString() + ": " + tmp.errorString().toStdString();
            return fail();
        }
        if (!write_all(tmp, text, error)) return fail();
        tmp.close();
        // Closing can still fail after a good flush, and such a file must not take the place of
        // the old one.
        if (tmp.error() != QFileDevice::NoError) {
            error = tmp.errorString().toStdString();
            return fail();
        }
    }
    // One rename: readers see either the old or the new file, never a partial one.
    std::error_code ec;
    std::filesystem::rename(fs_path(tmp_path.toStdString()), fs_path(path_utf8), ec);
    if (ec) {
        error = ec.message();
        return fail();
    }
    // Assigned only once the rename has succeeded, so a failed save leaves the caller's record
    // untouched.
    user_data = record_from_map(result);
    return true;
}

BoxFieldDefinitionsByType load_user_box_field_definitions() {
    UserData record = read_user_data_file();
    return normalize_box_field_definitions_by_box_type(record.user_box_field_definitions, FIELD_SOURCE_USER);
}

// The definitions are replaced as a whole, not merged per box type: a type absent from
// `definitions` is gone from the file afterwards.
bool save_user_box_field_definitions(const BoxFieldDefinitionsByType& definitions, Platform& platform) {
    UserData record = read_user_data_file();
    record.user_box_field_definitions = field_definitions_to_json(definitions);
    return write_user_data_file(record, platform);
}

}  // namespace quom
