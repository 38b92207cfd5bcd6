#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

class QPainter;

namespace quom {

// The swimlane label: lines of bold text laid out across the label box and
// turned to read from bottom to top. The layout is made once and drawn two
// ways: into the image the drawing area shows, and as real text on any
// painter (exports, print), so both show the same lines at the same places.
struct VerticalText {
    struct Line {
        QString text;
        double x = 0;         // left end, in the unturned box
        double baseline = 0;  // from the unturned box's top
    };
    QString family;
    double font_size = 0;  // canvas units (image pixels at 96 dpi)
    QColor color;
    // The box before the turn: `width` runs along the lines, `height` across
    // them. Whatever falls outside it is cut off.
    int width = 1, height = 1;
    std::vector<Line> lines;

    // The font at this size for a device of `dpi` dots per inch.
    QFont font(double dpi) const;
};

// Wraps `text` greedily at `max_image_width` (a single wider word stays whole
// on its own line), stacks the lines and cuts the box at `max_image_height`.
// `family` empty: the drawing's default font.
VerticalText layout_vertical_text(const QString& family, const std::string& text, double font_size,
                                  const std::string& color, double max_image_height, double max_image_width);

// The layout as a turned image of whole pixels (96 dpi), transparent around
// the text: what the drawing area shows.
QImage vertical_text_image(const VerticalText& text);

// Draws the layout as turned text into `target`, the rectangle the image
// covers (its width is the layout's height), clipped to it.
void draw_vertical_text(QPainter& painter, const VerticalText& text, const QRectF& target);

}  // namespace quom
