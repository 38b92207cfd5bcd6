#include "export/VectorExport.h"

#include "export/ExportView.h"
#include "platform/DurableFile.h"
#include "world/ValueStreamTool.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quom {

namespace {

// A canvas unit is a pixel of a 96-dpi screen.
constexpr int UNITS_PER_INCH = 96;

bool paint_view(const ExportView& view, QPainter& painter, const PngExportRegion& region,
                const ExportProgress& progress, const Rect& visible) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const Rect& a = region.area;
    painter.fillRect(QRectF(visible.x1 - a.x1, visible.y1 - a.y1, visible.width(), visible.height()), Qt::white);
    painter.translate(-a.x1, -a.y1);
    const bool done = view.draw_area(painter, visible, progress);
    painter.restore();
    return done;
}

// Checks the region, opens the temporary file, lets `write` fill it and
// replaces `path` only when it succeeded.
template <typename Write>
bool write_export(ValueStreamTool& tool, const std::string& path, const char* kind, std::string& error,
                  Write&& write) {
    ExportView view(tool);
    const PngExportRegion region = export_region(tool, view);
    if (region.status != PngExportRegion::Status::Ok) {
        error = export_region_refusal(region.status);
        return false;
    }
    QSaveFile file(QString::fromStdString(path));
    auto fail = [&](const std::string& reason) {
        error = std::string("Die ") + kind + "-Datei konnte nicht geschrieben werden:\n" + path + "\n" + reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString().toStdString());
    std::string reason;
    bool stopped = false;
    if (!write(view, region, file, reason, stopped)) {
        file.cancelWriting();
        if (stopped) {
            error.clear();
            return false;
        }
        return fail(reason.empty() ? file.errorString().toStdString() : reason);
    }
    if (auto failed = commit_durably(file)) return fail(*failed);
    return true;
}

std::string title_of(const ValueStreamTool& tool) {
    return QFileInfo(QString::fromStdString(tool.shell.current_filename)).completeBaseName().toStdString();
}

// The SVG generator writes every image where it is drawn, so a map whose
// flows share a dozen symbols would carry each of them hundreds of times.
// Each distinct image is moved into <defs> once, as a unit square, with its
// data passed through `replace`, and every place that drew it refers to it,
// scaled onto the place.
QByteArray share_images(const QByteArray& svg, const std::function<QByteArray(const QByteArray&)>& replace) {
    // The generator writes <image x=".." y=".." width=".." height=".."
    // preserveAspectRatio="none" xlink:href="data:..." />; read as bytes, the
    // file is large and the images are few.
    auto attribute = [](QByteArrayView element, QByteArrayView name) {
        const qsizetype at = element.indexOf(name);
        if (at < 0) return QByteArrayView();
        const qsizetype from = at + name.size();
        const qsizetype to = element.indexOf('"', from);
        return to < 0 ? QByteArrayView() : element.sliced(from, to - from);
    };
    QByteArray out, defs;
    out.reserve(svg.size());
    QHash<QByteArray, int> ids;
    qsizetype at = 0;
    for (qsizetype start; (start = svg.indexOf("<image ", at)) >= 0;) {
        const qsizetype end = svg.indexOf("/>", start);
        if (end < 0) break;
        const QByteArrayView element = QByteArrayView(svg).sliced(start, end + 2 - start);
        const QByteArrayView data = attribute(element, "xlink:href=\"");
        const QByteArrayView x = attribute(element, " x=\""), y = attribute(element, " y=\"");
        const QByteArrayView w = attribute(element, " width=\""), h = attribute(element, " height=\"");
        out.append(QByteArrayView(svg).sliced(at, start - at));
        at = end + 2;
        if (!data.startsWith("data:") || x.isNull() || y.isNull() || w.isNull() || h.isNull()) {
            out.append(element);
            continue;
        }
        auto id = ids.find(data.toByteArray());
        if (id == ids.end()) {
            id = ids.insert(data.toByteArray(), static_cast<int>(ids.size()) + 1);
            defs += "<image id=\"image" + QByteArray::number(*id) +
                    "\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" preserveAspectRatio=\"none\" xlink:href=\"" +
                    replace(data.toByteArray()) + "\"/>\n";
        }
        out += "<use xlink:href=\"#image" + QByteArray::number(*id) + "\" transform=\"translate(" + x.toByteArray() +
               "," + y.toByteArray() + ") scale(" + w.toByteArray() + "," + h.toByteArray() + ")\"/>";
    }
    if (ids.isEmpty()) return svg;
    out.append(QByteArrayView(svg).sliced(at));
    // Right after the root element's start tag, before any use.
    const qsizetype root = out.indexOf("<svg");
    const qsizetype open_end = root < 0 ? -1 : out.indexOf('>', root);
    if (open_end < 0) return svg;
    out.insert(open_end + 1, "\n<defs>\n" + defs + "</defs>");
    return out;
}

