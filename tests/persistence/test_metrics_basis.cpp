/*
 * Checks how the optional metrics_basis of a diagram travels between document, JSON text and disk.
 * Texts built from a worked example are written to a temporary folder, opened through the tool and
 * saved again; the conversion functions are also called directly. The tool keeps the last opened
 * document, which shows what an open took over or left alone.
 */
#include "persistence/DocumentJson.h"
#include "persistence/MetricsJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MetricsMaps.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QFile>
#include <gtest/gtest.h>

#include <regex>

using namespace quom;

namespace {

std::string read_file(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The text of a file without the two members that name the time and place
// of writing.
std::string without_meta(const std::string& text) {
    // The match starts at the line break with its two-space indent and ends at the comma, so a
    // removed member takes its whole line along.
    static const std::regex meta("\n  \"meta_(created_at|file_name)\": \"[^\"]*\",");
    return std::regex_replace(text, meta, "");
}

struct BasisFiles : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    DocumentMeta meta{.file_name = "karte.quom", .program_title = "T", .user_email = "a@b", .created_at = "x"};

    // WriteOnly empties an existing file, so a name can be reused from case to case, and f closes
    // on return, which puts the text on disk before the caller opens the path.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = appdata.file(name);
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    // Leaves the tool holding the document read from path, so a caller can inspect tool.document()
    // after the call.
    std::string resave(const std::string& path, const std::string& name) {
        EXPECT_TRUE(tool.open_path(path));
        const std::string out = appdata.file(name);
        EXPECT_TRUE(tool.write_diagram_file(out));
        return read_file(out);
    }
};

}  // namespace

// The basis is read, kept and written back; a file without one is written
// without one, to the byte.
TEST_F(BasisFiles, WrittenOnlyWhenPresentAndReadBackTheSame) {
    test::WorkedExample ex;
    const std::string with_text = diagram_to_text(to_json(ex.b.doc, meta));
    // The expected text fixes more than the values: it pins the member between zoom_level and
    // boxes, the order of its four fields and the indent.
    EXPECT_NE(with_text.find("  \"zoom_level\": 1,\n  \"metrics_basis\": {\n    \"demand_pieces\": 9600,\n"
                             "    \"demand_period_days\": 20,\n    \"shifts_per_day\": 2,\n"
                             "    \"available_seconds_per_shift\": 25200\n  },\n  \"boxes\""),
              std::string::npos);
    const std::string with = write("mit.quom", with_text);
    const std::string first = resave(with, "mit2.quom");
    EXPECT_EQ(tool.document().metrics_basis, (MetricsBasis{9600, 20, 2, 25200}));
    // mit2 is itself an output of the tool; a second open and save must not change it any further.
    EXPECT_EQ(without_meta(resave(appdata.file("mit2.quom"), "mit3.quom")), without_meta(first));

    ex.b.doc.metrics_basis.reset();
    const std::string without = write("ohne.quom", diagram_to_text(to_json(ex.b.doc, meta)));
    const std::string second = resave(without, "ohne2.quom");
    EXPECT_FALSE(tool.document().metrics_basis);
    EXPECT_EQ(second.find("metrics_basis"), std::string::npos);
    EXPECT_EQ(without_meta(resave(appdata.file("ohne2.quom"), "ohne3.quom")), without_meta(second));

    // Opening another file or starting anew forgets the basis.
    ASSERT_TRUE(tool.open_path(with));
    // The file with a basis is opened just before, so a basis left over from it would be seen
    // here.
    ASSERT_TRUE(tool.open_path(without));
    EXPECT_FALSE(tool.document().metrics_basis);

    // Fractions are kept as such; whole numbers are written as integers.
    const MetricsBasis odd{1000.5, 21, 1.5, 27000};
    EXPECT_EQ(metrics_basis_to_json(odd).dump(),
              R"({"demand_pieces":1000.5,"demand_period_days":21,"shifts_per_day":1.5,"available_seconds_per_shift":27000})");
    ordered_json state = {{"metrics_basis", metrics_basis_to_json(odd)}};
    EXPECT_EQ(metrics_basis_from_json(state), odd);
    state["metrics_basis"] = nullptr;
    EXPECT_EQ(metrics_basis_from_json(state), std::nullopt);
}

// Checked for type and range like every member: a bad basis refuses the
// file, names the member and changes nothing.
TEST_F(BasisFiles, ABadBasisRefusesTheFile) {
    test::WorkedExample ex;
    // A good file comes first so that the tool holds a basis which a refused file could overwrite.
    ASSERT_TRUE(tool.open_path(write("gut.quom", diagram_to_text(to_json(ex.b.doc, meta)))));
    const ordered_json good = to_json(ex.b.doc, meta);
    struct Case {
        const char* member;  // nullptr: the whole member
        ordered_json value;
        const char* named;
    };
    // The first two rows replace the whole member, the others a single field. 86401 is one more
    // than the 24 * 3600 = 86400 seconds of a day.
    const Case cases[] = {
        {nullptr, "9600", "\"metrics_basis\""},
        {nullptr, ordered_json::array({9600, 20, 2, 25200}), "\"metrics_basis\""},
        {"demand_pieces", "9600", "\"demand_pieces\""},
        {"demand_pieces", 0, "\"demand_pieces\""},
        {"demand_pieces", -5, "\"demand_pieces\""},
        {"demand_period_days", nullptr, "\"demand_period_days\""},
        {"shifts_per_day", 25, "\"shifts_per_day\""},
        {"available_seconds_per_shift", 86401, "\"available_seconds_per_shift\""},
        {"available_seconds_per_shift", true, "\"available_seconds_per_shift\""},
    };
    for (const Case& c : cases) {
        // Starts from the good state again, so the file holds one bad value and the refusal can be
        // put down to it.
        ordered_json state = good;
        if (c.member) state["metrics_basis"][c.member] = c.value;
        else state["metrics_basis"] = c.value;
        // Without the clear, last("error") could return the message of the case before.
        platform.shown.clear();
        EXPECT_FALSE(tool.open_path(write("schlecht.quom", diagram_to_text(state)))) << c.named;
        ASSERT_NE(platform.last("error"), nullptr) << c.named;
        const std::string& text = platform.last("error")->text;
        EXPECT_NE(text.find("Kennzahlen-Grundlagen: Das Feld " + std::string(c.named)), std::string::npos) << text;
        EXPECT_EQ(tool.document().metrics_basis, ex.b.doc.metrics_basis);
    }
    // A member the reader does not know is ignored, as everywhere in a file.
    ordered_json extra = good;
    extra["metrics_basis"]["note"] = "Plan 2027";
    EXPECT_TRUE(tool.open_path(write("mehr.quom", diagram_to_text(extra))));
}
