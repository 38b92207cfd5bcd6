#include "platform/Logging.h"
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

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
    // A press and its release are one step. While the sum window is open its
    // "OK" takes the picks in instead.
    if (!pointer_edit_ && !sums.active_meander_sum_id) pointer_edit_ = begin_edit();
    ui.gesture_cancelled = false;
    if (hooks.focus_canvas) hooks.focus_canvas();
    if (ui.spacebar_pressed) {
        ui.canvas_pan_active = true;
        ui.dragging = false;
        canvas.scan_mark(event.x, event.y);
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Move);
        begin_gesture();
        return;
    }
    const bool inserted = ui.armed_element_type && _create_armed_element_at_canvas(cx, cy);
    // After an insertion, so that cancelling leaves the new element where it was placed.
    begin_gesture();
    if (inserted) return;

    const double r = SNAP_PICK_RADIUS;
    const std::vector<ItemId> pick = canvas.find_overlapping(cx - r, cy - r, cx + r, cy + r);
    ui.dragging = false;
    ui.drag_data.item.reset();
    ui.drag_data.type.reset();
    ui.drag_data.press_canvas_x = cx;
    ui.drag_data.press_canvas_y = cy;
    ui.click_selects.reset();

    if (pick.empty()) {
        _connector_reset_state();
        _start_rubber_band(cx, cy);
        return;
    }

    // End dots win over everything, then middle circles, then the topmost item.
    auto topmost_with = [&](const char* tag) -> std::optional<ItemId> {
        for (auto it = pick.rbegin(); it != pick.rend(); ++it)
            if (canvas.has_tag(*it, tag)) return *it;
        return std::nullopt;
    };
    const ItemId top = topmost_with("connection_dot").value_or(topmost_with("connection_mid").value_or(pick.back()));
    const std::vector<ItemId> core = _get_element_core_items(top);
    const ItemId clicked = core.empty() ? top : core.front();

    if (event.ctrl) {
        _toggle_selection_of(top);
        return;
    }
    // A waiting meander sum window takes presses on meanders.
    if (_meander_sum_pick(top)) return;
    ui.click_selects = views.element_of(top);
    // A group moves together; an element selected alone is grabbed as any
    // other (a marker snaps, a meander shows its guides) and stays selected
    // after a click.
    if (ui.selected_items.count(clicked) && selected_elements().size() > 1) {
        _start_group_move(cx, cy);
        return;
    }
    if (!ui.selected_items.empty()) _clear_selection();
    if (_process_connector_interaction_on_press(cx, cy)) {
        ui.click_selects.reset();  // the connector keeps its own selection
        return;
    }

    const double z = world.zoom_level;
    const double log_x = z == 0 ? 0 : cx / z, log_y = z == 0 ? 0 : cy / z;
    auto grab = [&](ItemId item, const char* type) {
        ui.drag_data.item = item;
        ui.drag_data.type = type;
        ui.drag_data.extra = DragExtra{};
        ui.drag_data.extra.start_mouse_log_x = log_x;
        ui.drag_data.extra.start_mouse_log_y = log_y;
    };
    if (canvas.has_tag(top, "box")) {
        if (const std::optional<BoxId> id = box_of_item(top)) {
            BoxData& box = *editor.box(*id);
            grab(box_view(*id)->rect, "box");
            ui.drag_data.extra.box = *id;
            ui.drag_data.extra.start_log_x = box.log_x;
            ui.drag_data.extra.start_log_y = box.log_y;
            // A fixed marker stays fixed through a plain click; the first
            // real drag step frees it.
            if (_is_fixatable_marker_circlebox(*id)) _show_fixation_point_debug_overlay();
            return;
        }
    }
    if (canvas.has_tag(top, "rhomb")) {
        auto tag = first_tag_with_prefix(canvas, top, "rhomb_");
        std::optional<int> id;
        if (tag) {
            try {
                id = std::stoi(tag->substr(6));
            } catch (...) {
            }
        }
        if (const RhombData* r = id ? model.find_rhomb(*id) : nullptr) {
            grab(*id, "rhomb");
            ui.drag_data.extra.rhomb_id = *id;
            ui.drag_data.extra.start_log_x = r->dict_rhomb_log_x;
            ui.drag_data.extra.start_log_y = r->dict_rhomb_log_y;
            return;
        }
    }
    if (canvas.has_tag(top, "connection")) {
        // Only a connector with both ends free moves as a whole.
        const auto line = connector_of_item(top);
        const ConnectorData* c = line ? model.find_connector(*line) : nullptr;
        if (c && !c->start.port && !c->end.port) {
            const double mid_x = (c->start.log_x + c->end.log_x) / 2, mid_y = (c->start.log_y + c->end.log_y) / 2;
            if (connector_ui.mode != "idle") _connector_reset_state();
            grab(connector_view(*line)->line, "connection");
            ui.drag_data.extra.connector = *line;
            ui.drag_data.extra.start_log_x = mid_x;
            ui.drag_data.extra.start_log_y = mid_y;
            return;
        }
        if (c) qCDebug(lcInteraction) << "Verbinder ist angedockt und wird nicht als Ganzes verschoben.";
    }
    // Resize handles first: they carry their element's kind tag as well.
    if (canvas.has_tag(top, "frame_handle")) {
        std::optional<std::string> role;
        for (const char* r : {"tl", "tr", "bl", "br"})
            if (canvas.has_tag(top, std::string("handle_") + r)) role = r;
        auto tag = first_tag_with_prefix(canvas, top, "frame_");
        auto id = tag ? frame_for_element_tag(*tag) : std::nullopt;
        if (role && id) {
            const FrameData& f = *model.find_frame(*id);
            grab(raw(*id), "frame_resize");
            ui.drag_data.extra.handle_role = *role;
            ui.drag_data.extra.start_log_x = f.log_x;
            ui.drag_data.extra.start_log_y = f.log_y;
            ui.drag_data.extra.start_log_width = f.log_width;
            ui.drag_data.extra.start_log_height = f.log_height;
            return;
        }
    }
    if (canvas.has_tag(top, "swimlane_handle")) {
        auto tag = first_tag_with_prefix(canvas, top, "swimlane_");
        if (auto id = tag ? swimlane_for_element_tag(*tag) : std::nullopt) {
            const SwimlaneData& sl = *model.find_swimlane(*id);
            grab(*id, "swimlane_resize");
            ui.drag_data.extra.start_mouse_log_x.reset();
            ui.drag_data.extra.start_log_y = sl.dict_swimlane_log_y;
            ui.drag_data.extra.start_log_height = sl.dict_swimlane_log_height;
            return;
        }
    }
    const bool meander_handle = canvas.has_tag(top, "meander_handle_start") || canvas.has_tag(top, "meander_handle_end");
    auto grabbed_meander = [&]() -> const MeanderData* {
        auto tag = first_tag_with_prefix(canvas, top, "meander_");
        auto id = tag ? meander_for_element_tag(*tag) : std::nullopt;
        return id ? model.find_meander(*id) : nullptr;
    };
    auto record_base_points = [&](const MeanderData& m) {
        ui.drag_data.extra.start_log_x1 = m.dict_meander_log_x1;
        ui.drag_data.extra.start_log_y1 = m.dict_meander_log_y1;
        ui.drag_data.extra.start_log_x2 = m.dict_meander_log_x2;
        ui.drag_data.extra.start_log_y2 = m.dict_meander_log_y2;
    };
    if (meander_handle) {
        if (const MeanderData* m = grabbed_meander()) {
            grab(m->dict_meander_id, "meander_resize");
            ui.drag_data.extra.end_role = canvas.has_tag(top, "meander_handle_start") ? "start" : "end";
            record_base_points(*m);
            return;
        }
    }
    if (canvas.has_tag(top, "frame") && !canvas.has_tag(top, "frame_handle")) {
        auto tag = first_tag_with_prefix(canvas, top, "frame_");
        if (auto id = tag ? frame_for_element_tag(*tag) : std::nullopt) {
            const FrameData& f = *model.find_frame(*id);
            grab(raw(*id), "frame");
            ui.drag_data.extra.start_log_x = f.log_x;
            ui.drag_data.extra.start_log_y = f.log_y;
            return;
        }
    }
    if (canvas.has_tag(top, "swimlane")) {
        auto tag = first_tag_with_prefix(canvas, top, "swimlane_");
        if (auto id = tag ? swimlane_for_element_tag(*tag) : std::nullopt) {
            const SwimlaneData& sl = *model.find_swimlane(*id);
            grab(*id, "swimlane");
            ui.drag_data.extra.start_log_x = sl.dict_swimlane_log_x;
            ui.drag_data.extra.start_log_y = sl.dict_swimlane_log_y;
            return;
        }
    }
    if (canvas.has_tag(top, "meander") && !meander_handle && !canvas.has_tag(top, "meander_sum")) {
        if (const MeanderData* m = grabbed_meander()) {
            grab(views.meander(m->dict_meander_id)->horizontal_line, "meander");
            ui.drag_data.extra.meander_id = m->dict_meander_id;
            record_base_points(*m);
            return;
        }
    }
    if (canvas.has_tag(top, "meander_sum")) {
        auto tag = first_tag_with_prefix(canvas, top, "meander_sum_");
        if (auto id = tag ? meander_sum_for_element_tag(*tag) : std::nullopt) {
            const MeanderSumData& sum = *model.find_meander_sum(*id);
            grab(*id, "meander_sum");
            ui.drag_data.extra.meander_sum_id = *id;
            ui.drag_data.extra.start_log_x = sum.log_x;
            ui.drag_data.extra.start_log_y = sum.log_y;
            return;
        }
    }
    // Connectors add their row here.
    _ensure_layering_order();
}

