/*
 * Turns pointer presses, motions, releases and double clicks on the canvas into edits of the
 * diagram. A press looks up the items under the pointer and settles on one gesture, which is kept
 * in ui.gesture; motion feeds it steps, and the release takes it out of ui and finishes it. The
 * drag types hold an element id and the geometry at the press, so that each step computes its
 * target from that start and writes it through tool.editor before the canvas is redrawn. An edit
 * opened at the press in pointer_edit_ spans the whole gesture and is closed when the release
 * handler returns. Drags work in logical units, which are canvas coordinates divided by the zoom
 * level.
 */
#include "platform/Logging.h"
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

// With a start position of 0, rfind can match only at the very beginning, so the rest of the
// string is not searched.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The first match in tag order counts. Prefixes overlap with other tags: "frame_" also fits
// "frame_handle", and "meander_" fits "meander_handle_start" and "meander_sum_" tags. An element's
// own tag therefore has to stand before such tags on its items.
std::optional<std::string> first_tag_with_prefix(const Canvas& canvas, ItemId item, const std::string& prefix) {
    for (const auto& t : canvas.tags(item))
        if (starts_with(t, prefix)) return t;
    return std::nullopt;
}

// The common move rule: offset from the press, one axis with Shift,
// snapped, and kept off the world's top and left edge.
std::pair<double, double> moved(const PointerStep& step, const GrabPoint& grab,
                                double start_x, double start_y, double min_x, double min_y) {
    // The offset is measured from the press and added to the start position, not to the position
    // of the last step, so snapping errors do not add up during a long drag.
    double dx = step.log_x - grab.x, dy = step.log_y - grab.y;
    if (step.shift) {
        // The larger offset keeps its axis: 30 across and -12 down gives a purely horizontal move.
        // With equal offsets the vertical one is kept.
        if (std::fabs(dx) > std::fabs(dy)) dy = 0;
        else dx = 0;
    }
    // The limit is applied after the snapping, so rounding cannot push the result below it.
    return {std::max(min_x, snap_logical(start_x + dx)), std::max(min_y, snap_logical(start_y + dy))};
}

}  // namespace

// --- the element drags ---------------------------------------------------------
// Every step reads the element afresh: a drag never keeps a pointer into the document.

void BoxDrag::move(ValueStreamTool& tool, const PointerStep& step) {
    // The element may have disappeared since the press. The step then does nothing, and the drag
    // types below follow the same rule.
    BoxData* b = tool.editor.box(box);
    if (!b) return;
    auto [nx, ny] = moved(step, grab, start_x, start_y, 20, 20);
    // A snap target is valid for one step only. Once the marker leaves the neighbourhood of a
    // point, the release must not find the old target here.
    snap.reset();
    if (marker) {
        // The first real drag step frees a fixed marker.
        if (b->is_marker_fixated) tool.release_marker_fixation(box);
        // The search starts from the position already snapped to the grid, and a hit replaces that
        // position completely. A docked marker may therefore stand off the grid. The next step
        // starts from the press again, so the marker comes loose as soon as the pointer is far
        // enough away.
        if (const FixationPoint* p = tool.find_nearest_fixation_point_for_marker(nx, ny, box)) {
            snap = FixationKey{p->target_type, p->target_id, p->fixpoint_key};
            nx = *p->marker_log_x;
            ny = *p->marker_log_y;
        }
        // Also called with an empty snap, so the display hears of it when no point is near any
        // more.
        tool.show_snap_point(snap);
    }
    tool.editor.move_to(element_ref(box), nx, ny);
    tool.redraw_moved();
    tool.refresh_search_after_geometry_update();
}

// A marker hands over to finish_marker_drag with the target of its last step, even after a plain
// click, and gets no grid snapping here, which could pull it off its fixation point. Other boxes
// are snapped to the grid and redrawn.
void BoxDrag::release(ValueStreamTool& tool, const PointerRelease& how) {
    if (marker) return tool.finish_marker_drag(box, how.dragged, snap);
    if (!tool.model.contains(box)) return;
    tool.editor.snap_to_grid(element_ref(box));
    tool.redraw_moved();
    tool.refresh_search_after_geometry_update();
}

