#pragma once

#include "session/PngExport.h"

#include <QByteArray>

#include <functional>
#include <string>

class QPainter;
class QPageLayout;

namespace quom {

class ValueStreamTool;

// The PDF and SVG exports show the region and the look of the PNG export, in
// vectors: texts stay texts (swimlane labels as turned text), symbols are
// embedded from their master images. A canvas unit is 1/96 inch: an SVG
// document has the size the region has on a 96-dpi screen; the PDF is laid
// out on the paper of `options` (fitted, or 1:1 over several pages).
// Both write to a temporary file that replaces `path` only when complete;
// errors and stopping through `progress` as for write_png_export.
bool write_pdf_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress = {}, const ExportOptions& options = {});
bool write_svg_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress = {}, const ExportOptions& options = {});

// The SVG document write_svg_export writes, as bytes (for the clipboard);
// empty, with the reason, when there is none.
QByteArray svg_export_bytes(const ValueStreamTool& tool, std::string& error, const ExportOptions& options = {});

// The page layout of the paper of `options`, with a margin of 10 mm.
QPageLayout paper_layout(const ExportOptions& options);

// How the region lies on pages whose printable part is `page_w` × `page_h`
// canvas units at natural size: fitted, one page at `scale`; or 1:1 on
// columns × rows pages, each the next `step_x`/`step_y` units on, so that
// neighbours share `overlap` units.
struct PagePlan {
    double scale = 1;
    int columns = 1, rows = 1;
    double step_x = 0, step_y = 0, overlap = 0;
};
PagePlan plan_pages(const Rect& area, double page_w, double page_h, const ExportOptions& options);

// Paints the region onto pages of `page_w` × `page_h` canvas units whose
// device has `device_per_unit` device units a canvas unit; the painter's
// origin is the printable part's top-left corner. Between pages it calls
// `new_page` (false stops). On a poster each page carries crop marks where
// its neighbours' parts begin. False when stopped.
bool paint_export_pages(const ValueStreamTool& tool, QPainter& painter, const PngExportRegion& region,
                        double page_w, double page_h, double device_per_unit, const ExportOptions& options,
                        const std::function<bool()>& new_page, const ExportProgress& progress = {});

// Paints `region` (of png_export_region) with its top-left corner at the
// painter's origin, a canvas unit per painter unit, on a white ground. Only
// the items that touch `visible` (canvas units; the whole region when empty)
// are drawn, for printing one page of many. False when `progress` stopped it.
bool paint_export(const ValueStreamTool& tool, QPainter& painter, const PngExportRegion& region,
                  const ExportProgress& progress = {}, const Rect* visible = nullptr,
                  const ExportOptions& options = {});

}  // namespace quom
