// The renderer draws thin horizontal lines in two clipped passes and texts
// from cached glyph runs. Both must paint exactly the pixels of drawing each
// item alone, so every case draws a scene both ways and compares the images
// bit for bit.

#include "canvas/Canvas.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/Fonts.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace quom {
namespace {

// One item as a line or a text is drawn without any shortcut: a line as
// render_item draws it alone (on the pixel grid like every axis line), a
// text by plain QPainter calls.
void draw_plainly(const Item& it, QPainter& p) {
    const ItemOptions& o = it.options;
    if (it.kind == ItemKind::Line) {
        render_item(it, p);
    } else if (it.kind == ItemKind::Text) {
        const TextLayout layout = layout_text(o.text, o.font, o.wrap_width);
        p.setPen(QPen(QColor(QString::fromStdString(o.fill))));
        p.setFont(to_qfont(o.font));
        double y = it.bbox.y1 + layout.ascent;
        for (const QString& line : layout.lines) {
            p.drawText(QPointF(it.bbox.x1, y), line);
            y += layout.line_spacing;
        }
    } else {
        FAIL() << "only lines and texts in these scenes";
    }
}

struct View {
    double x = 0, y = 0;         // canvas point at the image's top-left corner
    std::optional<QRect> clip;  // a clip the painter already has, in pixels
    double scale = 1;
};

QImage paint(const Canvas& c, const View& v, bool plain) {
    QImage img(160, 90, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    if (v.clip) p.setClipRect(*v.clip);
    p.scale(v.scale, v.scale);
    p.translate(-v.x, -v.y);
    const Rect area{v.x, v.y, v.x + 160 / v.scale, v.y + 90 / v.scale};
    if (plain) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const Item* it : c.items_in_area(area)) draw_plainly(*it, p);
    } else {
        render_canvas(c, p, area);
    }
    return img;
}

// Pixels whose channels differ by more than `levels` (of 255).
int differing_pixels(const QImage& a, const QImage& b, int levels) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                           std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) > levels;
        }
    return n;
}

// Whole, half and odd fractions of a pixel, a clip, and one scaled view
// (the PNG export draws under a scale).
const View kViews[] = {
    {0, 0, std::nullopt, 1},        {0.37, 0.61, std::nullopt, 1}, {-0.5, 0.5, std::nullopt, 1},
    {3.25, -7.75, std::nullopt, 1}, {0.3, 0.2, QRect(7, 5, 120, 61), 1}, {0.1, 0.7, std::nullopt, 300.0 / 96},
};

void expect_same_pixels(const Canvas& c, int levels = 0) {
    for (const View& v : kViews) {
        SCOPED_TRACE(testing::Message() << "view at " << v.x << ", " << v.y << " scale " << v.scale
                                        << (v.clip ? " clipped" : ""));
        EXPECT_EQ(differing_pixels(paint(c, v, true), paint(c, v, false), levels), 0);
    }
}

TEST(RendererShortcuts, ThinHorizontalLinesPaintTheSamePixels) {
    Canvas c;
    struct LineCase {
        double x1, y, x2, width;
        const char* color;
    };
    const LineCase lines[] = {
        {-50, 10, 500, 1, "#f2f2f2"},   // a grid line across the view
        {5, 20.5, 60, 1, "#000000"},    // ends inside the view, on a pixel's middle
        {70.3, 30.3, 8.6, 1, "#333333"},  // drawn right to left, ends inside pixels
        {10, 40.8, 150, 0.5, "#0000ff"},
        {10, 50.25, 150, 0, "#ff0000"},  // width 0: one pixel whatever the scale
        {-5, 0.2, 200, 1, "#000000"},    // along the top edge
        {20, 89.9, 140, 1, "#00aa00"},   // along the bottom edge
        {15, 60, 15, 1, "#000000"},      // no length
        {10, 70.4, 150, 2, "#808080"},   // too wide for the shortcut
        // thinner than a pixel: faded by the stroker, differently under a clip
        {10, 44.03, 150, 0.5, "#00aa00"},
        {10, 64.6, 150, 0.8, "#336699"},
    };
    for (const LineCase& l : lines) {
        ItemOptions o;
        o.fill = l.color;
        o.width = l.width;
        c.create_line({l.x1, l.y, l.x2, l.y}, o, {});
    }
    ItemOptions dashed;
    dashed.fill = "#000000";
    dashed.dash = {4, 2};
    c.create_line({0, 80.5, 160, 80.5}, dashed, {});
    ItemOptions slanted;
    slanted.fill = "#000000";
    c.create_line({0, 0, 160, 90}, slanted, {});  // crosses the others
    expect_same_pixels(c);
}

