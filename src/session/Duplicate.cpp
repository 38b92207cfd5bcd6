/*
 * Makes a shifted copy of one element or of the whole selection. duplicate_context_or_selection
 * collects the selected elements, falls back to the context element when there are none, and hands
 * each to duplicate_element. That method makes the element the context for a moment, because the
 * copy methods read their source from the context fields in ui. It picks the method for the kind
 * and tells from the growth of the model's list whether a copy came about. A copy method creates a
 * new element first, then sets what creation does not know, and updates the canvas last.
 */
#include "platform/Logging.h"
#include "session/ContextMenus.h"

#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <set>

// Copies never take over docking, fixation or membership in sum lists: they
// start as free elements beside their source.
namespace quom {

// Handles rectangular boxes only; circle boxes return early here and go through circlebox_copy,
// which has fixation and port links to clear.
void ValueStreamTool::box_copy() {
    if (!ui.context_box) return;
    const BoxData* found = model.find_box(*ui.context_box);
    if (!found || is_circlebox_type(found->type)) return;
    // Held by value, because building the copy adds a box to the list that found points into and
    // could leave that pointer dangling.
    const BoxData source = *found;

    // Placed 20 units down and right without snapping again: the source
    // may sit off the grid after a restore, and so does its copy.
    const BoxId id{reg.next_box_id++};
    // A source at (105, 60) gives a copy at (125, 80). The builder takes only type and position,
    // so set_rect follows to write the same position together with the source's width and height.
    const BoxId rect = build_rect_box(id, source.type, source.log_x + 20, source.log_y + 20);
    editor.set_rect(element_ref(rect), source.log_x + 20, source.log_y + 20, source.log_width, source.log_height);
    BoxData& copy = *editor.box(rect);
    copy.data = source.data;
    // By id as well: two fields that share a name keep their own values.
    copy.field_values = source.field_values;
    qCDebug(lcElements).noquote() << "Kästchen dupliziert:" << qs(source.type) << "(ID=" << raw(id) << ")";

    // Layout and geometry run once size, data and field values are in place, so that they work
    // from the copied contents and not from those of a new box.
    layout_box_fields(rect);
    update_box_canvas_geometry(rect);
    ensure_layering_order();
}

// Takes only type and position from the source and leaves the rest as create_circlebox makes it,
// apart from the fixation, which is cleared below.
void ValueStreamTool::circlebox_copy() {
    if (!ui.context_box) return;
    const BoxData* source = model.find_box(*ui.context_box);
    if (!source || !is_circlebox_type(source->type)) return;
    const double z = world.zoom_level;
    // The type is copied out so that the string handed to create_circlebox does not live inside
    // the list that the call extends. The source pointer is not used after that call.
    const std::string type = source->type;
    // The model keeps unzoomed coordinates while creation takes canvas ones, so the shift is added
    // before scaling: log_x 100 at zoom 1.5 gives (100 + 20) * 1.5 = 180. The copy thus lies 20
    // logical units away at any zoom.
    const auto rect = create_circlebox(type, (source->log_x + 20) * z, (source->log_y + 20) * z);
    if (BoxData* copy = rect ? editor.box(*rect) : nullptr) {
        // Clears every trace of a fixation, the flag as well as the target's type, ids and
        // fixpoint, so no later update can tie the copy to an element through a leftover field.
        copy->is_marker_fixated = false;
        copy->fixated_target_type.reset();
        copy->fixated_target_id.reset();
        copy->fixpoint_key.reset();
        copy->fixated_target_persistent_id.reset();
        // Port links are keyed by element and port index, so each port is looked up in turn. Only
        // the list of connections is emptied; the link entry itself stays, and a port without an
        // entry is skipped.
        for (int i = 0; i < static_cast<int>(views.box(BoxId{copy->id})->ports.size()); ++i)
            if (auto link = reg.port_links.find({element_ref(BoxId{copy->id}), i}); link != reg.port_links.end())
                link->second.connections.clear();
        update_box_canvas_geometry(*rect);
    }
    ensure_layering_order();
}

void ValueStreamTool::rhomb_copy() {
    if (!ui.context_rhomb_id) return;
    const RhombData* found = model.find_rhomb(*ui.context_rhomb_id);
    if (!found) return;
    // Taken by value because create_rhomb extends the list found points into; the symbol and label
    // are still needed after it.
    const RhombData source = *found;
    const double z = world.zoom_level;
    const int id = create_rhomb(source.dict_rhomb_type, (source.dict_rhomb_log_x + 20) * z,
                                 (source.dict_rhomb_log_y + 20) * z);
    RhombData* copy = editor.rhomb(id);
    if (!copy) return;
    // An empty key means the source has no symbol of its own to pass on, so the copy keeps the one
    // it got at creation.
    if (!source.dict_rhomb_symbol_key.empty()) copy->dict_rhomb_symbol_key = source.dict_rhomb_symbol_key;
    // The text goes to the model field and the canvas label in one call, which keeps the stored
    // and the shown text the same.
    set_shown_text(copy->dict_rhomb_label_text, views.rhomb(id)->label, source.dict_rhomb_label_text);
    update_rhomb_canvas_geometry(id);
    ensure_layering_order();
}

void ValueStreamTool::conn_copy() {
    if (!ui.context_connector) return;
    const ConnectorData* found = model.find_connector(*ui.context_connector);
    if (!found) return;
    const ConnectorData source = *found;
    const double z = world.zoom_level;
    // Both ends move by the same 20 units, so length and direction stay: (0, 0) to (100, 50)
    // becomes (20, 20) to (120, 70) before zoom is applied.
    const ConnectorId id = create_connector(source.type, (source.start.log_x + 20) * z, (source.start.log_y + 20) * z,
                                     (source.end.log_x + 20) * z, (source.end.log_y + 20) * z);
    // Creating selects the new end for the next click on a port; a copy is
    // not being drawn, so nothing may dock it by surprise.
    connector_reset_state();
    ConnectorData* copy = editor.connector(id);
    if (!copy) return;
    if (!source.symbol_key.empty()) copy->symbol_key = source.symbol_key;
    // Both have the labels of their type.
    const ConnectorView& shown = *views.connector(ConnectorId{copy->id});
    // A label item is optional and depends on the connector type, so each text is set only where
    // the copy has an item to show it.
    if (shown.top_label) set_shown_text(copy->top_text, shown.top_label, source.top_text);
    if (shown.fifo_label) set_shown_text(copy->fifo_text, shown.fifo_label, source.fifo_text);
    if (shown.menge_label) set_shown_text(copy->menge_text, shown.menge_label, source.menge_text);
    if (shown.haeufigkeit_label) set_shown_text(copy->haeufigkeit_text, shown.haeufigkeit_label, source.haeufigkeit_text);
    // Leaves both ends without a port before the geometry update, so the copy is drawn from its
    // own shifted end points and not from a docked one.
    copy->start.port.reset();
    copy->end.port.reset();
    update_connector_canvas_geometry(id);
    ensure_layering_order();
}

void ValueStreamTool::frame_copy() {
    if (!ui.context_frame_id) return;
    const FrameData* found = model.find_frame(*ui.context_frame_id);
    if (!found) return;
    const FrameData source = *found;
    const double z = world.zoom_level;
    create_frame((source.log_x + 20) * z, (source.log_y + 20) * z);
    // The result of create_frame is not used here; the frame with the highest id is taken as the
    // new one, wherever it stands in the list.
    const FrameData* newest = nullptr;
    for (const auto& f : model.frames)
        if (!newest || f.id > newest->id) newest = &f;
    FrameData* copy = newest ? editor.frame(typed_id(*newest)) : nullptr;
    if (!copy) return;
    const FrameId id = typed_id(*copy);
    // Position stays as creation stored it; only width and height come from the source. This has
    // to precede the geometry update, which draws the frame from the model.
    editor.set_rect(element_ref(id), copy->log_x, copy->log_y, source.log_width, source.log_height);
    set_shown_text(copy->title, views.frame(id)->text, source.title);
    update_frame_canvas_geometry(id);
    ensure_layering_order();
}

void ValueStreamTool::swimlane_copy() {
    if (!ui.context_swimlane_id) return;
    const SwimlaneData* found = model.find_swimlane(*ui.context_swimlane_id);
    if (!found) return;
    // Text and height are read out before create_swimlane adds to the list, since found may not be
    // valid afterwards. An empty text is replaced by the standard caption.
    const std::string text = found->dict_swimlane_text.empty() ? "Swimlane Fachbereich ABC" : found->dict_swimlane_text;
    const double height = found->dict_swimlane_log_height;
    const double z = world.zoom_level;
    // Unlike the other kinds, the copy does not follow the source's x: it starts at 20 logical
    // units from the left and moves only downwards, by 40.
    const SwimlaneId id = create_swimlane(20 * z, (found->dict_swimlane_log_y + 40) * z);
    SwimlaneData* copy = editor.swimlane(id);
    SwimlaneView* v = views.swimlane(id);
    if (!copy || !v) return;
    copy->dict_swimlane_text = text;
    editor.set_height(element_ref(id), height);

    // Redrawn for the new height where the creation put the label box; the
    // next swimlane update pins it to the visible left edge like the others.
    const std::vector<double> box = canvas.coords(v->rect);
    // Fewer than four coordinates means there is no rectangle to read; the new lane then stays in
    // the model with its text and height, but nothing is redrawn.
    if (box.size() < 4) return;
    const double x1 = box[0], y1 = box[1], x2 = box[2];
    // The top edge stays and the bottom follows the copied height: y1 = 60, height 200 and zoom
    // 1.5 give y2 = 360. The label width w is the one creation chose.
    const double y2 = y1 + height * z, w = x2 - x1;
    canvas.set_coords(v->rect, {x1, y1, x2, y2});
    canvas.set_coords(v->topline, {x1, y1, x1 + (world.canvas_width_log - 40) * z, y1});
    // Centres the handle on the new bottom edge; its size scales with the zoom like the rest of
    // the lane.
    const double h = HANDLE_SIZE * z, mid = (x1 + x2) / 2;
    canvas.set_coords(v->handle, {mid - h, y2 - h, mid + h, y2 + h});
    // The image is rendered for the new size and kept in the view as well as on the canvas item,
    // then centred in the label box.
    v->shown_image = create_vertical_textimage(text, 1.5 * normal_text_size(z), COLOR_TEXT_1, w, y2 - y1);
    canvas.set_image(v->text_image, v->shown_image);
    canvas.set_coords(v->text_image, {mid, (y1 + y2) / 2});
    ensure_layering_order();
}

void ValueStreamTool::meander_copy() {
    if (!ui.context_meander_id) return;
    const MeanderData* found = model.find_meander(*ui.context_meander_id);
    if (!found) return;
    const MeanderData source = *found;
    const double z = world.zoom_level;
    // Creation gets only the first base point; set_points below then writes both, which replaces
    // whatever second point creation chose.
    const int id = create_meander(source.dict_meander_type, (source.dict_meander_log_x1 + 40) * z,
                                   (source.dict_meander_log_y1 + 40) * z);
    MeanderData* copy = editor.meander(id);
    if (!copy) return;
    // Both base points shift by the same amount, so a slanted source keeps its shape.
    editor.set_points({ElementKind::Meander, id}, source.dict_meander_log_x1 + 40, source.dict_meander_log_y1 + 40,
                      source.dict_meander_log_x2 + 40, source.dict_meander_log_y2 + 40);
    const MeanderView& v = *views.meander(id);
    set_shown_text(copy->dict_meander_text, v.text, source.dict_meander_text);
    update_meander_canvas_geometry(id);
    // Raised last, after the geometry update, so that both handles lie above the lines and can be
    // grabbed.
    canvas.raise(v.handle_start);
    canvas.raise(v.handle_end);
}

void ValueStreamTool::meander_sum_copy() {
    if (!ui.context_meander_sum_id) return;
    const MeanderSumData* found = model.find_meander_sum(*ui.context_meander_sum_id);
    if (!found) return;
    const MeanderSumData source = *found;
    const char* const names[] = {"left_top", "left_bottom", "mid", "right_top", "right_bottom"};
    std::vector<std::string> texts;
    // The field texts are looked up through the source's id before the copy exists, in the order
    // of names, so index i below pairs each text with its field.
    for (const char* name : names) texts.push_back(meander_sum_field_text(source.id, name));

    const double z = world.zoom_level;
    const int id = create_meander_sum((source.log_x + 20) * z, (source.log_y + 20) * z);
    MeanderSumData* copy = editor.meander_sum(id);
    if (!copy) return;
    editor.set_rect({ElementKind::MeanderSum, id}, copy->log_x, copy->log_y, source.log_width, source.log_height);
    copy->manual_top_value = source.manual_top_value;
    copy->manual_bottom_value = source.manual_bottom_value;
    // Computed values are not taken over: they are emptied here and worked out again at the end
    // from the copied lists of meander ids.
    copy->auto_top_value.clear();
    copy->auto_bottom_value.clear();
    // A source without a stored mode counts as "auto", so the copy always ends up with a mode
    // written out.
    copy->display_top_mode = source.display_top_mode.empty() ? "auto" : source.display_top_mode;
    copy->display_bottom_mode = source.display_bottom_mode.empty() ? "auto" : source.display_bottom_mode;
    // The copied sum adds up the same meanders as its source. The lists are separate from now on,
    // so changing one leaves the other alone.
    copy->auto_top_meander_ids = source.auto_top_meander_ids;
    copy->auto_bottom_meander_ids = source.auto_bottom_meander_ids;
    set_shown_text(copy->title, views.meander_sum(copy->id)->title, source.title);
    for (std::size_t i = 0; i < std::size(names); ++i) set_meander_sum_field(*copy, names[i], texts[i]);

    update_meander_sum_canvas_geometry(id);
    // Both automatic values are computed before the display fields are refreshed, because what the
    // fields show may depend on them through the display mode.
    recalculate_meander_sum_auto_value(id, "auto_top");
    recalculate_meander_sum_auto_value(id, "auto_bottom");
    refresh_meander_sum_display_fields(id);
}

// --- one element, the selection ---------------------------------------------------

std::optional<ElementKey> ValueStreamTool::duplicate_element(const ElementKey& element) {
    // The copy methods take no argument but read the context, so the previous context is kept and
    // put back at the end.
    const auto saved = context_element();
    set_context_element(element);
    const auto key = static_cast<ItemId>(element.key);
    // Every copy lands at the end of its kind's list.
    auto newest = [](const auto& elements, std::size_t before) -> std::optional<long long> {
        // An unchanged count means that the copy method gave up, and no id is reported. With three
        // boxes before and four after, the id of the fourth is returned.
        if (elements.size() == before) return std::nullopt;
        return static_cast<long long>(ids_of(elements).back());
    };
    std::optional<long long> made;
    switch (element.kind) {
    case ElementKind::Box: {
        const BoxData* b = model.find_box(BoxId{key});
        if (!b) break;
        const std::size_t before = model.boxes.size();
        // Each of the two methods refuses the other's boxes, so the type has to be tested here;
        // the wrong call would quietly copy nothing.
        if (is_circlebox_type(b->type)) circlebox_copy();
        else box_copy();
        made = newest(model.boxes, before);
        break;
    }
    case ElementKind::Rhomb: {
        const std::size_t before = model.rhombs.size();
        rhomb_copy();
        made = newest(model.rhombs, before);
        break;
    }
    case ElementKind::Connection: {
        const std::size_t before = model.connectors.size();
        conn_copy();
        made = newest(model.connectors, before);
        break;
    }
    case ElementKind::Frame: {
        const std::size_t before = model.frames.size();
        frame_copy();
        made = newest(model.frames, before);
        break;
    }
    case ElementKind::Swimlane: {
        const std::size_t before = model.swimlanes.size();
        swimlane_copy();
        made = newest(model.swimlanes, before);
        break;
    }
    case ElementKind::MeanderSum: {
        const std::size_t before = model.meander_sums.size();
        meander_sum_copy();
        made = newest(model.meander_sums, before);
        break;
    }
    case ElementKind::Meander: {
        const std::size_t before = model.meanders.size();
        meander_copy();
        made = newest(model.meanders, before);
        break;
    }
    }
    // Runs on every path, also after a failed copy. If there was no context before, all context
    // fields are cleared so that the element just copied does not linger there.
    if (saved) set_context_element(*saved);
    else clear_context_elements();
    if (!made) return std::nullopt;
    return ElementKey{element.kind, *made};
}

// Turns selected canvas items into elements. An element may have several items in the selection;
// the set lets it through once, while the vector keeps the order of first appearance. Items that
// no longer exist or belong to no element are dropped.
std::vector<ElementKey> ValueStreamTool::selected_elements() const {
    std::vector<ElementKey> out;
    std::set<ElementKey> seen;
    for (ItemId item : ui.selected_items) {
        if (!canvas.exists(item)) continue;
        if (auto element = element_of_item(item); element && seen.insert(*element).second) out.push_back(*element);
    }
    return out;
}

void ValueStreamTool::duplicate_context_or_selection() {
    // Declared first so that the scope spans all copies of one call, through either way out of the
    // function.
    EditScope edit(*this, "Duplizieren");
    // A list of its own, fixed before the first copy is made, so new elements cannot slip into the
    // loop below.
    const std::vector<ElementKey> selected = selected_elements();
    if (selected.empty()) {
        if (auto element = context_element()) duplicate_element(*element);
        return;
    }
    // The copies become the selection, so pressing again copies the copies
    // one step further instead of stacking them on the same spot.
    std::vector<ItemId> items;
    for (const ElementKey& element : selected) {
        const auto copy = duplicate_element(element);
        if (!copy) continue;
        // Selection works on canvas items, so each copy is represented by the main item of its
        // kind, from which get_element_core_items yields the items to select. An element without a
        // copy drops out of the new selection.
        ItemId main = 0;
        switch (copy->kind) {
        case ElementKind::Box: main = views.box(BoxId{static_cast<int>(copy->key)})->rect; break;
        case ElementKind::Connection: main = views.connector(ConnectorId{static_cast<int>(copy->key)})->line; break;
        case ElementKind::Frame: main = views.frame(FrameId{static_cast<int>(copy->key)})->rect; break;
        case ElementKind::Rhomb: main = views.rhomb(static_cast<int>(copy->key))->poly; break;
        case ElementKind::Swimlane: main = views.swimlane(SwimlaneId{static_cast<int>(copy->key)})->rect; break;
        case ElementKind::MeanderSum: main = views.meander_sum(static_cast<int>(copy->key))->frame_rect; break;
        case ElementKind::Meander: main = views.meander(static_cast<int>(copy->key))->horizontal_line; break;
        }
        for (ItemId core : get_element_core_items(main)) items.push_back(core);
    }
    set_selection(items);
}

}  // namespace quom