// Called for each box grab, with or without an overlay on display, since the release handler does
// not tell markers from other boxes.
void BoxDrag::end(ValueStreamTool& tool) { tool.hide_fixation_point_debug_overlay(); }

void RhombDrag::move(ValueStreamTool& tool, const PointerStep& step) {
    if (!tool.editor.rhomb(rhomb)) return;
    const auto [nx, ny] = moved(step, grab, start_x, start_y, 60, 60);
    tool.editor.move_to(grabbed(), nx, ny);
    tool.redraw_moved();
    tool.refresh_search_after_geometry_update();
}

void RhombDrag::release(ValueStreamTool& tool, const PointerRelease&) {
    if (!tool.model.contains(ElementKind::Rhomb, rhomb)) return;
    tool.editor.snap_to_grid(grabbed());
    tool.redraw_moved();
    tool.refresh_search_after_geometry_update();
}

void ConnectorDrag::move(ValueStreamTool& tool, const PointerStep& step) {
    const ConnectorData* c = tool.editor.connector(connector);
    if (!c) return;
    // The midpoint follows the common rule; both ends keep their offsets.
    const double mid_x = (c->start.log_x + c->end.log_x) / 2, mid_y = (c->start.log_y + c->end.log_y) / 2;
    const auto [nx, ny] = moved(step, grab, start_x, start_y, 20, 20);
    // translate takes a difference, so it is measured from the current midpoint and not from the
    // one at the press. If the midpoint stands at 200 and should be at 240, both ends shift by 40;
    // a later step to 260 then shifts them by 20. Using the offset from the press here would add
    // it again with every step.
    tool.editor.translate(grabbed(), nx - mid_x, ny - mid_y);
    tool.redraw_moved();
    tool.connector_paint_connection_idle(connector);
    tool.refresh_search_after_geometry_update();
}

void ConnectorDrag::release(ValueStreamTool& tool, const PointerRelease&) {
    const ConnectorData* c = tool.model.find_connector(connector);
    // Only a connector with both ends free is snapped, the same condition under which grab_element
    // picks it up. Snapping the whole line could draw a docked end away from its port.
    if (!c || c->start.port || c->end.port) return;
    tool.editor.snap_to_grid(grabbed());
    tool.redraw_moved();
    tool.refresh_search_after_geometry_update();
}

void FrameDrag::move(ValueStreamTool& tool, const PointerStep& step) {
    if (!tool.editor.frame(frame)) return;
    const auto [nx, ny] = moved(step, grab, start_x, start_y, 20, 20);
    tool.editor.move_to(grabbed(), nx, ny);
    tool.update_frame_canvas_geometry(frame);
    tool.refresh_search_after_geometry_update();
}

void FrameDrag::release(ValueStreamTool& tool, const PointerRelease&) {
    if (!tool.model.find_frame(frame)) return;
    tool.editor.snap_to_grid(grabbed());
    tool.update_frame_canvas_geometry(frame);
    tool.refresh_search_after_geometry_update();
}

void FrameResize::move(ValueStreamTool& tool, const PointerStep& step) {
    if (!tool.editor.frame(frame)) return;
    // Each step starts from the rectangle at the press and replaces the two edges that meet in the
    // grabbed corner. For BottomLeft these are the left and the bottom edge.
    double l = left, t = top, r = left + width, b = top + height;
    const bool moves_left = corner == FrameCorner::TopLeft || corner == FrameCorner::BottomLeft;
    const bool moves_top = corner == FrameCorner::TopLeft || corner == FrameCorner::TopRight;
    (moves_left ? l : r) = step.log_x;
    (moves_top ? t : b) = step.log_y;
    // All four edges are snapped, so an opposite edge that was off the grid moves onto it as well.
    l = snap_logical(l), r = snap_logical(r), t = snap_logical(t), b = snap_logical(b);
    // The difference is signed: a corner dragged past the opposite edge makes it negative and ends
    // up here too. The grabbed edge gives way, so the frame stops at its minimum size instead of
    // turning over.
    if (r - l < FRAME_DEFAULT_WIDTH) {
        if (moves_left) l = r - FRAME_DEFAULT_WIDTH;
        else r = l + FRAME_DEFAULT_WIDTH;
    }
    if (b - t < FRAME_DEFAULT_HEIGHT) {
        if (moves_top) t = b - FRAME_DEFAULT_HEIGHT;
        else b = t + FRAME_DEFAULT_HEIGHT;
    }
    tool.editor.set_rect(grabbed(), std::min(l, r), std::min(t, b), std::fabs(r - l), std::fabs(b - t));
    tool.update_frame_canvas_geometry(frame);
}

