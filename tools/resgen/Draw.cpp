/*
 * Converts simple shapes into QPainterPath objects and paints them on the shared painter in the
 * ink or the background colour. Every shape helper ends in stroke, fill or fill_bg, and each of
 * these sets both pen and brush, so no call depends on what the previous one left behind. Later
 * calls paint over earlier ones, so gaps must be cut after the shape they belong to.
 */
#include "Draw.h"

#include <QFont>
#include <QPen>

#include <cmath>

namespace resgen {

namespace {

QPainterPath poly_path(std::initializer_list<QPointF> points, bool closed) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) path.moveTo(pt);
        else path.lineTo(pt);
        first = false;
    }
    if (closed) path.closeSubpath();
    return path;
}

QPainterPath rect_path(qreal x, qreal y, qreal width, qreal height, qreal radius) {
    QPainterPath path;
    if (radius > 0) path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    else path.addRect(QRectF(x, y, width, height));
    return path;
}

}  // namespace

void Ink::stroke(const QPainterPath& path, qreal width, bool round) const {
    // Any width of zero or less selects the default w, so a zero never reaches Qt, where it would
    // mean a hairline.
    QPen pen(ink, width > 0 ? width : w, Qt::SolidLine, round ? Qt::RoundCap : Qt::FlatCap,
             round ? Qt::RoundJoin : Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Ink::fill(const QPainterPath& path) const {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(path);
}

void Ink::fill_bg(const QPainterPath& path) const {
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(path);
}

void Ink::line(qreal x1, qreal y1, qreal x2, qreal y2, qreal width) const {
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    stroke(path, width);
}

void Ink::polyline(std::initializer_list<QPointF> points, qreal width) const {
    stroke(poly_path(points, false), width);
}

void Ink::polygon(std::initializer_list<QPointF> points) const { fill(poly_path(points, true)); }

void Ink::polygon_bg(std::initializer_list<QPointF> points) const { fill_bg(poly_path(points, true)); }

void Ink::polygon_stroke(std::initializer_list<QPointF> points, qreal width) const {
    stroke(poly_path(points, true), width);
}

void Ink::rect(qreal x, qreal y, qreal width, qreal height, qreal radius) const {
    fill(rect_path(x, y, width, height, radius));
}

void Ink::rect_bg(qreal x, qreal y, qreal width, qreal height, qreal radius) const {
    fill_bg(rect_path(x, y, width, height, radius));
}

void Ink::rect_stroke(qreal x, qreal y, qreal width, qreal height, qreal radius, qreal pen_width) const {
    stroke(rect_path(x, y, width, height, radius), pen_width);
}

void Ink::circle(qreal cx, qreal cy, qreal r) const {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    fill(path);
}

void Ink::circle_bg(qreal cx, qreal cy, qreal r) const {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    fill_bg(path);
}

void Ink::circle_stroke(qreal cx, qreal cy, qreal r, qreal width) const {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    stroke(path, width);
}

void Ink::arc(qreal cx, qreal cy, qreal r, qreal start_deg, qreal sweep_deg, qreal width) const {
    QPainterPath path;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    // Moves to the start of the arc first; otherwise arcTo would add a straight line from the
    // path's origin.
    path.arcMoveTo(box, start_deg);
    path.arcTo(box, start_deg, sweep_deg);
    stroke(path, width);
}

// Steps back from the tip by size along the normalised direction, then 0.62 * size to either side.
// Tip (16, -30), direction (1, 0) and size 18 give base corners at x = -2, y = -30 ± 11.16. A zero
// direction draws nothing, which avoids dividing by zero.
void Ink::arrow_head(qreal x, qreal y, qreal dx, qreal dy, qreal size) const {
    const qreal len = std::hypot(dx, dy);
    if (len == 0) return;
    const qreal ux = dx / len, uy = dy / len;
    const qreal bx = x - ux * size, by = y - uy * size;
    const qreal half = size * 0.62;
    polygon({QPointF(x, y), QPointF(bx - uy * half, by + ux * half), QPointF(bx + uy * half, by - ux * half)});
}

void Ink::glyph(const QString& text, qreal cx, qreal cy, qreal height, bool on_bg) const {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    // Text without an outline, such as a space, has no height to scale by.
    if (box.isEmpty()) return;
    const qreal scale = height / box.height();
    QTransform t;
    // The transforms apply to the path in reverse order: centre the outline on the origin, scale
    // it, then move it to (cx, cy).
    t.translate(cx, cy);
    t.scale(scale, scale);
    t.translate(-box.center().x(), -box.center().y());
    const QPainterPath placed = t.map(path);
    if (on_bg) fill_bg(placed);
    else fill(placed);
}

}  // namespace resgen
