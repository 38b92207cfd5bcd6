#pragma once

#include "canvas/Canvas.h"
#include "platform/Platform.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quom {

class ValueStreamTool;

// The image is the region as it prints at 300 dpi from a 96-dpi screen.
inline constexpr double PNG_EXPORT_PIXELS_PER_UNIT = 300.0 / 96.0;
// Space around the elements, in canvas units.
inline constexpr double PNG_EXPORT_MARGIN = 20;
// Largest image render_png_export builds in memory (4 bytes a pixel, so
// about 800 MB).
inline constexpr std::int64_t PNG_IMAGE_MAX_PIXELS = 200'000'000;

// How the file export goes about an image: it paints bands of `band_rows`
// rows and compresses up to `workers` of them at once, which takes `bytes`
// of memory (bands, compression state, the compressed bands not yet
// written). Streamed, the memory grows with the width, not with the height;
// fewer workers are planned where all would not fit into `limit`, and none
// where even one does not (`bytes` then what one would need).
struct PngExportPlan {
    int band_rows = 0;
    int workers = 0;
    std::uint64_t bytes = 0;
};
PngExportPlan plan_png_export(int width, int height, int cores, std::uint64_t limit);
// The memory an export may plan with: half the machine's physical memory.
std::uint64_t png_export_memory_limit();

// Told now and then how much of an export is done (0 to 1); returning false
// stops it, and the export then writes nothing.
using ExportProgress = std::function<bool(double done)>;

// Where the exported region comes from, or why there is none.
struct PngExportRegion {
    enum class Status { Ok, NoElements, NoBoundingBox };
    Status status = Status::Ok;
    Rect area;  // canvas units, margin included
    int width_px = 0, height_px = 0;
};

// The region of the diagram's boxes, rhombs, connectors, frames, meanders and
// sum boxes (as they look without selection or other passing highlights),
// enlarged by the margin, and the image size it gives.
PngExportRegion png_export_region(const ValueStreamTool& tool);

// The warning every export gives for a region it cannot show; empty for Ok.
std::string export_region_refusal(PngExportRegion::Status status);

// Renders `region` of the diagram as it looks without passing interaction
// state (selection, active connector, search and pick highlights, fixation
// overlay, rubber band, previews, guides): white, opaque, antialiased. A null
// image with a reason when the image would be too large or cannot be allocated.
// With `options.as_on_screen` it keeps the editing aids and the grid.
QImage render_png_export(const ValueStreamTool& tool, const PngExportRegion& region, std::string& error,
                         const ExportOptions& options = {});

// Renders the diagram's region band by band into a PNG file at `path`, which
// is replaced only after the image was written completely. No dialogs; on
// failure returns false with a German reason fit for an error box. Stopped
// through `progress`: false with an empty error, and the file untouched.
bool write_png_export(ValueStreamTool& tool, const std::string& path, std::string& error,
                      const ExportProgress& progress = {}, const ExportOptions& options = {});

}  // namespace quom
