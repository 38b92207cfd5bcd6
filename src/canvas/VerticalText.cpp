#include "canvas/VerticalText.h"

#include "canvas/Fonts.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

// 96 dpi, so that a font of n pixels is exactly n canvas units high on the
// image whatever the screen says.
constexpr int DOTS_PER_METER_96DPI = 3780;

QImage image_96dpi(int width, int height) {
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(DOTS_PER_METER_96DPI);
    img.setDotsPerMeterY(DOTS_PER_METER_96DPI);
    img.fill(Qt::transparent);
    return img;
}

}  // namespace

QFont VerticalText::font(double dpi) const {
    QFont f(family.isEmpty() ? resolved_family("Segoe UI") : family);
    f.setBold(true);
    // Sizes are canvas units; a point is dpi/72 of them.
    f.setPointSizeF(std::max(1.0, font_size) * 72.0 / dpi);
    return f;
}

VerticalText layout_vertical_text(const QString& family, const std::string& text, double font_size,
                                  const std::string& color, double max_image_height, double max_image_width) {
    VerticalText out;
    out.family = family;
    out.font_size = font_size;
    out.color = QColor(QString::fromStdString(color));
    const QImage probe = image_96dpi(1, 1);
    const QFontMetricsF fm(out.font(96), &probe);
    auto line_width = [&](const QString& s) { return fm.horizontalAdvance(s); };
    auto line_height = [&](const QString& s) { return fm.tightBoundingRect(s).height(); };

    // Greedy word wrap. A word wider than the band would run beyond it and
    // the label box: it is cut to the band first, so it fits a line alone.
    std::vector<QString> lines;
    QString line;
    const std::string shown = elide_long_words(text, fm, max_image_width);
    for (const QString& word : QString::fromStdString(shown).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (line_width(candidate) <= max_image_width) {
            line = candidate;
        } else {
            if (!line.isEmpty()) lines.push_back(line);
            line = word;
        }
    }
    if (!line.isEmpty()) lines.push_back(line);

    const double pad = 2;
    double total_h = 2 * pad + 2 * (static_cast<double>(lines.size()) - 1 + 4), widest = 0;
    std::vector<double> heights;
    for (const QString& l : lines) {
        heights.push_back(line_height(l));
        total_h += heights.back();
        widest = std::max(widest, line_width(l));
    }
    out.height = std::max(1, static_cast<int>(std::min(total_h, max_image_height)));
    out.width = std::max(1, static_cast<int>(widest + 2 * pad));
    double y = -2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double x = std::floor((out.width - line_width(lines[i])) / 2);
        out.lines.push_back({lines[i], x, y + fm.ascent()});
        y += heights[i] + 6;
    }
    return out;
}

QImage vertical_text_image(const VerticalText& text) {
    QImage img = image_96dpi(text.width, text.height);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(text.font(96));
        p.setPen(text.color);
        // What falls outside the image is cut off, never shrunk.
        for (const VerticalText::Line& line : text.lines) p.drawText(QPointF(line.x, line.baseline), line.text);
    }
    // -90 degrees in y-down coordinates: the text reads from bottom to top.
    QImage rotated = img.transformed(QTransform().rotate(-90));
    rotated.setDotsPerMeterX(DOTS_PER_METER_96DPI);
    rotated.setDotsPerMeterY(DOTS_PER_METER_96DPI);
    return rotated;
}

void draw_vertical_text(QPainter& painter, const VerticalText& text, const QRectF& target) {
    painter.save();
    // The image turned by -90 degrees puts the unturned point (u, v) at
    // (v, width - u) from its top-left corner; scaled if the target is not
    // the layout's own size.
    painter.translate(target.left(), target.bottom());
    painter.scale(target.width() / text.height, target.height() / text.width);
    painter.rotate(-90);
    painter.setClipRect(QRectF(0, 0, text.width, text.height), Qt::IntersectClip);
    const QPaintDevice* device = painter.device();
    painter.setFont(text.font(device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96));
    painter.setPen(text.color);
    for (const VerticalText::Line& line : text.lines) painter.drawText(QPointF(line.x, line.baseline), line.text);
    painter.restore();
}

}  // namespace quom
