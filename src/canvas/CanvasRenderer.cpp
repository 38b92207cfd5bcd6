#include "canvas/CanvasRenderer.h"

#include "canvas/Fonts.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" is by far the most common form and parsed directly; anything
// else (a colour name, "#rgb") goes through QColor. Empty or invalid: none.
QColor parse_color(const std::string& s) {
    if (s.size() == 7 && s[0] == '#') {
        int v[6];
        bool ok = true;
        for (int i = 0; i < 6; ++i) ok = ok && (v[i] = hex_digit(s[static_cast<std::size_t>(i) + 1])) >= 0;
        if (ok) return QColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
    }
    if (s.empty()) return QColor();
    return QColor(QString::fromStdString(s));
}

QPen make_pen(const std::string& color, const ItemOptions& o, double width) {
    QColor c = parse_color(color);
    if (!c.isValid()) return QPen(Qt::NoPen);
    QPen pen(c);
    pen.setWidthF(std::max(width, 0.0));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    if (!o.dash.empty()) {
        // QPen measures dashes in pen widths, the canvas in units.
        const double unit = width > 0 ? width : 1.0;
        QList<qreal> pattern;
        bool usable = true;
        for (int d : o.dash) {
            usable = usable && d > 0;
            pattern.push_back(d / unit);
        }
        if (pattern.size() % 2 == 1) pattern.append(pattern);  // an odd list repeats
        if (usable) pen.setDashPattern(pattern);
    }
    return pen;
}

QPen make_pen(const std::string& color, const ItemOptions& o) { return make_pen(color, o, o.width); }

QBrush make_brush(const std::string& color) {
    QColor c = parse_color(color);
    return c.isValid() ? QBrush(c) : QBrush(Qt::NoBrush);
}

QRectF coords_rectf(const Coords& c) {
    if (c.size() < 4) return QRectF();
    return QRectF(QPointF(std::min(c[0], c[2]), std::min(c[1], c[3])),
                  QPointF(std::max(c[0], c[2]), std::max(c[1], c[3])));
}

QPolygonF polygon_of(const Coords& c) {
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(c.size() / 2));
    for (std::size_t i = 0; i + 1 < c.size(); i += 2) poly.append(QPointF(c[i], c[i + 1]));
    return poly;
}

// Straight lines along an axis and rectangle edges are put on the device's
// pixel grid: a stroke a whole number of pixels wide, its edges between
// pixels. Antialiasing would otherwise smear a one-pixel line at a whole
// coordinate over two pixels at half strength. Only for raster painters that
// scale and translate (the drawing area, the PNG export).
struct PixelGrid {
    PixelGrid() = default;
    bool usable = false;
    double scale = 1;  // device pixels per canvas unit, the same along both axes
    double dx = 0, dy = 0;

    explicit PixelGrid(const QPainter& painter) {
        // Vector devices (PDF, SVG, print) have no pixels to snap to.
        const QPaintEngine* engine = painter.paintEngine();
        const QTransform& m = painter.deviceTransform();
        usable = engine && engine->type() == QPaintEngine::Raster && m.type() <= QTransform::TxScale &&
                 m.m11() > 0 && std::abs(m.m11() - m.m22()) < 1e-9;
        scale = m.m11();
        dx = m.dx();
        dy = m.dy();
    }
    // Whole device pixels a pen of `width` covers; 0 is a one-pixel hairline.
    int pixels(double width) const { return width <= 0 ? 1 : std::max(1, static_cast<int>(std::lround(width * scale))); }
    // The pen width, in canvas units, of a stroke `n` pixels wide.
    double width_of(double width, int n) const { return width <= 0 ? width : n / scale; }
    // A coordinate moved so that a stroke `n` pixels wide centred on it
    // covers whole pixels: an odd width on a pixel centre, an even one on a
    // pixel border. The tiny tolerance keeps products like 0.9 * 200 on the
    // pixel they mean.
    double snap(double v, double offset, int n) const {
        const double device = v * scale + offset;
        const double snapped = n % 2 ? std::floor(device + 1e-6) + 0.5 : std::round(device);
        return (snapped - offset) / scale;
    }
    double snap_x(double v, int n) const { return snap(v, dx, n); }
    double snap_y(double v, int n) const { return snap(v, dy, n); }
};

