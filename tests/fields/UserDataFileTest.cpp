/*
 * Checks reading and writing the user data file against real files in a temporary application data
 * folder. Reading is lenient and turns missing, malformed or wrongly typed content into empty
 * definitions. Writing is strict: it goes through a ".tmp" file beside the target, carries over
 * keys it does not know, and refuses to replace a file it cannot parse. Failures are reported
 * through the platform object, whose recorded error dialogs the tests count.
 */
#include "fields/FieldJson.h"
#include "fields/UserDataFile.h"
#include "platform/Platform.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quom {
namespace {

using nlohmann::ordered_json;

// Returns a marker text instead of failing, so a missing file shows up as a difference in the
// caller's comparison.
std::string read_bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll().toStdString();
}

// A failed ASSERT ends this helper but not the calling test. It creates no folders and relies on
// get_user_data_path having made the one for the file.
void write_bytes(const std::string& path, const std::string& bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

bool exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

class UserDataFileTest : public ::testing::Test {
protected:
    // Has to be declared before path: members are initialised in this order, and the path must be
    // computed while the temporary folder is in effect.
    test::TempAppData appdata;
    ScriptedPlatform platform;
    std::string path = get_user_data_path();
    // Name of the intermediate file, used to check that none is left over and, in one test, to
    // block the write.
    std::string tmp = path + ".tmp";

    // Leaves order_index and source unset on purpose of the read-back test, which expects them to
    // be filled in on loading.
    BoxFieldDefinitionsByType one_user_field() {
        BoxFieldDefinitionsByType defs;
        FieldDefinition def;
        def.field_id = "neues_textfeld";
        def.field_name = "Prüfmittel";
        def.is_primary = false;
        def.source_user = true;
        defs["produktion"].push_back(def);
        // The bare subscript inserts the key with an empty list.
        defs["hinweis"];
        return defs;
    }
};

TEST_F(UserDataFileTest, LivesUnderAppDataAndAMissingFileGivesEmptyDefinitions) {
    EXPECT_EQ(path, QDir(QString::fromStdString(appdata.path()))
                        .filePath("QUOM-Wertstrom-Tool/QUOM-Benutzerdaten.json")
                        .toStdString());
    // A missing file is no error: the raw record holds an empty object, while the loading function
    // expands it to one empty list per standard type.
    EXPECT_EQ(read_user_data_file().user_box_field_definitions, ordered_json::object());
    const BoxFieldDefinitionsByType defs = load_user_box_field_definitions();
    EXPECT_EQ(defs.keys(), standard_box_types());
    for (const auto& [box_type, list] : defs) EXPECT_TRUE(list.empty()) << box_type;
}

// Covers the whole round trip: definitions to JSON, file, and back through the normalisation.
TEST_F(UserDataFileTest, SavedDefinitionsReadBackNormalisedAndWrittenAsReadableJson) {
    ASSERT_TRUE(save_user_box_field_definitions(one_user_field(), platform));
    EXPECT_EQ(platform.count("error"), 0);
    // After a successful save the temporary file must be gone.
    EXPECT_FALSE(exists(tmp));

    const std::string text = read_bytes(path);
    EXPECT_NE(text.find("\n  \"user_box_field_definitions\": {\n    \"produktion\": ["), std::string::npos) << text;
    EXPECT_NE(text.find("\"Prüfmittel\""), std::string::npos) << "non-ASCII must be written unescaped";

    const BoxFieldDefinitionsByType loaded = load_user_box_field_definitions();
    const FieldDefinitionList& list = loaded.at("produktion");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].field_id, "neues_textfeld");
    EXPECT_EQ(list[0].field_name, "Prüfmittel");
    // The stored false is respected; at position 0 a missing flag would have become true.
    EXPECT_EQ(list[0].is_primary, false);
    EXPECT_EQ(list[0].order_index, 0);
    EXPECT_EQ(list[0].source, "user");
}

