#pragma once

#include "export/PngExport.h"

#include <string>

class QPainter;

namespace quom {

class ValueStreamTool;

// The PDF and SVG exports show the region and the look of the PNG export, in
// vectors: texts stay texts (swimlane labels as turned text), symbols are
// embedded from their master images. A canvas unit is 1/96 inch, so a PDF
// page and an SVG document have the size the region has on a 96-dpi screen.
// Both write to a temporary file that replaces `path` only when complete;
// errors and stopping through `progress` as for write_png_export.
bool write_pdf_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress = {});
bool write_svg_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress = {});

// Paints `region` (of png_export_region) with its top-left corner at the
// painter's origin, a canvas unit per painter unit, on a white ground. Only
// the items that touch `visible` (canvas units; the whole region when empty)
// are drawn, for printing one page of many. False when `progress` stopped it.
bool paint_export(const ValueStreamTool& tool, QPainter& painter, const PngExportRegion& region,
                  const ExportProgress& progress = {}, const Rect* visible = nullptr);

}  // namespace quom