void SwimlaneDrag::move(ValueStreamTool& tool, const PointerStep& step) {
    const SwimlaneData* sl = tool.editor.swimlane(lane);
    if (!sl) return;
    // A swimlane moves vertically only, so its current x is passed back unchanged. Neither the
    // Shift rule nor a minimum position applies here.
    tool.editor.move_to(grabbed(), sl->dict_swimlane_log_x, snap_logical(start_y + step.log_y - grab.y));
    tool.update_swimlane_canvas_geometry(lane);
}

void SwimlaneResize::move(ValueStreamTool& tool, const PointerStep& step) {
    if (!tool.editor.swimlane(lane)) return;
    // The height grows by the distance the pointer has moved down since the press. From 300, a
    // drag of 350 down gives 650, which is limited to 600.
    const double h = start_height + step.log_y - grab.y;
    // The limits are applied before the snapping, so 200 and 600 have to be grid positions
    // themselves for the result to be sure to stay within them.
    tool.editor.set_height(grabbed(), snap_logical(std::clamp(h, 200.0, 600.0)));
    tool.update_swimlane_canvas_geometry(lane);
}

void MeanderDrag::move(ValueStreamTool& tool, const PointerStep& step) {
    const MeanderData* m = tool.editor.meander(meander);
    if (!m) return;
    tool.show_meander_alignment_guides();
    // The huge negative minimum switches off the common vertical limit, because the right one
    // depends on both base points and follows below.
    auto [nx, ny] = moved(step, grab, x1, y1, 20, -1e300);
    // Neither base point may rise above y 40.
    const double dy = m->dict_meander_log_y1 - m->dict_meander_log_y2;
    // ny belongs to the first point. With y1 = 100 and y2 = 70 the second point is 30 higher, so
    // ny may not fall below 70, which leaves the second point at 40. With the first point the
    // higher one, its own limit of 40 is enough.
    ny = std::max(ny, dy >= 0 ? 40 + dy : 40.0);
    tool.editor.move_to(grabbed(), nx, ny);
    tool.update_meander_canvas_geometry(meander);
    tool.refresh_search_after_geometry_update();
}

void MeanderDrag::release(ValueStreamTool& tool, const PointerRelease&) {
    if (!tool.model.contains(ElementKind::Meander, meander)) return;
    tool.editor.snap_to_grid(grabbed());
    tool.update_meander_canvas_geometry(meander);
    tool.refresh_search_after_geometry_update();
}

void MeanderDrag::end(ValueStreamTool& tool) { tool.hide_meander_alignment_guides(); }

void MeanderResize::move(ValueStreamTool& tool, const PointerStep& step) {
    if (!tool.editor.meander(meander)) return;
    tool.show_meander_alignment_guides();
    double a_x = x1, a_y = y1, b_x = x2, b_y = y2;
    const bool start = point == MeanderEnd::Start;
    (start ? a_x : b_x) = step.log_x;
    (start ? a_y : b_y) = step.log_y;
    // The point that is not grabbed is snapped as well, so both points are on the grid before the
    // width is checked.
    a_x = snap_logical(a_x), a_y = snap_logical(a_y), b_x = snap_logical(b_x), b_y = snap_logical(b_y);
    // The grabbed point gives way, so the meander keeps 80 units of width.
    const double min_width = GRID_SIZE * 4;
    // The signed width also catches a point dragged past the other one. With the end at 200 and
    // the start dragged to 150, the width of 50 is too small and the start goes back to 120.
    for (int pass = 0; pass < 2 && b_x - a_x < min_width; ++pass) {
        if (start) a_x = b_x - min_width;
        else b_x = a_x + min_width;
    }
    tool.editor.set_points(grabbed(), a_x, a_y, b_x, b_y);
    tool.update_meander_canvas_geometry(meander);
}

