/*
 * Turns QPainter calls into SVG text kept in memory and writes it out as one document. A painter
 * on SvgDocument passes its state changes to SvgPaintEngine, which stores them and marks the style
 * as changed. The next shape then opens a new group if its attributes differ from the open one's,
 * and appends its element to body_. Image data goes to defs_ as base64 PNG, and body_ refers to it
 * by id. The painter must have ended before write() joins header, definitions and body, because
 * ending it closes the last group.
 */
#include "export/SvgWriter.h"

#include <QBuffer>
#include <QIODevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>

#include <charconv>
#include <cmath>
#include <vector>

namespace quom {

namespace {

// A number with at most `decimals` decimals, without trailing zeros.
void put_number(std::string& out, double v, int decimals = 3) {
    // NaN and infinities have no spelling in an SVG number, so they become 0 instead of spoiling
    // the attribute or path around them.
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    std::to_chars_result r;
    // Below 1e15 the fixed form has at most 15 digits before the point, so it fits the buffer with
    // room to spare. to_chars ignores the locale, so the separator is a point even where the
    // system uses a comma.
    if (std::abs(v) < 1e15) {
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        char* end = r.ptr;
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
        if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {  // -0.0001 rounds to "-0"
            out += '0';
            return;
        }
        out.append(buf, end);
        return;
    }
    // Huge values take the shortest form that reads back as the same double, which may have an
    // exponent such as 1e+15.
    r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void put_int(std::string& out, long long v) {
    // The longest 64-bit value, the negative minimum, takes 20 characters, so the conversion
    // cannot run out of room.
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void put_point(std::string& out, double x, double y) {
    put_number(out, x);
    out += ',';
    put_number(out, y);
}

// ` name="number"`
void put_attribute(std::string& out, const char* name, double v) {
    out += ' ';
    out += name;
    out += "=\"";
    put_number(out, v);
    out += '"';
}

void put_colour(std::string& out, const QColor& c) {
    static const char hex[] = "0123456789abcdef";
    // rgb() carries no usable alpha, so callers write a separate opacity attribute when the colour
    // is not opaque.
    const QRgb rgb = c.rgb();
    const int parts[3] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
    out += '#';
    for (int v : parts) {
        out += hex[v >> 4];
        out += hex[v & 15];
    }
}

// Text content or an attribute value: markup characters escaped, characters
// XML does not allow left out.
void put_escaped(std::string& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    for (char ch : utf8) {
        // Unsigned, so that the bytes of multi-byte UTF-8 characters (0x80 and up) pass the test
        // against 0x20 below; as a signed char they would be negative and get dropped.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += ch;
        }
    }
}

// QPainter consults these flags to decide what it must work around itself before it calls the
// engine. Perspective has to stay off the list because the group's matrix() holds only the six
// affine values.
QPaintEngine::PaintEngineFeatures svg_features() {
    QPaintEngine::PaintEngineFeatures features(QPaintEngine::AllFeatures);
    for (QPaintEngine::PaintEngineFeature missing : {QPaintEngine::PatternBrush, QPaintEngine::PerspectiveTransform,
                                                     QPaintEngine::ConicalGradientFill, QPaintEngine::PorterDuff})
        features &= ~QPaintEngine::PaintEngineFeatures(missing);
    return features;
}

}  // namespace

class SvgPaintEngine : public QPaintEngine {
public:
    SvgPaintEngine() : QPaintEngine(svg_features()) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override {
        // Without this the last group would stay open and write() would put the closing svg tag
        // inside it.
        close_group();
        return true;
    }
    Type type() const override { return QPaintEngine::SVG; }

    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen) pen_ = state.pen();
        if (flags & DirtyBrush) brush_ = state.brush();
        if (flags & DirtyTransform) transform_ = state.transform();
        if (flags & DirtyFont) font_ = state.font();
        if (flags & DirtyOpacity) opacity_ = state.opacity();
        // A font change does not touch the group, since each text element carries its own font
        // attributes. The flag only asks for a new comparison: begin_shape() keeps the open group
        // if the style turns out the same.
        if (flags & (DirtyPen | DirtyBrush | DirtyTransform | DirtyOpacity)) style_dirty_ = true;
    }

