#pragma once

#include "document/Compare.h"
#include "document/Document.h"
#include "document/Metrics.h"

#include <optional>
#include <string>
#include <vector>

// What the window shows of a comparison over the open map: an outline per
// element that differs, in logical units, and the figures of both maps side
// by side. Plain data from two documents, so the drawing area's widget only
// scales and paints it and nothing of it reaches the diagram.
namespace quom {

enum class MarkKind {
    Added,      // only in the open map: green
    Changed,    // in both, different: amber
    Removed,    // only in the other file, drawn where it stood there: red
    MovedFrom,  // where a moved element stood in the other file: amber, dashed
};

enum class MarkShape { Rect, Ellipse, Diamond, Line };

struct ComparisonMark {
    ElementRef ref;
    MarkKind kind = MarkKind::Changed;
    MarkShape shape = MarkShape::Rect;
    // The bounds, or a line's two ends, in logical units.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// How an element's mark outlines it in `d`; none when `d` has no such
// element. A swimlane spans the world, hence its width.
std::optional<ComparisonMark> element_outline(const Document& d, ElementRef ref, double world_width);

// The marks of `c` = compare(before, after), where `after` is the open map:
// the removed and former places first, so the marks of what is there now
// are painted over them.
std::vector<ComparisonMark> comparison_marks(const Comparison& c, const Document& before, const Document& after,
                                             double world_width);

// One figure of both maps as the panel shows it ("105 s", "unklar").
struct FigureComparison {
    std::string name, before, after, change;
};

// The stock of the stream in pieces: every reach before a process and after
// the last one, times the daily demand; none when a reach is unclear or the
// demand is unknown.
std::optional<double> total_stock_pieces(const Metrics& m);

// Takt, lead time, processing time, waiting time, value-added share,
// operators and total stock of both maps with their change; empty unless
// both have a basis.
std::vector<FigureComparison> compare_figures(const Metrics& before, const Metrics& after);

// A number with a decimal comma and points between thousands, rounded to
// `decimals` places with trailing zeros dropped ("4.560", "9,5", "0,043").
std::string german_number(double v, int decimals);

}  // namespace quom