// What render_canvas learns about its painter once, for all items.
struct PaintSetup {
    // Thin antialiased lines may be drawn in pieces or from an image (see
    // draw_thin_horizontal and draw_axis_line_run); only worth it, and only
    // tried, on the raster engine under a pure translation with at most a
    // rectangular clip.
    bool thin_line_shortcuts = false;
    // Texts may be drawn from their cached glyph runs: the raster engine
    // under a pure translation, where those land exactly where drawText puts
    // the glyphs.
    bool glyph_runs = false;
    double device_dx = 0;  // device x = canvas x + device_dx
    double device_dy = 0;
    int base_dx = 0;  // the device offset without the world transform
    int base_dy = 0;
    PixelGrid grid;
};

PaintSetup paint_setup(QPainter& painter) {
    PaintSetup s;
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform m = painter.deviceTransform();
    s.device_dx = m.dx();
    s.device_dy = m.dy();
    // Under the world transform lies the painter's own offset (a widget
    // painting into its window's buffer), in whole pixels or not at all.
    painter.save();
    painter.resetTransform();
    const QTransform base = painter.deviceTransform();
    painter.restore();
    s.base_dx = static_cast<int>(std::lround(base.dx()));
    s.base_dy = static_cast<int>(std::lround(base.dy()));
    s.grid = PixelGrid(painter);
    s.glyph_runs = engine && engine->type() == QPaintEngine::Raster && m.type() <= QTransform::TxTranslate;
    s.thin_line_shortcuts = engine && engine->type() == QPaintEngine::Raster &&
                            base.type() <= QTransform::TxTranslate && base.dx() == s.base_dx &&
                            base.dy() == s.base_dy && painter.testRenderHint(QPainter::Antialiasing) &&
                            m.type() <= QTransform::TxTranslate && engine->systemClip().rectCount() <= 1 &&
                            (!painter.hasClipping() || painter.clipRegion().rectCount() <= 1);
    return s;
}

// Draws `line` clipped to `device` (whole device pixels; under the painter's
// own offset a whole number, so the clip stays a plain rectangle). Clipping
// does not change the coverage inside the clip, so pieces drawn this way add
// up to the pixels of the whole line.
void draw_clipped(QPainter& painter, const PaintSetup& s, const QPolygonF& line, const QRect& device) {
    if (device.isEmpty()) return;
    const QTransform world = painter.worldTransform();
    painter.save();
    painter.resetTransform();
    painter.setClipRect(device.translated(-s.base_dx, -s.base_dy), Qt::IntersectClip);
    painter.setWorldTransform(world);
    painter.drawPolyline(line);
    painter.restore();
}

// Far ends are cut to a range any device lies in, so they fit an int.
int device_px(double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); }

// A line of at most one pixel on the raster engine is walked pixel by pixel,
// both rows of an antialiased horizontal line alternately, and every switch
// back to the upper row hands the pixels drawn so far to the blender: a
// blend call per pixel, which made the grid most of a zoomed-out repaint.
// Drawn twice, clipped to the rows above and to those from the split on,
// each pass stays in one row and blends in long batches.
void draw_thin_horizontal(QPainter& painter, const PaintSetup& s, const QPolygonF& line) {
    // The clips reach a few pixels beyond the line and its ends.
    const int left = device_px(std::floor(std::min(line[0].x(), line[1].x()) + s.device_dx)) - 4;
    const int right = device_px(std::ceil(std::max(line[0].x(), line[1].x()) + s.device_dx)) + 4;
    const int split = device_px(std::round(line[0].y() + s.device_dy));
    draw_clipped(painter, s, line, QRect(QPoint(left, split - 4), QPoint(right, split - 1)));
    draw_clipped(painter, s, line, QRect(QPoint(left, split), QPoint(right, split + 3)));
}

// One pixel wide (0 is a hairline of one pixel): the shortcuts keep the
// pixels of such lines. The stroker fades thinner lines, and under a clip
// that fading comes out a level apart here and there.
bool one_pixel_wide(const ItemOptions& o) { return o.width <= 0 || o.width == 1; }

// A straight solid line along an axis, one pixel wide: drawn by the
// raster engine's thin-line stroker, with the same coverage all along it
// but for a pixel or two at its ends.
bool is_thin_axis_line(const Item& it) {
    const ItemOptions& o = it.options;
    return it.kind == ItemKind::Line && it.coords.size() == 4 && one_pixel_wide(o) && o.dash.empty() &&
           (it.coords[0] == it.coords[2]) != (it.coords[1] == it.coords[3]);
}