    void drawPath(const QPainterPath& path) override {
        // This has to come before any text of the element, here and in the other draw methods,
        // because it may end one group and start another in body_.
        begin_shape();
        body_ += "<path";
        put_fill_rule(path.fillRule());
        body_ += " d=\"";
        const int n = path.elementCount();
        QPointF start;
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                body_ += i ? " M" : "M";
                start = e;
                put_point(body_, e.x, e.y);
                break;
            case QPainterPath::LineToElement:
                // A subpath back at its start is closed, as the painter strokes it.
                if (QPointF(e) == start && (i + 1 == n || path.elementAt(i + 1).isMoveTo()) && i > 1) {
                    body_ += " Z";
                    break;
                }
                body_ += " L";
                put_point(body_, e.x, e.y);
                break;
            case QPainterPath::CurveToElement:
                // Qt stores a cubic curve as this element and two data elements: first control
                // point, second control point, end point. Together they make one "C" command with
                // three points.
                body_ += " C";
                put_point(body_, e.x, e.y);
                break;
            case QPainterPath::CurveToDataElement:
                body_ += ' ';
                put_point(body_, e.x, e.y);
                break;
            }
        }
        body_ += "\"/>\n";
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count <= 0) return;
        begin_shape();
        const bool open = mode == PolylineMode;
        // An open line must not be filled even if a brush is set, so the element overrides the
        // fill it would inherit from its group.
        body_ += open ? "<polyline fill=\"none\"" : "<polygon";
        if (!open) put_fill_rule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        body_ += " points=\"";
        for (int i = 0; i < count; ++i) {
            if (i) body_ += ' ';
            put_point(body_, points[i].x(), points[i].y());
        }
        body_ += "\"/>\n";
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        std::vector<QPointF> f(points, points + count);
        drawPolygon(f.data(), count, mode);
    }

    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QPointF ends[2] = {lines[i].p1(), lines[i].p2()};
            // Going through polyline mode gives each line its own element with no fill, in the
            // style of the current group.
            drawPolygon(ends, 2, PolylineMode);
        }
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }

    void drawRects(const QRectF* rects, int count) override {
        begin_shape();
        for (int i = 0; i < count; ++i) {
            // SVG does not accept a negative width or height, so a rectangle dragged from right to
            // left is turned round first: x 10 with width -4 becomes x 6 with width 4.
            const QRectF r = rects[i].normalized();
            body_ += "<rect";
            put_attribute(body_, "x", r.x());
            put_attribute(body_, "y", r.y());
            put_attribute(body_, "width", r.width());
            put_attribute(body_, "height", r.height());
            body_ += "/>\n";
        }
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }

    void drawEllipse(const QRectF& r) override {
        begin_shape();
        const bool circle = r.width() == r.height();
        body_ += circle ? "<circle" : "<ellipse";
        put_attribute(body_, "cx", r.center().x());
        put_attribute(body_, "cy", r.center().y());
        if (circle) {
            put_attribute(body_, "r", r.width() / 2);
        } else {
            put_attribute(body_, "rx", r.width() / 2);
            put_attribute(body_, "ry", r.height() / 2);
        }
        body_ += "/>\n";
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QString text = item.text();
        if (text.isEmpty()) return;
        begin_shape();
        const QFont font = item.font();
        body_ += "<text";
        put_attribute(body_, "x", p.x());
        put_attribute(body_, "y", p.y());
        body_ += " font-family=\"";
        put_escaped(body_, font.family());
        body_ += '"';
        // pixelSize() is -1 for a font set in points; the size is then converted at 96 dpi, so 12
        // pt gives 16.
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
        put_attribute(body_, "font-size", size);
        body_ += " font-weight=\"";
        put_int(body_, font.weight());
        body_ += font.style() == QFont::StyleNormal ? "\" font-style=\"normal\"" : "\" font-style=\"italic\"";
        body_ += " fill=\"";
        const QColor colour = pen_.color();
        put_colour(body_, colour);
        body_ += '"';
        if (colour.alpha() != 255) put_attribute(body_, "fill-opacity", colour.alphaF());
        // Qt draws text in the pen's colour, which is why the pen went into the fill above. The
        // stroke is switched off because the group's pen would otherwise outline the glyphs, and
        // preserved space keeps runs of blanks from collapsing.
        body_ += " stroke=\"none\" xml:space=\"preserve\">";
        put_escaped(body_, text);
        body_ += "</text>\n";
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
        if (image.isNull() || r.isEmpty()) return;
        int id;
        const bool whole = sr == QRectF(image.rect());
        // The cache key stands for the entire image, so a cropped draw may neither use nor add an
        // entry; it is encoded again each time.
        if (auto it = by_key_.find(image.cacheKey()); whole && it != by_key_.end()) {
            id = it.value();
        } else {
            // An image given no file: encoded once (per image data) as PNG.
            const QImage part = whole ? image : image.copy(sr.toAlignedRect());
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            part.save(&buffer, "PNG");
            id = add_image(png);
            if (whole) by_key_.insert(image.cacheKey(), id);
        }
        begin_shape();
        // The definition is one unit wide and high, so scaling by the target size gives the final
        // extent. A target at 10,20 of 64 by 32 becomes translate(10,20) scale(64,32).
        body_ += "<use xlink:href=\"#image";
        put_int(body_, id);
        body_ += "\" transform=\"translate(";
        put_point(body_, r.x(), r.y());
        body_ += ") scale(";
        put_point(body_, r.width(), r.height());
        body_ += ")\"/>\n";
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void define_image(const QImage& stand_in, QByteArray png) { by_key_.insert(stand_in.cacheKey(), add_image(png)); }

    std::string body_;
    std::string defs_;

private:
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    QFont font_;
    double opacity_ = 1;
    bool style_dirty_ = true;
    bool group_open_ = false;
    std::string style_, next_style_;
    QHash<qint64, int> by_key_;
    int images_ = 0;

    int add_image(const QByteArray& png) {
        const int id = ++images_;
        defs_ += "<image id=\"image";
        put_int(defs_, id);
        // Ignoring the aspect ratio lets the picture fill the unit square whatever its shape; the
        // scale at the point of use restores the proportions.
        defs_ += "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" preserveAspectRatio=\"none\" "
                 "xlink:href=\"data:image/png;base64,";
        const QByteArray base64 = png.toBase64();
        defs_.append(base64.constData(), static_cast<std::size_t>(base64.size()));
        defs_ += "\"/>\n";
        return id;
    }

    void put_fill_rule(Qt::FillRule rule) {
        // Nonzero is SVG's default rule, so winding fills need no attribute, and without a brush
        // the rule has no effect.
        if (rule == Qt::OddEvenFill && brush_.style() != Qt::NoBrush) body_ += " fill-rule=\"evenodd\"";
    }

    void close_group() {
        if (group_open_) body_ += "</g>\n";
        group_open_ = false;
    }

    // Opens a group for the current pen, brush and transform unless the
    // open one has them already.
    void begin_shape() {
        if (!style_dirty_) return;
        style_dirty_ = false;
        // The new style is built in a second string and swapped with the old one only when a group
        // is opened, so style_ keeps describing the latest group and both buffers get reused.
        std::string& s = next_style_;
        s.clear();
        if (brush_.style() == Qt::NoBrush) {
            s += " fill=\"none\"";
        } else {
            s += " fill=\"";
            put_colour(s, brush_.color());
            s += '"';
            if (brush_.color().alpha() != 255) put_attribute(s, "fill-opacity", brush_.color().alphaF());
        }
        if (pen_.style() == Qt::NoPen) {
            s += " stroke=\"none\"";
        } else {
            const QColor c = pen_.color();
            s += " stroke=\"";
            put_colour(s, c);
            s += '"';
            if (c.alpha() != 255) put_attribute(s, "stroke-opacity", c.alphaF());
            const double w = pen_.widthF();
            // A cosmetic pen is a pixel wide however the drawing is scaled.
            if (w == 0 || pen_.isCosmetic()) s += " vector-effect=\"non-scaling-stroke\"";
            // Width 0 is Qt's one-pixel cosmetic pen, whereas a zero stroke-width in SVG draws
            // nothing, so 1 is written instead.
            put_attribute(s, "stroke-width", w == 0 ? 1.0 : w);
            switch (pen_.capStyle()) {
            case Qt::FlatCap: s += " stroke-linecap=\"butt\""; break;
            case Qt::RoundCap: s += " stroke-linecap=\"round\""; break;
            default: s += " stroke-linecap=\"square\""; break;
            }
            switch (pen_.joinStyle()) {
            case Qt::RoundJoin: s += " stroke-linejoin=\"round\""; break;
            case Qt::BevelJoin: s += " stroke-linejoin=\"bevel\""; break;
            default:
                s += " stroke-linejoin=\"miter\"";
                // The painter measures the miter from the join point, SVG from the inner corner.
                put_attribute(s, "stroke-miterlimit", std::max(1.0, 2 * pen_.miterLimit()));
                break;
            }
            if (pen_.style() != Qt::SolidLine) {
                // Dashes are in pen widths.
                const double unit = w == 0 ? 1.0 : w;
                const QList<qreal> dashes = pen_.dashPattern();
                if (!dashes.isEmpty()) {
                    s += " stroke-dasharray=\"";
                    for (qsizetype i = 0; i < dashes.size(); ++i) {
                        if (i) s += ',';
                        // With a pen 2 wide, a pattern of 4,2 is written as 8,4, because SVG
                        // measures dashes in user units.
                        put_number(s, dashes[i] * unit);
                    }
                    s += '"';
                    if (pen_.dashOffset() != 0) put_attribute(s, "stroke-dashoffset", pen_.dashOffset() * unit);
                }
            }
        }
        if (opacity_ != 1) put_attribute(s, "opacity", opacity_);
        if (!transform_.isIdentity()) {
            const QTransform& m = transform_;
            s += " transform=\"matrix(";
            // The linear part keeps more digits: a turned or scaled group
            // carries its rounding over its whole extent.
            put_number(s, m.m11(), 6);
            for (double v : {m.m12(), m.m21(), m.m22()}) {
                s += ',';
                put_number(s, v, 6);
            }
            s += ',';
            put_point(s, m.dx(), m.dy());
            s += ")\"";
        }
        // An equal style is not enough on its own: after end() the group is closed and has to be
        // opened again.
        if (group_open_ && s == style_) return;
        close_group();
        body_ += "<g";
        body_ += s;
        body_ += ">\n";
        group_open_ = true;
        std::swap(style_, next_style_);
    }
};