// Runs of parallel thin lines are drawn from an image of one row (or a few
// columns) across them; their ends, overlaps with other items and lines too
// close to share that image must still come out as drawn one by one. Qt
// blends the last pixels of an image row cut short by a clip by another
// routine, which over a coloured pixel can round one level (of 255) apart.
TEST(RendererShortcuts, RunsOfParallelThinLinesPaintTheSamePixels) {
    struct Run {
        bool vertical;
        double first, step;  // position of the first line across, and the spacing
        int count;
        double from, to;  // along the lines, in the direction drawn
        double width;
        const char* color;
    };
    struct Scene {
        const char* name;
        std::vector<Run> runs;
    };
    const Scene scenes[] = {
        {"a grid beyond the view",
         {{true, -12, 6, 32, -40, 400, 1, "#336699"}, {false, -10, 6, 20, -40, 400, 1, "#336699"}}},
        {"ends inside the view",
         {{true, 4.3, 5, 30, 10.3, 70.6, 1, "#000000"}, {false, 2.5, 7, 12, 131.2, 20.7, 1, "#aa0000"}}},
        {"thinner than a pixel",
         {{true, 0.25, 4.5, 36, -5, 95, 0.5, "#000000"}, {false, 1, 4, 23, -5, 165, 0, "#00aa00"}}},
        {"lines too close to share the image", {{true, 3.3, 1, 100, -5, 95, 1, "#000000"}}},
        {"a run cut short by another colour",
         {{true, 2, 6, 12, -5, 95, 1, "#000000"}, {true, 82, 6, 12, -5, 95, 1, "#0000ff"}}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        Canvas c;
        ItemOptions slanted;
        slanted.fill = "#ff8800";
        c.create_line({0, 90, 160, 0}, slanted, {});  // under the runs
        for (const Run& r : scene.runs) {
            ItemOptions o;
            o.fill = r.color;
            o.width = r.width;
            for (int i = 0; i < r.count; ++i) {
                const double at = r.first + i * r.step;
                c.create_line(r.vertical ? std::vector<double>{at, r.from, at, r.to}
                                         : std::vector<double>{r.from, at, r.to, at},
                              o, {});
            }
        }
        c.create_line({0, 0, 160, 90}, slanted, {});  // over them
        expect_same_pixels(c, 1);
    }
}

TEST(RendererShortcuts, TextsFromCachedGlyphRunsPaintTheSamePixels) {
    Canvas c;
    struct TextCase {
        double x, y;
        const char* text;
        int size;
        bool bold;
        double wrap;
    };
    // Texts that differ only in font, size or wrap width must not share a
    // cache entry.
    const TextCase texts[] = {
        {40.3, 8.7, "Kunde", 10, false, 0},
        {40.3, 22.7, "Kunde", 10, true, 0},
        {40.3, 34.2, "Kunde", 3, false, 0},
        {90.017, 12.49, "Prüfen und Verpacken", 8, false, 0},
        {95.5, 45.5, "Prüfen und Verpacken", 8, false, 40},
        {30, 60.1, "Zeile eins\n\nZeile drei", 6, false, 0},
        {2.2, 80.6, "am linken Rand abgeschnitten", 9, false, 0},  // starts left of the view
        {120, 75, "Ø 4,5 m² – 100 %", 7, true, 0},
    };
    for (const TextCase& t : texts) {
        ItemOptions o;
        o.fill = "#202020";
        o.text = t.text;
        o.font = Font{"DejaVu Sans", t.size, t.bold, false};
        o.wrap_width = t.wrap;
        c.create_text(t.x, t.y, o, {});
    }
    expect_same_pixels(c);
    // Drawn again from the cache.
    expect_same_pixels(c);
}

TEST(RendererShortcuts, PreparedTextHasTheRunsOfEveryLine) {
    const Font font{"DejaVu Sans", 10, false, false};
    const PreparedText& wrapped = prepared_text("eins zwei drei vier", font, 40);
    const std::size_t lines = layout_text("eins zwei drei vier", font, 40).lines.size();
    ASSERT_GT(lines, 1u);
    ASSERT_EQ(wrapped.line_runs.size(), lines);
    for (const QList<QGlyphRun>& runs : wrapped.line_runs) EXPECT_FALSE(runs.isEmpty());

    const PreparedText& blank = prepared_text("a\n\nb", font, 0);
    ASSERT_EQ(blank.line_runs.size(), 3u);
    EXPECT_TRUE(blank.line_runs[1].isEmpty());
}

}  // namespace
}  // namespace quom
