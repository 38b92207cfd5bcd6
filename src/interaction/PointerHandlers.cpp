/*
 * Turns canvas pointer events into panning, selecting, connector work and box dragging. A press
 * decides which gesture begins and records it in `ui`; motion and release then read that state and
 * test the possible gestures in a fixed order, leaving at the first that applies. A box drag runs
 * from the grab in the press handler, through snapped position updates in the motion handler, to a
 * last snap and the clearing of the drag data on release. Positions are stored in logical units,
 * which are canvas units divided by the zoom level.
 */
#include "world/Constants.h"
#include "world/ValueStreamTool.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace quom {

namespace {

// Nearest multiple of GRID_SIZE. In the default rounding mode nearbyint sends halves to the even
// neighbour: if the grid were 20, 50 would give 2.5, then 2, then 40, while 70 would give 3.5,
// then 4, then 80.
double snap_logical(double v) { return std::nearbyint(v / GRID_SIZE) * GRID_SIZE; }

// The start position 0 lets rfind match only at the very beginning, so the rest of the string is
// not searched.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::optional<std::string> first_tag_with_prefix(const Canvas& canvas, ItemId item, const std::string& prefix) {
    for (const auto& t : canvas.tags(item))
        if (starts_with(t, prefix)) return t;
    return std::nullopt;
}

}  // namespace

// The pan comes first in every handler: while it runs, nothing else may
// select, move or create anything.

void ValueStreamTool::_on_canvas_button_press(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    if (hooks.focus_canvas) hooks.focus_canvas();
    // The space bar matters only at the press. Motion and release look at canvas_pan_active, so
    // letting go of the key in mid-pan does not end the pan.
    if (ui.spacebar_pressed) {
        ui.canvas_pan_active = true;
        ui.dragging = false;
        canvas.scan_mark(event.x, event.y);
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Move);
        return;
    }
    // If no element could be created, the press carries on as an ordinary click.
    if (ui.armed_element_type && _create_armed_element_at_canvas(cx, cy)) return;

    const double r = SNAP_PICK_RADIUS;
    const std::vector<ItemId> pick = canvas.find_overlapping(cx - r, cy - r, cx + r, cy + r);
    // Whatever an earlier gesture left is dropped before anything is picked. The press position is
    // set already here because the rubber band and the drag threshold in the motion handler both
    // need it, even when no element is grabbed.
    ui.dragging = false;
    ui.drag_data.item.reset();
    ui.drag_data.type.reset();
    ui.drag_data.press_canvas_x = cx;
    ui.drag_data.press_canvas_y = cy;

    // Grid lines are canvas items too, so a press on bare background may still pick something.
    const bool only_grid =
        std::all_of(pick.begin(), pick.end(), [&](ItemId id) { return canvas.has_tag(id, "grid"); });
    if (pick.empty() || only_grid) {
        _connector_reset_state();
        _start_rubber_band(cx, cy);
        return;
    }

    // End dots win over everything, then middle circles, then the topmost item.
    auto topmost_with = [&](const char* tag) -> std::optional<ItemId> {
        // Searched from the back, because the pick list runs from the lowest item to the topmost.
        for (auto it = pick.rbegin(); it != pick.rend(); ++it)
            if (canvas.has_tag(*it, tag)) return *it;
        return std::nullopt;
    };
    // pick.back() is evaluated whether or not a dot was found; the return for an empty pick above
    // makes that valid.
    const ItemId top = topmost_with("connection_dot").value_or(topmost_with("connection_mid").value_or(pick.back()));
    // An element consists of several canvas items. The first core item stands for the whole
    // element in the selection test below; an item without core items stands for itself.
    const std::vector<ItemId> core = _get_element_core_items(top);
    const ItemId clicked = core.empty() ? top : core.front();

    // Tested before the group move, so that Ctrl on a selected element changes the selection and
    // does not start dragging it.
    if (event.ctrl) {
        if (!canvas.has_tag(top, "grid")) _toggle_selection_of(top);
        return;
    }
    // A waiting meander sum window takes presses on meanders here.
    if (ui.selected_items.count(clicked)) {
        _start_group_move(cx, cy);
        return;
    }
    // Reached only when the pressed item is outside the selection, so pressing another element
    // drops the group before a single drag or connector action begins.
    if (!ui.selected_items.empty()) _clear_selection();
    if (_process_connector_interaction_on_press(cx, cy)) return;

    const double z = world.zoom_level;
    const double log_x = z == 0 ? 0 : cx / z, log_y = z == 0 ? 0 : cy / z;
    // Starts from a fresh DragExtra so that no start value of an earlier drag survives. The mouse
    // position is kept in logical units, as the motion handler computes its offsets in them.
    auto grab = [&](ItemId item, const char* type) {
        ui.drag_data.item = item;
        ui.drag_data.type = type;
        ui.drag_data.extra = DragExtra{};
        ui.drag_data.extra.start_mouse_log_x = log_x;
        ui.drag_data.extra.start_mouse_log_y = log_y;
    };
    // The hit may be any part of the box, such as a text. Its "box_" tag leads to the rectangle,
    // whose id is the key in reg.boxes and is what motion and release look up later.
    if (canvas.has_tag(top, "box")) {
        auto tag = first_tag_with_prefix(canvas, top, "box_");
        auto rect = tag ? box_rect_for_element_tag(*tag) : std::nullopt;
        if (rect) {
            BoxRecord& box = *reg.boxes.find(*rect);
            grab(*rect, "box");
            ui.drag_data.extra.box_id = box.id;
            ui.drag_data.extra.start_log_x = box.log_x;
            ui.drag_data.extra.start_log_y = box.log_y;
            return;
        }
    }
    // Rhombs, connectors, frames, swimlanes, meanders and sums add their rows here.
    _ensure_layering_order();
}

