/*
 * Draws a map region in vectors: to PDF pages, an SVG file, SVG bytes in memory or a painter the
 * caller supplies. Both file exports go through write_export, which builds the view, checks the
 * region and commits a temporary file, while a lambda per format sets up the painter and tells a
 * stop apart from a failure. All drawing ends in paint_view, which puts the region's corner at the
 * painter's origin; paint_pages calls it once per page with the painter scaled, shifted and, on a
 * poster, clipped. For SVG, the view hands its symbols to SymbolFiles, which must define each
 * image before drawing it.
 */
#include "session/VectorExport.h"

#include "session/ExportView.h"
#include "export/SvgWriter.h"
#include "platform/DurableFile.h"
#include "platform/Platform.h"
#include "view/SymbolCatalog.h"
#include "session/ValueStreamTool.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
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
    // The painter is not yet translated here, so the region's corner is subtracted by hand: with a
    // region from x 100 and a visible part from x 300, the white ground starts at 200, just where
    // the items at x 300 land after the translation.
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
                  const ExportOptions& options, Write&& write) {
    // The same view measures the region and paints it, so both follow one as_on_screen setting.
    ExportView view(tool, options.as_on_screen);
    const PngExportRegion region = export_region(tool, view);
    // A refused region ends the export before the output file is opened, and its text goes out
    // without the sentence that fail puts in front.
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
    // A stop returns false with an empty error, which lets the caller tell it from a failure. In
    // both cases the temporary file is dropped and an existing file at path stays as it was.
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

// Drops the folder and the last suffix only: "maps/plan.v2.json" gives "plan.v2".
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
    SymbolFiles(const ValueStreamTool& tool, SvgDocument& svg)
        : dir_(QString::fromStdString(resource_path(tool.platform, "Symbole"))), svg_(svg) {}

    void draw(QPainter& painter, const std::string& key, const QImage& master, const QRectF& target) {
        auto it = stand_ins_.find(key);
        if (it == stand_ins_.end()) {
            QImage stand_in(1, 1, QImage::Format_RGB32);
            stand_in.fill(Qt::white);
            QByteArray png = file_of(key);
            if (png.isEmpty()) {
                // The buffer writes straight into png and is gone before png is moved into the
                // document.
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
    // A key in here means that its image has already been defined in svg_.
    std::unordered_map<std::string, QImage> stand_ins_;

    // An unknown key, a file that does not open and a file that is no PNG all give an empty array,
    // which makes draw encode the master.
    QByteArray file_of(const std::string& key) const {
        const SymbolEntry* entry = find_symbol(key);
        if (!entry) return {};
        QFile file(dir_.filePath(QString::fromStdString(entry->file_name)));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QByteArray bytes = file.readAll();
        // The length 8 is passed explicitly because the array also holds the literal's closing
        // null byte. Only this signature is checked, not the rest of the file.
        static const char signature[] = "\x89PNG\r\n\x1a\n";
        return bytes.startsWith(QByteArrayView(signature, 8)) ? bytes : QByteArray();
    }
};

constexpr double MM_PER_INCH = 25.4;
constexpr double PAPER_MARGIN_MM = 10;
constexpr double CROP_MARK_MM = 6;

QPageSize::PageSizeId page_size_id(PaperSize paper) {
    switch (paper) {
    case PaperSize::A4: return QPageSize::A4;
    case PaperSize::A3: return QPageSize::A3;
    case PaperSize::A2: return QPageSize::A2;
    case PaperSize::A1: return QPageSize::A1;
    case PaperSize::A0: return QPageSize::A0;
    }
    return QPageSize::A3;
}

// Fitted output is a single page and never calls new_page; a poster goes through its pages row by
// row. Painting uses canvas units throughout, and device_per_unit turns them into the device's
// own.
bool paint_pages(const ExportView& view, QPainter& painter, const PngExportRegion& region, double page_w,
                 double page_h, double device_per_unit, const ExportOptions& options,
                 const std::function<bool()>& new_page, const ExportProgress& progress) {
    const Rect& area = region.area;
    const PagePlan plan = plan_pages(area, page_w, page_h, options);
    if (options.fit_to_page) {
        painter.save();
        painter.scale(device_per_unit, device_per_unit);
        // Centres the scaled region in page units, so it has to come before the plan's scale. A
        // 2000 × 1000 region on a 1000 × 700 page gets scale 0.5, covers 1000 × 500 and is moved
        // down by 100.
        painter.translate((page_w - area.width() * plan.scale) / 2, (page_h - area.height() * plan.scale) / 2);
        painter.scale(plan.scale, plan.scale);
        const bool done = paint_view(view, painter, region, progress, area);
        painter.restore();
        return done;
    }
    const int pages = plan.columns * plan.rows;
    const double mark = CROP_MARK_MM / MM_PER_INCH * 96;
    for (int i = 0; i < pages; ++i) {
        // The first page is already there when painting starts, so a new one is asked for only
        // from the second on.
        if (i > 0 && new_page && !new_page()) return false;
        const int row = i / plan.columns, column = i % plan.columns;
        const double left = column * plan.step_x, top = row * plan.step_y;  // from the region's corner
        // The last column and row end at the region's edge. With a region 1000 wide, pages of 700
        // and an overlap of 40, the step is 660 and the second page shows 660 to 1000, only 340
        // wide.
        const Rect visible{area.x1 + left, area.y1 + top, std::min(area.x2, area.x1 + left + page_w),
                           std::min(area.y2, area.y1 + top + page_h)};
        painter.save();
        painter.scale(device_per_unit, device_per_unit);
        // This inner save holds the clip and the shift, so that the crop marks below are drawn
        // from the page's corner with only the device scale in force.
        painter.save();
        // Items that merely touch the visible part reach beyond it; the clip cuts them at its
        // edge.
        painter.setClipRect(QRectF(0, 0, visible.width(), visible.height()));
        painter.translate(-left, -top);
        // Turns the progress of one page into that of the whole job: half of the third of four
        // pages is (2 + 0.5) / 4 = 0.625. Without a progress function the painting goes on.
        const ExportProgress page_progress = [&](double done) { return !progress || progress((i + done) / pages); };
        const bool painted = paint_view(view, painter, region, page_progress, visible);
        painter.restore();
        // Crop marks where a neighbour's part begins: cut there, lay the
        // neighbour over the overlap.
        QPen pen(Qt::black);
        // Not being cosmetic, the pen scales with the painter: 0.75 units are about 0.2 mm on
        // paper at any device resolution.
        pen.setWidthF(0.75);
        pen.setCosmetic(false);
        painter.setPen(pen);
        const double w = visible.width(), h = visible.height();
        std::vector<double> xs, ys;
        // With pages of 700 and an overlap of 40, the first page is marked at 660, where the
        // second begins, and the second at 40, where the first ends. Outer edges of the poster get
        // no marks.
        if (column > 0) xs.push_back(plan.overlap);
        if (column + 1 < plan.columns) xs.push_back(plan.step_x);
        if (row > 0) ys.push_back(plan.overlap);
        if (row + 1 < plan.rows) ys.push_back(plan.step_y);
        for (double x : xs) {
            painter.drawLine(QPointF(x, 0), QPointF(x, mark));
            painter.drawLine(QPointF(x, h - mark), QPointF(x, h));
        }
        for (double y : ys) {
            painter.drawLine(QPointF(0, y), QPointF(mark, y));
            painter.drawLine(QPointF(w - mark, y), QPointF(w, y));
        }
        painter.restore();
        // A stop is acted on only after both restores, so the caller gets the painter back with
        // its state stack balanced.
        if (!painted) return false;
    }
    return true;
}

}  // namespace

QPageLayout paper_layout(const ExportOptions& options) {
    const double m = PAPER_MARGIN_MM;
    return QPageLayout(QPageSize(page_size_id(options.paper)),
                       options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(m, m, m, m),
                       QPageLayout::Millimeter);
}

PagePlan plan_pages(const Rect& area, double page_w, double page_h, const ExportOptions& options) {
    PagePlan plan;
    // Without a usable page or region the default plan stands: one page at scale 1, with steps of
    // 0.
    if (page_w <= 0 || page_h <= 0 || area.width() <= 0 || area.height() <= 0) return plan;
    if (options.fit_to_page) {
        // The tighter direction decides. The scale may exceed 1, so a small region is enlarged to
        // fill the page.
        plan.scale = std::min(page_w / area.width(), page_h / area.height());
        return plan;
    }
    // At most a third of a page overlaps, so every page brings something new.
    const double wanted = std::max(0.0, options.overlap_mm) / MM_PER_INCH * 96;
    // One overlap serves both directions, limited by the shorter page side. This also keeps both
    // steps above zero, which the division in count needs.
    plan.overlap = std::min({wanted, page_w / 3, page_h / 3});
    plan.step_x = page_w - plan.overlap;
    plan.step_y = page_h - plan.overlap;
    auto count = [&](double extent, double page, double step) {
        if (extent <= page + 1e-9) return 1;
        // The first page covers a full page, each further one a step: an extent of 2000 with pages
        // of 700 and steps of 660 needs 1 + ceil(1.97) = 3. The small tolerance keeps rounding
        // noise from adding an empty page to an exact fit.
        return 1 + static_cast<int>(std::ceil((extent - page) / step - 1e-9));
    };
    plan.columns = count(area.width(), page_w, plan.step_x);
    plan.rows = count(area.height(), page_h, plan.step_y);
    return plan;
}

bool paint_export(const ValueStreamTool& tool, QPainter& painter, const PngExportRegion& region,
                  const ExportProgress& progress, const Rect* visible, const ExportOptions& options) {
    const ExportView view(tool, options.as_on_screen);
    return paint_view(view, painter, region, progress, visible ? *visible : region.area);
}

bool paint_export_pages(const ValueStreamTool& tool, QPainter& painter, const PngExportRegion& region,
                        double page_w, double page_h, double device_per_unit, const ExportOptions& options,
                        const std::function<bool()>& new_page, const ExportProgress& progress) {
    const ExportView view(tool, options.as_on_screen);
    return paint_pages(view, painter, region, page_w, page_h, device_per_unit, options, new_page, progress);
}

bool write_pdf_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress, const ExportOptions& options) {
    return write_export(tool, path, "PDF", error, options,
                        [&](ExportView& view, const PngExportRegion& region, QSaveFile& file,
                            std::string& reason, bool& stopped) {
                            QPdfWriter pdf(&file);
                            pdf.setCreator(QStringLiteral("QUOM-Wertstrom-Tool"));
                            pdf.setTitle(QString::fromStdString(title_of(tool)));
                            // At this resolution a device unit of the PDF equals a canvas unit,
                            // which is why paint_pages gets 1 as device_per_unit below.
                            pdf.setResolution(UNITS_PER_INCH);
                            // The layout must be set before the painter begins, since the first
                            // page takes it over then.
                            pdf.setPageLayout(paper_layout(options));
                            QPainter painter;
                            if (!painter.begin(&pdf)) {
                                reason = "Das PDF-Dokument konnte nicht begonnen werden.";
                                return false;
                            }
                            // The paper without its margins: A4 upright leaves 190 mm of width,
                            // about 718 units.
                            const QRectF page = pdf.pageLayout().paintRectPixels(UNITS_PER_INCH);
                            stopped = !paint_pages(view, painter, region, page.width(), page.height(), 1, options,
                                                   [&] { return pdf.newPage(); }, progress);
                            // Ending the painter completes the document in the file, which has to
                            // happen before write_export commits it.
                            painter.end();
                            return !stopped;
                        });
}

namespace {

bool write_svg(const ValueStreamTool& tool, ExportView& view, const PngExportRegion& region, QIODevice& out,
               std::string& reason, bool& stopped, const ExportProgress& progress) {
    SvgDocument svg(QSizeF(region.area.width(), region.area.height()), UNITS_PER_INCH, title_of(tool));
    QPainter painter;
    if (!painter.begin(&svg)) {
        reason = "Das SVG-Dokument konnte nicht begonnen werden.";
        return false;
    }
    SymbolFiles symbols(tool, svg);
    // The callback refers to the local symbols object, so it is valid only while this function
    // runs; neither caller draws with the view afterwards.
    view.draw_symbols_with([&](QPainter& p, const std::string& key, const QImage& master, const QRectF& target) {
        symbols.draw(p, key, master, target);
    });
    stopped = !paint_view(view, painter, region, progress, region.area);
    painter.end();
    if (stopped) return false;
    // The device gets its first bytes here, so a stopped export has written nothing to it.
    return svg.write(out);
}

}  // namespace

bool write_svg_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress, const ExportOptions& options) {
    return write_export(tool, path, "SVG", error, options,
                        [&](ExportView& view, const PngExportRegion& region, QSaveFile& file,
                            std::string& reason, bool& stopped) {
                            return write_svg(tool, view, region, file, reason, stopped, progress);
                        });
}

QByteArray svg_export_bytes(const ValueStreamTool& tool, std::string& error, const ExportOptions& options) {
    ExportView view(tool, options.as_on_screen);
    const PngExportRegion region = export_region(tool, view);
    if (region.status != PngExportRegion::Status::Ok) {
        error = export_region_refusal(region.status);
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool stopped = false;
    // The empty progress function means that this export cannot be stopped. On failure the bytes
    // gathered so far are discarded.
    if (!write_svg(tool, view, region, buffer, error, stopped, {})) return {};
    return bytes;
}

}  // namespace quom