void ValueStreamTool::_on_canvas_motion(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    if (ui.gesture_cancelled) return;
    if (ui.canvas_pan_active) {
        canvas.scan_dragto(event.x, event.y, 1);
        keep_swimlane_labels_in_view();
        return;
    }
    if (_process_connector_interaction_on_motion(cx, cy)) return;
    const double z = world.zoom_level;
    const double log_x = z == 0 ? 0 : cx / z, log_y = z == 0 ? 0 : cy / z;
    if (!ui.drag_data.press_canvas_x || !ui.drag_data.press_canvas_y) {
        if (ui.selection_rect_id) _update_rubber_band(cx, cy);
        return;
    }
    if (!ui.dragging) {
        if (std::fabs(cx - *ui.drag_data.press_canvas_x) >= 20 || std::fabs(cy - *ui.drag_data.press_canvas_y) >= 20) {
            ui.dragging = true;
        } else {
            if (ui.selection_rect_id) _update_rubber_band(cx, cy);
            return;
        }
    }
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
        double dx = log_x - d.start_mouse_log_x.value_or(log_x);
        double dy = log_y - d.start_mouse_log_y.value_or(log_y);
        if (event.shift) {
            if (std::fabs(dx) > std::fabs(dy)) dy = 0;
            else dx = 0;
        }
        return std::make_pair(std::max(min_x, snap_logical(start_x + dx)), std::max(min_y, snap_logical(start_y + dy)));
    };

    const std::string& type = *ui.drag_data.type;
    if (type == "box") {
        BoxData* box = d.box ? editor.box(*d.box) : nullptr;
        if (!box) return;
        auto [nx, ny] = moved(d.start_log_x.value_or(box->log_x), d.start_log_y.value_or(box->log_y), 20, 20);
        const BoxId rect = *d.box;
        ui.drag_data.extra.preview_fixation_point.reset();
        if (_is_fixatable_marker_circlebox(rect)) {
            if (box->is_marker_fixated) release_marker_fixation(rect);
            if (const FixationPoint* p = _find_nearest_fixation_point_for_marker(nx, ny, rect)) {
                ui.drag_data.extra.preview_fixation_point = FixationKey{p->target_type, p->target_id, p->fixpoint_key};
                nx = *p->marker_log_x;
                ny = *p->marker_log_y;
            }
            show_snap_point(ui.drag_data.extra.preview_fixation_point);
        }
        editor.move_to(element_ref(rect), nx, ny);
        const std::vector<ItemId> ports = views.box(rect)->ports;
        _update_box_canvas_geometry(rect);
        _update_all_connected_connections(ports);
        _refresh_search_after_geometry_update();
    } else if (type == "rhomb") {
        RhombData* r = editor.rhomb(static_cast<int>(*ui.drag_data.item));
        if (!r) return;
        auto [nx, ny] = moved(d.start_log_x.value_or(r->dict_rhomb_log_x), d.start_log_y.value_or(r->dict_rhomb_log_y), 60, 60);
        editor.move_to({ElementKind::Rhomb, r->dict_rhomb_id}, nx, ny);
        _update_rhomb_canvas_geometry(r->dict_rhomb_id);
        _update_all_connected_connections(views.rhomb(r->dict_rhomb_id)->ports);
        _refresh_search_after_geometry_update();
    } else if (type == "connection") {
        ConnectorData* c = d.connector ? editor.connector(*d.connector) : nullptr;
        if (!c) return;
        // The midpoint follows the common rule; both ends keep their offsets.
        const double mid_x = (c->start.log_x + c->end.log_x) / 2, mid_y = (c->start.log_y + c->end.log_y) / 2;
        auto [nx, ny] = moved(d.start_log_x.value_or(mid_x), d.start_log_y.value_or(mid_y), 20, 20);
        const ConnectorId line = *d.connector;
        editor.translate(element_ref(line), nx - mid_x, ny - mid_y);
        _update_connector_canvas_geometry(line);
        _connector_paint_connection_idle(line);
        _update_all_connected_connections(connector_view(line)->conn_ports);
        _refresh_search_after_geometry_update();
    }

    // Frames, swimlanes, meanders and sum boxes; every step reads the record afresh.
    const ItemId item = *ui.drag_data.item;
    if (type == "frame") {
        FrameData* f = editor.frame(FrameId{item});
        if (!f) return;
        const auto [nx, ny] = moved(d.start_log_x.value_or(f->log_x), d.start_log_y.value_or(f->log_y), 20, 20);
        editor.move_to(element_ref(FrameId{item}), nx, ny);
        _update_frame_canvas_geometry(FrameId{item});
        _refresh_search_after_geometry_update();
    } else if (type == "swimlane") {
        SwimlaneData* sl = editor.swimlane(static_cast<int>(item));
        if (!sl) return;
        editor.move_to({ElementKind::Swimlane, sl->dict_swimlane_id}, sl->dict_swimlane_log_x,
                       snap_logical(d.start_log_y.value_or(sl->dict_swimlane_log_y) + log_y -
                                    d.start_mouse_log_y.value_or(log_y)));
        _update_swimlane_canvas_geometry(sl->dict_swimlane_id);
    } else if (type == "meander") {
        MeanderData* m = d.meander_id ? editor.meander(*d.meander_id) : nullptr;
        if (!m) return;
        _show_meander_alignment_guides();
        auto [nx, ny] = moved(d.start_log_x1.value_or(m->dict_meander_log_x1), d.start_log_y1.value_or(m->dict_meander_log_y1),
                              20, -1e300);
        // Neither base point may rise above y 40.
        const double dy = m->dict_meander_log_y1 - m->dict_meander_log_y2;
        ny = std::max(ny, dy >= 0 ? 40 + dy : 40.0);
        editor.move_to({ElementKind::Meander, m->dict_meander_id}, nx, ny);
        _update_meander_canvas_geometry(m->dict_meander_id);
        _refresh_search_after_geometry_update();
    } else if (type == "meander_sum") {
        MeanderSumData* sum = editor.meander_sum(static_cast<int>(item));
        if (!sum) return;
        const auto [nx, ny] = moved(d.start_log_x.value_or(sum->log_x), d.start_log_y.value_or(sum->log_y), 20, 20);
        editor.move_to({ElementKind::MeanderSum, sum->id}, nx, ny);
        _update_meander_sum_canvas_geometry(sum->id);
    } else if (type == "frame_resize") {
        FrameData* f = editor.frame(FrameId{item});
        if (!f) return;
        double left = d.start_log_x.value_or(f->log_x), top = d.start_log_y.value_or(f->log_y);
        double right = left + d.start_log_width.value_or(f->log_width);
        double bottom = top + d.start_log_height.value_or(f->log_height);
        const std::string role = d.handle_role.value_or("br");
        const bool moves_left = role == "tl" || role == "bl", moves_top = role == "tl" || role == "tr";
        (moves_left ? left : right) = log_x;
        (moves_top ? top : bottom) = log_y;
        left = snap_logical(left), right = snap_logical(right), top = snap_logical(top), bottom = snap_logical(bottom);
        if (right - left < FRAME_DEFAULT_WIDTH) {
            if (moves_left) left = right - FRAME_DEFAULT_WIDTH;
            else right = left + FRAME_DEFAULT_WIDTH;
        }
        if (bottom - top < FRAME_DEFAULT_HEIGHT) {
            if (moves_top) top = bottom - FRAME_DEFAULT_HEIGHT;
            else bottom = top + FRAME_DEFAULT_HEIGHT;
        }
        editor.set_rect(element_ref(FrameId{item}), std::min(left, right), std::min(top, bottom),
                        std::fabs(right - left), std::fabs(bottom - top));
        _update_frame_canvas_geometry(FrameId{item});
    } else if (type == "swimlane_resize") {
        SwimlaneData* sl = editor.swimlane(static_cast<int>(item));
        if (!sl) return;
        const double h = d.start_log_height.value_or(sl->dict_swimlane_log_height) + log_y -
                         d.start_mouse_log_y.value_or(log_y);
        editor.set_height({ElementKind::Swimlane, sl->dict_swimlane_id}, snap_logical(std::clamp(h, 200.0, 600.0)));
        _update_swimlane_canvas_geometry(sl->dict_swimlane_id);
    } else if (type == "meander_resize") {
        MeanderData* m = editor.meander(static_cast<int>(item));
        if (!m) return;
        _show_meander_alignment_guides();
        double x1 = d.start_log_x1.value_or(m->dict_meander_log_x1), y1 = d.start_log_y1.value_or(m->dict_meander_log_y1);
        double x2 = d.start_log_x2.value_or(m->dict_meander_log_x2), y2 = d.start_log_y2.value_or(m->dict_meander_log_y2);
        const bool start = d.end_role.value_or("end") == "start";
        (start ? x1 : x2) = log_x;
        (start ? y1 : y2) = log_y;
        x1 = snap_logical(x1), y1 = snap_logical(y1), x2 = snap_logical(x2), y2 = snap_logical(y2);
        // The grabbed point gives way, so the meander keeps 80 units of width.
        const double min_width = GRID_SIZE * 4;
        for (int pass = 0; pass < 2 && x2 - x1 < min_width; ++pass) {
            if (start) x1 = x2 - min_width;
            else x2 = x1 + min_width;
        }
        editor.set_points({ElementKind::Meander, m->dict_meander_id}, x1, y1, x2, y2);
        _update_meander_canvas_geometry(m->dict_meander_id);
    }
}

