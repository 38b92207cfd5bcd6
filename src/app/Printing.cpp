/*
 * Prints the diagram through Qt's print preview. The region to print is worked out once; if its
 * status yields a refusal text, that is shown as a warning and no preview opens. Otherwise the
 * preview asks for its pages through paintRequested, for the screen as well as for the printer,
 * and each request paints the region anew, either fitted to one page or tiled at natural size. A
 * toolbar switch chooses between the two and makes the preview repaint.
 */
#include "app/Printing.h"

#include "app/DialogPlacement.h"
#include "export/VectorExport.h"
#include "world/ValueStreamTool.h"

#include <QAction>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

// A canvas unit is a pixel of a 96-dpi screen: the natural size.
constexpr double UNITS_PER_INCH = 96;

// Paints the region onto the printer's pages; false when the user stopped it.
bool paint_pages(const ValueStreamTool& tool, QPrinter& printer, const PngExportRegion& region, bool natural_size,
                 const ExportProgress& progress) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const Rect& area = region.area;
    if (!natural_size) {
        // The smaller ratio makes both sides fit: a 400 x 100 area on a 2000 x 1000 page gets
        // min(5, 10) = 5 and is centred with 250 free pixels above and below.
        const double scale = std::min(page.width() / area.width(), page.height() / area.height());
        painter.translate((page.width() - area.width() * scale) / 2, (page.height() - area.height() * scale) / 2);
        painter.scale(scale, scale);
        return paint_export(tool, painter, region, progress);
    }
    const double scale = printer.resolution() / UNITS_PER_INCH;
    const double page_w = page.width() / scale, page_h = page.height() / scale;  // canvas units
    // An area 2500 units wide on pages of 1000 needs ceil(2.5) = 3 columns. The 1e-9 keeps a
    // rounding error in an exact fit from adding a blank column, and max keeps at least one page.
    const int columns = std::max(1, static_cast<int>(std::ceil(area.width() / page_w - 1e-9)));
    const int rows = std::max(1, static_cast<int>(std::ceil(area.height() / page_h - 1e-9)));
    const int pages = columns * rows;
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer.newPage()) return false;
        // Pages run row by row: with 3 columns, i = 4 is row 1, column 1.
        const int row = i / columns, column = i % columns;
        const Rect visible{area.x1 + column * page_w, area.y1 + row * page_h,
                           std::min(area.x2, area.x1 + (column + 1) * page_w),
                           std::min(area.y2, area.y1 + (row + 1) * page_h)};
        painter.save();
        // Scaling comes first, so the shift and the clip below are in canvas units measured from
        // the area's top left corner.
        painter.scale(scale, scale);
        painter.translate(-column * page_w, -row * page_h);
        painter.setClipRect(QRectF(visible.x1 - area.x1, visible.y1 - area.y1, visible.width(), visible.height()));
        // Each page fills its share of the whole: half of the second of four pages reports (1 +
        // 0.5) / 4 = 0.375.
        const ExportProgress page_progress = [&](double done) {
            return !progress || progress((i + done) / pages);
        };
        const bool painted = paint_export(tool, painter, region, page_progress, &visible);
        painter.restore();
        if (!painted) return false;
    }
    return true;
}

}  // namespace

void print_diagram(ValueStreamTool& tool, QWidget* parent) {
    const PngExportRegion region = png_export_region(tool);
    const std::string refusal = export_region_refusal(region.status);
    if (!refusal.empty()) {
        tool.platform.show_warning("Warnung", refusal);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A3));
    printer.setPageOrientation(QPageLayout::Landscape);
    const QString name = QFileInfo(QString::fromStdString(tool.shell.current_filename)).completeBaseName();
    printer.setDocName(name.isEmpty() ? QStringLiteral("unbenannt") : name);

    QPrintPreviewDialog preview(&printer, parent);
    bool natural_size = false;
    if (auto* bar = preview.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* toggle = bar->addAction(QStringLiteral("Originalgröße auf mehreren Seiten"));
        toggle->setObjectName(QStringLiteral("natural_size"));
        toggle->setCheckable(true);
        toggle->setToolTip(QStringLiteral("Die Darstellung in Originalgröße (1:1) über mehrere Seiten verteilt "
                                          "drucken, statt sie auf eine Seite einzupassen"));
        QObject::connect(toggle, &QAction::toggled, &preview, [&](bool on) {
            natural_size = on;
            if (auto* widget = preview.findChild<QPrintPreviewWidget*>()) widget->updatePreview();
        });
    }
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        Platform& platform = tool.platform;
        bool stopped = false;
        const ExportProgress progress = [&](double done) {
            // Once stopped is true it stays so, and later calls return false without asking the
            // platform again.
            stopped = stopped || !platform.report_progress("Die Darstellung wird gedruckt …", done);
            return !stopped;
        };
        const BusyScope busy(platform);
        // Stopped: a print job is dropped, the preview shows what was done.
        if (!paint_pages(tool, *target, region, natural_size, progress) && stopped) target->abort();
    });
    // Most of the window, on the screen: the page is what the user came for.
    if (const QWidget* window = parent ? parent->window() : nullptr)
        preview.resize(std::max(640, window->width() * 4 / 5), std::max(480, window->height() * 4 / 5));
    place_dialog_over(preview, parent, tool.platform);
    // exec() blocks until the preview closes, which keeps the locals that the handlers above
    // captured by reference alive.
    preview.exec();
}

}  // namespace quom
