/*
 * Checks the PNG, PDF and SVG exports of a diagram and the SVG paint device beneath one of them.
 * The fixture builds a small map, exports it into a temporary folder and has the result read back
 * by other programs and classes: the poppler tools for PDF, Qt's XML reader and SVG renderer for
 * SVG, with the PNG rendering as the reference picture. Further tests cover an empty diagram,
 * exports stopped through the progress callback, and the menu commands. These last run against a
 * test platform that is given its dialog answers beforehand and records what was shown.
 */
#include "export/ExportTestSupport.h"

#include "session/PngExport.h"
#include "export/SvgWriter.h"
#include "session/VectorExport.h"
#include "view/SymbolCatalog.h"
#include "support/MapGenerator.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace quom;

namespace {

// A supplier and a production step joined by a material flow with its
// symbol, and a swimlane whose label lies in the region: every kind of text
// and image the exports draw.
struct VectorExport : test::ExportFixture {
    void small_map() {
        const BoxId supplier = bench::add_box(tool, "kundelieferant", 60, 100,
                                               {{"unternehmensname", "Stahlwerk Nord GmbH"}});
        const BoxId step = bench::add_box(tool, "produktion", 500, 100,
                                           {{"prozessname_produktion", "Zuschnitt"}});
        // Both boxes must exist by now, because the flow is attached to ports of their views.
        bench::add_flow(tool, "pushmaterialconnector", tool.box_view(supplier)->ports[1],
                        tool.box_view(step)->ports[3], "push_material_03");
        bench::add_swimlane(tool, 20, 60, 60, 300, "Fertigung");
    }
    std::string write(const char* kind, const std::string& name) {
        std::string error;
        const std::string path = out_file(name);
        // Anything other than "pdf" selects SVG. The conversion to std::string makes this compare
        // the characters; two const char* would compare addresses.
        const bool ok = std::string(kind) == "pdf" ? write_pdf_export(tool, path, error)
                                                   : write_svg_export(tool, path, error);
        EXPECT_TRUE(ok) << error;
        return path;
    }
    static QByteArray bytes(const std::string& path) {
        QFile f(QString::fromStdString(path));
        // A file that cannot be opened reads as empty, so a comparison with expected content fails
        // instead of crashing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Texts of all <text> elements; fails the test when the document does not parse.
std::vector<QString> svg_texts(const QByteArray& svg) {
    std::vector<QString> texts;
    QXmlStreamReader xml(svg);
    // atEnd() also becomes true on a parse error, so the loop ends on broken XML and the error is
    // checked afterwards.
    while (!xml.atEnd()) {
        xml.readNext();
        // IncludeChildElements gathers text that is split over nested elements; the reader's
        // default would raise an error there. simplified() then evens out whitespace, so needles
        // can be written with single spaces.
        if (xml.isStartElement() && xml.name() == QLatin1String("text"))
            texts.push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    return texts;
}

bool has_text(const std::vector<QString>& texts, const char* needle) {
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(QString::fromUtf8(needle)); });
}

// How two renderings of the same region differ, as far as antialiasing
// cannot explain it: a pixel of `a` is unexplained when no pixel of `b`
// within one pixel of it (the 3 x 3 around it) is within 64 levels in each
// channel. Edges that antialiasing or another sampling of an image moves by
// a fraction of a pixel stay explained; a missing, added or recoloured shape
// leaves a run of unexplained pixels.
double unexplained_share(const QImage& a, const QImage& b) {
    // One common format for both, so the comparison does not depend on how each image was stored.
    const QImage ia = a.convertToFormat(QImage::Format_RGB32), ib = b.convertToFormat(QImage::Format_RGB32);
    long long bad = 0;
    for (int y = 0; y < ia.height(); ++y)
        for (int x = 0; x < ia.width(); ++x) {
            const QRgb p = ia.pixel(x, y);
            bool explained = false;
            for (int dy = -1; dy <= 1 && !explained; ++dy)
                for (int dx = -1; dx <= 1 && !explained; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    // Neighbours outside `b` do not count: a corner pixel has four candidates
                    // instead of nine, and a part of `a` reaching more than one pixel beyond `b`
                    // is unexplained altogether.
                    if (bx < 0 || by < 0 || bx >= ib.width() || by >= ib.height()) continue;
                    const QRgb q = ib.pixel(bx, by);
                    explained = std::abs(qRed(p) - qRed(q)) <= 64 && std::abs(qGreen(p) - qGreen(q)) <= 64 &&
                                std::abs(qBlue(p) - qBlue(q)) <= 64;
                }
            bad += explained ? 0 : 1;
        }
    // The share refers to the pixels of `a` and finds only what `a` shows and `b` lacks, so
    // swapping the arguments can change the result.
    return static_cast<double>(bad) / (static_cast<double>(ia.width()) * ia.height());
}

}  // namespace

TEST_F(VectorExport, PdfKeepsTheTextsAsTextOnOneA3PageInLandscape) {
    small_map();
    const std::string path = write("pdf", "karte.pdf");
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing tool fails the test instead of skipping it.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is installed by tools/install-deps.sh";
    QProcess p;
    // The "-" sends the extracted text to standard output, where it is read below.
    p.start(pdftotext, {QString::fromStdString(path), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Titles drawn as outlines or pixels would not come back from pdftotext, so finding them
    // proves that the PDF holds real text.
    for (const char* title : {"Stahlwerk Nord GmbH", "Zuschnitt", "Fertigung"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title << " in:\n" << text.toStdString();

    // By default the map is fitted onto A3 in landscape.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(path)});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString report = QString::fromUtf8(info.readAllStandardOutput());
    // The word boundary keeps a count such as 12 from passing as 1.
    EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << report.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(report);
    ASSERT_TRUE(size.hasMatch()) << report.toStdString();
    // A3 is 420 x 297 mm, and a point is 1/72 inch: 420 / 25.4 * 72 is about 1190.6 and 297 / 25.4
    // * 72 about 841.9. The greater length comes first, which makes it landscape; one point of
    // tolerance absorbs rounding.
    EXPECT_NEAR(size.captured(1).toDouble(), 420 / 25.4 * 72, 1);
    EXPECT_NEAR(size.captured(2).toDouble(), 297 / 25.4 * 72, 1);
}

TEST_F(VectorExport, SvgHasTheTextsAsTextAndLooksLikeThePng) {
    small_map();
    const QByteArray svg = bytes(write("svg", "karte.svg"));
    const std::vector<QString> texts = svg_texts(svg);
    for (const char* title : {"Stahlwerk Nord GmbH", "Zuschnitt", "Fertigung"}) EXPECT_TRUE(has_text(texts, title)) << title;
    // The flow's symbol is stored once, as the bytes of its file, and
    // placed by reference.
    EXPECT_EQ(svg.count("data:image/png;base64,"), 1);
    QFile symbol(QDir(QString::fromStdString(resource_path(tool.platform, "Symbole")))
                     .filePath(QString::fromStdString(find_symbol("push_material_03")->file_name)));
    ASSERT_TRUE(symbol.open(QIODevice::ReadOnly));
    // The closing quote belongs to the pattern, so the embedded data must end where the file ends.
    EXPECT_TRUE(svg.contains("data:image/png;base64," + symbol.readAll().toBase64() + '"'));
    EXPECT_EQ(svg.count("<use xlink:href=\"#image1\""), 1);

    const PngExportRegion region = png_export_region(tool);
    std::string error;
    const QImage png = render_png_export(tool, region, error);
    ASSERT_FALSE(png.isNull()) << error;
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    // A new QImage has undefined pixels, so it is filled with white before the SVG is drawn over
    // it.
    QImage drawn(png.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target is the exact, possibly fractional size of the region in pixels. Taking
        // png.size(), which is whole pixels, could stretch the drawing slightly against the PNG.
        renderer.render(&painter, QRectF(0, 0, region.area.width() * PNG_EXPORT_PIXELS_PER_UNIT,
                                         region.area.height() * PNG_EXPORT_PIXELS_PER_UNIT));
    }
    // Both directions are needed. Take a black line one pixel wide on white that is missing in the
    // other image: seen from the image with the line, each of its pixels is unexplained; seen from
    // the white one, every pixel finds a white neighbour and the share is 0.
    EXPECT_LT(unexplained_share(drawn, png), 0.001);
    EXPECT_LT(unexplained_share(png, drawn), 0.001);
    // The measure sees a missing drawing: a white page is far off.
    QImage blank(png.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    // The bound is ten times the one above, which keeps a clear gap between a match and a missing
    // drawing.
    EXPECT_GT(unexplained_share(png, blank), 0.01);
}

TEST(SvgDocument, ShapesStylesTextsAndImagesAsSvg) {
    // The title contains characters that XML reserves, to check the escaping.
    SvgDocument svg(QSizeF(200.5, 100), 96, "Linie <3> & Co");
    QImage stand_in(1, 1, QImage::Format_RGB32), other(4, 4, QImage::Format_RGB32);
    stand_in.fill(Qt::white);
    other.fill(Qt::red);
    // Registers the file bytes to embed wherever this 1 x 1 image is drawn. They are a PNG
    // signature of 8 bytes followed by 6 letters, hence the length 14. As they form no complete
    // image, finding them in the output shows that they are passed through and not encoded from
    // the pixels.
    svg.define_image(stand_in, QByteArray("\x89PNG\r\n\x1a\nQUELLE", 14));
    {
        QPainter p(&svg);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#c4c4c4"));
        // Numbers are written with at most three decimals: 0.1234567 becomes 0.123, and 1e-9
        // becomes 0 instead of appearing in exponent form.
        p.drawRect(QRectF(0.1234567, 2, 10, 1e-9));
        p.drawRect(QRectF(20, 2, 10, 5));  // same style: same group
        QPen dashed(QColor("#969696"));
        dashed.setWidthF(2);
        dashed.setCapStyle(Qt::FlatCap);
        dashed.setJoinStyle(Qt::RoundJoin);
        // Qt counts dashes in pen widths while SVG uses plain lengths, so with a width of 2 the
        // pattern 3, 1.5 is written as 6,3.
        dashed.setDashPattern({3, 1.5});
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        // The shift is expected in the group's matrix; the points below keep their own
        // coordinates.
        p.translate(-10.5, 0);
        // -0.0001 rounds to zero and must be written without a minus sign; 12345.6789 becomes
        // 12345.679.
        p.drawPolyline(QPolygonF({QPointF(0, 0), QPointF(-0.0001, 12345.6789)}));
        // Text is filled with the pen's colour, so the alpha shows up as fill opacity: 128 / 255
        // is 0.502.
        p.setPen(QColor(0, 0, 0, 128));
        p.setFont([] { QFont f("DejaVu Sans"); f.setPixelSize(12); f.setBold(true); return f; }());
        p.drawText(QPointF(5, 50), QString::fromUtf8("Größe <1> & \"2\""));
        // The two images alternate, so each one's second use has to find a definition that was not
        // the latest. In the second round the first image lies at x = 50 + 30 = 80 with a size of
        // 20, which gives the translate(80,10) scale(20,20) expected below.
        for (int i = 0; i < 2; ++i) {
            p.drawImage(QRectF(50 + 30 * i, 10, 20, 20), stand_in);
            p.drawImage(QRectF(50, 40 + 30 * i, 8, 8), other);
        }
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(svg.write(out));
    const QByteArray doc = out.data();
    EXPECT_TRUE(doc.contains("viewBox=\"0 0 200.5 100\"")) << doc.toStdString();
    EXPECT_TRUE(doc.contains("<title>Linie &lt;3&gt; &amp; Co</title>"));
    // Two rectangles on consecutive lines, with no new group between them, show that an unchanged
    // style is not written again.
    EXPECT_TRUE(doc.contains("<rect x=\"0.123\" y=\"2\" width=\"10\" height=\"0\"/>\n<rect x=\"20\""));
    EXPECT_EQ(doc.count("fill=\"#c4c4c4\""), 1);
    EXPECT_TRUE(doc.contains("stroke=\"#969696\" stroke-width=\"2\" stroke-linecap=\"butt\" stroke-linejoin=\"round\" "
                             "stroke-dasharray=\"6,3\" transform=\"matrix(1,0,0,1,-10.5,0)\""));
    EXPECT_TRUE(doc.contains("<polyline fill=\"none\" points=\"0,0 0,12345.679\"/>"));
    EXPECT_TRUE(doc.contains(QString::fromUtf8("Größe &lt;1&gt; &amp; &quot;2&quot;</text>").toUtf8()));
    EXPECT_TRUE(doc.contains("font-weight=\"700\""));
    EXPECT_TRUE(doc.contains("fill-opacity=\"0.502\""));
    // The stand-in's file once, as given; the other image encoded once.
    EXPECT_EQ(doc.count("<image "), 2);
    EXPECT_TRUE(doc.contains("base64," + QByteArray("\x89PNG\r\n\x1a\nQUELLE", 14).toBase64() + '"'));
    EXPECT_EQ(doc.count("<use xlink:href=\"#image1\""), 2);
    EXPECT_EQ(doc.count("<use xlink:href=\"#image2\""), 2);
    EXPECT_TRUE(doc.contains("<use xlink:href=\"#image1\" transform=\"translate(80,10) scale(20,20)\"/>"));
    svg_texts(doc);  // well-formed
}

TEST_F(VectorExport, EmptyDiagramIsRefusedWithThePngsMessageAndNothingIsWritten) {
    // The three writers share one signature and can be called through one variable. Default
    // arguments do not apply through a function pointer, so the last two are passed explicitly.
    for (const auto& write : {write_png_export, write_pdf_export, write_svg_export}) {
        std::string error;
        EXPECT_FALSE(write(tool, out_file("leer"), error, {}, {}));
        EXPECT_EQ(error, "Keine Elemente zum Exportieren vorhanden.");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out_file("leer"))));
    }
}

TEST_F(VectorExport, StoppingAnExportWritesNothingAndKeepsAnExistingFile) {
    small_map();
    for (const auto& write : {write_png_export, write_pdf_export, write_svg_export}) {
        const std::string kept = out_file("vorhanden"), fresh = out_file("neu");
        QFile f(QString::fromStdString(kept));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alter Inhalt");
        // Closing flushes the old content to disk before the export runs against the same path.
        f.close();
        std::string error;
        // The callback returns false at its first report, which asks the export to stop.
        EXPECT_FALSE(write(tool, kept, error, [](double) { return false; }, {}));
        // An empty error text is how a caller tells a stopped export from a failed one; both
        // return false.
        EXPECT_EQ(error, "");
        EXPECT_EQ(bytes(kept), QByteArray("alter Inhalt"));
        EXPECT_FALSE(write(tool, fresh, error, [](double) { return false; }, {}));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(fresh)));
        // The listing also catches a temporary file left behind under another name.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("vorhanden")});
    }
}

TEST_F(VectorExport, StoppingThePngOfTheLargeMapMidwayWritesNothing) {
    // The map has to be large enough for 40 progress reports to come before half of the export is
    // done.
    bench::generate_map(tool, 2000, 1);
    const std::string kept = out_file("karte.png"), fresh = out_file("neu.png");
    QFile f(QString::fromStdString(kept));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("altes Bild");
    f.close();
    for (const std::string& path : {kept, fresh}) {
        // Stopped once a share of it is done: the export has been running
        // for a while and has written rows into its temporary file.
        int calls = 0;
        double last = 0;
        std::string error;
        const bool written = write_png_export(tool, path, error, [&](double done) {
            EXPECT_GE(done, last);
            last = done;
            // Reports 1 to 39 let the export go on and the 40th stops it. The count checked below
            // must then be exactly 40: no report follows the refusal.
            return ++calls < 40;
        });
        EXPECT_FALSE(written);
        EXPECT_EQ(error, "");
        EXPECT_EQ(calls, 40);
        EXPECT_GT(last, 0);
        EXPECT_LT(last, 0.5);
    }
    EXPECT_EQ(bytes(kept), QByteArray("altes Bild"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fresh)));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("karte.png")});
}