void MeanderResize::end(ValueStreamTool& tool) { tool.hide_meander_alignment_guides(); }

void MeanderSumDrag::move(ValueStreamTool& tool, const PointerStep& step) {
    if (!tool.editor.meander_sum(sum)) return;
    const auto [nx, ny] = moved(step, grab, start_x, start_y, 20, 20);
    tool.editor.move_to(grabbed(), nx, ny);
    tool.update_meander_sum_canvas_geometry(sum);
}

void MeanderSumDrag::release(ValueStreamTool& tool, const PointerRelease&) {
    if (!tool.model.contains(ElementKind::MeanderSum, sum)) return;
    tool.editor.snap_to_grid(grabbed());
    tool.update_meander_sum_canvas_geometry(sum);
}

// --- choosing the gesture at the press -----------------------------------------

std::optional<ElementDrag> ValueStreamTool::grab_element(ItemId top, const GrabPoint& at) const {
    // The order of the tests decides, since an item can carry several of these tags. A test whose
    // tag fits but whose element cannot be found falls through to the later ones. Nothing is
    // changed here: the result only records the element and its geometry at the press.
    if (canvas.has_tag(top, "box"))
        if (const std::optional<BoxId> id = box_of_item(top)) {
            const BoxData& box = *model.find_box(*id);
            // Whether the box counts as a marker is settled at the press and holds for the whole
            // drag, even after the first step has released its fixation.
            return BoxDrag{*id, at, box.log_x, box.log_y, is_fixatable_marker_circlebox(*id), std::nullopt};
        }
    if (canvas.has_tag(top, "rhomb")) {
        auto tag = first_tag_with_prefix(canvas, top, "rhomb_");
        std::optional<int> id;
        if (tag) {
            try {
                // The number follows the six characters of "rhomb_", so "rhomb_12" gives 12. stoi
                // throws if no number follows; id then stays empty and the rhomb test is passed
                // over.
                id = std::stoi(tag->substr(6));
            } catch (...) {
            }
        }
        if (const RhombData* r = id ? model.find_rhomb(*id) : nullptr)
            return RhombDrag{*id, at, r->dict_rhomb_log_x, r->dict_rhomb_log_y};
    }
    if (canvas.has_tag(top, "connection")) {
        // Only a connector with both ends free moves as a whole.
        const auto line = connector_of_item(top);
        const ConnectorData* c = line ? model.find_connector(*line) : nullptr;
        if (c && !c->start.port && !c->end.port)
            return ConnectorDrag{*line, at, (c->start.log_x + c->end.log_x) / 2, (c->start.log_y + c->end.log_y) / 2};
        if (c) qCDebug(lcInteraction) << "Verbinder ist angedockt und wird nicht als Ganzes verschoben.";
    }
    // Resize handles first: they carry their element's kind tag as well.
    if (canvas.has_tag(top, "frame_handle")) {
        std::optional<FrameCorner> corner;
        for (auto [tag, c] : {std::pair{"handle_tl", FrameCorner::TopLeft}, std::pair{"handle_tr", FrameCorner::TopRight},
                              std::pair{"handle_bl", FrameCorner::BottomLeft}, std::pair{"handle_br", FrameCorner::BottomRight}})
            if (canvas.has_tag(top, tag)) corner = c;
        auto tag = first_tag_with_prefix(canvas, top, "frame_");
        auto id = tag ? frame_for_element_tag(*tag) : std::nullopt;
        // A resize needs both the corner and the frame. If either is missing, the item is not
        // taken for a plain frame drag either, because that test excludes handles.
        if (corner && id) {
            const FrameData& f = *model.find_frame(*id);
            return FrameResize{*id, *corner, f.log_x, f.log_y, f.log_width, f.log_height};
        }
    }
    if (canvas.has_tag(top, "swimlane_handle")) {
        auto tag = first_tag_with_prefix(canvas, top, "swimlane_");
        if (auto id = tag ? swimlane_for_element_tag(*tag) : std::nullopt)
            return SwimlaneResize{*id, at, model.find_swimlane(*id)->dict_swimlane_log_height};
    }
    const bool meander_handle = canvas.has_tag(top, "meander_handle_start") || canvas.has_tag(top, "meander_handle_end");
    // Shared by the resize and the move test. Null when the item has no matching tag or the tag
    // leads to no meander.
    auto grabbed_meander = [&]() -> const MeanderData* {
        auto tag = first_tag_with_prefix(canvas, top, "meander_");
        auto id = tag ? meander_for_element_tag(*tag) : std::nullopt;
        return id ? model.find_meander(*id) : nullptr;
    };
    if (meander_handle)
        if (const MeanderData* m = grabbed_meander())
            return MeanderResize{m->dict_meander_id,
                                 canvas.has_tag(top, "meander_handle_start") ? MeanderEnd::Start : MeanderEnd::End,
                                 m->dict_meander_log_x1, m->dict_meander_log_y1, m->dict_meander_log_x2,
                                 m->dict_meander_log_y2};
    if (canvas.has_tag(top, "frame") && !canvas.has_tag(top, "frame_handle")) {
        auto tag = first_tag_with_prefix(canvas, top, "frame_");
        if (auto id = tag ? frame_for_element_tag(*tag) : std::nullopt) {
            const FrameData& f = *model.find_frame(*id);
            return FrameDrag{*id, at, f.log_x, f.log_y};
        }
    }
    if (canvas.has_tag(top, "swimlane")) {
        auto tag = first_tag_with_prefix(canvas, top, "swimlane_");
        if (auto id = tag ? swimlane_for_element_tag(*tag) : std::nullopt)
            return SwimlaneDrag{*id, at, model.find_swimlane(*id)->dict_swimlane_log_y};
    }
    // Handles and sum boxes are kept out: a handle must not move the whole meander, and sum boxes
    // have their own test next.
    if (canvas.has_tag(top, "meander") && !meander_handle && !canvas.has_tag(top, "meander_sum"))
        if (const MeanderData* m = grabbed_meander())
            return MeanderDrag{m->dict_meander_id, at, m->dict_meander_log_x1, m->dict_meander_log_y1,
                               m->dict_meander_log_x2, m->dict_meander_log_y2};
    if (canvas.has_tag(top, "meander_sum")) {
        auto tag = first_tag_with_prefix(canvas, top, "meander_sum_");
        if (auto id = tag ? meander_sum_for_element_tag(*tag) : std::nullopt) {
            const MeanderSumData& sum = *model.find_meander_sum(*id);
            return MeanderSumDrag{*id, at, sum.log_x, sum.log_y};
        }
    }
    return std::nullopt;
}

