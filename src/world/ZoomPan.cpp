/*
 * Turns zoom requests, wheel events and scroll commands into changes of the view. Zooming by
 * button or Ctrl and wheel ends in _zoom, which stores the new level before it redraws.
 */
#include "world/Constants.h"
#include "world/ValueStreamTool.h"

#include <algorithm>
#include <cmath>

namespace quom {

void ValueStreamTool::_zoom(double delta) {
    const double level = std::clamp(world.zoom_level + delta, ZOOM_MIN, ZOOM_MAX);
    // At a limit the clamp gives back the old level, so turning the wheel further costs no redraw.
    if (std::fabs(level - world.zoom_level) < ZOOM_EPSILON) return;
    world.zoom_level = level;
    shell.zoom_label = std::to_string(static_cast<long>(std::nearbyint(level * 100))) + "%";
    notify_labels();
    _draw_grid();
    _set_scroll_region();
    _redraw_every_element();
}

void ValueStreamTool::_zoom_via_button(double delta) {
    // An armed insert is dropped first, even when the zoom then changes nothing.
    _reset_armed_element_insert();
    _zoom(delta);
    if (hooks.focus_canvas) hooks.focus_canvas();
}

void ValueStreamTool::_on_ctrl_mousewheel_zoom(const WheelEvent& event) {
    if (!event.ctrl) return;
    if (event.num == 4) _zoom(ZOOM_STEP);
    else if (event.num == 5) _zoom(-ZOOM_STEP);
    else if (event.delta > 0) _zoom(ZOOM_STEP);
    else if (event.delta < 0) _zoom(-ZOOM_STEP);
}

void ValueStreamTool::_on_mousewheel_vertical(const WheelEvent& event) {
    // Wheel events 4 and 5 carry their direction in num, the others in the sign of delta.
    canvas.yview_scroll((event.num == 4 || event.delta > 0) ? -1 : 1);
}

void ValueStreamTool::_on_mousewheel_horizontal(const WheelEvent& event) {
    canvas.xview_scroll(event.delta > 0 ? -1 : 1);
}

void ValueStreamTool::_on_canvas_xscroll_moveto(double fraction) {
    canvas.xview_moveto(fraction);
    // Runs after the scroll, so each swimlane is updated against the moved view.
    for (int k : reg.swimlanes.keys()) _update_swimlane_canvas_geometry(k);
}

void ValueStreamTool::_on_canvas_xscroll_units(int n, bool pages) {
    canvas.xview_scroll(n, pages);
    for (int k : reg.swimlanes.keys()) _update_swimlane_canvas_geometry(k);
}

void ValueStreamTool::_on_space_press() { ui.spacebar_pressed = true; }

void ValueStreamTool::_on_space_release() {
    ui.spacebar_pressed = false;
    if (ui.canvas_pan_active) {
        ui.canvas_pan_active = false;
        ui.dragging = false;
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Normal);
    }
}

}  // namespace quom
