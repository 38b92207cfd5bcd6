/*
 * Paints the export region as vectors, into a PDF file, an SVG file or a painter the caller
 * brings. The two file exports share write_export, which settles the region, opens the temporary
 * file and commits it, while a lambda for each format sets up the document and its painter. All
 * three ways draw through paint_view, so they show the same content. The SVG export also has the
 * view hand its symbols to SymbolFiles, which must be arranged before painting starts.
 */
#include "export/VectorExport.h"

#include "export/ExportView.h"
#include "export/SvgWriter.h"
#include "platform/DurableFile.h"
#include "platform/Platform.h"
#include "world/SymbolCatalog.h"
#include "world/ValueStreamTool.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quom {

namespace {

// A canvas unit is a pixel of a 96-dpi screen.
constexpr int UNITS_PER_INCH = 96;

// The white ground is filled before the translation, so its corner is taken relative to the region
// by hand: with a region from x = 100 and a visible part from x = 150 it starts at 50. After the
// translation the view draws in canvas coordinates. The caller's painter gets its state back even
// when the drawing was stopped.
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
    // A refused region returns before the temporary file is opened, so nothing on disk has been
    // touched by then.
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
        // Cancelling discards the temporary file and leaves a file already at `path` as it was. A
        // stop by the user also returns false but with an empty `error`, which is how a caller
        // tells it from a failure.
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

// The file name without its directory and last extension: "plan.v2.json" gives "plan.v2".
std::string title_of(const ValueStreamTool& tool) {
    return QFileInfo(QString::fromStdString(tool.shell.current_filename)).completeBaseName().toStdString();
}

// Symbols are drawn as one-pixel stand-ins, one per symbol, which the SVG
// document knows as the symbol's PNG file: it stores each file once, as it
// is, and refers to it wherever the symbol stands. The file is the one the
// master was read from; where it cannot be read (gone since the start), the
// master is encoded instead.
class SymbolFiles {
public:
    // Keeps a reference to `svg`, so the document must outlive this object.
    SymbolFiles(const ValueStreamTool& tool, SvgDocument& svg)
        : dir_(QString::fromStdString(resource_path(tool.platform, "Symbole"))), svg_(svg) {}

    void draw(QPainter& painter, const std::string& key, const QImage& master, const QRectF& target) {
        auto it = stand_ins_.find(key);
        if (it == stand_ins_.end()) {
            QImage stand_in(1, 1, QImage::Format_RGB32);
            stand_in.fill(Qt::white);
            QByteArray png = file_of(key);
            if (png.isEmpty()) {
                // The buffer writes into `png` and is gone at the end of this block, before the
                // bytes are moved on.
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                master.save(&buffer, "PNG");
            }
            svg_.define_image(stand_in, std::move(png));
            it = stand_ins_.emplace(key, std::move(stand_in)).first;
        }
        painter.drawImage(target, it->second);
    }

private:
    QDir dir_;
    SvgDocument& svg_;
    std::unordered_map<std::string, QImage> stand_ins_;

    // Gives empty bytes for an unknown key, an unreadable file or one that does not start as a
    // PNG; draw then encodes the master instead.
    QByteArray file_of(const std::string& key) const {
        const SymbolEntry* entry = find_symbol(key);
        if (!entry) return {};
        QFile file(dir_.filePath(QString::fromStdString(entry->file_name)));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QByteArray bytes = file.readAll();
        // The length is passed as 8 because the array also holds the terminating zero.
        static const char signature[] = "\x89PNG\r\n\x1a\n";
        return bytes.startsWith(QByteArrayView(signature, 8)) ? bytes : QByteArray();
    }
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
                            // Makes one painter unit one canvas unit, so paint_view needs no
                            // scaling.
                            pdf.setResolution(UNITS_PER_INCH);
                            // One page the size of the region, in points.
                            const QSizeF points(region.area.width() * 72.0 / UNITS_PER_INCH,
                                                region.area.height() * 72.0 / UNITS_PER_INCH);
                            // A region 960 units wide gives a page of 720 points, which is 10
                            // inches. ExactMatch keeps Qt from taking a standard size that is
                            // nearly the same, and without margins the painter's origin is the
                            // corner of the page.
                            pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(),
                                                                    QPageSize::ExactMatch),
                                                          QPageLayout::Portrait, QMarginsF()));
                            QPainter painter;
                            if (!painter.begin(&pdf)) {
                                reason = "Das PDF-Dokument konnte nicht begonnen werden.";
                                return false;
                            }
                            stopped = !paint_view(view, painter, region, progress, region.area);
                            // Ending the painter completes the PDF in `file`, so it has to happen
                            // before write_export commits.
                            painter.end();
                            return !stopped;
                        });
}

bool write_svg_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress) {
    return write_export(tool, path, "SVG", error,
                        [&](ExportView& view, const PngExportRegion& region, QSaveFile& file,
                            std::string& reason, bool& stopped) {
                            SvgDocument svg(QSizeF(region.area.width(), region.area.height()), UNITS_PER_INCH,
                                            title_of(tool));
                            QPainter painter;
                            if (!painter.begin(&svg)) {
                                reason = "Das SVG-Dokument konnte nicht begonnen werden.";
                                return false;
                            }
                            SymbolFiles symbols(tool, svg);
                            // The callable refers to `symbols`, which ends with this lambda, so
                            // the view must not draw again afterwards.
                            view.draw_symbols_with([&](QPainter& p, const std::string& key, const QImage& master,
                                                       const QRectF& target) { symbols.draw(p, key, master, target); });
                            stopped = !paint_view(view, painter, region, progress, region.area);
                            painter.end();
                            if (stopped) return false;
                            // Painting only collects the document; its bytes reach the file here,
                            // after the painter has ended.
                            return svg.write(file);
                        });
}

}  // namespace quom
