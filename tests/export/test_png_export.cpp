#include "export/ExportTestSupport.h"

#include "session/PngExport.h"
#include "support/DiagramBuilders.h"
#include "export/PngStream.h"
#include "fields/FieldMerge.h"
#include "view/Constants.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <thread>
#include <vector>

#include <zlib.h>

using namespace quom;

namespace {

struct PngExport : test::ExportFixture {
    BoxId box{};

    // One production box at logical (100, 100), 200 x 100, showing only its
    // primary field, so its look is known.
    void one_box() {
        auto defs = get_box_field_definitions(tool.fields, "produktion");
        for (size_t i = 1; i < defs.size(); ++i)
            tool.fields.field_visibility_rules["produktion"][defs[i].field_id] = "editieren";
        tool.create_box("produktion", 100, 100);
        box = BoxId{tool.model.boxes.back().id};
        ASSERT_EQ(tool.model.find_box(box)->log_height, 100);
    }
    QImage write(const std::string& name) {
        std::string error;
        const std::string path = out_file(name);
        EXPECT_TRUE(write_png_export(tool, path, error)) << error;
        return QImage(QString::fromStdString(path));
    }
    // The pixel that shows canvas point (x, y) of a region.
    static QColor at(const QImage& img, const PngExportRegion& r, double x, double y) {
        return img.pixelColor(static_cast<int>((x - r.area.x1) * PNG_EXPORT_PIXELS_PER_UNIT),
                              static_cast<int>((y - r.area.y1) * PNG_EXPORT_PIXELS_PER_UNIT));
    }
};

}  // namespace

TEST_F(PngExport, RegionSizeAndPixelsOfAKnownBox) {
    one_box();
    const PngExportRegion r = png_export_region(tool);
    ASSERT_EQ(r.status, PngExportRegion::Status::Ok);
    // Box outline 99.5..300.5 (its ports are left out of the export); 20
    // units of margin around that.
    EXPECT_DOUBLE_EQ(r.area.x1, 79.5);
    EXPECT_DOUBLE_EQ(r.area.y1, 79.5);
    EXPECT_DOUBLE_EQ(r.area.x2, 320.5);
    EXPECT_DOUBLE_EQ(r.area.y2, 220.5);

    const QImage img = write("box.png");
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 754);   // ceil(241 * 300 / 96)
    EXPECT_EQ(img.height(), 441);  // ceil(141 * 300 / 96)
    EXPECT_FALSE(img.hasAlphaChannel());
    EXPECT_EQ(at(img, r, 290, 190), QColor(COLOR_ELEMENT_PRODUCTION));  // inside the box
    EXPECT_EQ(at(img, r, 100, 190), QColor(COLOR_BOX_FRAME));           // its outline
    EXPECT_EQ(at(img, r, 90, 90), QColor(Qt::white));                   // the margin
    EXPECT_EQ(at(img, r, 80, 90), QColor(Qt::white));                   // the grid is left out
}

TEST_F(PngExport, EveryZoomLevelWorksAndTheImageGrowsWithTheZoom) {
    one_box();
    tool.zoom(-1);  // down to the smallest level
    int last_width = 0;
    for (int step = 0; step < 15; ++step) {
        const double z = tool.world.zoom_level;
        const QImage img = write("zoom" + std::to_string(step) + ".png");
        ASSERT_FALSE(img.isNull()) << z;
        EXPECT_GT(img.width(), last_width) << z;
        EXPECT_GT(img.height(), 0) << z;
        last_width = img.width();
        if (step < 14) tool.zoom(0.1);
    }
    // The same part of the diagram, drawn larger: the box's inside is where
    // its logical position times the zoom puts it.
    const PngExportRegion r = png_export_region(tool);
    EXPECT_EQ(r.width_px, last_width);
    EXPECT_GT(r.width_px, 754 * 1.4);
    const QImage img = write("zoom150.png");
    EXPECT_EQ(at(img, r, 290 * 1.5, 190 * 1.5), QColor(COLOR_ELEMENT_PRODUCTION));
    EXPECT_DOUBLE_EQ(tool.world.zoom_level, 1.5);
}