void ValueStreamTool::_on_canvas_motion(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    if (ui.canvas_pan_active) {
        canvas.scan_dragto(event.x, event.y, 1);
        return;
    }
    if (_process_connector_interaction_on_motion(cx, cy)) return;
    const double z = world.zoom_level;
    const double log_x = z == 0 ? 0 : cx / z, log_y = z == 0 ? 0 : cy / z;
    // Without a recorded press there is no distance to measure, so at most an open rubber band is
    // updated.
    if (!ui.drag_data.press_canvas_x || !ui.drag_data.press_canvas_y) {
        if (ui.selection_rect_id) _update_rubber_band(cx, cy);
        return;
    }
    if (!ui.dragging) {
        // A drag starts once either axis has moved 20 canvas units: 19 right and 19 down is still
        // a click, 20 right alone is a drag. The flag then stays set, so moving back near the
        // press point keeps moving the box.
        if (std::fabs(cx - *ui.drag_data.press_canvas_x) >= 20 || std::fabs(cy - *ui.drag_data.press_canvas_y) >= 20) {
            ui.dragging = true;
        } else {
            if (ui.selection_rect_id) _update_rubber_band(cx, cy);
            return;
        }
    }
    // The rubber band and the group move come before the single-item drag, each ending the
    // handler.
    if (ui.selection_rect_id) {
        _update_rubber_band(cx, cy);
        return;
    }
    if (ui.group_drag_active) {
        _group_move_step(cx, cy, event.shift);
        return;
    }
    if (!ui.drag_data.type || !ui.drag_data.item) return;

    const DragExtra& d = ui.drag_data.extra;
    // The common move rule: offset from the press, one axis with Shift,
    // snapped, and kept off the world's top and left edge.
    auto moved = [&](double start_x, double start_y, double min_x, double min_y) {
        // Measured from the press and added to the start position, not to the last one. Snapping
        // therefore loses nothing over many small motions: steps shorter than the grid still add
        // up.
        double dx = log_x - d.start_mouse_log_x.value_or(log_x);
        double dy = log_y - d.start_mouse_log_y.value_or(log_y);
        // Shift keeps the axis with the larger offset. On a tie dx is dropped, so the move is
        // vertical.
        if (event.shift) {
            if (std::fabs(dx) > std::fabs(dy)) dy = 0;
            else dx = 0;
        }
        // The lower limit is applied after snapping and wins over it. A box at 100 dragged by -300
        // snaps to a negative value and ends at the minimum of 20.
        return std::make_pair(std::max(min_x, snap_logical(start_x + dx)), std::max(min_y, snap_logical(start_y + dy)));
    };

    const std::string& type = *ui.drag_data.type;
    if (type == "box") {
        BoxRecord* box = reg.boxes.find(*ui.drag_data.item);
        if (!box) return;
        auto [nx, ny] = moved(d.start_log_x.value_or(box->log_x), d.start_log_y.value_or(box->log_y), 20, 20);
        // Fixable markers look for a fixation point here.
        box->log_x = nx;
        box->log_y = ny;
        // Copied before the updates, so the second call works on the ports as they were, whatever
        // the first does to the record. The record is changed before both, since they redraw from
        // it.
        const std::vector<ItemId> ports = box->ports;
        _update_box_canvas_geometry(*ui.drag_data.item);
        _update_all_connected_connections(ports);
        _refresh_search_after_geometry_update();
    }
}

