#pragma once

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "view/PortLinks.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

namespace quom {

class ValueStreamTool;

// A fixation point by (target type, target id, key).
using FixationKey = std::tuple<std::string, long long, std::string>;

// The pointer as a gesture's motion sees it.
struct PointerStep {
    double log_x = 0, log_y = 0;  // logical units
    bool shift = false;           // one axis only
};

// How a release ends an element's drag.
struct PointerRelease {
    bool dragged = false;  // moved past the drag threshold
};

// Where the press that grabbed an element was, in logical units.
struct GrabPoint {
    double x = 0, y = 0;
};

enum class FrameCorner { TopLeft, TopRight, BottomLeft, BottomRight };
enum class MeanderEnd { Start, End };

// One struct per element the left button can drag, chosen once at the
// press: each keeps what it grabbed and where that stood. `move` follows
// the pointer past the drag threshold; `release` finishes (snaps, fixes a
// marker) before the press's step is committed; `end` takes away what the
// gesture showed meanwhile, also when it is cancelled (the elements
// themselves are put back from the editor's recording, revert_gesture).
struct BoxDrag {
    BoxId box;
    GrabPoint grab;
    double start_x = 0, start_y = 0;
    bool marker = false;              // a marker that fixes to a point where dropped
    std::optional<FixationKey> snap;  // the point it would be fixed to now
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool& tool, const PointerRelease& how);
    void end(ValueStreamTool& tool);
    ElementRef grabbed() const { return element_ref(box); }
};

struct RhombDrag {
    int rhomb = 0;
    GrabPoint grab;
    double start_x = 0, start_y = 0;  // the centre
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool& tool, const PointerRelease& how);
    void end(ValueStreamTool&) {}
    ElementRef grabbed() const { return {ElementKind::Rhomb, rhomb}; }
};

// A connector with both ends free, grabbed by its line.
struct ConnectorDrag {
    ConnectorId connector;
    GrabPoint grab;
    double start_x = 0, start_y = 0;  // the midpoint
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool& tool, const PointerRelease& how);
    void end(ValueStreamTool&) {}
    ElementRef grabbed() const { return element_ref(connector); }
};

struct FrameDrag {
    FrameId frame{};
    GrabPoint grab;
    double start_x = 0, start_y = 0;
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool& tool, const PointerRelease& how);
    void end(ValueStreamTool&) {}
    ElementRef grabbed() const { return element_ref(frame); }
};

// A frame's corner handle: that corner follows the pointer, the opposite stays.
struct FrameResize {
    FrameId frame{};
    FrameCorner corner = FrameCorner::BottomRight;
    double left = 0, top = 0, width = 0, height = 0;
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool&, const PointerRelease&) {}  // snapped while moving
    void end(ValueStreamTool&) {}
    ElementRef grabbed() const { return element_ref(frame); }
};

// A swimlane moves up and down only.
struct SwimlaneDrag {
    SwimlaneId lane{};
    GrabPoint grab;
    double start_y = 0;
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool&, const PointerRelease&) {}  // snapped while moving
    void end(ValueStreamTool&) {}
    ElementRef grabbed() const { return element_ref(lane); }
};

struct SwimlaneResize {
    SwimlaneId lane{};
    GrabPoint grab;
    double start_height = 0;
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool&, const PointerRelease&) {}  // snapped while moving
    void end(ValueStreamTool&) {}
    ElementRef grabbed() const { return element_ref(lane); }
};

struct MeanderDrag {
    int meander = 0;
    GrabPoint grab;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the base points
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool& tool, const PointerRelease& how);
    void end(ValueStreamTool& tool);
    ElementRef grabbed() const { return {ElementKind::Meander, meander}; }
};

// One base point of a meander follows the pointer.
struct MeanderResize {
    int meander = 0;
    MeanderEnd point = MeanderEnd::End;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool&, const PointerRelease&) {}  // snapped while moving
    void end(ValueStreamTool& tool);
    ElementRef grabbed() const { return {ElementKind::Meander, meander}; }
};

struct MeanderSumDrag {
    int sum = 0;
    GrabPoint grab;
    double start_x = 0, start_y = 0;
    void move(ValueStreamTool& tool, const PointerStep& step);
    void release(ValueStreamTool& tool, const PointerRelease& how);
    void end(ValueStreamTool&) {}
    ElementRef grabbed() const { return {ElementKind::MeanderSum, sum}; }
};

// The gestures whose state lives with their module: the view dragged with
// the space bar held, the rubber band, a group move (Selection.cpp) and the
// connector state machine's dot and middle-circle presses (ConnectorUi.h).
struct PanGesture {};
struct RubberBandGesture {};
struct GroupMoveGesture {};
struct ConnectorGesture {};

// A press that grabbed nothing to drag: on empty paper after an insertion,
// a Ctrl+click, a pick for the sum window, a click that did its work at once.
struct NoDrag {};

using ElementDrag = std::variant<BoxDrag, RhombDrag, ConnectorDrag, FrameDrag, FrameResize, SwimlaneDrag,
                                 SwimlaneResize, MeanderDrag, MeanderResize, MeanderSumDrag>;
using GestureKind = std::variant<NoDrag, PanGesture, RubberBandGesture, GroupMoveGesture, ConnectorGesture, ElementDrag>;

// Set from a left press on the drawing area until its release: the gesture
// that Escape, a lost focus or a lost pointer grab cancels.
struct PointerGesture {
    GestureKind kind;
    // Where the press was on the canvas; none for a press that inserted an
    // element or started a pan.
    std::optional<std::pair<double, double>> press;
    // What a cancel needs beside the editor's recording, which holds every
    // element the gesture changed as it was at the press: the ends listed on
    // the ports it docked or undocked at, as they were (their order is the
    // order a port's ends are stepped through).
    std::map<PortRef, decltype(PortLink::connections)> ports_before;

    // The element being dragged, when one is.
    ElementDrag* element() { return std::get_if<ElementDrag>(&kind); }
    const ElementDrag* element() const { return std::get_if<ElementDrag>(&kind); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(kind);
    }
    template <class T>
    const T* drag() const {
        const ElementDrag* e = element();
        return e ? std::get_if<T>(e) : nullptr;
    }
};

}  // namespace quom
