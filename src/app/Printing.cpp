/*
 * Prints the export region of the diagram through a preview dialog. print_diagram() fixes the
 * region once, asks for the options, sets up the printer's paper and then runs the preview, whose
 * paint requests call paint_pages(). Region and options are locals that the handlers capture by
 * reference, which holds because exec() blocks until the dialog closes.
 */
#include "app/Printing.h"

#include "app/DialogPlacement.h"
#include "export/ExportOptions.h"
#include "session/VectorExport.h"
#include "session/ValueStreamTool.h"

#include <QAction>
#include <QFileInfo>
#include <QPageLayout>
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
bool paint_pages(const ValueStreamTool& tool, QPrinter& printer, const PngExportRegion& region,
                 const ExportOptions& options, const ExportProgress& progress) {
    // The painter ends when this function returns, so the caller aborts the printer only after
    // painting is over.
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Device pixels per canvas unit: at 1200 dpi the scale is 12.5, so a paint area 9600 px wide
    // holds 768 units.
    const double scale = printer.resolution() / UNITS_PER_INCH;
    return paint_export_pages(tool, painter, region, page.width() / scale, page.height() / scale, scale, options,
                              [&] { return printer.newPage(); }, progress);
}

}  // namespace

void print_diagram(ValueStreamTool& tool, QWidget* parent) {
    const PngExportRegion region = png_export_region(tool);
    const std::string refusal = export_region_refusal(region.status);
    if (!refusal.empty()) {
        tool.platform.show_warning("Warnung", refusal);
        return;
    }
    std::optional<ExportOptions> chosen = ask_export_options(tool.platform, "Drucken", true);
    // No value means there are no options to print with, so it ends before a printer is set up.
    if (!chosen) return;
    ExportOptions options = *chosen;
    QPrinter printer(QPrinter::HighResolution);
    const QPageLayout paper = paper_layout(options);
    printer.setPageSize(paper.pageSize());
    printer.setPageOrientation(paper.orientation());
    // completeBaseName() drops the folder and the last suffix: plan.v2.json gives plan.v2. Without
    // a file name it is empty.
    const QString name = QFileInfo(QString::fromStdString(tool.shell.current_filename)).completeBaseName();
    printer.setDocName(name.isEmpty() ? QStringLiteral("unbenannt") : name);

    QPrintPreviewDialog preview(&printer, parent);
    // The toolbar is looked up among the dialog's children; without one the switch is left out and
    // fit_to_page keeps the chosen value.
    if (auto* bar = preview.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* toggle = bar->addAction(QStringLiteral("1:1 auf mehreren Seiten"));
        toggle->setObjectName(QStringLiteral("natural_size"));
        toggle->setCheckable(true);
        toggle->setChecked(!options.fit_to_page);
        toggle->setToolTip(QStringLiteral("Die Darstellung in Originalgröße (1:1) über mehrere Seiten verteilt "
                                          "drucken, mit Überlappung und Schnittmarken, statt sie an die Seite "
                                          "anzupassen"));
        QObject::connect(toggle, &QAction::toggled, &preview, [&](bool on) {
            // The paint handler below reads the same options object, so updatePreview() paints the
            // pages with the new setting.
            options.fit_to_page = !on;
            if (auto* widget = preview.findChild<QPrintPreviewWidget*>()) widget->updatePreview();
        });
    }
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        Platform& platform = tool.platform;
        bool stopped = false;
        const ExportProgress progress = [&](double done) {
            // Once the user has stopped, the flag stays set and the platform is not asked again,
            // so a later report cannot undo the stop.
            stopped = stopped || !platform.report_progress("Die Darstellung wird gedruckt …", done);
            return !stopped;
        };
        // Held until the handler returns, so it spans the painting and a possible abort.
        const BusyScope busy(platform);
        // Stopped: a print job is dropped, the preview shows what was done.
        if (!paint_pages(tool, *target, region, options, progress) && stopped) target->abort();
    });
    // Most of the window, on the screen: the page is what the user came for.
    if (const QWidget* window = parent ? parent->window() : nullptr)
        preview.resize(std::max(640, window->width() * 4 / 5), std::max(480, window->height() * 4 / 5));
    place_dialog_over(preview, parent, tool.platform);
    preview.exec();
}

}  // namespace quom