// The pan comes first in every handler: while it runs, nothing else may
// select, move or create anything.

void ValueStreamTool::on_canvas_button_press(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    // A press and its release are one step. While the sum window is open its
    // "OK" takes the picks in instead.
    if (!pointer_edit_ && !sums.active_meander_sum_id) pointer_edit_ = begin_edit();
    // A cancelled gesture stays cancelled until its release or, at the latest, until this next
    // press.
    ui.gesture_cancelled = false;
    if (hooks.focus_canvas) hooks.focus_canvas();
    if (ui.spacebar_pressed) {
        ui.canvas_pan_active = true;
        ui.dragging = false;
        // The mark is the reference point for scan_dragto in the motion handler, so it has to be
        // set before the first motion.
        canvas.scan_mark(event.x, event.y);
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Move);
        begin_gesture();
        ui.gesture->kind = PanGesture{};
        return;
    }
    const bool inserted = ui.armed_element_type && create_armed_element_at_canvas(cx, cy);
    // After an insertion, so that cancelling leaves the new element where it was placed.
    begin_gesture();
    // The press point is set only further down. Motion without one is ignored, so the new element
    // is not dragged along by the press that placed it.
    if (inserted) return;
    PointerGesture& gesture = *ui.gesture;

    const double r = SNAP_PICK_RADIUS;
    const std::vector<ItemId> pick = canvas.find_overlapping(cx - r, cy - r, cx + r, cy + r);
    ui.dragging = false;
    // Kept in canvas coordinates, because the drag threshold in the motion handler is measured in
    // them.
    gesture.press = {cx, cy};
    ui.click_selects.reset();

    if (pick.empty()) {
        connector_reset_state();
        start_rubber_band(cx, cy);
        gesture.kind = RubberBandGesture{};
        return;
    }

    // End dots win over everything, then middle circles, then the topmost item.
    auto topmost_with = [&](const char* tag) -> std::optional<ItemId> {
        // The list runs from bottom to top, so the search from its end finds the topmost item with
        // the tag.
        for (auto it = pick.rbegin(); it != pick.rend(); ++it)
            if (canvas.has_tag(*it, tag)) return *it;
        return std::nullopt;
    };
    const ItemId top = topmost_with("connection_dot").value_or(topmost_with("connection_mid").value_or(pick.back()));
    const std::vector<ItemId> core = get_element_core_items(top);
    // One core item stands for the whole element, because the selection is looked up by item
    // below. An item without core items stands for itself.
    const ItemId clicked = core.empty() ? top : core.front();

    // The gesture keeps its press point but gets no kind, so motion after a Ctrl click moves
    // nothing.
    if (event.ctrl) {
        toggle_selection_of(top);
        return;
    }
    // A waiting meander sum window takes presses on meanders.
    if (meander_sum_pick(top)) return;
    ui.click_selects = views.element_of(top);
    // A group moves together; an element selected alone is grabbed as any
    // other (a marker snaps, a meander shows its guides) and stays selected
    // after a click.
    if (ui.selected_items.count(clicked) && selected_elements().size() > 1) {
        start_group_move(cx, cy);
        gesture.kind = GroupMoveGesture{};
        return;
    }
    // Has to come after the group test, which needs the selection as it was before the press.
    if (!ui.selected_items.empty()) clear_selection();
    if (process_connector_interaction_on_press(cx, cy)) {
        ui.click_selects.reset();  // the connector keeps its own selection
        gesture.kind = ConnectorGesture{};
        return;
    }

    const double z = world.zoom_level;
    // Converts to logical units: at zoom 2, canvas x 300 becomes 150. The motion handler must
    // convert in the same way, or the first step would jump.
    const GrabPoint at{z == 0 ? 0 : cx / z, z == 0 ? 0 : cy / z};
    if (std::optional<ElementDrag> drag = grab_element(top, at)) {
        // Grabbing a free connector by its line ends its selection.
        if (std::holds_alternative<ConnectorDrag>(*drag) && connector_ui.mode != ConnectorMode::Idle) connector_reset_state();
        // A fixed marker stays fixed through a plain click; the first real
        // drag step frees it.
        if (const BoxDrag* box = std::get_if<BoxDrag>(&*drag); box && box->marker) show_fixation_point_debug_overlay();
        gesture.kind = std::move(*drag);
        return;
    }
    ensure_layering_order();
}

