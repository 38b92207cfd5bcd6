#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QSizeF>

#include <memory>
#include <string>

class QIODevice;

namespace quom {

class SvgPaintEngine;

// A paint device that writes what is painted on it as an SVG document: paths,
// polygons, rectangles and ellipses as shapes, texts as text, one group per
// change of pen, brush, font or transform. Numbers are written with at most
// three decimals (a thousandth of a unit is far below what any viewer shows).
// Images are stored once in <defs> and drawn by reference; an image can be
// given its file's bytes ahead of time (define_image), so those are written
// as they are instead of encoded again.
class SvgDocument : public QPaintDevice {
public:
    // `size` in user units (the viewBox); one unit is 1/`dpi` inch.
    SvgDocument(QSizeF size, int dpi, std::string title);
    ~SvgDocument() override;
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    QPaintEngine* paintEngine() const override;

    // Drawing `stand_in` (keep it unchanged while painting) draws the PNG
    // file `png` instead, stretched onto the target as the stand-in would be.
    void define_image(const QImage& stand_in, QByteArray png);

    // Writes the document; false if the device refused.
    bool write(QIODevice& out) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSizeF size_;
    int dpi_;
    std::string title_;
    std::unique_ptr<SvgPaintEngine> engine_;
};

}  // namespace quom