// The generator encodes an image as PNG wherever it is drawn, which for the
// symbols' masters was most of an export's time. Each master is drawn as a
// one-pixel stand-in of its own colour instead, and its data is put in once
// where the stand-in is stored.
class SymbolStandIns {
public:
    void draw(QPainter& painter, const QImage& master, const QRectF& target) {
        auto it = index_.find(&master);
        if (it == index_.end()) {
            const int i = static_cast<int>(masters_.size());
            QImage stand_in(1, 1, QImage::Format_RGB32);
            stand_in.setPixel(0, 0, colour(i));
            it = index_.emplace(&master, std::make_pair(i, stand_in)).first;
            masters_.push_back(&master);
        }
        painter.drawImage(target, it->second.second);
    }
    // The data URI of the master behind a stand-in's data URI; others as they are.
    QByteArray replace(const QByteArray& uri) const {
        static const QByteArray prefix = "data:image/png;base64,";
        if (!uri.startsWith(prefix)) return uri;
        const QImage image = QImage::fromData(QByteArray::fromBase64(uri.mid(prefix.size())), "PNG");
        if (image.width() != 1 || image.height() != 1) return uri;
        for (std::size_t i = 0; i < masters_.size(); ++i)
            if ((image.pixel(0, 0) & 0xffffff) == (colour(static_cast<int>(i)) & 0xffffff)) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                masters_[i]->save(&buffer, "PNG");
                return prefix + png.toBase64();
            }
        return uri;
    }

private:
    std::unordered_map<const QImage*, std::pair<int, QImage>> index_;
    std::vector<const QImage*> masters_;
    static QRgb colour(int i) { return qRgb(0x51, (i >> 8) & 0xff, i & 0xff); }
};

}  // namespace

bool paint_export(const ValueStreamTool& tool, QPainter& painter, const PngExportRegion& region,
                  const ExportProgress& progress, const Rect* visible) {
    const ExportView view(tool);
    return paint_view(view, painter, region, progress, visible ? *visible : region.area);
}

bool write_pdf_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress) {
    return write_export(tool, path, "PDF", error,
                        [&](ExportView& view, const PngExportRegion& region, QSaveFile& file,
                            std::string& reason, bool& stopped) {
                            QPdfWriter pdf(&file);
                            pdf.setCreator(QStringLiteral("QUOM-Wertstrom-Tool"));
                            pdf.setTitle(QString::fromStdString(title_of(tool)));
                            pdf.setResolution(UNITS_PER_INCH);
                            // One page the size of the region, in points.
                            const QSizeF points(region.area.width() * 72.0 / UNITS_PER_INCH,
                                                region.area.height() * 72.0 / UNITS_PER_INCH);
                            pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(),
                                                                    QPageSize::ExactMatch),
                                                          QPageLayout::Portrait, QMarginsF()));
                            QPainter painter;
                            if (!painter.begin(&pdf)) {
                                reason = "Das PDF-Dokument konnte nicht begonnen werden.";
                                return false;
                            }
                            stopped = !paint_view(view, painter, region, progress, region.area);
                            painter.end();
                            return !stopped;
                        });
}

bool write_svg_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress) {
    return write_export(tool, path, "SVG", error,
                        [&](ExportView& view, const PngExportRegion& region, QSaveFile& file,
                            std::string& reason, bool& stopped) {
                            QBuffer buffer;
                            buffer.open(QIODevice::WriteOnly);
                            QSvgGenerator svg;
                            svg.setOutputDevice(&buffer);
                            svg.setResolution(UNITS_PER_INCH);
                            svg.setTitle(QString::fromStdString(title_of(tool)));
                            const QSizeF size(region.area.width(), region.area.height());
                            svg.setSize(QSize(static_cast<int>(std::ceil(size.width())),
                                              static_cast<int>(std::ceil(size.height()))));
                            svg.setViewBox(QRectF(QPointF(0, 0), size));
                            QPainter painter;
                            if (!painter.begin(&svg)) {
                                reason = "Das SVG-Dokument konnte nicht begonnen werden.";
                                return false;
                            }
                            SymbolStandIns stand_ins;
                            view.draw_symbols_with([&](QPainter& p, const QImage& master, const QRectF& target) {
                                stand_ins.draw(p, master, target);
                            });
                            stopped = !paint_view(view, painter, region, progress, region.area);
                            painter.end();
                            if (stopped) return false;
                            const QByteArray data = share_images(
                                buffer.data(), [&](const QByteArray& uri) { return stand_ins.replace(uri); });
                            return file.write(data) == data.size();
                        });
}

}  // namespace quom
