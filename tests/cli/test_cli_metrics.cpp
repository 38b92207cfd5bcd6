// quom-cli metrics: the figures of a map as one JSON object, through the file.
#include "persistence/DocumentJson.h"
#include "support/MetricsMaps.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

using namespace quom;

namespace {

// Writes documents to files with the program's own writer, runs quom-cli metrics on them and
// checks the JSON it prints. Each test starts from a worked example map, changes at most one input
// and sends it through the fixture's helpers, which write, run and parse in that order. The cases
// cover a full set of figures, figures that turn null when an input is missing or unreadable, and
// a file that the program refuses.
struct Outcome {
    int code = -1;
    std::string out, err;
};

struct CliMetrics : ::testing::Test {
    test::TempAppData appdata;
    QTemporaryDir dir;

    // Does not check the document's values, so a map that the reader will refuse can be written
    // too. The file lives as long as the fixture's directory.
    QString write(const char* name, const Document& d) {
        const DocumentMeta meta{.file_name = name, .program_title = "T", .user_email = "a@b", .created_at = "x"};
        const std::string text = diagram_to_text(to_json(d, meta));
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    Outcome run(const QString& file) {
        QProcess p;
        p.start(QStringLiteral(QUOM_CLI_PATH), {QStringLiteral("metrics"), file});
        Outcome r;
        // After a failed start or two minutes the code stays -1 and matches no expected value.
        if (!p.waitForFinished(120000)) return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    // For maps that must succeed. Parsing the whole output also proves that nothing but one JSON
    // value was printed.
    ordered_json figures(const Document& d) {
        const Outcome r = run(write("karte.quom", d));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return ordered_json::parse(r.out);
    }
};

// ordered_json keeps the keys in the order of the text, so comparing this list checks their order
// as well as their names.
std::vector<std::string> keys(const ordered_json& o) {
    std::vector<std::string> k;
    for (const auto& [key, value] : o.items()) k.push_back(key);
    return k;
}

}  // namespace

TEST_F(CliMetrics, TheWorkedExampleThroughTheFile) {
    const test::WorkedExample ex;
    const ordered_json m = figures(ex.b.doc);
    EXPECT_EQ(keys(m), (std::vector<std::string>{"takt_s", "daily_demand", "available_seconds_per_day",
                                                 "processing_time_s", "waiting_time_days", "lead_time_days",
                                                 "value_added_share", "operators_total", "operators_needed",
                                                 "bottleneck_box_id", "critical_path", "processes", "unclear"}));
    // 50400 available seconds for 480 pieces a day give 105 s per piece.
    EXPECT_EQ(m["takt_s"], 105);
    EXPECT_EQ(m["daily_demand"], 480);
    EXPECT_EQ(m["available_seconds_per_day"], 50400);
    EXPECT_EQ(m["processing_time_s"], 205);
    EXPECT_DOUBLE_EQ(m["waiting_time_days"].get<double>(), 9.5);
    // 205 s of processing are 205 / 50400 = 0.00407 days on top of the 9.5 days of waiting. The
    // tolerance is half a unit of the last digit given.
    EXPECT_NEAR(m["lead_time_days"].get<double>(), 9.50407, 5e-6);
    // 205 s out of 9.50407 days of 50400 s each, about 479005 s, give 0.000428.
    EXPECT_NEAR(m["value_added_share"].get<double>(), 0.000428, 5e-7);
    EXPECT_EQ(m["operators_total"], 4);
    EXPECT_NEAR(m["operators_needed"].get<double>(), 1.95, 5e-3);
    EXPECT_EQ(m["bottleneck_box_id"], ex.fraesen);
    EXPECT_EQ(m["critical_path"], ordered_json({ex.saegen, ex.fraesen, ex.montage}));
    ASSERT_EQ(m["processes"].size(), 3u);
    const ordered_json& fraesen = m["processes"][1];
    EXPECT_EQ(keys(fraesen), (std::vector<std::string>{"box_id", "name", "cycle_time_s", "oee", "effective_cycle_time_s",
                                                       "operators", "share_of_takt", "reach_before_days"}));
    EXPECT_EQ(fraesen["box_id"], ex.fraesen);
    EXPECT_EQ(fraesen["name"], "Fräsen");
    EXPECT_EQ(fraesen["cycle_time_s"], 95);
    EXPECT_DOUBLE_EQ(fraesen["oee"].get<double>(), 0.8);
    // 95 s at an OEE of 0.8 take 95 / 0.8 = 118.75 s. That is above the takt of 105 s, and this
    // box is the expected bottleneck.
    EXPECT_DOUBLE_EQ(fraesen["effective_cycle_time_s"].get<double>(), 118.75);
    EXPECT_EQ(fraesen["operators"], 1);
    EXPECT_NEAR(fraesen["share_of_takt"].get<double>(), 118.75 / 105, 1e-12);
    EXPECT_EQ(fraesen["reach_before_days"], 3);
    // With nothing unclear the list is empty, not null.
    EXPECT_EQ(m["unclear"], ordered_json::array());
}

TEST_F(CliMetrics, UnknownFiguresAreNullAndUnclearInputsNamed) {
    const test::WorkedExample unreadable("schnell");
    ordered_json m = figures(unreadable.b.doc);
    // One unreadable cycle time makes the sums that need it null, rather than counting it as zero.
    EXPECT_TRUE(m["processing_time_s"].is_null());
    EXPECT_TRUE(m["lead_time_days"].is_null());
    EXPECT_TRUE(m["bottleneck_box_id"].is_null());
    EXPECT_TRUE(m["processes"][1]["cycle_time_s"].is_null());
    // Waiting time does not depend on cycle times and keeps its value.
    EXPECT_EQ(m["waiting_time_days"], 9.5);
    EXPECT_EQ(m["unclear"],
              ordered_json::parse(R"([{"box_id": 3, "field": "mittlere Zykluszeit", "text": "schnell"}])"));

    test::WorkedExample without;
    // Without the basis there is no demand to divide by: takt and reaches become null, while the
    // sum of processing times and the bottleneck remain.
    without.b.doc.metrics_basis.reset();
    m = figures(without.b.doc);
    EXPECT_TRUE(m["takt_s"].is_null());
    EXPECT_TRUE(m["waiting_time_days"].is_null());
    EXPECT_TRUE(m["processes"][1]["reach_before_days"].is_null());
    EXPECT_EQ(m["processing_time_s"], 205);
    EXPECT_EQ(m["bottleneck_box_id"], without.fraesen);
}

TEST_F(CliMetrics, ARefusedFileExitsWithOne) {
    test::WorkedExample ex;
    // The value is written as it stands and refused on reading. The arrow needs the example to
    // have a basis.
    ex.b.doc.metrics_basis->shifts_per_day = 30;
    const Outcome r = run(write("schlecht.quom", ex.b.doc));
    // A refused file gives 1 here, whereas diff and merge give 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Kennzahlen-Grundlagen: Das Feld \"shifts_per_day\""), std::string::npos) << r.err;
}
