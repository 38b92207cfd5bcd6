// The line-balance chart: its bars, takt line and marks from the figures,
// and its PNG and SVG drawn from the same items.
#include "document/Metrics.h"
#include "export/LineBalanceChart.h"
#include "persistence/DocumentJson.h"
#include "platform/ScriptedPlatform.h"
#include "support/MetricsMaps.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quom;

namespace {

// A chart drawn once from its figures, with lookups by tag. The tests find bars and marks through
// these and compare positions, so they need no fixed coordinates. Canvas y grows downwards: a
// taller bar has a smaller y1, and y2 is its foot.
struct Chart {
    // Must stay declared before `area`: members are initialised in this order, and the initialiser
    // of `area` draws into the canvas.
    Canvas canvas;
    Rect area;
    explicit Chart(const Metrics& m) : area(draw_line_balance(canvas, m)) {}

    std::vector<ItemId> with(const std::string& tag) const { return canvas.find_withtag(tag); }
    // The item of `kind` that shows the process `box`.
    std::optional<Rect> bar(const char* kind, int box) const {
        // A bar carries two tags, its kind and its process, and both must match. A process without
        // such a bar gives nullopt, so callers that dereference the result rely on the bar being
        // there.
        for (ItemId id : with(kind)) {
            const std::vector<std::string> tags = canvas.tags(id);
            if (std::find(tags.begin(), tags.end(), chart_box_tag(box)) != tags.end()) return canvas.bbox(id);
        }
        return std::nullopt;
    }
    double takt_y() const {
        // The tag alone does not pick out the line, hence the check of the kind. The y of its
        // first point stands for the whole line, and -1 means that no line was drawn.
        for (ItemId id : with(CHART_TAKT_LINE_TAG))
            if (canvas.item(id)->kind == ItemKind::Line) return canvas.coords(id)[1];
        return -1;
    }
};

}  // namespace

TEST(LineBalance, BarsInStreamOrderWithTheTaktLineAndTheirMarks) {
    const test::WorkedExample ex;
    const Chart c(compute_metrics(ex.b.doc));
    // Stops the test here if a bar is missing, before the optionals below are dereferenced.
    ASSERT_EQ(c.with(CHART_CYCLE_BAR_TAG).size(), 3u);
    ASSERT_EQ(c.with(CHART_EFFECTIVE_BAR_TAG).size(), 3u);
    // Left to right as the material flows.
    const Rect saegen = *c.bar(CHART_EFFECTIVE_BAR_TAG, ex.saegen), fraesen = *c.bar(CHART_EFFECTIVE_BAR_TAG, ex.fraesen),
               montage = *c.bar(CHART_EFFECTIVE_BAR_TAG, ex.montage);
    EXPECT_LT(saegen.x2, fraesen.x1);
    EXPECT_LT(fraesen.x2, montage.x1);
    // Heights in proportion: 44.4 s, 118.75 s and 70 s on one base.
    EXPECT_DOUBLE_EQ(saegen.y2, fraesen.y2);
    // Ratios of heights hold at whatever scale the chart picks: 118.75 / 70 is about 1.70.
    EXPECT_NEAR((fraesen.y2 - fraesen.y1) / (montage.y2 - montage.y1), 118.75 / 70, 0.02);
    const Rect cycle = *c.bar(CHART_CYCLE_BAR_TAG, ex.fraesen);
    // The cycle time of 95 s is 0.8 of the effective 118.75 s.
    EXPECT_NEAR((cycle.y2 - cycle.y1) / (fraesen.y2 - fraesen.y1), 95 / 118.75, 0.02);
    // The takt line at 105 s: above every bar but Fräsen's effective one.
    const double takt = c.takt_y();
    // A smaller y lies higher, so Fräsen's effective bar rises above the line while its cycle bar,
    // 95 s, stays below it.
    EXPECT_LT(fraesen.y1, takt);
    EXPECT_GT(cycle.y1, takt);
    EXPECT_GT(montage.y1, takt);
    // Measured from the foot of the bar, the line stands at 105 / 118.75, about 0.88 of its
    // height.
    EXPECT_NEAR((fraesen.y2 - takt) / (fraesen.y2 - fraesen.y1), 105 / 118.75, 0.02);
    // Over takt and the bottleneck: Fräsen alone.
    ASSERT_EQ(c.with(CHART_OVER_TAKT_TAG).size(), 1u);
    EXPECT_EQ(c.canvas.bbox(c.with(CHART_OVER_TAKT_TAG)[0]), fraesen);
    // Relies on the process tag being the last one of an item. The loop passes when there are no
    // marks at all, so the check after it is needed.
    for (ItemId id : c.with(CHART_BOTTLENECK_TAG))
        EXPECT_EQ(c.canvas.tags(id).back(), chart_box_tag(ex.fraesen));
    EXPECT_FALSE(c.with(CHART_BOTTLENECK_TAG).empty());
}