bool is_vertical(const Item& line) { return line.coords[0] == line.coords[2]; }

// A straight line along an axis, of any width and dash.
bool is_axis_line(const Item& it) {
    return it.coords.size() == 4 && (it.coords[0] == it.coords[2]) != (it.coords[1] == it.coords[3]);
}

// How many items from `first` on are thin axis lines of one direction, pen
// and extent, such as the lines of a grid.
std::size_t axis_line_run(const std::vector<const Item*>& items, std::size_t first) {
    const Item& a = *items[first];
    if (!is_thin_axis_line(a)) return 0;
    const bool vertical = is_vertical(a);
    const int along = vertical ? 1 : 0;
    const double from = std::min(a.coords[along], a.coords[along + 2]);
    const double to = std::max(a.coords[along], a.coords[along + 2]);
    std::size_t n = 1;
    for (; first + n < items.size(); ++n) {
        const Item& b = *items[first + n];
        if (!is_thin_axis_line(b) || is_vertical(b) != vertical || b.options.fill != a.options.fill ||
            b.options.width != a.options.width || std::min(b.coords[along], b.coords[along + 2]) != from ||
            std::max(b.coords[along], b.coords[along + 2]) != to)
            break;
    }
    return n;
}

void render_item_with(const Item& it, QPainter& painter, const PaintSetup* setup);

