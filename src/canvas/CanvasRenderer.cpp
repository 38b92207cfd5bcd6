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

QPen make_pen(const std::string& color, const ItemOptions& o) {
    QColor c = parse_color(color);
    if (!c.isValid()) return QPen(Qt::NoPen);
    QPen pen(c);
    pen.setWidthF(std::max(o.width, 0.0));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    if (!o.dash.empty()) {
        // QPen measures dashes in pen widths, the canvas in units.
        const double unit = o.width > 0 ? o.width : 1.0;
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

// What render_canvas learns about its painter once, for all items.
struct PaintSetup {
    // Thin antialiased horizontal lines may be drawn in two halves (see
    // draw_thin_horizontal); only worth it, and only tried, on the raster
    // engine under a pure translation with at most a rectangular clip.
    bool split_thin_horizontals = false;
    // Texts may be drawn from their cached glyph runs: the raster engine
    // under a pure translation, where those land exactly where drawText puts
    // the glyphs.
    bool glyph_runs = false;
    double device_dx = 0;  // device x = canvas x + device_dx
    double device_dy = 0;
    int base_dx = 0;  // the device offset without the world transform
    int base_dy = 0;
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
    s.glyph_runs = engine && engine->type() == QPaintEngine::Raster && m.type() <= QTransform::TxTranslate;
    s.split_thin_horizontals = engine && engine->type() == QPaintEngine::Raster &&
                               base.type() <= QTransform::TxTranslate && base.dx() == s.base_dx &&
                               base.dy() == s.base_dy && painter.testRenderHint(QPainter::Antialiasing) &&
                               m.type() <= QTransform::TxTranslate && engine->systemClip().rectCount() <= 1 &&
                               (!painter.hasClipping() || painter.clipRegion().rectCount() <= 1);
    return s;
}

// A line of at most one pixel on the raster engine is walked pixel by pixel,
// both rows of an antialiased horizontal line alternately, and every switch
// back to the upper row hands the pixels drawn so far to the blender: a
// blend call per pixel, which made the grid most of a zoomed-out repaint.
// Drawn twice, clipped to the rows above and to those from the split on,
// each pass stays in one row and blends in long batches. The two clips
// together cover every pixel exactly once and clipping does not change the
// coverage inside the clip, so the pixels are the same as in one pass.
void draw_thin_horizontal(QPainter& painter, const PaintSetup& s, const QPolygonF& line) {
    // The clips are given in whole device pixels (under the painter's own
    // offset, a whole number) so that each stays a plain rectangle; they
    // reach a few pixels beyond the line and its ends.
    const QTransform world = painter.worldTransform();
    const double y = line[0].y() + s.device_dy;
    // Far ends are cut to a range any device lies in, so they fit an int.
    auto device_px = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
    const int left = device_px(std::floor(std::min(line[0].x(), line[1].x()) + s.device_dx)) - 4;
    const int right = device_px(std::ceil(std::max(line[0].x(), line[1].x()) + s.device_dx)) + 4;
    const int split = device_px(std::round(y));
    const QRect halves[2] = {QRect(QPoint(left, split - 4), QPoint(right, split - 1)),
                             QRect(QPoint(left, split), QPoint(right, split + 3))};
    for (const QRect& half : halves) {
        painter.save();
        painter.resetTransform();
        painter.setClipRect(half.translated(-s.base_dx, -s.base_dy), Qt::IntersectClip);
        painter.setWorldTransform(world);
        painter.drawPolyline(line);
        painter.restore();
    }
}

void render_item_with(const Item& it, QPainter& painter, const PaintSetup* setup) {
    const ItemOptions& o = it.options;
    switch (it.kind) {
    case ItemKind::Line: {
        if (it.coords.size() < 4) return;
        QPen pen = make_pen(o.fill, o);
        if (pen.style() == Qt::NoPen) return;
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPolygonF line = polygon_of(it.coords);
        if (setup && setup->split_thin_horizontals && line.size() == 2 && line[0].y() == line[1].y() &&
            o.width <= 1 && pen.style() == Qt::SolidLine)
            draw_thin_horizontal(painter, *setup, line);
        else
            painter.drawPolyline(line);
        return;
    }
    case ItemKind::Rectangle:
        painter.setPen(make_pen(o.outline, o));
        painter.setBrush(make_brush(o.fill));
        painter.drawRect(coords_rectf(it.coords));
        return;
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
        painter.setPen(QPen(color));
        // QPainter::drawText places a line at its x cut to 1/64 pixel toward
        // zero, cuts the device x the same way and adds the glyph advances.
        // Cached runs drawn from the same cut x land on exactly those
        // positions while the device x is not negative (there the cut goes
        // the other way); elsewhere, and under other transforms such as the
        // PNG export's scale, each line is drawn as a string.
        const double x = std::trunc(it.bbox.x1 * 64.0) / 64.0;
        if (setup && setup->glyph_runs && x + setup->device_dx >= 0) {
            const PreparedText& text = prepared_text(o.text, o.font, o.wrap_width);
            double y = it.bbox.y1 + text.layout.ascent;
            for (const QList<QGlyphRun>& runs : text.line_runs) {
                for (const QGlyphRun& run : runs) painter.drawGlyphRun(QPointF(x, y), run);
                y += text.layout.line_spacing;
            }
            return;
        }
        const TextLayout& layout = layout_text(o.text, o.font, o.wrap_width);
        painter.setFont(to_qfont(o.font));
        double y = it.bbox.y1 + layout.ascent;
        for (const QString& line : layout.lines) {
            painter.drawText(QPointF(it.bbox.x1, y), line);
            y += layout.line_spacing;
        }
        return;
    }
    case ItemKind::Image:
        if (o.image.isNull()) return;
        painter.drawImage(QRectF(it.bbox.x1, it.bbox.y1, it.bbox.width(), it.bbox.height()), o.image);
        return;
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
    for (const Item* it : canvas.items_in_area(area)) render_item_with(*it, painter, &setup);
    painter.restore();
}

}  // namespace quom