void ValueStreamTool::_on_canvas_button_release(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    struct CommitAtEnd {
        ValueStreamTool& tool;
        ~CommitAtEnd() { tool.end_pointer_edit(); }
    } commit_at_end{*this};
    ui.gesture.reset();
    if (ui.gesture_cancelled) {
        ui.gesture_cancelled = false;
        return;
    }
    if (ui.canvas_pan_active) {
        ui.canvas_pan_active = false;
        ui.dragging = false;
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Normal);
        return;
    }
    _hide_meander_alignment_guides();
    const std::vector<ItemId> pick = canvas.find_overlapping(cx - 1, cy - 1, cx + 1, cy + 1);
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
    const bool was_dragging = ui.dragging;
    ui.dragging = false;
    // A click without motion on an element selects it alone, once the
    // release has finished with it.
    std::optional<ElementRef> selects;
    if (!was_dragging && ui.drag_data.type) selects = ui.click_selects;
    ui.click_selects.reset();
    auto clear_drag = [&] {
        ui.drag_data.item.reset();
        ui.drag_data.type.reset();
        ui.drag_data.extra = DragExtra{};
    };
    const std::optional<BoxId> grabbed_box = ui.drag_data.extra.box;
    const bool marker_grab = ui.drag_data.type == std::string("box") && grabbed_box &&
                             _is_fixatable_marker_circlebox(*grabbed_box);
    if (!was_dragging) {
        if (pick.empty()) {
            // A marker grab always ends with its finishing step, so the
            // overlay never outlives the gesture.
            if (marker_grab) finish_marker_drag(*grabbed_box, false);
            clear_drag();
            return;
        }
        // A click on a connector's line or symbol (de)selects the connector.
        const std::vector<std::string> tags = canvas.tags(pick.back());
        auto has = [&](const char* t) { return std::find(tags.begin(), tags.end(), t) != tags.end(); };
        if ((has("connection_line") || has("connection_symbol")) && !has("connection_dot")) {
            if (const auto line = connector_of_item(pick.back())) {
                const bool own = connector_ui.connection_id == *line;
                if (own && connector_ui.mode == "connector_selected") _connector_reset_state();
                else _connector_activate_connection(*line, "release");
                clear_drag();
                return;
            }
        }
    }
    if (ui.drag_data.type && ui.drag_data.item) {
        const std::string type = *ui.drag_data.type;
        const ItemId item = *ui.drag_data.item;
        if (type == "box" && marker_grab) {
            finish_marker_drag(*grabbed_box, was_dragging);
        } else if (type == "rhomb") {
            if (RhombData* r = editor.rhomb(static_cast<int>(item))) {
                editor.snap_to_grid({ElementKind::Rhomb, r->dict_rhomb_id});
                _update_rhomb_canvas_geometry(r->dict_rhomb_id);
                _refresh_search_after_geometry_update();
                _update_all_connected_connections(views.rhomb(r->dict_rhomb_id)->ports);
            }
        } else if (type == "connection") {
            const std::optional<ConnectorId> line = ui.drag_data.extra.connector;
            ConnectorData* c = line ? editor.connector(*line) : nullptr;
            if (c && !c->start.port && !c->end.port) {
                editor.snap_to_grid(element_ref(*line));
                _update_connector_canvas_geometry(*line);
                _update_all_connected_connections(connector_view(*line)->conn_ports);
                _refresh_search_after_geometry_update();
            }
        } else if (type == "box") {
            if (grabbed_box && model.contains(*grabbed_box)) {
                editor.snap_to_grid(element_ref(*grabbed_box));
                const std::vector<ItemId> ports = views.box(*grabbed_box)->ports;
                _update_box_canvas_geometry(*grabbed_box);
                _refresh_search_after_geometry_update();
                _update_all_connected_connections(ports);
            }
            _hide_fixation_point_debug_overlay();
        }
    }
    if (ui.drag_data.type && ui.drag_data.item) {
        // Swimlanes and the resize kinds were already snapped while moving.
        const std::string type = *ui.drag_data.type;
        const ItemId item = *ui.drag_data.item;
        if (type == "frame") {
            if (editor.frame(FrameId{item})) {
                editor.snap_to_grid(element_ref(FrameId{item}));
                _update_frame_canvas_geometry(FrameId{item});
                _refresh_search_after_geometry_update();
            }
        } else if (type == "meander") {
            const auto id = ui.drag_data.extra.meander_id;
            if (id && model.contains(ElementKind::Meander, *id)) {
                editor.snap_to_grid({ElementKind::Meander, *id});
                _update_meander_canvas_geometry(*id);
                _refresh_search_after_geometry_update();
            }
        } else if (type == "meander_sum") {
            if (MeanderSumData* sum = editor.meander_sum(static_cast<int>(item))) {
                editor.snap_to_grid({ElementKind::MeanderSum, sum->id});
                _update_meander_sum_canvas_geometry(sum->id);
            }
        }
    }
    clear_drag();
    if (selects) select_element_alone(*selects);
}