void ValueStreamTool::_on_canvas_button_release(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    // The press that began the pan returned before touching the drag data, so there is none to
    // clear here.
    if (ui.canvas_pan_active) {
        ui.canvas_pan_active = false;
        ui.dragging = false;
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Normal);
        return;
    }
    // Meander alignment guides are removed here.
    const std::vector<ItemId> pick = canvas.find_overlapping(cx - 1, cy - 1, cx + 1, cy + 1);
    // Same order as in the motion handler, so the gesture that handled the moves also gets the
    // release.
    if (ui.selection_rect_id) {
        _finish_rubber_band(cx, cy);
        ui.dragging = false;
        return;
    }
    if (ui.group_drag_active) {
        _finish_group_move();
        return;
    }
    if (_process_connector_interaction_on_release(cx, cy)) {
        ui.dragging = false;
        return;
    }
    // The flag is cleared early for all paths below; the saved copy still tells a click from a
    // drag.
    const bool was_dragging = ui.dragging;
    ui.dragging = false;
    auto clear_drag = [&] {
        ui.drag_data.item.reset();
        ui.drag_data.type.reset();
        ui.drag_data.extra = DragExtra{};
    };
    // A click on empty canvas ends here. A click on an element goes on, so a box pressed without
    // being moved is also put on the grid below.
    if (!was_dragging) {
        if (pick.empty()) {
            clear_drag();
            return;
        }
        // A click on a connector's line or symbol selects it here.
    }
    if (ui.drag_data.type && ui.drag_data.item) {
        const std::string type = *ui.drag_data.type;
        const ItemId item = *ui.drag_data.item;
        if (type == "box") {
            if (BoxRecord* box = reg.boxes.find(item)) {
                box->log_x = snap_logical(box->log_x);
                box->log_y = snap_logical(box->log_y);
                const std::vector<ItemId> ports = box->ports;
                _update_box_canvas_geometry(item);
                _refresh_search_after_geometry_update();
                _update_all_connected_connections(ports);
            }
        }
    }
    // The press position is left alone; the next press that gets past the pan and the armed
    // element overwrites it.
    clear_drag();
}

void ValueStreamTool::_on_canvas_double_click(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    const double r = SNAP_PICK_RADIUS;
    // Uses the same square around the pointer as the press handler, so both pick alike.
    const std::vector<ItemId> pick = canvas.find_overlapping(cx - r, cy - r, cx + r, cy + r);
    if (pick.empty()) return;
    // The element dialogs open at (x_root + 25, y_root) once they exist.
    _ensure_layering_order();
}

void ValueStreamTool::_on_canvas_right_click(const PointerEvent&) {}

}  // namespace quom