// Many parallel thin lines, such as a zoomed-out grid, cost the stroker a
// step per pixel and, across a vertical line, a blend call per pixel. Where
// all of them are away from their ends, every row (or column) across them
// looks the same: it is drawn once into a small image, which then fills the
// rows as a texture, a blend call per row. Each pixel of that image holds the
// colour times the line's coverage, the value the stroker blends with, and
// the texture blends it the same way, so the pixels are those of drawing the
// lines one by one, provided no two lines touch the same pixel. (Only the
// last few pixels of a row cut short by a clip are blended by another
// routine in Qt, which over a coloured pixel may round a level of 255
// apart.) The ends are drawn as lines, clipped. Returns false, having drawn
// nothing, where this does not apply.
bool draw_axis_line_run(QPainter& painter, const PaintSetup& s, const Item* const* run, std::size_t n,
                        const Rect& area) {
    const Item& first = *run[0];
    const bool vertical = is_vertical(first);
    // "along" is the lines' direction, "across" the other; in device pixels.
    const int along = vertical ? 1 : 0, across = 1 - along;
    const double d_along = vertical ? s.device_dy : s.device_dx;
    const double d_across = vertical ? s.device_dx : s.device_dy;
    // The stroker cuts device positions toward zero, so a line left of (or
    // above) the device's origin would not look the same moved into the
    // image; those, off the device but for a pixel, are drawn on their own.
    std::vector<std::pair<double, const Item*>> at;
    std::vector<const Item*> apart;
    at.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The lines are one pixel wide and on pixel centres, as drawn alone.
        const double x = s.grid.snap(run[i]->coords[across], d_across, 1) + d_across;
        if (x >= 0)
            at.emplace_back(x, run[i]);
        else
            apart.push_back(run[i]);
    }
    if (at.size() < 2) return false;
    std::sort(at.begin(), at.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    // A line of at most a pixel touches two or three pixels across.
    for (std::size_t i = 1; i < at.size(); ++i)
        if (at[i].first - at[i - 1].first < 4) return false;
    const double area_along1 = (vertical ? area.y1 : area.x1) + d_along;
    const double area_along2 = (vertical ? area.y2 : area.x2) + d_along;
    const double area_across1 = (vertical ? area.x1 : area.y1) + d_across;
    const double area_across2 = (vertical ? area.x2 : area.y2) + d_across;
    const int across1 =
        std::max({0, device_px(std::floor(at.front().first)) - 2, device_px(std::floor(area_across1)) - 2});
    const int across2 =
        std::min(device_px(std::floor(at.back().first)) + 3, device_px(std::ceil(area_across2)) + 2);
    const int vis1 = device_px(std::floor(area_along1)) - 2;
    const int vis2 = device_px(std::ceil(area_along2)) + 2;
    const double from = std::min(first.coords[along], first.coords[along + 2]) + d_along;
    const double to = std::max(first.coords[along], first.coords[along + 2]) + d_along;
    const int inner1 = std::max(device_px(std::ceil(from)) + 2, vis1);
    const int inner2 = std::min(device_px(std::floor(to)) - 2, vis2);
    if (across2 <= across1 || inner2 <= inner1) return false;
    // A row of a vertical run is one scanline; a horizontal run's image is a
    // few hundred pixels long, so each row is blended in a few long pieces.
    const int length = vertical ? 1 : std::min(256, inner2 - inner1);
    const int width = across2 - across1;
    if (static_cast<double>(width) * length > 4e6) return false;
    const QPen pen = make_pen(first.options.fill, first.options);
    if (pen.style() != Qt::SolidLine) return false;

    // The image gets the device positions less a whole number not above
    // them, which is exact, so the stroker sees the same fractions. Along
    // the lines only the coverage matters, the same anywhere between the
    // ends, so they are cut to just beyond the image: the stroker walks a
    // line whole, even where it is clipped.
    QImage stamp(vertical ? width : length, vertical ? length : width, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    {
        QPainter sp(&stamp);
        sp.setRenderHint(QPainter::Antialiasing, true);
        sp.setPen(pen);
        sp.setBrush(Qt::NoBrush);
        const bool forward = first.coords[along] < first.coords[along + 2];
        const double a1 = forward ? -8 : length + 8, a2 = forward ? length + 8 : -8;
        const PaintSetup image_setup;  // no offsets
        for (const auto& [x, line] : at) {
            const double c = x - across1;
            if (vertical)
                sp.drawLine(QLineF(c, a1, c, a2));
            else
                draw_thin_horizontal(sp, image_setup, QPolygonF{QPointF(a1, c), QPointF(a2, c)});
        }
    }
    const QPoint stamp_at = vertical ? QPoint(across1, inner1) : QPoint(inner1, across1);
    const QRect inner = vertical ? QRect(across1, inner1, width, inner2 - inner1)
                                 : QRect(inner1, across1, inner2 - inner1, width);
    painter.save();
    painter.resetTransform();
    painter.setBrushOrigin(stamp_at - QPoint(s.base_dx, s.base_dy));
    painter.fillRect(inner.translated(-s.base_dx, -s.base_dy), QBrush(stamp));
    painter.restore();

    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Each end is drawn from the line cut a little beyond the clip, for the
    // same reason as in the image.
    for (const bool low : {true, false}) {
        const int end1 = low ? vis1 : inner2, end2 = low ? inner1 : vis2;
        if (end2 <= end1) continue;
        const QRect clip =
            vertical ? QRect(across1, end1, width, end2 - end1) : QRect(end1, across1, end2 - end1, width);
        const double cut = (low ? inner1 + 8 : inner2 - 8) - d_along;
        for (const auto& [x, line] : at) {
            QPolygonF points = polygon_of(line->coords);
            for (QPointF& p : points) (vertical ? p.rx() : p.ry()) = x - d_across;
            // The end away from this one moves to the cut.
            const int far = (line->coords[along] < line->coords[along + 2]) == low ? 1 : 0;
            (vertical ? points[far].ry() : points[far].rx()) = cut;
            draw_clipped(painter, s, points, clip);
        }
    }
    painter.restore();
    for (const Item* line : apart) render_item_with(*line, painter, &s);
    return true;
}

void render_item_with(const Item& it, QPainter& painter, const PaintSetup* setup) {
    const ItemOptions& o = it.options;
    switch (it.kind) {
    case ItemKind::Line: {
        if (it.coords.size() < 4) return;
        const PixelGrid grid = setup ? setup->grid : PixelGrid(painter);
        const int n = grid.usable && is_axis_line(it) ? grid.pixels(o.width) : 0;
        QPen pen = make_pen(o.fill, o, n ? grid.width_of(o.width, n) : o.width);
        if (pen.style() == Qt::NoPen) return;
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPolygonF line = polygon_of(it.coords);
        if (n && is_vertical(it))
            line[0].rx() = line[1].rx() = grid.snap_x(line[0].x(), n);
        else if (n)
            line[0].ry() = line[1].ry() = grid.snap_y(line[0].y(), n);
        if (setup && setup->thin_line_shortcuts && is_thin_axis_line(it) && !is_vertical(it))
            draw_thin_horizontal(painter, *setup, line);
        else
            painter.drawPolyline(line);
        return;
    }
    case ItemKind::Rectangle: {
        QPen pen = make_pen(o.outline, o);
        QRectF rect = coords_rectf(it.coords);
        if (const PixelGrid grid = setup ? setup->grid : PixelGrid(painter); grid.usable && it.coords.size() >= 4) {
            // Without an outline the fill's edges go to pixel borders.
            const int n = pen.style() == Qt::NoPen ? 2 : grid.pixels(o.width);
            if (pen.style() != Qt::NoPen) pen = make_pen(o.outline, o, grid.width_of(o.width, n));
            rect = QRectF(QPointF(grid.snap_x(rect.left(), n), grid.snap_y(rect.top(), n)),
                          QPointF(grid.snap_x(rect.right(), n), grid.snap_y(rect.bottom(), n)));
        }
        painter.setPen(pen);
        painter.setBrush(make_brush(o.fill));
        painter.drawRect(rect);
        return;
    }
    case ItemKind::Oval:
        painter.setPen(make_pen(o.outline, o));
        painter.setBrush(make_brush(o.fill));
        painter.drawEllipse(coords_rectf(it.coords));
        return;
    case ItemKind::Polygon:
        if (it.coords.size() < 4) return;
        painter.setPen(make_pen(o.outline, o));
        painter.setBrush(make_brush(o.fill));
        painter.drawPolygon(polygon_of(it.coords));
        return;
    case ItemKind::Arc: {
        // Only the curve is drawn; its colour is the outline, else the fill.
        QPen pen = make_pen(o.outline.empty() ? o.fill : o.outline, o);
        if (pen.style() == Qt::NoPen) return;
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(coords_rectf(it.coords), static_cast<int>(std::lround(o.start * 16)),
                        static_cast<int>(std::lround(o.extent * 16)));
        return;
    }
    case ItemKind::Text: {
        QColor color = parse_color(o.fill);
        if (!color.isValid() || o.text.empty()) return;
        const std::string elided = o.elide_width > 0 ? shown_text(o) : std::string();
        const std::string& text = o.elide_width > 0 ? elided : o.text;
        painter.setPen(QPen(color));
        // QPainter::drawText places a line at its x cut to 1/64 pixel toward
        // zero, cuts the device x the same way and adds the glyph advances.
        // Cached runs drawn from the same cut x land on exactly those
        // positions while the device x is not negative (there the cut goes
        // the other way); elsewhere, and under other transforms such as the
        // PNG export's scale, each line is drawn as a string.
        const double x = std::trunc(it.bbox.x1 * 64.0) / 64.0;
        if (setup && setup->glyph_runs && x + setup->device_dx >= 0) {
            const PreparedText& prepared = prepared_text(text, o.font, o.wrap_width);
            double y = it.bbox.y1 + prepared.layout.ascent;
            for (const QList<QGlyphRun>& runs : prepared.line_runs) {
                for (const QGlyphRun& run : runs) painter.drawGlyphRun(QPointF(x, y), run);
                y += prepared.layout.line_spacing;
            }
            return;
        }
        const TextLayout& layout = layout_text(text, o.font, o.wrap_width);
        painter.setFont(to_qfont(o.font));
        double y = it.bbox.y1 + layout.ascent;
        for (const QString& line : layout.lines) {
            painter.drawText(QPointF(it.bbox.x1, y), line);
            y += layout.line_spacing;
        }
        return;
    }
    case ItemKind::Image: {
        const QImage image = shown_image(o);
        if (image.isNull()) return;
        painter.drawImage(QRectF(it.bbox.x1, it.bbox.y1, it.bbox.width(), it.bbox.height()), image);
        return;
    }
    }
}

}  // namespace

void render_item(const Item& item, QPainter& painter) { render_item_with(item, painter, nullptr); }

void render_canvas(const Canvas& canvas, QPainter& painter, const Rect& area) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const PaintSetup setup = paint_setup(painter);
    const Canvas::AreaContent content = canvas.content_in_area(area);
    const std::vector<const Item*>& items = content.items;
    for (std::size_t i = 0; i < items.size();) {
        const std::size_t n = setup.thin_line_shortcuts ? axis_line_run(items, i) : 0;
        // Below a dozen lines the image costs more than it saves. A run not
        // drawn whole is drawn line by line, not searched again from each line.
        if (n >= 12 && draw_axis_line_run(painter, setup, &items[i], n, area)) {
            i += n;
            continue;
        }
        for (const std::size_t end = i + std::max<std::size_t>(n, 1); i < end; ++i)
            render_item_with(*items[i], painter, &setup);
    }
    painter.restore();
}

}  // namespace quom
