/*
 * Checks how the export options shape PNG, SVG and PDF output, on a small map built on a live
 * tool. The fixture draws the map and offers probes that read results back: pixels from rendered
 * images, raw text from SVG files, and the output of pdftotext and pdfinfo for PDFs, so both
 * programs must be installed. One test drives the menu commands through a scripted platform and
 * then reads the remembered options from the settings. The page layout is tested apart, as plain
 * arithmetic, and its result is then compared with a real poster PDF.
 */
#include "export/ExportTestSupport.h"

#include "export/ExportOptions.h"
#include "session/PngExport.h"
#include "session/VectorExport.h"
#include "support/MapGenerator.h"
#include "view/Constants.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

using namespace quom;

namespace {

// A supplier and a production step joined by a docked flow, and a frame:
// ports, end dots, handles and the ids in the box titles.
struct ExportOptionsTest : test::ExportFixture {
    // Set by small_map() or by the test itself; until then they refer to no box of the map.
    BoxId supplier{}, step{};
    void small_map() {
        supplier = bench::add_box(tool, "kundelieferant", 100, 100, {{"unternehmensname", "Stahlwerk"}});
        step = bench::add_box(tool, "produktion", 500, 100, {{"prozessname_produktion", "Zuschnitt"}});
        bench::add_flow(tool, "pushmaterialconnector", tool.box_view(supplier)->ports[1],
                        tool.box_view(step)->ports[3], "");
        bench::add_frame(tool, 60, 40, 800, 300, "Werk");
    }
    // A file that cannot be opened gives an empty array, so a check that some text is absent needs
    // a second check that other text is present.
    static QByteArray bytes(const std::string& path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The path goes after the caller's arguments. A program that does not start or finish within
    // 60 s fails the expectation, and the test goes on with whatever was printed; ASSERT_TRUE
    // cannot be used in a function that returns a value.
    static QString run(const QString& program, const std::string& path, QStringList args = {}) {
        QProcess p;
        args << QString::fromStdString(path);
        // pdftotext writes to a file beside its input unless the output name is "-", which stands
        // for standard output. pdfinfo prints there anyway.
        if (program == QLatin1String("pdftotext")) args << QStringLiteral("-");
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The darkest channel of the pixels within one pixel of a canvas point.
    static int darkest(const QImage& image, const PngExportRegion& region, double cx, double cy) {
        // Canvas points count from the region's corner, which is pixel (0, 0) of the image.
        const int px = static_cast<int>(std::lround((cx - region.area.x1) * PNG_EXPORT_PIXELS_PER_UNIT));
        const int py = static_cast<int>(std::lround((cy - region.area.y1) * PNG_EXPORT_PIXELS_PER_UNIT));
        int low = 255;
        // Looks at 3 x 3 pixels, so a thin line that rounding moved by one pixel is still found.
        // Pixels outside the image are skipped; a point wholly outside gives 255, the same as pure
        // white.
        for (int y = py - 1; y <= py + 1; ++y)
            for (int x = px - 1; x <= px + 1; ++x)
                if (image.valid(x, y)) {
                    const QRgb c = image.pixel(x, y);
                    // Taking the lowest channel makes colours count as dark too: pure red (255, 0,
                    // 0) gives 0, and white alone gives 255.
                    low = std::min({low, qRed(c), qGreen(c), qBlue(c)});
                }
        return low;
    }
};

}  // namespace

// Renders the same map twice, once per option, and expects each editing aid in one result and not
// in the other. The dark result shows that the probe hits the aid, without which the light one
// would prove nothing.
TEST_F(ExportOptionsTest, ExportsLeaveOutTheEditingAidsUnlessAsOnScreen) {
    small_map();
    tool.ui.selected_items.insert(tool.box_view(step)->rect);
    const ExportOptions clean, on_screen{.as_on_screen = true};

    // PNG: a free port above the supplier's top edge and a grid line in the
    // margin above the map are painted only as on screen.
    const PngExportRegion region = png_export_region(tool);
    std::string error;
    const QImage plain = render_png_export(tool, region, error, clean);
    const QImage shown = render_png_export(tool, region, error, on_screen);
    ASSERT_FALSE(plain.isNull() || shown.isNull()) << error;
    const Rect box = *tool.canvas.bbox(tool.box_view(supplier)->rect);
    // Middle of the top edge, 2.5 units above it: outside the box, where a port sticks out.
    const double port_x = (box.x1 + box.x2) / 2, port_y = box.y1 - 2.5;
    EXPECT_GT(darkest(plain, region, port_x, port_y), 200);
    EXPECT_LT(darkest(shown, region, port_x, port_y), 60);
    // The first grid line at or right of the region's left edge, then three further in. With a
    // grid of 20 and an edge at 39.5 that would be 40 + 60 = 100.
    const double grid_x = std::ceil(region.area.x1 / GRID_SIZE) * GRID_SIZE + 3 * GRID_SIZE;
    const double grid_y = region.area.y1 + 6;
    // Exactly 255 means that not even a faint line is left; the grid is light, so the counterpart
    // asks for just under 250.
    EXPECT_EQ(darkest(plain, region, grid_x, grid_y), 255);
    EXPECT_LT(darkest(shown, region, grid_x, grid_y), 250);

    // SVG and PDF: the ids in the box titles.
    for (const char* kind : {"svg", "pdf"}) {
        const std::string a = out_file(std::string("sauber.") + kind), b = out_file(std::string("bildschirm.") + kind);
        // The std::string makes this a comparison of contents; two const char* would compare
        // addresses. A call through the chosen function pointer has no default arguments, so each
        // one is written out.
        auto write = kind == std::string("svg") ? write_svg_export : write_pdf_export;
        ASSERT_TRUE(write(tool, a, error, {}, clean)) << error;
        ASSERT_TRUE(write(tool, b, error, {}, on_screen)) << error;
        // An SVG holds its text readable in the file, while a PDF has to go through pdftotext.
        const QString text_a = kind == std::string("svg") ? QString::fromUtf8(bytes(a)) : run("pdftotext", a);
        const QString text_b = kind == std::string("svg") ? QString::fromUtf8(bytes(b)) : run("pdftotext", b);
        // Also shows that the text was really read: an empty string would pass the next check.
        EXPECT_TRUE(text_a.contains(QStringLiteral("Stahlwerk"))) << kind;
        EXPECT_FALSE(text_a.contains(QStringLiteral("(ID="))) << kind;
        EXPECT_TRUE(text_b.contains(QStringLiteral("(ID="))) << kind;
    }
    // The live drawing keeps its aids and its selection.
    EXPECT_NE(tool.canvas.text(tool.box_view(supplier)->field_items.front().first).find("(ID="), std::string::npos);
    EXPECT_EQ(tool.ui.selected_items.count(tool.box_view(step)->rect), 1u);
}

// The answers are queued in the order of the three commands. Each dialog must open with what the
// one before it confirmed, and a cancelled dialog must leave the stored options alone.
TEST_F(ExportOptionsTest, MenuExportsAskForTheirOptionsAndRememberThem) {
    small_map();
    platform.file_answers = {out_file("a.svg"), out_file("b.pdf"), out_file("c.png")};
    platform.export_option_answers = {ExportOptions{.as_on_screen = true},
                                      ExportOptions{.as_on_screen = true, .paper = PaperSize::A1, .landscape = false,
                                                    .fit_to_page = false, .overlap_mm = 15},
                                      std::nullopt};
    tool.export_to_svg();
    tool.export_to_pdf();
    tool.export_to_png();  // cancelled in its options: nothing written
    ASSERT_EQ(platform.export_options_asked.size(), 3u);
    EXPECT_EQ(platform.export_options_asked[0].format, "SVG");
    EXPECT_FALSE(platform.export_options_asked[0].with_paper);
    // Nothing is remembered yet, so the first dialog starts from the defaults; the second already
    // starts with the first one's answer.
    EXPECT_FALSE(platform.export_options_asked[0].initial.as_on_screen);
    EXPECT_TRUE(platform.export_options_asked[1].with_paper);
    EXPECT_TRUE(platform.export_options_asked[1].initial.as_on_screen);
    EXPECT_EQ(platform.export_options_asked[2].initial.paper, PaperSize::A1);
    // A file name was scripted for the PNG as well, so it is the cancelled options that stop the
    // writing. The two info boxes below belong to the SVG and the PDF.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out_file("c.png"))));
    EXPECT_EQ(platform.count("info"), 2);

    const ExportOptions kept = load_export_options();  // from the settings, as the next run finds them
    EXPECT_TRUE(kept.as_on_screen);
    EXPECT_EQ(kept.paper, PaperSize::A1);
    EXPECT_FALSE(kept.landscape);
    EXPECT_FALSE(kept.fit_to_page);
    EXPECT_EQ(kept.overlap_mm, 15);
}

TEST(PagePlan, FittedOrOneToOneOnOverlappingPages) {
    // About 37.8 units, so each further page of 700 units adds about 662.2 of new width.
    const double overlap = 10 / 25.4 * 96;  // 10 mm in canvas units
    struct Case {
        Rect area;
        bool fit;
        int columns, rows;
        double scale;
    };
    // Fitting takes the smaller ratio of page to area: min(700 / 2000, 1000 / 500) = 0.35, and it
    // enlarges as well, min(7, 10) = 7. At 1:1 the first page covers 700 and two cover 1362.2, so
    // one unit more needs a third column. A height of 3000 needs 1 + ceil(2000 / 962.2) = 4 rows.
    // The cases that fill their pages exactly catch a rounding error that would add an empty page.
    const Case cases[] = {
        {{0, 0, 2000, 500}, true, 1, 1, 0.35},
        {{0, 0, 100, 100}, true, 1, 1, 7},
        {{0, 0, 700, 1000}, false, 1, 1, 1},                         // exactly one page
        {{0, 0, 700 + 1, 1000}, false, 2, 1, 1},                     // a unit more: a second column
        {{0, 0, 700 + (700 - overlap), 1000}, false, 2, 1, 1},       // two pages, sharing the overlap
        {{0, 0, 700 + (700 - overlap) + 1, 3000}, false, 3, 4, 1},
    };
    for (const Case& c : cases) {
        const PagePlan plan = plan_pages(c.area, 700, 1000, {.fit_to_page = c.fit, .overlap_mm = 10});
        EXPECT_EQ(plan.columns, c.columns) << c.area.x2;
        EXPECT_EQ(plan.rows, c.rows) << c.area.y2;
        EXPECT_NEAR(plan.scale, c.scale, 1e-9);
        // Overlap and step matter for a poster; for a fitted page the test leaves them open.
        if (!c.fit) {
            EXPECT_NEAR(plan.overlap, overlap, 1e-9);
            EXPECT_NEAR(plan.step_x, 700 - overlap, 1e-9);
        }
    }
}

TEST_F(ExportOptionsTest, PdfOnA3FittedOrAsAnA4PosterOfSeveralPages) {
    small_map();
    std::string error;
    const std::string fitted = out_file("a3.pdf"), poster = out_file("poster.pdf");
    ASSERT_TRUE(write_pdf_export(tool, fitted, error, {}, {.paper = PaperSize::A3, .landscape = true}));
    const QString a3 = run("pdfinfo", fitted);
    // The \b keeps a count such as 10 or 12 from passing as 1.
    EXPECT_TRUE(a3.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << a3.toStdString();
    // A3 is 420 x 297 mm; 420 / 25.4 * 72 = 1190.6 points, and the longer side comes first in
    // landscape.
    EXPECT_TRUE(a3.contains(QRegularExpression(QStringLiteral("Page size:\\s+1191 x 842 pts"))))
        << a3.toStdString();

    // 1:1 on A4 portrait: the map is about 860 units wide, an A4 page has
    // 190 mm (718 units) to print on: two columns, one row.
    const ExportOptions a4{.paper = PaperSize::A4, .landscape = false, .fit_to_page = false, .overlap_mm = 10};
    ASSERT_TRUE(write_pdf_export(tool, poster, error, {}, a4));
    const PngExportRegion region = png_export_region(tool);
    // A4 less 10 mm on each side: 210 - 20 = 190 and 297 - 20 = 277 mm. Two columns reach 718 +
    // 680 = 1398 units, enough for the map.
    const PagePlan plan = plan_pages(region.area, 190 / 25.4 * 96, 277 / 25.4 * 96, a4);
    EXPECT_EQ(plan.columns * plan.rows, 2);
    const QString info = run("pdfinfo", poster);
    // Ties the file to the plan: the writer must produce as many pages as plan_pages() counts for
    // the same area and options.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(plan.columns * plan.rows))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))))
        << info.toStdString();
    // Both pages show the overlap: the text at the seam appears on the page it starts on.
    EXPECT_TRUE(run("pdftotext", poster).contains(QStringLiteral("Zuschnitt")));
}

// A label never filled is a hint for editing: no export shows it, "as on
// screen" neither; a filled one is there.
TEST_F(ExportOptionsTest, FlowLabelHintsAreLeftOutOfEveryExport) {
    // Builds the boxes here and not with small_map(), which does not keep the id of its flow.
    supplier = bench::add_box(tool, "kundelieferant", 100, 100, {{"unternehmensname", "Stahlwerk"}});
    step = bench::add_box(tool, "produktion", 500, 100, {{"prozessname_produktion", "Zuschnitt"}});
    const ConnectorId flow = bench::add_flow(tool, "pushmaterialconnector", tool.box_view(supplier)->ports[1],
                                             tool.box_view(step)->ports[3], "");
    // Fills the FIFO label alone; the flow's other labels keep their hints. The geometry is
    // updated after the text has changed.
    ConnectorData& c = *tool.editor.connector(flow);
    tool.set_shown_text(c.fifo_text, tool.views.connector(flow)->fifo_label, "mit FIFO");
    tool.update_connector_canvas_geometry(flow);
    std::string error;
    for (const ExportOptions& options : {ExportOptions{}, ExportOptions{.as_on_screen = true}}) {
        SCOPED_TRACE(options.as_on_screen ? "as on screen" : "clean");
        for (const char* kind : {"svg", "pdf"}) {
            const std::string path = out_file(std::string("hinweise.") + kind);
            auto write = kind == std::string("svg") ? write_svg_export : write_pdf_export;
            ASSERT_TRUE(write(tool, path, error, {}, options)) << error;
            const QString text = kind == std::string("svg") ? QString::fromUtf8(bytes(path)) : run("pdftotext", path);
            // Guards the absence checks below, which an unreadable or empty export would pass.
            EXPECT_TRUE(text.contains(QStringLiteral("mit FIFO"))) << kind;
            for (const char* hint : {"Bedingung", "Mengen", "Häufigkeit"})
                EXPECT_FALSE(text.contains(QString::fromUtf8(hint))) << kind << " " << hint;
        }
        // The PNG: nothing dark where the top hint stands on screen.
        const PngExportRegion region = png_export_region(tool);
        const QImage image = render_png_export(tool, region, error, options);
        ASSERT_FALSE(image.isNull()) << error;
        // Measured on the live canvas, where the hint still stands although the image leaves it
        // out.
        const Rect hint = *tool.canvas.bbox(*tool.views.connector(flow)->top_label);
        EXPECT_GT(darkest(image, region, (hint.x1 + hint.x2) / 2, (hint.y1 + hint.y2) / 2), 200);
        const Rect filled = *tool.canvas.bbox(*tool.views.connector(flow)->fifo_label);
        // One probe could fall between two letters, so the label's middle line is scanned in steps
        // of one unit and the darkest value counts.
        int low = 255;
        for (double x = filled.x1; x < filled.x2; x += 1)
            low = std::min(low, darkest(image, region, x, (filled.y1 + filled.y2) / 2));
        EXPECT_LT(low, 150);
    }
    // The drawing keeps its hints.
    EXPECT_EQ(tool.canvas.text(*tool.views.connector(flow)->top_label), "Bedingung");
}
