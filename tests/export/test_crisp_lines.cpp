// Lines along the axes and rectangle edges cover whole pixels, in the drawing
// area and in the PNG export, at every zoom level: antialiasing once smeared
// a one-pixel line over two pixels at half strength.

#include "export/ExportTestSupport.h"

#include "canvas/CanvasRenderer.h"
#include "session/PngExport.h"
#include "fields/FieldMerge.h"
#include "support/DiagramBuilders.h"
#include "view/Constants.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <set>

using namespace quom;

namespace {

struct CrispLines : test::ExportFixture {
    BoxId box{};

    CrispLines() {
        // Only the primary field shows: the lower part of the box is bare but
        // for the ports on its sides.
        auto defs = get_box_field_definitions(tool.fields, "produktion");
        for (size_t i = 1; i < defs.size(); ++i)
            tool.fields.field_visibility_rules["produktion"][defs[i].field_id] = "editieren";
        box = test::add_box(tool, "produktion", 100, 100);
    }
    void zoom_to(double z) {
        tool.world.zoom_level = z;
        tool.redraw_after_world_change();
    }
    // The drawing area as the widget paints it, scrolled so that canvas
    // point (vx, vy) is the image's top-left pixel.
    QImage drawing_area(int vx, int vy, int w, int h) const {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.translate(-vx, -vy);
        render_canvas(tool.canvas, p, Rect{double(vx), double(vy), double(vx + w), double(vy + h)});
        return img;
    }
    const BoxData& rec() { return *tool.model.find_box(box); }
};

QRgb rgb(const char* hex) { return QColor(hex).rgb(); }

// Every pixel of a row (or column) from `from` to `to` has one of the
// allowed colours, none a blend; returns the pixels of `colour` found.
int crisp_run(const QImage& img, bool row, int at, int from, int to, const std::set<QRgb>& allowed, QRgb colour) {
    int found = 0;
    for (int i = from; i <= to; ++i) {
        const QRgb px = (row ? img.pixel(i, at) : img.pixel(at, i)) | 0xff000000u;
        EXPECT_TRUE(allowed.count(px)) << (row ? "column " : "row ") << i << ": " << QColor(px).name().toStdString();
        found += px == colour;
    }
    return found;
}

}  // namespace

TEST_F(CrispLines, AtFullSizeAGridLineAndABoxEdgeAreOnePixelColumnOfTheirColour) {
    const QImage img = drawing_area(0, 0, 400, 300);
    // Grid line x = 20, in a row away from every horizontal line.
    EXPECT_EQ(img.pixel(20, 10) | 0xff000000u, rgb(COLOR_GRID));
    EXPECT_EQ(img.pixel(19, 10) | 0xff000000u, rgb("#ffffff"));
    EXPECT_EQ(img.pixel(21, 10) | 0xff000000u, rgb("#ffffff"));
    // Horizontal grid line y = 40 likewise.
    EXPECT_EQ(img.pixel(10, 40) | 0xff000000u, rgb(COLOR_GRID));
    EXPECT_EQ(img.pixel(10, 41) | 0xff000000u, rgb("#ffffff"));
    // The box's left edge x = 100 and its top edge y = 100.
    const int mid = 185;
    EXPECT_EQ(img.pixel(100, mid) | 0xff000000u, rgb(COLOR_BOX_FRAME));
    EXPECT_EQ(img.pixel(99, mid) | 0xff000000u, rgb("#ffffff"));
    EXPECT_EQ(img.pixel(101, mid) | 0xff000000u, rgb(COLOR_ELEMENT_PRODUCTION));
    EXPECT_EQ(img.pixel(250, 100) | 0xff000000u, rgb(COLOR_BOX_FRAME));
    EXPECT_EQ(img.pixel(250, 99) | 0xff000000u, rgb("#ffffff"));
    EXPECT_EQ(img.pixel(250, 101) | 0xff000000u, rgb(COLOR_ELEMENT_PRODUCTION));
}

