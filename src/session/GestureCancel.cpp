#include "document/DocumentParts.h"
#include "session/ValueStreamTool.h"

#include <initializer_list>
#include <utility>

namespace quom {

// A gesture changes only logical positions, docking and fixation; the
// snapshot keeps exactly those, so taking it at every press stays cheap.
GestureSnapshot ValueStreamTool::take_gesture_snapshot() const {
    GestureSnapshot s;
    for (BoxId rect : box_ids(model)) {
        const BoxData& b = *model.find_box(rect);
        s.boxes.push_back({rect, b.log_x, b.log_y, b.is_marker_fixated, b.fixated_target_type, b.fixpoint_key,
                           b.fixated_target_id, b.fixated_target_persistent_id});
    }
    for (ConnectorId line : connector_ids(model)) {
        const ConnectorData& c = *model.find_connector(line);
        s.connections.push_back({line, c.start.log_x, c.start.log_y, c.end.log_x, c.end.log_y, c.start.port, c.end.port,
                                 c.start_box_id, c.start_port_index, c.end_box_id, c.end_port_index});
    }
    for (int id : ids_of(model.rhombs)) {
        const RhombData& r = *model.find_rhomb(id);
        s.rhombs.push_back({id, r.dict_rhomb_log_x, r.dict_rhomb_log_y, 0, 0});
    }
    for (int id : ids_of(model.frames)) {
        const FrameData& f = *model.find_frame(FrameId{id});
        s.frames.push_back({id, f.log_x, f.log_y, f.log_width, f.log_height});
    }
    for (int id : ids_of(model.swimlanes)) {
        const SwimlaneData& sl = *model.find_swimlane(id);
        s.swimlanes.push_back({id, sl.dict_swimlane_log_y, sl.dict_swimlane_log_height, 0, 0});
    }
    for (int id : ids_of(model.meanders)) {
        const MeanderData& m = *model.find_meander(id);
        s.meanders.push_back({id, m.dict_meander_log_x1, m.dict_meander_log_y1, m.dict_meander_log_x2,
                              m.dict_meander_log_y2});
    }
    for (int id : ids_of(model.meander_sums)) {
        const MeanderSumData& sum = *model.find_meander_sum(id);
        s.meander_sums.push_back({id, sum.log_x, sum.log_y, 0, 0});
    }
    for (const auto& [port, link] : reg.port_links.docked()) s.docked[port] = link->connections;
    return s;
}

void ValueStreamTool::restore_gesture_snapshot(const GestureSnapshot& s) {
    // Whether any of the fields differs from the snapshot's value.
    auto differs = [](std::initializer_list<std::pair<double, double>> now_and_then) {
        for (auto [now, then] : now_and_then)
            if (now != then) return true;
        return false;
    };

    // Docking first: the ports' records, then the ends' fields below.
    std::vector<PortRef> repaint_ports;
    std::vector<PortRef> ports_now;
    for (const auto& [port, link] : reg.port_links.docked()) ports_now.push_back(port);
    for (const PortRef& port : ports_now)
        if (!s.docked.count(port)) {
            reg.port_links.find(port)->second.connections.clear();
            repaint_ports.push_back(port);
        }
    for (const auto& [port, ends] : s.docked) {
        auto link = reg.port_links.find(port);
        if (link == reg.port_links.end() || link->second.connections == ends) continue;
        link->second.connections = ends;
        repaint_ports.push_back(port);
    }

    std::vector<BoxId> boxes;
    std::vector<ConnectorId> lines;
    for (const GestureSnapshot::Connection& was : s.connections) {
        // Looked at without touching it: a cancel visits every element.
        const ConnectorData* c = model.find_connector(was.id);
        if (!c) continue;
        bool changed = differs({{c->start.log_x, was.x1}, {c->start.log_y, was.y1}, {c->end.log_x, was.x2}, {c->end.log_y, was.y2}});
        if (changed) editor.set_points(element_ref(was.id), was.x1, was.y1, was.x2, was.y2);
        if (c->start.port != was.start_port || c->end.port != was.end_port || c->start_box_id != was.start_box_id ||
            c->start_port_index != was.start_port_index || c->end_box_id != was.end_box_id ||
            c->end_port_index != was.end_port_index) {
            ConnectorData* w = editor.connector(was.id);
            w->start.port = was.start_port;
            w->end.port = was.end_port;
            w->start_box_id = was.start_box_id;
            w->start_port_index = was.start_port_index;
            w->end_box_id = was.end_box_id;
            w->end_port_index = was.end_port_index;
            changed = true;
        }
        if (changed) lines.push_back(was.id);
    }
    for (const GestureSnapshot::Box& was : s.boxes) {
        const BoxData* b = model.find_box(was.id);
        if (!b) continue;
        const bool fixation_changed = b->is_marker_fixated != was.fixed || b->fixated_target_type != was.target_type ||
                                      b->fixated_target_id != was.target_id || b->fixpoint_key != was.fixpoint_key ||
                                      b->fixated_target_persistent_id != was.target_persistent_id;
        if (fixation_changed) {
            release_marker_fixation(was.id);
            BoxData* w = editor.box(was.id);
            w->is_marker_fixated = was.fixed;
            w->fixated_target_type = was.target_type;
            w->fixated_target_id = was.target_id;
            w->fixpoint_key = was.fixpoint_key;
            w->fixated_target_persistent_id = was.target_persistent_id;
            const auto target = fixed_target_id(*b);
            if (was.fixed && was.target_type && target && was.fixpoint_key)
                if (FixationPoint* p = fixation.find(FixationKey{*was.target_type, *target, *was.fixpoint_key}))
                    fixation.occupy(*p, was.id);
        }
        const bool moved = differs({{b->log_x, was.x}, {b->log_y, was.y}});
        if (moved) editor.move_to(element_ref(was.id), was.x, was.y);
        if (moved || fixation_changed) boxes.push_back(was.id);
    }
    for (BoxId rect : boxes) _update_box_canvas_geometry(rect);
    for (const GestureSnapshot::Place& was : s.rhombs)
        if (const RhombData* r = model.find_rhomb(static_cast<int>(was.key)))
            if (differs({{r->dict_rhomb_log_x, was.a}, {r->dict_rhomb_log_y, was.b}})) {
                editor.move_to({ElementKind::Rhomb, r->dict_rhomb_id}, was.a, was.b);
                _update_rhomb_canvas_geometry(r->dict_rhomb_id);
            }
    for (ConnectorId line : lines) {
        _update_connector_canvas_geometry(line);
        _connector_paint_dot_idle(line, "start");
        _connector_paint_dot_idle(line, "end");
    }
    for (const PortRef& port : repaint_ports) {
        const std::optional<ItemId> item = views.port_item(port);
        if (!item) continue;
        const auto link = std::as_const(reg.port_links).find(port);
        if (link != reg.port_links.end() && !link->second.connections.empty()) _connector_paint_port_used(*item);
        else _connector_paint_port_idle_if_unused(*item);
        // Ends spread on the port take their places again.
        redraw_connectors_sharing(port, ConnectorId{0});
    }
    for (const GestureSnapshot::Place& was : s.frames)
        if (const FrameData* f = model.find_frame(FrameId{static_cast<int>(was.key)}))
            if (differs({{f->log_x, was.a}, {f->log_y, was.b}, {f->log_width, was.c}, {f->log_height, was.d}})) {
                editor.set_rect(element_ref(typed_id(*f)), was.a, was.b, was.c, was.d);
                _update_frame_canvas_geometry(typed_id(*f));
            }
    for (const GestureSnapshot::Place& was : s.swimlanes)
        if (const SwimlaneData* sl = model.find_swimlane(static_cast<int>(was.key)))
            if (differs({{sl->dict_swimlane_log_y, was.a}, {sl->dict_swimlane_log_height, was.b}})) {
                const ElementRef lane{ElementKind::Swimlane, sl->dict_swimlane_id};
                editor.move_to(lane, sl->dict_swimlane_log_x, was.a);
                editor.set_height(lane, was.b);
                _update_swimlane_canvas_geometry(sl->dict_swimlane_id);
            }
    for (const GestureSnapshot::Place& was : s.meanders)
        if (const MeanderData* m = model.find_meander(static_cast<int>(was.key)))
            if (differs({{m->dict_meander_log_x1, was.a},
                         {m->dict_meander_log_y1, was.b},
                         {m->dict_meander_log_x2, was.c},
                         {m->dict_meander_log_y2, was.d}})) {
                editor.set_points({ElementKind::Meander, m->dict_meander_id}, was.a, was.b, was.c, was.d);
                _update_meander_canvas_geometry(m->dict_meander_id);
            }
    for (const GestureSnapshot::Place& was : s.meander_sums)
        if (const MeanderSumData* sum = model.find_meander_sum(static_cast<int>(was.key)))
            if (differs({{sum->log_x, was.a}, {sum->log_y, was.b}})) {
                editor.move_to({ElementKind::MeanderSum, sum->id}, was.a, was.b);
                _update_meander_sum_canvas_geometry(sum->id);
            }
    _refresh_search_after_geometry_update();
    _ensure_layering_order();
}

void ValueStreamTool::cancel_gesture() {
    // What the gesture changed goes back below; an element inserted by its
    // press stays and is the step.
    struct CommitAtEnd {
        ValueStreamTool& tool;
        ~CommitAtEnd() { tool.end_pointer_edit(); }
    } commit_at_end{*this};
    std::optional<GestureSnapshot> snapshot = std::move(ui.gesture_snapshot);
    ui.gesture_snapshot.reset();
    ui.gesture_cancelled = true;
    const bool connector_gesture = connector_ui.pending_dot_press || connector_ui.dot_drag_active ||
                                   connector_ui.pending_mid_press || connector_ui.mid_drag_active;
    if (ui.canvas_pan_active) {
        ui.canvas_pan_active = false;
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Normal);
    }
    if (ui.selection_rect_id) canvas.delete_item(*ui.selection_rect_id);
    ui.selection_rect_id.reset();
    ui.selection_rect_start.reset();
    ui.group_drag_active = false;
    ui.group_drag_start.reset();
    ui.group_drag_last.reset();
    ui.group_drag_total_dx = ui.group_drag_total_dy = 0;
    ui.dragging = false;
    ui.drag_data.item.reset();
    ui.drag_data.type.reset();
    ui.drag_data.press_canvas_x.reset();
    ui.drag_data.press_canvas_y.reset();
    ui.drag_data.extra = DragExtra{};
    _hide_meander_alignment_guides();
    _hide_fixation_point_debug_overlay();
    if (connector_gesture) _connector_reset_state();
    if (snapshot) restore_gesture_snapshot(*snapshot);
}

}  // namespace quom
