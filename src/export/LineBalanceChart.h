#pragma once

#include "canvas/Canvas.h"
#include "document/Metrics.h"
#include "platform/Platform.h"

#include <string>

// "Taktabstimmung": one pair of bars per process of the value stream, in its
// order (cycle time and effective cycle time), the customer takt as a line,
// the bottleneck and every bar over the takt marked. Drawn as items of a
// canvas, so that the window, the PNG and the SVG show the same drawing
// through the map's own renderer and SVG writer.
namespace quom {

// Tags of the chart's items, for finding them again.
inline constexpr const char* CHART_CYCLE_BAR_TAG = "bar_cycle_time";
inline constexpr const char* CHART_EFFECTIVE_BAR_TAG = "bar_effective_cycle_time";
inline constexpr const char* CHART_OVER_TAKT_TAG = "over_takt";
inline constexpr const char* CHART_BOTTLENECK_TAG = "bottleneck";
inline constexpr const char* CHART_TAKT_LINE_TAG = "takt_line";
// Each bar also carries "box_<id>" of its process.
std::string chart_box_tag(int box_id);

// Clears `canvas` and draws the chart of `m` on it; returns the area it
// covers (canvas units, a unit a pixel at 96 dpi), its top-left at 0, 0.
Rect draw_line_balance(Canvas& canvas, const Metrics& m);

// The chart as a PNG image (`scale` pixels a unit, less where a side would
// pass 32,000 pixels; on white) or an SVG
// document, written through a temporary file that replaces `path` only when
// complete; false with a German reason otherwise.
bool write_line_balance_png(const Canvas& canvas, const Rect& area, const std::string& path, std::string& error,
                            double scale = 2);
bool write_line_balance_svg(const Canvas& canvas, const Rect& area, const std::string& path, std::string& error);

// "Als PNG speichern …" / "Als SVG speichern …": asks for the file (beside
// the diagram at `diagram_path`, named after it; "unbenannt" for a diagram
// not saved yet), writes the chart and reports the outcome.
void save_line_balance(Platform& platform, const std::string& diagram_path, const Canvas& canvas, const Rect& area,
                       bool svg);

}  // namespace quom