TEST_F(PngExport, PassingInteractionStateStaysOutOfTheImageAndTheDiagramIsUntouched) {
    open("every_box_type.quom");
    const PngExportRegion plain_region = png_export_region(tool);
    std::string error;
    const QImage plain = render_png_export(tool, plain_region, error);
    ASSERT_FALSE(plain.isNull()) << error;

    // Select a box and a connector, activate a flow with a selected end,
    // show the fixation overlay, highlight a search hit.
    const BoxId prod = box_ids(tool.model).front();
    const ConnectorId flow = ConnectorId{tool.model.connectors.back().id};
    tool.set_selection({test::rect_of(tool, prod), tool.connector_view(connector_ids(tool.model).front())->line});
    tool.connector_activate_connection(flow);
    tool.connector_paint_connection_active(flow);
    tool.connector_ui.selected_end = ConnectorSide::Start;
    tool.connector_paint_dot_active(flow, ConnectorSide::Start);
    tool.show_fixation_point_debug_overlay();
    const ItemId label = tool.box_view(prod)->field_items.front().second;
    tool.search.search_highlight_original_fills[label] = tool.canvas.options(label)->fill;
    tool.canvas.set_fill(label, COLOR_SELECTION);
    ASSERT_EQ(tool.canvas.options(test::rect_of(tool, prod))->outline, COLOR_SELECTION);
    const std::uint64_t revision = tool.canvas.revision();

    const PngExportRegion busy_region = png_export_region(tool);
    EXPECT_EQ(busy_region.area, plain_region.area);
    const QImage busy = render_png_export(tool, busy_region, error);
    // Compared as colours: the unused fourth byte of a 32-bit RGB pixel does not count.
    EXPECT_TRUE(busy.convertToFormat(QImage::Format_RGB888) == plain.convertToFormat(QImage::Format_RGB888));

    EXPECT_EQ(tool.canvas.revision(), revision);
    EXPECT_EQ(tool.canvas.options(test::rect_of(tool, prod))->outline, COLOR_SELECTION);
    EXPECT_EQ(tool.canvas.options(label)->fill, COLOR_SELECTION);
}

TEST_F(PngExport, WhatCountsTowardTheRegion) {
    // Swimlanes alone give nothing to export; rhombs do count.
    tool.create_swimlane(400, 400);
    EXPECT_EQ(png_export_region(tool).status, PngExportRegion::Status::NoElements);
    const int rhomb = tool.create_rhomb("raute_material", 600, 600);
    const PngExportRegion r = png_export_region(tool);
    ASSERT_EQ(r.status, PngExportRegion::Status::Ok);
    const Rect diamond = *tool.canvas.bbox(tool.views.rhomb(rhomb)->poly);
    EXPECT_LE(r.area.x1, diamond.x1 - 20);
    EXPECT_GE(r.area.x2, diamond.x2 + 20);

    // A box in the world's top-left corner reaches into negative coordinates.
    ValueStreamTool corner(platform);
    corner.create_box("produktion", 0, 0);
    const PngExportRegion c = png_export_region(corner);
    const Rect rect = *corner.canvas.bbox(test::rect_of(corner, box_ids(corner.model).front()));
    EXPECT_LT(c.area.x1, 0);
    EXPECT_LE(c.area.x1, rect.x1 - 20);
    EXPECT_LE(c.area.y1, rect.y1 - 20);
}

TEST_F(PngExport, TheStreamedFileEqualsTheImageRenderedInOnePiece) {
    // Far enough apart that the file is painted and compressed in several
    // bands; anything drawn across a band border shows a seam or a shift.
    one_box();
    tool.create_box("produktion", 100, 1400);
    tool.create_rhomb("raute_material", 180, 660);
    const PngExportRegion r = png_export_region(tool);
    ASSERT_GT(r.height_px, 2 * 2048);
    std::string error;
    const QImage whole = render_png_export(tool, r, error);
    ASSERT_FALSE(whole.isNull()) << error;
    const QImage streamed = write("bands.png");
    ASSERT_EQ(streamed.size(), whole.size());
    EXPECT_TRUE(streamed.convertToFormat(QImage::Format_RGB888) == whole.convertToFormat(QImage::Format_RGB888));
}

namespace {

// A test image of `w` x `h` RGB32 pixels: noise, runs of equal rows and
// plain areas, so filtering against the wrong row above shows.
QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = 0xff000000u | ((y / 5) % 3 == 0 ? seed >> 8 : static_cast<std::uint32_t>(x * 0x010203 + (y / 5)));
        }
    }
    return img;
}

// The image's bands of the given sizes, deflated each on its own.
std::vector<PngBand> bands_of(const QImage& img, const std::vector<int>& sizes) {
    std::vector<PngBand> bands;
    int y = 0;
    for (int rows : sizes) {
        const auto* above = y ? reinterpret_cast<const std::uint32_t*>(img.constScanLine(y - 1)) : nullptr;
        bands.push_back(deflate_png_band(img.constScanLine(y), static_cast<std::size_t>(img.bytesPerLine()),
                                         img.width(), rows, above, y + rows == img.height()));
        y += rows;
    }
    return bands;
}

