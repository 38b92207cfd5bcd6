#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <initializer_list>
#include <string>

namespace resgen {

// Drawing helper for pictograms: everything is drawn in one "ink" colour on a
// disc of colour "bg"; bg is used to cut gaps and windows out of ink shapes.
// Pictogram coordinates run from -50 to 50 in both directions, y downwards.
struct Ink {
    QPainter& p;
    QColor ink;
    QColor bg;
    qreal w = 8.0;  // default stroke width; bold so it survives 12-pixel renderings

    void stroke(const QPainterPath& path, qreal width = -1.0, bool round = true) const;
    void fill(const QPainterPath& path) const;
    void fill_bg(const QPainterPath& path) const;
    void line(qreal x1, qreal y1, qreal x2, qreal y2, qreal width = -1.0) const;
    void polyline(std::initializer_list<QPointF> points, qreal width = -1.0) const;
    void polygon(std::initializer_list<QPointF> points) const;
    void polygon_bg(std::initializer_list<QPointF> points) const;
    void polygon_stroke(std::initializer_list<QPointF> points, qreal width = -1.0) const;
    void rect(qreal x, qreal y, qreal width, qreal height, qreal radius = 0.0) const;
    void rect_bg(qreal x, qreal y, qreal width, qreal height, qreal radius = 0.0) const;
    void rect_stroke(qreal x, qreal y, qreal width, qreal height, qreal radius = 0.0,
                     qreal pen_width = -1.0) const;
    void circle(qreal cx, qreal cy, qreal r) const;
    void circle_bg(qreal cx, qreal cy, qreal r) const;
    void circle_stroke(qreal cx, qreal cy, qreal r, qreal width = -1.0) const;
    // Arc with centre, radius, start angle and sweep in degrees (counter-clockwise, Qt convention).
    void arc(qreal cx, qreal cy, qreal r, qreal start_deg, qreal sweep_deg, qreal width = -1.0) const;
    // A filled arrowhead at tip (x, y) pointing in direction (dx, dy).
    void arrow_head(qreal x, qreal y, qreal dx, qreal dy, qreal size) const;
    // A bold glyph of the fallback sans font, centred on (cx, cy) with the given cap height.
    void glyph(const QString& text, qreal cx, qreal cy, qreal height, bool on_bg = false) const;
};

// Draws the pictogram named by a symbol catalog name ("LKW", "Email", ...).
// Returns false when the name has no pictogram.
bool draw_pictogram(const std::string& name, const Ink& ink);

}  // namespace resgen