TEST_F(CrispLines, BoxEdgesAndGridAreCrispAtEveryZoomInTheDrawingAreaAndTheExport) {
    const std::set<QRgb> allowed{rgb("#ffffff"), rgb(COLOR_GRID), rgb(COLOR_BOX_FRAME), rgb(COLOR_ELEMENT_PRODUCTION)};
    // From 20 %: at 10 % a box is 20 × 10 pixels and its smallest text
    // covers every row the check could use.
    for (double z : {0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.75, 2.5, 4.0}) {
        SCOPED_TRACE("zoom " + std::to_string(z));
        zoom_to(z);
        const Rect b = *tool.canvas.bbox(test::rect_of(tool, box));
        const double x1 = rec().log_x * z, y1 = rec().log_y * z;
        const double y2 = (rec().log_y + rec().log_height) * z;

        // The drawing area, scrolled by a few pixels.
        const int vx = 3, vy = 5;
        const QImage area = drawing_area(vx, vy, int(b.x2) + 20, int(b.y2) + 20);
        const int row = int(y1 + 0.6 * (y2 - y1)) - vy;  // below the text, above the side ports
        const int left = int(std::floor(x1)) - vx;
        EXPECT_EQ(crisp_run(area, true, row, left - 4, left + 4, allowed, rgb(COLOR_BOX_FRAME)), 1);
        const int col = int(std::floor(x1 + 0.92 * (b.x2 - b.x1))) - vx;  // right of the field texts
        const int top = int(std::floor(y1)) - vy;
        EXPECT_EQ(crisp_run(area, false, col, top - 4, top, allowed, rgb(COLOR_BOX_FRAME)), 1);  // text may follow at 30 %

        // The export: a one-unit outline is three whole pixels wide.
        std::string error;
        const PngExportRegion region = png_export_region(tool);
        const QImage png = render_png_export(tool, region, error);
        ASSERT_FALSE(png.isNull()) << error;
        const double s = PNG_EXPORT_PIXELS_PER_UNIT;
        const int prow = int((y1 + 0.6 * (y2 - y1) - region.area.y1) * s);
        const int pleft = int((x1 - region.area.x1) * s);
        EXPECT_EQ(crisp_run(png, true, prow, pleft - 8, pleft + 8, allowed, rgb(COLOR_BOX_FRAME)), 3);
        const int pcol = int((x1 + 0.92 * (b.x2 - b.x1) - region.area.x1) * s);
        const int ptop = int((y1 - region.area.y1) * s);
        EXPECT_EQ(crisp_run(png, false, pcol, ptop - 8, ptop + 1, allowed, rgb(COLOR_BOX_FRAME)), 3);
    }
}

TEST_F(CrispLines, TheBoxConnectorIsDrawnDottedInItsColourAndWidth) {
    // Horizontal at y = 420 (on the grid, where new elements go); its
    // 2-pixel line covers rows 419 and 420.
    test::add_connector(tool, "boxconnector", 100, 420, 300, 420);
    const QImage img = drawing_area(0, 0, 400, 450);
    const QRgb line = rgb(COLOR_BOXCONNECTOR_LINES);
    int on = 0, off = 0;
    // Between the start dot (radius 4) and the middle circle (185..215).
    for (int x = 110; x < 180; ++x) {
        const bool dot = (x - 100) % 5 < 2;  // 2 on, 3 off from the start
        for (int y : {419, 420}) {
            const QRgb px = img.pixel(x, y) | 0xff000000u;
            if (dot) {
                EXPECT_EQ(px, line) << x << "," << y;
            } else {
                EXPECT_TRUE(px == rgb("#ffffff") || px == rgb(COLOR_GRID)) << x << "," << y;
            }
            (dot ? on : off) += px == line;
        }
        EXPECT_EQ(img.pixel(x, 418) | 0xff000000u, x % 20 == 0 ? rgb(COLOR_GRID) : rgb("#ffffff")) << x;
    }
    EXPECT_EQ(on, 2 * 28);
    EXPECT_EQ(off, 0);
}
