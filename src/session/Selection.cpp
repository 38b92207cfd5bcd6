/*
 * Maps canvas items to the elements they belong to, shows which are selected, and moves, snaps or
 * aligns them. get_element_core_items turns an item that was hit into the items that stand for its
 * element, and ui.selected_items holds those. A group drag runs start_group_move, group_move_step
 * for the pointer's steps, then finish_group_move, which snaps to the grid and lets the group go.
 * Drag steps and arrow keys share move_selection_by, which works in logical units and cuts the
 * step at the top and left bounds.
 */
#include "view/BoxTypes.h"
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quom {

namespace {

// Searching backwards from position 0 can only match at the start, so the rest of the string is
// not scanned.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The first tag with the prefix; the element tag always comes second, so
// role tags that share the prefix ("box_port") are never reached first.
std::optional<std::string> element_tag(const Canvas& canvas, ItemId item, const std::string& prefix) {
    for (const auto& t : canvas.tags(item))
        if (starts_with(t, prefix)) return t;
    return std::nullopt;
}

}  // namespace

// Handles, ports, dots and arrows are not selected themselves. Some of them still lead to their
// element: a "frame_handle" goes through get_element_core_items to the frame's rectangle.
bool ValueStreamTool::is_ignored_for_selection(ItemId item) const {
    static const char* ignored[] = {"box_port",    "rhomb_port",           "connection_dot",  "frame_handle",
                                    "meander_handle_start", "meander_handle_end", "connection_arrow"};
    for (const char* t : ignored)
        if (canvas.has_tag(item, t)) return true;
    return false;
}

// The branches answer with different amounts: one item for a box, connector or frame, but several
// for a rhomb, meander or meander sum. Callers that act once per element must therefore remove
// duplicates. An item that no branch resolves comes back alone.
std::vector<ItemId> ValueStreamTool::get_element_core_items(ItemId item) const {
    if (auto box = box_of_item(item)) return {box_view(*box)->rect};
    if (canvas.has_tag(item, "rhomb")) {
        // Returns whatever carries the rhomb's tag, so ports may be among the items;
        // add_to_selection and toggle_selection_of filter them out.
        if (auto tag = element_tag(canvas, item, "rhomb_")) return canvas.find_withtag(*tag);
    }
    // Frames, meanders, meander sums and connectors add their rows here as
    // those kinds are built.
    if (canvas.has_tag(item, "connection") || canvas.has_tag(item, "connection_mid") ||
        canvas.has_tag(item, "connection_dot")) {
        if (auto line = connector_of_item(item)) return {connector_view(*line)->line};
    }
    if (canvas.has_tag(item, "frame") || canvas.has_tag(item, "frame_handle")) {
        if (auto tag = element_tag(canvas, item, "frame_"))
            if (auto id = frame_for_element_tag(*tag)) return {views.frame(*id)->rect};
    }
    // Sums are kept out because the prefix "meander_" also matches a tag such as "meander_sum_3",
    // which would be looked up as a meander.
    if (canvas.has_tag(item, "meander") && !canvas.has_tag(item, "meander_sum")) {
        if (auto tag = element_tag(canvas, item, "meander_"); tag && meander_for_element_tag(*tag)) {
            std::vector<ItemId> core;
            for (ItemId id : canvas.find_withtag(*tag))
                if (!canvas.has_tag(id, "meander_handle_start") && !canvas.has_tag(id, "meander_handle_end"))
                    core.push_back(id);
            return core;
        }
    }
    if (canvas.has_tag(item, "meander_sum")) {
        auto tag = element_tag(canvas, item, "meander_sum_");
        if (auto id = tag ? meander_sum_for_element_tag(*tag) : std::nullopt) {
            const MeanderSumView& sum = *views.meander_sum(*id);
            // The three main parts come first and the loop adds the remaining items behind them,
            // skipping those three so that none appears twice.
            std::vector<ItemId> core = {sum.frame_rect, sum.fill_rect, sum.title};
            for (ItemId other : canvas.find_withtag(*tag))
                if (other != sum.frame_rect && other != sum.fill_rect && other != sum.title) core.push_back(other);
            return core;
        }
    }
    return {item};
}

// Items already selected, ignored or gone from the canvas are passed over, so callers may hand in
// lists with repeats.
void ValueStreamTool::add_to_selection(ItemId item) {
    if (ui.selected_items.count(item) || is_ignored_for_selection(item)) return;
    const Item* it = canvas.item(item);
    if (!it) return;
    ui.selected_items.insert(item);
    switch (it->kind) {
    case ItemKind::Line:
        canvas.configure(item, [](ItemOptions& o) {
            // A line is coloured through its fill, while the closed shapes and arcs below are
            // coloured through their outline.
            o.fill = COLOR_SELECTION;
            o.width = 2;
        });
        break;
    case ItemKind::Rectangle:
    case ItemKind::Oval:
    case ItemKind::Polygon:
    case ItemKind::Arc:
        // Such a border becomes part of the selection but keeps its own look.
        if (canvas.has_tag(item, "meander_sum_field_border")) break;
        canvas.configure(item, [](ItemOptions& o) {
            o.outline = COLOR_SELECTION;
            o.width = 2;
        });
        break;
    case ItemKind::Text:
        canvas.set_fill(item, COLOR_TEXT_1);
        break;
    case ItemKind::Image:
        break;
    }
}

// Rebuilds the normal look from the item's kind and tags, since the colours before selection are
// not stored. The colours and widths here must match those the elements are drawn with, and a new
// kind of element needs its own row. The item stays in ui.selected_items; removing it is up to the
// caller.
void ValueStreamTool::unhighlight_single_item(ItemId item) {
    const Item* it = canvas.item(item);
    if (!it) return;
    auto has = [&](const char* t) { return canvas.has_tag(item, t); };
    auto outline = [&](const char* color, double width) {
        canvas.configure(item, [&](ItemOptions& o) {
            o.outline = color;
            o.width = width;
        });
    };
    auto line = [&](const char* color, double width) {
        canvas.configure(item, [&](ItemOptions& o) {
            o.fill = color;
            o.width = width;
        });
    };
    const ItemKind k = it->kind;
    if ((k == ItemKind::Rectangle || k == ItemKind::Oval) && has("box")) outline(COLOR_BOX_FRAME, 1);
    else if (k == ItemKind::Polygon && has("rhomb")) outline(COLOR_BOX_FRAME, 1);
    else if (k == ItemKind::Rectangle && has("frame")) outline(COLOR_FRAME_LINES, 2);
    else if (k == ItemKind::Line && has("meander")) line(COLOR_MEANDER_LINES, 2);
    else if (k == ItemKind::Arc && has("meander")) outline(COLOR_MEANDER_LINES, 2);
    else if (k == ItemKind::Text && has("meander")) canvas.set_fill(item, COLOR_TEXT_1);
    else if (k == ItemKind::Rectangle && has("meander_sum")) outline(COLOR_MEANDER_LINES, 1);
    else if (k == ItemKind::Line && (has("pushmaterialconnector") || has("pullmaterialconnector")))
        line(COLOR_MATERIALCONNECTOR_LINES, 5);
    else if (k == ItemKind::Line && (has("pushinfoconnector") || has("pullinfoconnector")))
        line(COLOR_INFOCONNECTOR_LINES, 2);
    else if (k == ItemKind::Line && has("boxconnector")) line(COLOR_BOXCONNECTOR_LINES, 2);
}

// Answers only for the diamond shape itself. A rhomb has several core items, and this lets callers
// count it once.
std::optional<int> ValueStreamTool::rhomb_of_diamond(ItemId item) const {
    const std::optional<int> id = views.id_of(item, ElementKind::Rhomb);
    if (id && views.rhomb(*id)->poly == item) return id;
    return std::nullopt;
}

void ValueStreamTool::clear_selection() {
    for (ItemId item : ui.selected_items) unhighlight_single_item(item);
    ui.selected_items.clear();
}

// The old selection gets its normal colours back first, so an item in both the old and new list
// ends up highlighted.
void ValueStreamTool::set_selection(const std::vector<ItemId>& items) {
    clear_selection();
    for (ItemId item : items) add_to_selection(item);
}

void ValueStreamTool::start_rubber_band(double cx, double cy) {
    // Removes a band left from an earlier drag, so that no more than one is on the canvas.
    if (ui.selection_rect_id) canvas.delete_item(*ui.selection_rect_id);
    ui.selection_rect_start = {cx, cy};
    ui.selection_rect_id =
        canvas.create_rectangle(cx, cy, cx, cy, {.outline = COLOR_SELECTION, .width = 1, .dash = {4, 2}}, {});
}

void ValueStreamTool::update_rubber_band(double cx, double cy) {
    if (!ui.selection_rect_id || !ui.selection_rect_start) return;
    auto [sx, sy] = *ui.selection_rect_start;
    // The pointer may lie left of or above the start; finish_rubber_band sorts the corners before
    // it compares.
    canvas.set_coords(*ui.selection_rect_id, {sx, sy, cx, cy});
}

// Judges each element by one item: the rectangle, diamond, sum frame or connector line, and for a
// meander its horizontal line. An item without a bounding box is not picked. The test is passed
// in, so the rubber band and select_all share this walk, and swimlanes are not part of it.
std::vector<ItemId> ValueStreamTool::rubber_band_items(const std::function<bool(const Rect&)>& covered) const {
    auto inside = [&](ItemId id) {
        auto bb = canvas.bbox(id);
        return bb && covered(*bb);
    };
    std::vector<ItemId> picked;
    for (BoxId id : box_ids(model))
        if (ItemId rect = views.box(id)->rect; inside(rect)) picked.push_back(rect);
    for (int id : ids_of(model.rhombs))
        if (ItemId poly = views.rhomb(id)->poly; inside(poly)) picked.push_back(poly);
    for (FrameId id : typed_ids(model.frames))
        if (ItemId rect = views.frame(id)->rect; inside(rect)) picked.push_back(rect);
    for (int id : ids_of(model.meanders)) {
        const ItemId line = views.meander(id)->horizontal_line;
        if (!inside(line)) continue;
        // One line decides, but the whole meander is added, so that it is highlighted as a unit.
        for (ItemId core : get_element_core_items(line)) picked.push_back(core);
    }
    for (int id : ids_of(model.meander_sums))
        if (ItemId frame = views.meander_sum(id)->frame_rect; inside(frame)) picked.push_back(frame);
    for (ConnectorId id : connector_ids(model))
        if (ItemId line = connector_view(id)->line; inside(line)) picked.push_back(line);
    return picked;
}

// An element that no longer exists leaves the list empty, and set_selection then just clears the
// old selection. The model is asked before a view is dereferenced; for boxes and connectors the
// view pointer itself is tested.
void ValueStreamTool::select_element_alone(const ElementRef& element) {
    std::vector<ItemId> items;
    switch (element.kind) {
    case ElementKind::Box:
        if (const BoxView* v = views.box(BoxId{element.id})) items.push_back(v->rect);
        break;
    case ElementKind::Rhomb:
        if (model.contains(ElementKind::Rhomb, element.id)) items.push_back(views.rhomb(element.id)->poly);
        break;
    case ElementKind::Frame:
        if (model.contains(FrameId{element.id})) items.push_back(views.frame(FrameId{element.id})->rect);
        break;
    case ElementKind::Meander:
        if (model.contains(ElementKind::Meander, element.id))
            items = get_element_core_items(views.meander(element.id)->horizontal_line);
        break;
    case ElementKind::MeanderSum:
        if (model.contains(ElementKind::MeanderSum, element.id))
            items.push_back(views.meander_sum(element.id)->frame_rect);
        break;
    case ElementKind::Connection:
        if (const ConnectorView* v = connector_view(ConnectorId{element.id})) items.push_back(v->line);
        break;
    case ElementKind::Swimlane: break;  // never selected
    }
    set_selection(items);
}

void ValueStreamTool::finish_rubber_band(double cx, double cy) {
    // Without a recorded start both corners coincide, which ends in the click case below.
    auto [sx, sy] = ui.selection_rect_start.value_or(std::make_pair(cx, cy));
    const double xmin = std::min(sx, cx), xmax = std::max(sx, cx);
    const double ymin = std::min(sy, cy), ymax = std::max(sy, cy);
    if (ui.selection_rect_id) canvas.delete_item(*ui.selection_rect_id);
    ui.selection_rect_id.reset();
    ui.selection_rect_start.reset();
    // Less than 3 units in both directions counts as a click on empty ground: 2 by 2 clears the
    // selection, while 2 by 40 still selects.
    if (xmax - xmin < 3 && ymax - ymin < 3) {
        clear_selection();
        return;
    }
    // An element must lie wholly inside; touching the edge of the band still counts.
    set_selection(rubber_band_items([&](const Rect& bb) {
        return bb.x1 >= xmin && bb.y1 >= ymin && bb.x2 <= xmax && bb.y2 <= ymax;
    }));
}

// Treats the element as a unit: if any of its core items is selected, all of them are released,
// otherwise all are added. A half-selected element is therefore switched off first.
void ValueStreamTool::toggle_selection_of(ItemId top_item) {
    std::vector<ItemId> core;
    for (ItemId c : get_element_core_items(top_item))
        if (!is_ignored_for_selection(c)) core.push_back(c);
    if (core.empty()) return;
    const bool any_selected =
        std::any_of(core.begin(), core.end(), [&](ItemId c) { return ui.selected_items.count(c) != 0; });
    if (any_selected) {
        for (ItemId c : core) {
            if (!ui.selected_items.count(c)) continue;
            unhighlight_single_item(c);
            ui.selected_items.erase(c);
        }
    } else {
        for (ItemId c : core) add_to_selection(c);
    }
}

void ValueStreamTool::start_group_move(double cx, double cy) {
    // The moved totals are not set here and must be 0 when a drag begins; finish_group_move leaves
    // them so.
    ui.group_drag_active = true;
    ui.group_drag_start = {cx, cy};
    ui.group_drag_last = {cx, cy};
}

// Takes pointer positions in canvas units. Without shift the step runs from the last position;
// with shift it is measured from the start, so the larger direction wins over the whole drag.
void ValueStreamTool::group_move_step(double cx, double cy, bool shift) {
    if (!ui.group_drag_last || !ui.group_drag_start) return;
    double step_x = cx - ui.group_drag_last->first, step_y = cy - ui.group_drag_last->second;
    if (shift) {
        double total_x = cx - ui.group_drag_start->first, total_y = cy - ui.group_drag_start->second;
        if (std::fabs(total_x) > std::fabs(total_y)) total_y = 0;
        else total_x = 0;
        // Subtracting what has already been moved also takes back travel on the locked axis. After
        // a free move of (30, 8), shift at (40, 10) allows the total (40, 0) and gives the step
        // (10, -8).
        step_x = total_x - ui.group_drag_total_dx;
        step_y = total_y - ui.group_drag_total_dy;
    }
    if (step_x == 0 && step_y == 0) return;
    const double z = world.zoom_level;
    if (z != 0) {
        // The group stops where its first element reaches its bound.
        const auto [dx, dy] = move_selection_by(step_x / z, step_y / z);
        // Carries on with the step that was really made, so the totals hold the distance moved and
        // not the pointer's path. At zoom 2 a step of -10 asks for -5; if only -3 is possible, -6
        // is added.
        step_x = dx * z;
        step_y = dy * z;
    }
    ui.group_drag_total_dx += step_x;
    ui.group_drag_total_dy += step_y;
    ui.group_drag_last = {cx, cy};
}

// Collects the selected elements, cuts the step to one that suits them all, and only then changes
// the model, so the group keeps its shape. Returns the logical step applied, which may be smaller
// than asked, or (0, 0) when nothing moved.
std::pair<double, double> ValueStreamTool::move_selection_by(double dx, double dy) {
    // Each element once, in the order of the kinds.
    std::vector<BoxId> boxes;
    std::vector<int> rhombs;
    std::set<ItemId> seen;
    for (ItemId selected : ui.selected_items) {
        for (ItemId core : get_element_core_items(selected)) {
            // One set serves both kinds, because item ids are unique across the canvas.
            if (auto box = box_of_item(core); box && seen.insert(core).second) boxes.push_back(*box);
            if (auto rhomb = rhomb_of_diamond(core); rhomb && seen.insert(core).second) rhombs.push_back(*rhomb);
        }
    }
    std::vector<FrameId> frames;
    std::vector<int> meanders, meander_sums;
    // These are tracked by element id and not by item, since several selected items can belong to
    // the same meander or sum.
    std::set<FrameId> seen_frames;
    std::set<int> seen_meanders, seen_sums;
    for (ItemId selected : ui.selected_items) {
        for (ItemId core : get_element_core_items(selected)) {
            if (auto id = views.frame_of(core); id && seen_frames.insert(*id).second)
                frames.push_back(*id);
            // Asked before "meander", whose prefix would match the tags of a sum as well.
            if (canvas.has_tag(core, "meander_sum")) {
                auto tag = element_tag(canvas, core, "meander_sum_");
                if (auto id = tag ? meander_sum_for_element_tag(*tag) : std::nullopt; id && seen_sums.insert(*id).second)
                    meander_sums.push_back(*id);
            } else if (canvas.has_tag(core, "meander")) {
                auto tag = element_tag(canvas, core, "meander_");
                if (auto id = tag ? meander_for_element_tag(*tag) : std::nullopt; id && seen_meanders.insert(*id).second)
                    meanders.push_back(*id);
            }
        }
    }
    const std::vector<ConnectorId> lines = selected_free_connectors();

    // The bounds of a single drag: the step towards the top or left is cut
    // to what the closest element still has, and never turns into a step
    // away from an element that already lies beyond its bound.
    double room_x = -1e300, room_y = -1e300;
    // Keeps the largest distance from a position to its minimum, which is negative while there is
    // room. Boxes at x 100 and 50 with minimum 20 give -80 and -30, so room_x is -30 and a step of
    // -60 becomes -30.
    auto bound = [&](double x, double y, double min_x, double min_y) {
        room_x = std::max(room_x, min_x - x);
        room_y = std::max(room_y, min_y - y);
    };
    for (BoxId rect : boxes) {
        const BoxData* b = model.find_box(rect);
        // A fixed marker stays on its point; it follows its target, not the step.
        if (!b->is_marker_fixated) bound(b->log_x, b->log_y, 20, 20);
    }
    for (int id : rhombs) {
        const RhombData* r = model.find_rhomb(id);
        bound(r->dict_rhomb_log_x, r->dict_rhomb_log_y, 60, 60);
    }
    for (ConnectorId line : lines) {
        const ConnectorData* c = model.find_connector(line);
        // The midpoint is what must stay in bounds, so one end of a connector may come closer to
        // the edge than 20.
        bound((c->start.log_x + c->end.log_x) / 2, (c->start.log_y + c->end.log_y) / 2, 20, 20);
    }
    for (FrameId id : frames) bound(model.find_frame(id)->log_x, model.find_frame(id)->log_y, 20, 20);
    for (int id : meanders) {
        const MeanderData* m = model.find_meander(id);
        // The smaller y of the two counts, so the upper end stops the group.
        bound(m->dict_meander_log_x1, std::min(m->dict_meander_log_y1, m->dict_meander_log_y2), 20, 40);
    }
    for (int id : meander_sums) bound(model.find_meander_sum(id)->log_x, model.find_meander_sum(id)->log_y, 20, 20);
    // An element at x 10 with minimum 20 gives a room of +10, which min turns into 0: a step of -5
    // is stopped, and one of +5 passes. If no element set a bound, the step stays as it is. There
    // is no limit to the right or bottom.
    dx = std::max(dx, std::min(0.0, room_x));
    dy = std::max(dy, std::min(0.0, room_y));
    if (dx == 0 && dy == 0) return {0, 0};

    for (BoxId rect : boxes) editor.translate(element_ref(rect), dx, dy);
    for (int id : rhombs) editor.translate({ElementKind::Rhomb, id}, dx, dy);
    // Docked connectors stay: their ends follow the moved ports.
    for (ConnectorId line : lines) editor.translate(element_ref(line), dx, dy);
    for (FrameId id : frames) {
        editor.translate(element_ref(id), dx, dy);
        update_frame_canvas_geometry(id);
    }
    for (int id : meanders) {
        editor.translate({ElementKind::Meander, id}, dx, dy);
        update_meander_canvas_geometry(id);
    }
    for (int id : meander_sums) {
        editor.translate({ElementKind::MeanderSum, id}, dx, dy);
        update_meander_sum_canvas_geometry(id);
    }
    // One redraw serves the whole group. The search follows it, because the order of its hits
    // depends on where the texts now lie.
    redraw_moved();
    refresh_search_after_geometry_update();
    return {dx, dy};
}

void ValueStreamTool::finish_group_move() {
    // Works on a copy, so the loops do not depend on ui.selected_items staying unchanged while
    // elements are snapped and redrawn.
    const std::vector<ItemId> selected(ui.selected_items.begin(), ui.selected_items.end());
    for (ItemId item : selected) {
        // Only the box's own rectangle triggers the snap, which keeps it to one snap per box.
        if (const std::optional<BoxId> id = box_of_item(item); id && box_view(*id)->rect == item)
            editor.snap_to_grid(element_ref(*id));
        else if (auto id = rhomb_of_diamond(item))
            editor.snap_to_grid({ElementKind::Rhomb, *id});
    }
    // As in move_selection_by, only the free connectors are handled here.
    for (ConnectorId line : selected_free_connectors()) editor.snap_to_grid(element_ref(line));
    for (ItemId item : selected) {
        const std::optional<ElementRef> shown = views.element_of(item);
        if (shown && shown->kind == ElementKind::Frame && model.contains(FrameId{shown->id})) {
            editor.snap_to_grid(*shown);
            update_frame_canvas_geometry(FrameId{shown->id});
            continue;
        }
        // A meander is snapped once, for its horizontal line.
        if (shown && shown->kind == ElementKind::Meander && views.meander(shown->id)->horizontal_line == item) {
            editor.snap_to_grid(*shown);
            update_meander_canvas_geometry(shown->id);
        }
        // In the same way a sum is snapped once, for its frame, though its other parts are in the
        // selection too.
        if (shown && shown->kind == ElementKind::MeanderSum && views.meander_sum(shown->id)->frame_rect == item) {
            editor.snap_to_grid(*shown);
            update_meander_sum_canvas_geometry(shown->id);
        }
    }
    redraw_moved();
    ui.group_drag_active = false;
    ui.group_drag_last.reset();
    ui.group_drag_start.reset();
    // The next drag counts from these zeros when shift locks an axis.
    ui.group_drag_total_dx = ui.group_drag_total_dy = 0;
    refresh_search_after_geometry_update();
    // A moved group is let go; a click on one of its elements picks that one.
    const bool moved = ui.dragging;
    clear_selection();
    // Runs after the selection is cleared and only when no drag took place, so a plain click on a
    // group narrows it to the one element.
    if (!moved && ui.click_selects) select_element_alone(*ui.click_selects);
    ui.click_selects.reset();
    ui.dragging = false;
}

// Moves the selected boxes to the y of the highest one: boxes at 40, 100 and 60 all end at 40.
// Circle boxes neither set that line nor move to it, and boxes without a positive size do not set
// it.
void ValueStreamTool::align_selected_boxes_top() {
    if (ui.selected_items.empty()) return;
    EditScope edit(*this, "Oben ausrichten");
    std::vector<BoxId> boxes;
    std::set<ItemId> seen;
    for (ItemId selected : ui.selected_items)
        for (ItemId core : get_element_core_items(selected))
            if (auto box = box_of_item(core); box && seen.insert(core).second) boxes.push_back(*box);
    if (boxes.size() < 2) return;
    std::optional<double> target;
    for (BoxId rect : boxes) {
        const BoxData* b = model.find_box(rect);
        if (!is_circlebox_type(b->type) && b->log_width > 0 && b->log_height > 0)
            target = target ? std::min(*target, b->log_y) : b->log_y;
    }
    if (!target) return;
    for (BoxId rect : boxes) {
        const BoxData* b = model.find_box(rect);
        // A box already on the line is left out, so it gets no move of its own.
        if (is_circlebox_type(b->type) || b->log_y == *target) continue;
        editor.move_to(element_ref(rect), b->log_x, *target);
    }
    redraw_moved();
    refresh_search_after_geometry_update();
    ensure_layering_order();
    clear_selection();
}

// Counts in grid steps, negative for left or up. Bounds apply as in a drag, so a step may be cut
// short, and nothing happens while a gesture is running.
void ValueStreamTool::move_selection_by_grid(int dx_steps, int dy_steps) {
    if (gesture_in_progress()) return;
    // Key presses in a row on one selection are one step.
    std::string selection = "Pfeiltasten";
    // Appended piece by piece: `" " + std::to_string(...)` trips a false
    // -Wrestrict of GCC 12 in optimised builds.
    for (ItemId item : ui.selected_items) selection.append(" ").append(std::to_string(item));
    EditScope edit(*this, "Verschieben", selection);
    move_selection_by(dx_steps * GRID_SIZE, dy_steps * GRID_SIZE);
    ensure_layering_order();
}

// Takes back one thing at a time: during a gesture only that is cancelled and the selection stays,
// and a further press clears the rest.
void ValueStreamTool::on_escape() {
    if (gesture_in_progress()) {
        cancel_gesture();
        return;
    }
    reset_armed_element_insert();
    clear_selection();
    connector_reset_state();
}

void ValueStreamTool::select_all() {
    connector_reset_state();
    // The test accepts any box, so an element is included as soon as its deciding item has a
    // bounding box.
    set_selection(rubber_band_items([](const Rect&) { return true; }));
}

}  // namespace quom