// The zlib stream of a PNG's IDAT chunks, inflated by zlib itself (which
// checks the stream's end and its Adler-32); empty when it is not valid.
QByteArray inflated_idat(const QByteArray& png, std::size_t expected) {
    QByteArray stream;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.constData() + at);
        const qsizetype n = (qsizetype{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (png.mid(at + 4, 4) == "IDAT") stream += png.mid(at + 8, n);
        at += n + 12;
    }
    QByteArray raw(static_cast<qsizetype>(expected) + 1, '\0');
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()),
                   static_cast<uLong>(stream.size())) != Z_OK)
        return {};
    raw.resize(static_cast<qsizetype>(size));
    return raw;
}

}  // namespace

TEST(PngBands, BandsCompressedApartJoinIntoOneValidStreamOfTheSamePixels) {
    const QImage img = pattern(301, 64);
    const std::size_t filtered = 64 * (301 * 3 + 1);
    // One band, bands of one row, uneven bands: always the same pixels, and
    // zlib accepts the joined stream with its combined check value.
    for (const std::vector<int>& sizes : {std::vector<int>{64}, std::vector<int>(64, 1), std::vector<int>{5, 1, 30, 28}}) {
        SCOPED_TRACE(sizes.size());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PngBandWriter png(buffer, 301, 64, 11811);
        for (const PngBand& band : bands_of(img, sizes)) ASSERT_TRUE(png.write_band(band)) << png.error();
        ASSERT_TRUE(png.finish()) << png.error();
        const QByteArray raw = inflated_idat(buffer.data(), filtered);
        EXPECT_EQ(static_cast<std::size_t>(raw.size()), filtered);
        const QImage back = QImage::fromData(buffer.data(), "PNG");
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.dotsPerMeterX(), 11811);
        EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB888) == img.convertToFormat(QImage::Format_RGB888));
    }
}

TEST(PngBands, AFailingDeviceMissingRowsAndMisplacedBandsAreErrors) {
    // A device that takes the signature and header, then refuses to write.
    struct FullDisk : QBuffer {
        qint64 writeData(const char* data, qint64 len) override {
            if (size() + len > 40) {
                setErrorString("Kein Platz auf dem Gerät");
                return -1;
            }
            return QBuffer::writeData(data, len);
        }
    } full;
    full.open(QIODevice::WriteOnly);
    const QImage img = pattern(5000, 200);
    {
        PngBandWriter png(full, 5000, 200);
        bool ok = true;
        for (const PngBand& band : bands_of(img, {100, 100})) ok = ok && png.write_band(band);
        EXPECT_FALSE(ok && png.finish());
        EXPECT_EQ(png.error(), "Kein Platz auf dem Gerät");
    }

    // Bands of a 5000 x 200 image written as given: rows missing, a stream
    // ended before the last row, a last band that does not end the stream,
    // rows beyond the image.
    const std::vector<PngBand> halves = bands_of(img, {100, 100});
    const std::vector<PngBand> first_whole = bands_of(pattern(5000, 100), {100});
    const std::vector<PngBand> thirds = bands_of(pattern(5000, 300), {100, 100, 100});
    for (const std::vector<const PngBand*>& written :
         {std::vector<const PngBand*>{&halves[0]}, std::vector<const PngBand*>{&first_whole[0], &halves[1]},
          std::vector<const PngBand*>{&thirds[0], &thirds[1]},
          std::vector<const PngBand*>{&halves[0], &halves[1], &halves[1]}}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PngBandWriter png(buffer, 5000, 200);
        bool ok = true;
        for (const PngBand* band : written) ok = ok && png.write_band(*band);
        EXPECT_FALSE(ok && png.finish()) << written.size();
        EXPECT_FALSE(png.error().empty());
    }
}

TEST(PngBands, ThePlanFollowsTheMemoryItNeeds) {
    constexpr std::uint64_t GB = std::uint64_t{1} << 30;
    // The 2,000 map: bands of 32 MB, a worker per core.
    const PngExportPlan large = plan_png_export(42157, 44144, 15, 11 * GB);
    EXPECT_EQ(large.band_rows, 198);
    EXPECT_EQ(large.workers, 15);
    EXPECT_LT(large.bytes, 2 * GB);
    // Less memory: fewer bands at once, each still whole.
    const PngExportPlan tight = plan_png_export(42157, 44144, 15, large.bytes / 3);
    EXPECT_EQ(tight.band_rows, 198);
    EXPECT_GT(tight.workers, 1);
    EXPECT_LT(tight.workers, 15);
    EXPECT_LE(tight.bytes, large.bytes / 3);
    // Not one band fits: refused, with what one would need.
    const PngExportPlan none = plan_png_export(42157, 44144, 15, 64 << 20);
    EXPECT_EQ(none.workers, 0);
    EXPECT_GT(none.bytes, std::uint64_t{64} << 20);
    // The height costs nothing more; a small image takes no more workers
    // than it has bands.
    EXPECT_EQ(plan_png_export(42157, 4'000'000, 15, 11 * GB).bytes, large.bytes);
    const PngExportPlan small = plan_png_export(779, 466, 15, 11 * GB);
    EXPECT_EQ(small.band_rows, 466);
    EXPECT_EQ(small.workers, 1);
}

