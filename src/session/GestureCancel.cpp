#include "document/DocumentParts.h"
#include "session/ValueStreamTool.h"

#include <utility>

namespace quom {

namespace {

// Whether every element of the list was changed in place (none added or taken out).
template <class T>
bool changed_in_place(const std::vector<ElementChange<T>>& list) {
    for (const ElementChange<T>& c : list)
        if (!c.before || !c.after) return false;
    return true;
}

bool changed_in_place(const ChangeSet& c) {
    bool all = true;
    for_each_list(c, [&](const auto& list) { all = all && changed_in_place(list); });
    return all;
}

bool same_fixation(const BoxData& a, const BoxData& b) {
    return a.is_marker_fixated == b.is_marker_fixated && a.fixated_target_type == b.fixated_target_type &&
           a.fixated_target_id == b.fixated_target_id && a.fixpoint_key == b.fixpoint_key &&
           a.fixated_target_persistent_id == b.fixated_target_persistent_id;
}

}  // namespace

void ValueStreamTool::begin_gesture() {
    ui.gesture = PointerGesture{};
    // Carried into the step as it is, so that a cancel takes back only what
    // follows; the press itself pays nothing when the recording is empty.
    if (step_baseline_ && editor.has_changes()) carried_ = pending_step();
}

void ValueStreamTool::keep_port_for_cancel(const PortRef& port) {
    if (!ui.gesture || ui.gesture->ports_before.count(port)) return;
    const PortLinks& links = reg.port_links;
    const auto link = links.find(port);
    ui.gesture->ports_before[port] = link == links.end() ? decltype(PortLink::connections){} : link->second.connections;
}

void ValueStreamTool::revert_gesture(const PointerGesture& start) {
    ChangeSet done = editor.take_changes();
    if (!changed_in_place(done)) {
        // Something was added or deleted meanwhile: the step is applied
        // backwards as undo applies it, and the edit keeps its start.
        std::optional<StepBaseline> baseline = std::move(step_baseline_);
        std::optional<EditState> verify_baseline = std::move(verify_baseline_);
        std::optional<ChangeSet> carried = std::move(carried_);
        const std::uint64_t revision = baseline_revision_;
        apply_step(done, false);
        step_baseline_ = std::move(baseline);
        verify_baseline_ = std::move(verify_baseline);
        carried_ = std::move(carried);
        baseline_revision_ = revision;
        return;
    }

    // The elements as they were, unrecorded: the recording is then empty
    // again, as at the press.
    editor.pause_recording(true);
    for (const auto& c : done.connectors) *editor.connector(ConnectorId{element_id(*c.before)}) = *c.before;
    for (const auto& c : done.boxes) {
        const BoxData& was = *c.before;
        const BoxId id{element_id(was)};
        const bool fixation_changed = !same_fixation(*model.find_box(id), was);
        if (fixation_changed) release_marker_fixation(id);
        *editor.box(id) = was;
        if (fixation_changed)
            if (FixationPoint* p = fixation.point_named_by(was)) fixation.occupy(*p, id);
    }
    for (const auto& c : done.rhombs) *editor.rhomb(element_id(*c.before)) = *c.before;
    for (const auto& c : done.frames) *editor.frame(typed_id(*c.before)) = *c.before;
    for (const auto& c : done.swimlanes) *editor.swimlane(typed_id(*c.before)) = *c.before;
    for (const auto& c : done.meanders) *editor.meander(element_id(*c.before)) = *c.before;
    for (const auto& c : done.meander_sums) *editor.meander_sum(element_id(*c.before)) = *c.before;
    for (const auto& [port, ends] : start.ports_before) reg.port_links[port].connections = ends;
    editor.pause_recording(false);

    // Drawn again from the document; recorded as any write, so that a
    // drawing that changed the diagram would show in the step.
    for (const auto& c : done.boxes) update_box_canvas_geometry(BoxId{element_id(*c.before)});
    for (const auto& c : done.rhombs) update_rhomb_canvas_geometry(element_id(*c.before));
    for (const auto& c : done.connectors) {
        const ConnectorId line{element_id(*c.before)};
        update_connector_canvas_geometry(line);
        connector_paint_dot_idle(line, ConnectorSide::Start);
        connector_paint_dot_idle(line, ConnectorSide::End);
    }
    redraw_moved();
    for (const auto& [port, ends] : start.ports_before) {
        if (const std::optional<ItemId> item = views.port_item(port)) {
            if (!ends.empty()) connector_paint_port_used(*item);
            else connector_paint_port_idle_if_unused(*item);
        }
        // Ends spread on the port take their places again.
        redraw_connectors_sharing(port, ConnectorId{0});
    }
    for (const auto& c : done.frames) update_frame_canvas_geometry(typed_id(*c.before));
    for (const auto& c : done.swimlanes) update_swimlane_canvas_geometry(typed_id(*c.before));
    for (const auto& c : done.meanders) update_meander_canvas_geometry(element_id(*c.before));
    for (const auto& c : done.meander_sums) update_meander_sum_canvas_geometry(element_id(*c.before));
    refresh_search_after_geometry_update();
    ensure_layering_order();
}

void ValueStreamTool::cancel_gesture() {
    // What the gesture changed goes back below; an element inserted by its
    // press stays and is the step.
    struct CommitAtEnd {
        ValueStreamTool& tool;
        ~CommitAtEnd() { tool.end_pointer_edit(); }
    } commit_at_end{*this};
    std::optional<PointerGesture> start = std::move(ui.gesture);
    ui.gesture.reset();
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
    if (start)
        if (ElementDrag* drag = start->element()) std::visit([&](auto& g) { g.end(*this); }, *drag);
    hide_meander_alignment_guides();
    hide_fixation_point_debug_overlay();
    if (connector_gesture) connector_reset_state();
    if (start) revert_gesture(*start);
}

}  // namespace quom