void ValueStreamTool::on_canvas_motion(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    if (ui.gesture_cancelled) return;
    if (ui.canvas_pan_active) {
        canvas.scan_dragto(event.x, event.y, 1);
        keep_swimlane_labels_in_view();
        return;
    }
    // Connector gestures come before the threshold below, so they follow the pointer from the
    // first motion on.
    if (process_connector_interaction_on_motion(cx, cy)) return;
    if (!ui.gesture || !ui.gesture->press) return;
    PointerGesture& gesture = *ui.gesture;
    const bool band = gesture.is<RubberBandGesture>();
    if (!ui.dragging) {
        const auto [px, py] = *gesture.press;
        // Both offsets have to stay below 20 for a click: (15, 15) is still one, (20, 0) starts a
        // drag. The distance is in canvas units and so does not depend on the zoom. Once started,
        // a drag stays one even if the pointer returns to the press point.
        if (std::fabs(cx - px) < 20 && std::fabs(cy - py) < 20) {
            if (band) update_rubber_band(cx, cy);
            return;
        }
        ui.dragging = true;
    }
    if (band) return update_rubber_band(cx, cy);
    if (gesture.is<GroupMoveGesture>()) return group_move_step(cx, cy, event.shift);
    ElementDrag* drag = gesture.element();
    if (!drag) return;
    const double z = world.zoom_level;
    const PointerStep step{z == 0 ? 0 : cx / z, z == 0 ? 0 : cy / z, event.shift};
    // The visit calls move on whichever drag type is held. A new type needs move, release and end
    // with matching parameters, or the visits in this and the release handler do not compile.
    std::visit([&](auto& g) { g.move(*this, step); }, *drag);
}