TEST_F(PngExport, FailuresGiveAReasonAndNoFile) {
    one_box();
    std::string error;
    const std::string missing_dir = out_file("fehlt/box.png");
    EXPECT_FALSE(write_png_export(tool, missing_dir, error));
    EXPECT_NE(error.find(missing_dir), std::string::npos);

    // Elements so far apart that not even one band of the image fits into memory.
    tool.canvas.create_rectangle(1e9, 100, 1e9 + 10, 110, {.outline = "#000000"}, {"box"});
    const std::string big = out_file("riesig.png");
    EXPECT_FALSE(write_png_export(tool, big, error));
    EXPECT_NE(error.find("zu groß"), std::string::npos) << error;
    EXPECT_NE(error.find("Arbeitsspeicher"), std::string::npos) << error;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(big)));
}

TEST_F(PngExport, MenuCommandDialogAndMessages) {
    struct Case {
        std::string current, proposed;
    };
    for (const Case& c : {Case{"unbenannt.quom", "unbenannt.png"}, Case{"", "unbenannt.png"},
                          Case{"/daten/Linie 3.quom", "Linie 3.png"}}) {
        tool.shell.current_filename = c.current;
        platform.file_dialogs.clear();
        tool.export_to_png();  // cancelled
        ASSERT_EQ(platform.file_dialogs.size(), 1u);
        EXPECT_EQ(platform.file_dialogs[0].initial_file, c.proposed);
        EXPECT_EQ(platform.file_dialogs[0].initial_dir, "");
        EXPECT_EQ(platform.file_dialogs[0].title, "");
        EXPECT_EQ(platform.file_dialogs[0].default_extension, ".png");
        ASSERT_EQ(platform.file_dialogs[0].file_types.size(), 2u);
        EXPECT_EQ(platform.file_dialogs[0].file_types[0].label, "PNG-Bild");
    }
    EXPECT_EQ(platform.count("warning") + platform.count("error") + platform.count("info"), 0);

    platform.file_answers.push_back(out_file("leer.png"));
    tool.export_to_png();
    ASSERT_EQ(platform.count("warning"), 1);
    EXPECT_EQ(platform.last("warning")->title, "Warnung");
    EXPECT_EQ(platform.last("warning")->text, "Keine Elemente zum Exportieren vorhanden.");

    one_box();
    platform.file_answers.push_back(out_file("fehlt/box.png"));
    tool.export_to_png();
    ASSERT_EQ(platform.count("error"), 1);
    EXPECT_EQ(platform.last("error")->title, "Fehler");

    const std::string path = out_file("box.png");
    platform.file_answers.push_back(path);
    tool.export_to_png();
    ASSERT_EQ(platform.count("info"), 1);
    EXPECT_EQ(platform.last("info")->title, "Erfolg");
    EXPECT_EQ(platform.last("info")->text, "PNG erfolgreich gespeichert:\n" + path);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
}

TEST_F(PngExport, TwoExportsInParallelThreadsPaintWhatOneThreadPaints) {
    // Each thread exports a diagram of its own; text layouts and shaped
    // texts are measured while painting, so caches shared between the
    // threads would be written by both at once.
    open("every_box_type.quom");
    ScriptedPlatform other_platform;
    ValueStreamTool other(other_platform);
    other.canvas.set_viewport_size(1600, 1000);
    ASSERT_TRUE(other.open_path(test::export_data("every_box_type.quom")));
    const ValueStreamTool* tools[] = {&tool, &other};
    QImage painted[2][3];
    std::string errors[2];
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                const PngExportRegion region = png_export_region(*tools[t]);
                for (QImage& image : painted[t]) image = render_png_export(*tools[t], region, errors[t]);
            });
        for (std::thread& thread : threads) thread.join();
    }
    std::string error;
    const QImage expected = render_png_export(tool, png_export_region(tool), error);
    ASSERT_FALSE(expected.isNull()) << error;
    for (int t = 0; t < 2; ++t)
        for (const QImage& image : painted[t]) {
            ASSERT_FALSE(image.isNull()) << errors[t];
            EXPECT_TRUE(image == expected) << "thread " << t;
        }
}