TEST_F(VectorExport, MenuCommandsProposeTheNameAndReportLikeThePngExport) {
    struct Case {
        void (ValueStreamTool::*command)();
        const char *extension, *file_type, *done;
    };
    // Each row pairs a command with what its file dialog and its success message must show.
    const Case cases[] = {{&ValueStreamTool::export_to_pdf, ".pdf", "PDF-Dokument", "PDF erfolgreich gespeichert:\n"},
                          {&ValueStreamTool::export_to_svg, ".svg", "SVG-Grafik", "SVG erfolgreich gespeichert:\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // The proposed name comes from the open file: folder and ".quom" are dropped and the
        // export's extension is added, giving "Linie 3.pdf" or "Linie 3.svg".
        tool.shell.current_filename = "/daten/Linie 3.quom";
        platform.file_dialogs.clear();
        platform.shown.clear();
        (tool.*c.command)();  // cancelled
        // No answer was queued, so the dialog counts as cancelled. An ASSERT, because the
        // following lines read the first entry.
        ASSERT_EQ(platform.file_dialogs.size(), 1u);
        EXPECT_EQ(platform.file_dialogs[0].initial_file, std::string("Linie 3") + c.extension);
        EXPECT_EQ(platform.file_dialogs[0].default_extension, c.extension);
        EXPECT_EQ(platform.file_dialogs[0].file_types[0].label, c.file_type);
        EXPECT_EQ(platform.count("warning") + platform.count("error") + platform.count("info"), 0);
    }

    // Empty: the PNG export's warning, nothing written.
    const std::string empty = out_file("leer.pdf");
    // Queued before the command, which asks for the file name while it runs.
    platform.file_answers.push_back(empty);
    tool.export_to_pdf();
    ASSERT_EQ(platform.count("warning"), 1);
    EXPECT_EQ(platform.last("warning")->text, "Keine Elemente zum Exportieren vorhanden.");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(empty)));

    // Built only now, because the check above needs the diagram to be empty.
    small_map();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        platform.shown.clear();
        const std::string path = out_file(std::string("karte") + c.extension);
        // "Abbrechen" in the progress dialog: no message, no file.
        platform.progress_texts.clear();
        // 0 stops the export at its first progress report; the -1 further down lets it run to the
        // end.
        platform.progress_reports_before_stop = 0;
        platform.file_answers.push_back(path);
        (tool.*c.command)();
        EXPECT_EQ(platform.progress_texts.size(), 1u);
        EXPECT_EQ(platform.count("warning") + platform.count("error") + platform.count("info"), 0);
        // Must be checked before the second run, which writes to this same path.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

        platform.progress_reports_before_stop = -1;
        platform.file_answers.push_back(path);
        (tool.*c.command)();
        ASSERT_EQ(platform.count("info"), 1);
        EXPECT_EQ(platform.last("info")->title, "Erfolg");
        EXPECT_EQ(platform.last("info")->text, c.done + path);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    }
}