void ValueStreamTool::on_canvas_button_release(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    // The destructor closes the edit on every way out of the handler. It is declared first and so
    // runs last, after EndAtEnd below, which keeps all finishing changes inside the same edit.
    struct CommitAtEnd {
        ValueStreamTool& tool;
        ~CommitAtEnd() { tool.end_pointer_edit(); }
    } commit_at_end{*this};
    // Moving from an optional leaves it engaged, hence the explicit reset. The finishing calls
    // below then find ui.gesture already empty.
    std::optional<PointerGesture> gesture = std::move(ui.gesture);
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
    hide_meander_alignment_guides();
    const std::vector<ItemId> pick = canvas.find_overlapping(cx - 1, cy - 1, cx + 1, cy + 1);
    if (gesture && gesture->is<RubberBandGesture>()) {
        finish_rubber_band(cx, cy);
        ui.dragging = false;
        return;
    }
    if (gesture && gesture->is<GroupMoveGesture>()) {
        finish_group_move();
        return;
    }
    if (process_connector_interaction_on_release(cx, cy)) {
        ui.dragging = false;
        return;
    }
    // Saved before the reset, because the rest of the handler has to tell a click from a drag.
    const bool was_dragging = ui.dragging;
    ui.dragging = false;
    ElementDrag* drag = gesture ? gesture->element() : nullptr;
    // A click without motion on an element selects it alone, once the
    // release has finished with it.
    std::optional<ElementRef> selects;
    // Only a click that grabbed an element selects it. The value is copied before the reset, so
    // that no later release can act on it.
    if (!was_dragging && drag) selects = ui.click_selects;
    ui.click_selects.reset();
    // Points into the local gesture, so it must be declared after it: it is then destroyed first,
    // while the drag still exists. It covers the early returns below as well.
    struct EndAtEnd {
        ValueStreamTool& tool;
        ElementDrag* drag;
        ~EndAtEnd() {
            if (drag) std::visit([&](auto& g) { g.end(tool); }, *drag);
        }
    } end_at_end{*this, drag};
    if (!was_dragging) {
        // The press searches within SNAP_PICK_RADIUS but the release within 1 unit, and the
        // pointer may have moved a little below the drag threshold. A grabbed element can
        // therefore be missing here, and the click then selects nothing.
        if (pick.empty()) {
            // A marker grab always ends with its finishing step, so the
            // overlay never outlives the gesture.
            if (const BoxDrag* box = gesture ? gesture->drag<BoxDrag>() : nullptr; box && box->marker)
                finish_marker_drag(box->box, false, box->snap);
            return;
        }
        // A click on a connector's line or symbol (de)selects the connector.
        const std::vector<std::string> tags = canvas.tags(pick.back());
        auto has = [&](const char* t) { return std::find(tags.begin(), tags.end(), t) != tags.end(); };
        if ((has("connection_line") || has("connection_symbol")) && !has("connection_dot")) {
            if (const auto line = connector_of_item(pick.back())) {
                // A click on the connector that is already selected ends its selection; any other
                // state activates the clicked one. Both return before the general selection below,
                // since connectors keep their own.
                const bool own = connector_ui.connection_id == *line;
                if (own && connector_ui.mode == ConnectorMode::ConnectorSelected) connector_reset_state();
                else connector_activate_connection(*line, ConnectorActivation::Release);
                return;
            }
        }
    }
    // Runs after a plain click too, with dragged set to false, so release must also cope with an
    // element that never moved.
    if (drag) std::visit([&](auto& g) { g.release(*this, PointerRelease{was_dragging}); }, *drag);
    if (selects) select_element_alone(*selects);
}