TEST(LineBalance, WithoutABasisThereIsNoTaktLineAndNothingOverIt) {
    // Not const, as the basis is taken out of its document before the figures are computed.
    test::WorkedExample ex;
    ex.b.doc.metrics_basis.reset();
    const Chart c(compute_metrics(ex.b.doc));
    EXPECT_EQ(c.with(CHART_EFFECTIVE_BAR_TAG).size(), 3u);
    EXPECT_TRUE(c.with(CHART_TAKT_LINE_TAG).empty());
    EXPECT_TRUE(c.with(CHART_OVER_TAKT_TAG).empty());
    // The bottleneck needs no takt.
    EXPECT_EQ(c.canvas.tags(c.with(CHART_BOTTLENECK_TAG).at(0)).back(), chart_box_tag(ex.fraesen));

    // An unreadable cycle time leaves its process without bars, the others stand.
    const Chart u(compute_metrics(test::WorkedExample("schnell").b.doc));
    EXPECT_EQ(u.with(CHART_CYCLE_BAR_TAG).size(), 2u);
    // The id comes from another WorkedExample, which works because each one numbers its boxes
    // alike.
    EXPECT_FALSE(u.bar(CHART_CYCLE_BAR_TAG, ex.fraesen));
    // With one process unknown no bottleneck is named, not even the longer of the other two.
    EXPECT_TRUE(u.with(CHART_BOTTLENECK_TAG).empty());
}

TEST(LineBalance, PngAndSvgShowTheSameDrawing) {
    test::TempAppData appdata;
    const test::WorkedExample ex;
    const Chart c(compute_metrics(ex.b.doc));
    QTemporaryDir dir;
    const std::string png = dir.filePath("t.png").toStdString(), svg = dir.filePath("t.svg").toStdString();
    std::string error;
    ASSERT_TRUE(write_line_balance_png(c.canvas, c.area, png, error, 2)) << error;
    ASSERT_TRUE(write_line_balance_svg(c.canvas, c.area, svg, error)) << error;

    const QImage image(QString::fromStdString(png));
    // A part of a pixel at the edge counts as a whole one, so nothing of the area is cut off.
    ASSERT_EQ(image.width(), int(std::ceil(c.area.width() * 2)));
    ASSERT_EQ(image.height(), int(std::ceil(c.area.height() * 2)));
    const Rect over = *c.bar(CHART_EFFECTIVE_BAR_TAG, ex.fraesen);
    // The centre is (x1 + x2) / 2, and at scale 2 the halves cancel: a bar from 100 to 140 is
    // probed at pixel 240. No origin is subtracted, so this counts on an area that starts at or
    // near (0, 0).
    const QColor red = image.pixelColor(int((over.x1 + over.x2)), int((over.y1 + over.y2)));
    EXPECT_GT(red.red(), 180);
    EXPECT_LT(red.green(), 90);
    const Rect plain = *c.bar(CHART_EFFECTIVE_BAR_TAG, ex.saegen);
    EXPECT_GT(image.pixelColor(int(plain.x1 + plain.x2), int(plain.y1 + plain.y2)).blue(), 140);

    QFile f(QString::fromStdString(svg));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Case is ignored so that the hex colour matches in either spelling. That colour, (208, 57,
    // 43), also fits the red and green limits tested on the PNG.
    for (const char* part : {"<svg", "Taktabstimmung", "Kundentakt 105 s", "Fräsen", "Engpass", "#d0392b"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part), Qt::CaseInsensitive)) << part;
}