void ValueStreamTool::_on_canvas_double_click(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    // A dialog opened here is one step, recorded when it closed: the release
    // that follows may have gone to the dialog. A press made here (quick
    // clicks on a port) waits for its release instead.
    if (!pointer_edit_ && !sums.active_meander_sum_id) pointer_edit_ = begin_edit();
    struct CommitUnlessPressed {
        ValueStreamTool& tool;
        ~CommitUnlessPressed() {
            if (!tool.gesture_in_progress()) tool.end_pointer_edit();
        }
    } commit_at_end{*this};
    // Quick clicks that step through a port's ends or dock the selected end
    // arrive as double clicks: each is one more click.
    if (connector_ui.mode == "end_selected") {
        const ConnectorHit hit = _connector_build_hit(cx, cy);
        if (hit.clicked_part == "port" || hit.clicked_part == "dot") {
            _on_canvas_button_press(event);
            return;
        }
    }
    const double r = SNAP_PICK_RADIUS;
    const std::vector<ItemId> pick = canvas.find_overlapping(cx - r, cy - r, cx + r, cy + r);
    if (pick.empty()) return;
    const ItemId top = pick.back();
    const std::vector<std::string> tags = canvas.tags(top);
    // The element tag is always the second tag.
    const std::string element_tag = tags.size() > 1 ? tags[1] : std::string();
    const double sx = event.x_root + 25, sy = event.y_root;
    auto has = [&](const char* tag) { return canvas.has_tag(top, tag); };

    if (has("connection_mid"))
        if (auto line = connector_of_item(top)) {
            _edit_connection_symbol(*line, sx, sy);
            _ensure_layering_order();
        }
    // The line leads to the labels too: an emptied label is small to hit.
    if (has("connection_label") || has("connection_line"))
        if (auto line = connector_of_item(top)) {
            _edit_connection_labels(*line, sx, sy);
            _ensure_layering_order();
        }
    if (has("box"))
        if (auto box = box_of_item(top)) _edit_box_fields(*box, sx, sy);
    if (has("rhomb_label") || has("rhomb_symbol") || has("rhomb")) {
        std::optional<int> id;
        if (auto tag = first_tag_with_prefix(canvas, top, "rhomb_")) {
            try {
                id = std::stoi(tag->substr(6));
            } catch (...) {
            }
        }
        if (id && model.contains(ElementKind::Rhomb, *id)) {
            if (has("rhomb_label")) _edit_rhomb_label(*id, sx, sy);
            else _edit_rhomb_symbol(*id, sx, sy);
            _ensure_layering_order();
            return;
        }
    }
    if (has("frame"))
        if (auto id = frame_for_element_tag(element_tag)) _edit_frame_text(*id, sx, sy);
    if (has("swimlane"))
        if (auto id = swimlane_for_element_tag(element_tag)) _edit_swimlane_text(*id, sx, sy);
    if (has("meander"))
        if (auto id = meander_for_element_tag(element_tag)) _edit_meander_text(*id, sx, sy);
    if (has("meander_sum"))
        if (auto id = meander_sum_for_element_tag(element_tag)) {
            _edit_text_field_meander_sum(*id, event.x_root, event.y_root);
            return;
        }
}

void ValueStreamTool::_on_canvas_right_click(const PointerEvent& event) {
    // The left button is still down: a menu now would take its release.
    if (gesture_in_progress()) return;
    _open_context_menu_at(canvas.canvasx(event.x), canvas.canvasy(event.y), event.x_root, event.y_root);
}

}  // namespace quom