void ValueStreamTool::on_canvas_double_click(const PointerEvent& event) {
    const double cx = canvas.canvasx(event.x), cy = canvas.canvasy(event.y);
    // A dialog opened here is one step, recorded when it closed: the release
    // that follows may have gone to the dialog. A press made here (quick
    // clicks on a port) waits for its release instead.
    if (!pointer_edit_ && !sums.active_meander_sum_id) pointer_edit_ = begin_edit();
    // If the handler passed the event on as a press, a gesture is under way and the edit stays
    // open for its release to close. On the other ways out it is closed here, after the dialogs
    // have returned.
    struct CommitUnlessPressed {
        ValueStreamTool& tool;
        ~CommitUnlessPressed() {
            if (!tool.gesture_in_progress()) tool.end_pointer_edit();
        }
    } commit_at_end{*this};
    // Quick clicks that step through a port's ends or dock the selected end
    // arrive as double clicks: each is one more click.
    if (connector_ui.mode == ConnectorMode::EndSelected) {
        const ConnectorHit hit = connector_build_hit(cx, cy);
        if (hit.clicked_part == ConnectorPart::Port || hit.clicked_part == ConnectorPart::Dot) {
            // The press handler finds pointer_edit_ already open and keeps it, so no second edit
            // is started.
            on_canvas_button_press(event);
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
            edit_connection_symbol(*line, sx, sy);
            ensure_layering_order();
        }
    // The line leads to the labels too: an emptied label is small to hit.
    if (has("connection_label") || has("connection_line"))
        if (auto line = connector_of_item(top)) {
            edit_connection_labels(*line, sx, sy);
            ensure_layering_order();
        }
    if (has("box"))
        if (auto box = box_of_item(top)) edit_box_fields(*box, sx, sy);
    if (has("rhomb_label") || has("rhomb_symbol") || has("rhomb")) {
        std::optional<int> id;
        // The id is read as in grab_element: a tag without a number leaves it empty, and no dialog
        // opens for the rhomb.
        if (auto tag = first_tag_with_prefix(canvas, top, "rhomb_")) {
            try {
                id = std::stoi(tag->substr(6));
            } catch (...) {
            }
        }
        if (id && model.contains(ElementKind::Rhomb, *id)) {
            // Only the label opens the label dialog. A hit on the symbol or anywhere else on the
            // rhomb leads to the symbol dialog.
            if (has("rhomb_label")) edit_rhomb_label(*id, sx, sy);
            else edit_rhomb_symbol(*id, sx, sy);
            ensure_layering_order();
            return;
        }
    }
    if (has("frame"))
        if (auto id = frame_for_element_tag(element_tag)) edit_frame_text(*id, sx, sy);
    if (has("swimlane"))
        if (auto id = swimlane_for_element_tag(element_tag)) edit_swimlane_text(*id, sx, sy);
    if (has("meander"))
        if (auto id = meander_for_element_tag(element_tag)) edit_meander_text(*id, sx, sy);
    if (has("meander_sum"))
        if (auto id = meander_sum_for_element_tag(element_tag)) {
            edit_text_field_meander_sum(*id, event.x_root, event.y_root);
            return;
        }
}

void ValueStreamTool::on_canvas_right_click(const PointerEvent& event) {
    // The left button is still down: a menu now would take its release.
    if (gesture_in_progress()) return;
    open_context_menu_at(canvas.canvasx(event.x), canvas.canvasy(event.y), event.x_root, event.y_root);
}

}  // namespace quom