TEST(LineBalance, SavingAsksForAFileBesideTheDiagramAndReportsTheOutcome) {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    QTemporaryDir dir;
    // Gives the dialog both its folder and the stem of the proposed name.
    tool.shell.current_filename = dir.filePath("Linie 3.quom").toStdString();
    const Chart c(compute_metrics(test::WorkedExample().b.doc));

    const std::string path = dir.filePath("chart.svg").toStdString();
    platform.file_answers.push_back(path);
    // The last argument picks the format: true for SVG, false for PNG. The file goes to the path
    // answered, not to the name proposed.
    save_line_balance(platform, tool.shell.current_filename, c.canvas, c.area, true);
    ASSERT_EQ(platform.file_dialogs.size(), 1u);
    EXPECT_EQ(platform.file_dialogs[0].initial_file, "Linie 3 - Taktabstimmung.svg");
    EXPECT_EQ(platform.file_dialogs[0].initial_dir, dir.path().toStdString());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_EQ(platform.last("info")->text, "SVG erfolgreich gespeichert:\n" + path);

    // A folder that is not there: the reason in an error box, nothing written.
    platform.file_answers.push_back(dir.filePath("fehlt/chart.png").toStdString());
    save_line_balance(platform, tool.shell.current_filename, c.canvas, c.area, false);
    ASSERT_EQ(platform.count("error"), 1);
    EXPECT_NE(platform.last("error")->text.find("Die PNG-Datei konnte nicht geschrieben werden"), std::string::npos);

    // No answer is queued any more, which the scripted platform treats as a cancelled dialog; the
    // counts must stay as they were.
    save_line_balance(platform, tool.shell.current_filename, c.canvas, c.area, false);  // the dialog cancelled
    EXPECT_EQ(platform.count("error"), 1);
    EXPECT_EQ(platform.count("info"), 1);
}

// A stream of hundreds of processes: the image stays below 32,000 pixels a side.
TEST(LineBalance, AVeryLongStreamGivesAnImageOfBoundedWidth) {
    test::StreamBuilder b;
    int previous = b.box("kundelieferant", 0, 0);
    // Chains 320 processes of 10 s behind the customer box, each fed by the one before, so that
    // they form a single stream.
    for (int i = 0; i < 320; ++i) {
        const int p = b.process("P" + std::to_string(i), 300.0 * (i + 1), 0, {{"mittlere_zykluszeit", "10 s"}});
        b.flow(test::StreamBuilder::out_of(previous), test::StreamBuilder::into(p));
        previous = p;
    }
    const Chart c(compute_metrics(b.doc));
    // Makes sure the limit comes into play: at scale 2 the chart must be wider than 16,000 units,
    // that is 50 per process.
    ASSERT_GT(c.area.width() * 2, 32000);
    QTemporaryDir dir;
    const std::string png = dir.filePath("lang.png").toStdString();
    std::string error;
    ASSERT_TRUE(write_line_balance_png(c.canvas, c.area, png, error, 2)) << error;
    const QSize size = QImage(QString::fromStdString(png)).size();
    EXPECT_LE(size.width(), 32000);
    // The scale is lowered just as far as needed. A chart 20,000 units wide would take 40,000
    // pixels at scale 2 and is drawn at about 1.6 instead.
    EXPECT_GE(size.width(), 31990);
    // Width and height shrink together, so the chart is neither squeezed nor cut; the tolerance
    // covers rounding to whole pixels.
    EXPECT_NEAR(double(size.height()) / size.width(), c.area.height() / c.area.width(), 0.001);
}