// Unknown keys are picked up from the file on disk at the moment of writing, not during the read.
// A caller can therefore change the definitions alone without losing what else the file holds.
TEST_F(UserDataFileTest, UnknownKeysSurviveAWriteAndTheRecordMirrorsTheFile) {
    write_bytes(path, R"({"fenster": {"x": 3}, "user_box_field_definitions": {}, "zuletzt": ["a.quom"]})");
    UserData record = read_user_data_file();
    EXPECT_TRUE(record.other_keys.empty()) << "unknown keys are not taken over by a read";
    record.user_box_field_definitions = field_definitions_to_json(one_user_field());
    ASSERT_TRUE(write_user_data_file(record, platform));

    const ordered_json written = ordered_json::parse(read_bytes(path));
    EXPECT_EQ(written.at("fenster"), ordered_json::parse(R"({"x": 3})"));
    EXPECT_EQ(written.at("zuletzt"), ordered_json::parse(R"(["a.quom"])"));
    EXPECT_EQ(written.at("user_box_field_definitions").at("produktion").at(0).at("field_name"), "Prüfmittel");
    // After a successful write the record also holds the keys that were carried over.
    EXPECT_EQ(record.other_keys.at("fenster").at("x"), 3);
    EXPECT_FALSE(exists(tmp));
}

// Content that parses but has the wrong shape, even at the top level, counts as empty and may be
// overwritten. This differs from text that does not parse, which blocks the write.
TEST_F(UserDataFileTest, WrongTypesReadAsDefaultsAndTheNextWriteStoresAMap) {
    for (const char* content : {R"({"user_box_field_definitions": [1, 2]})",
                                R"({"user_box_field_definitions": "text"})", R"([{"a": 1}])", "42"}) {
        SCOPED_TRACE(content);
        write_bytes(path, content);
        UserData record = read_user_data_file();
        EXPECT_EQ(record.user_box_field_definitions, ordered_json::object());
        ASSERT_TRUE(write_user_data_file(record, platform));
        EXPECT_TRUE(ordered_json::parse(read_bytes(path)).at("user_box_field_definitions").is_object());
    }
    EXPECT_EQ(platform.count("error"), 0);
}

// The read hides the damage behind defaults, so the caller cannot notice it. The write has to
// check the file itself, or a save would replace content that might still be recovered by hand.
TEST_F(UserDataFileTest, InvalidJsonReadsAsDefaultsAndIsNeverOverwritten) {
    const std::string garbage = "{\"user_box_field_definitions\": {\"produktion\": [";
    write_bytes(path, garbage);
    EXPECT_EQ(read_user_data_file().user_box_field_definitions, ordered_json::object());

    // The second attempt shows that a refused save changes nothing that would let the next one
    // through; each reports its own error.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(save_user_box_field_definitions(one_user_field(), platform));
    ASSERT_EQ(platform.count("error"), 2);
    EXPECT_EQ(platform.last("error")->title, "Fehler");
    EXPECT_EQ(platform.last("error")->text, "Benutzerdaten konnten nicht gespeichert werden.");
    EXPECT_EQ(read_bytes(path), garbage);
    EXPECT_FALSE(exists(tmp));
}

// The old file is replaced only once the new content is complete, so a failure on the temporary
// file leaves it byte for byte as it was.
TEST_F(UserDataFileTest, FailedWriteKeepsThePreviousFileAndTheRecord) {
    const std::string previous = "{\"user_box_field_definitions\": {}, \"behalten\": true}\n";
    write_bytes(path, previous);
    // A directory where the temporary file must go makes the write fail even
    // for a privileged user.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp)));

    UserData record = read_user_data_file();
    record.user_box_field_definitions = field_definitions_to_json(one_user_field());
    // A copy, to prove below that the failed write left the caller's definitions alone.
    const ordered_json wanted = record.user_box_field_definitions;
    EXPECT_FALSE(write_user_data_file(record, platform));

    EXPECT_EQ(platform.count("error"), 1);
    EXPECT_EQ(platform.last("error")->text, "Benutzerdaten konnten nicht gespeichert werden.");
    EXPECT_EQ(read_bytes(path), previous);
    EXPECT_EQ(record.user_box_field_definitions, wanted);
    // "behalten" is in the file but must not appear here, because the record is updated only after
    // success.
    EXPECT_TRUE(record.other_keys.empty());
}

TEST(UserDataPath, WithoutAppDataTheFileLiesUnderTheHomeDirectory) {
    test::TempAppData appdata;  // restores APPDATA afterwards
    QTemporaryDir home;
    const QByteArray old_home = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("APPDATA");

    const std::string path = get_user_data_path();
    // Put back straight after the one call that needs the changed value, before any check runs.
    qputenv("HOME", old_home);

    EXPECT_EQ(path, QDir(home.path()).filePath("QUOM-Wertstrom-Tool/QUOM-Benutzerdaten.json").toStdString());
    // Asking for the path also creates the folder, which later writes depend on.
    EXPECT_TRUE(QFileInfo(QDir(home.path()).filePath("QUOM-Wertstrom-Tool")).isDir());
}

}  // namespace
}  // namespace quom
