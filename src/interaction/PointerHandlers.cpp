#include "world/ValueStreamTool.h"

namespace quom {

// The pan comes first in every handler: while it runs, nothing else may
// select, move or create anything.

void ValueStreamTool::_on_canvas_button_press(const PointerEvent& event) {
    if (hooks.focus_canvas) hooks.focus_canvas();
    if (ui.spacebar_pressed) {
        ui.canvas_pan_active = true;
        ui.dragging = false;
        canvas.scan_mark(event.x, event.y);
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Move);
        return;
    }
    _ensure_layering_order();
}

void ValueStreamTool::_on_canvas_motion(const PointerEvent& event) {
    if (ui.canvas_pan_active) {
        canvas.scan_dragto(event.x, event.y, 1);
        return;
    }
}

void ValueStreamTool::_on_canvas_button_release(const PointerEvent&) {
    if (ui.canvas_pan_active) {
        ui.canvas_pan_active = false;
        ui.dragging = false;
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Normal);
        return;
    }
}

void ValueStreamTool::_on_canvas_double_click(const PointerEvent&) { _ensure_layering_order(); }

void ValueStreamTool::_on_canvas_right_click(const PointerEvent&) {}

}  // namespace quom
