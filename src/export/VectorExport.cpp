#include "export/VectorExport.h"

#include "export/ExportView.h"
#include "world/ValueStreamTool.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>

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
    const ExportView view(tool);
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
    if (!file.commit()) return fail(file.errorString().toStdString());
    return true;
}

std::string title_of(const ValueStreamTool& tool) {
    return QFileInfo(QString::fromStdString(tool.shell.current_filename)).completeBaseName().toStdString();
}

// The SVG generator writes every image where it is drawn, so a map whose
// flows share a dozen symbols would carry each of them hundreds of times.
// Each distinct image is moved into <defs> once, as a unit square, and every
// place that drew it refers to it, scaled onto the place.
QByteArray share_images(const QByteArray& svg) {
    static const QRegularExpression image(
        QStringLiteral(R"re(<image x="([^"]*)" y="([^"]*)" width="([^"]*)" height="([^"]*)"[^>]*?)re"
                       R"re(xlink:href="(data:[^"]*)"\s*/>)re"));
    const QString text = QString::fromUtf8(svg);
    QString out, defs;
    out.reserve(text.size());
    QHash<QString, int> ids;
    qsizetype at = 0;
    for (auto it = image.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString data = m.captured(5);
        auto id = ids.find(data);
        if (id == ids.end()) {
            id = ids.insert(data, static_cast<int>(ids.size()) + 1);
            defs += QStringLiteral("<image id=\"image%1\" x=\"0\" y=\"0\" width=\"1\" height=\"1\" "
                                   "preserveAspectRatio=\"none\" xlink:href=\"%2\"/>\n")
                        .arg(*id)
                        .arg(data);
        }
        out += QStringLiteral("<use xlink:href=\"#image%1\" transform=\"translate(%2,%3) scale(%4,%5)\"/>")
                   .arg(*id)
                   .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
    }
    if (ids.isEmpty()) return svg;
    out += QStringView(text).mid(at);
    // Right after the root element's start tag, before any use.
    const qsizetype root = out.indexOf(QLatin1String("<svg"));
    const qsizetype open_end = root < 0 ? -1 : out.indexOf(QLatin1Char('>'), root);
    if (open_end < 0) return svg;
    out.insert(open_end + 1, QStringLiteral("\n<defs>\n") + defs + QStringLiteral("</defs>"));
    return out.toUtf8();
}

}  // namespace

bool paint_export(const ValueStreamTool& tool, QPainter& painter, const PngExportRegion& region,
                  const ExportProgress& progress, const Rect* visible) {
    const ExportView view(tool);
    return paint_view(view, painter, region, progress, visible ? *visible : region.area);
}

bool write_pdf_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress) {
    return write_export(tool, path, "PDF", error,
                        [&](const ExportView& view, const PngExportRegion& region, QSaveFile& file,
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
                        [&](const ExportView& view, const PngExportRegion& region, QSaveFile& file,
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
                            stopped = !paint_view(view, painter, region, progress, region.area);
                            painter.end();
                            if (stopped) return false;
                            const QByteArray data = share_images(buffer.data());
                            return file.write(data) == data.size();
                        });
}

}  // namespace quom