SvgDocument::SvgDocument(QSizeF size, int dpi, std::string title)
    : size_(size), dpi_(dpi), title_(std::move(title)), engine_(std::make_unique<SvgPaintEngine>()) {}

// engine_ is destroyed here, where SvgPaintEngine is a complete type.
SvgDocument::~SvgDocument() = default;

// Each painter gets the same engine, so painting a second time adds to the existing content.
QPaintEngine* SvgDocument::paintEngine() const { return engine_.get(); }

void SvgDocument::define_image(const QImage& stand_in, QByteArray png) { engine_->define_image(stand_in, std::move(png)); }

int SvgDocument::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    // Rounded up, so that a fractional size such as 100.2 reports 101 and the integer size still
    // covers the whole drawing.
    case PdmWidth: return static_cast<int>(std::ceil(size_.width()));
    case PdmHeight: return static_cast<int>(std::ceil(size_.height()));
    case PdmWidthMM: return static_cast<int>(std::lround(size_.width() * 25.4 / dpi_));
    case PdmHeightMM: return static_cast<int>(std::lround(size_.height() * 25.4 / dpi_));
    case PdmNumColors: return 0xffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

bool SvgDocument::write(QIODevice& out) const {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg width=\"";
    // One drawing unit is 1/dpi inch: 960 units at 96 dpi give 254 mm. The viewBox keeps the size
    // in units, so the coordinates in the body need no conversion.
    put_number(head, size_.width() * 25.4 / dpi_);
    head += "mm\" height=\"";
    put_number(head, size_.height() * 25.4 / dpi_);
    head += "mm\"\n viewBox=\"0 0 ";
    put_point(head, size_.width(), size_.height());
    // put_point() wrote the size as "w,h". Numbers contain no comma themselves, so the last one
    // found is that separator.
    head[head.rfind(',')] = ' ';
    head += "\"\n xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "version=\"1.2\" baseProfile=\"tiny\">\n<title>";
    put_escaped(head, QString::fromStdString(title_));
    head += "</title>\n<defs>\n";
    const std::string& defs = engine_->defs_;
    const std::string& body = engine_->body_;
    static const char tail[] = "</defs>\n";
    static const char end[] = "</svg>\n";
    auto put = [&out](const char* data, std::size_t n) {
        return out.write(data, static_cast<qint64>(n)) == static_cast<qint64>(n);
    };
    // Definitions precede the body that refers to them. The first short write ends the chain and
    // returns false, with the earlier pieces already in `out`; the -1 leaves out the terminating
    // null character.
    return put(head.data(), head.size()) && put(defs.data(), defs.size()) && put(tail, sizeof tail - 1) &&
           put(body.data(), body.size()) && put(end, sizeof end - 1);
}

}  // namespace quom
