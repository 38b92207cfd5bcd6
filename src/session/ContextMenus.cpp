/*
 * Turns a right click into a context menu and carries out some of its commands. The items near the
 * pointer are searched, the tags of the last hit tell which element it belongs to, and that
 * element is stored in the ui state before the menu opens. The commands take no arguments: they
 * read the stored element and stop when it is unset or gone from the model. Commands that change
 * the look alter the model first and then have the geometry redrawn from it.
 */
#include "session/ContextMenus.h"

#include "view/BoxTypes.h"
#include "fields/FieldMerge.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <charconv>

namespace quom {

namespace {

using Tool = ValueStreamTool;

// Matches only at the start of a tag and returns the first hit in tag order. The pointer leads
// into the given list, so it is valid only as long as that list is unchanged.
const std::string* first_tag_with_prefix(const std::vector<std::string>& tags, const std::string& prefix) {
    for (const auto& t : tags)
        if (t.rfind(prefix, 0) == 0) return &t;
    return nullptr;
}

// The number after a prefix; none when anything but digits follows.
std::optional<int> number_after(const std::string& tag, std::size_t prefix_length) {
    // The tag must be at least as long as the prefix. With a prefix length of 6, rhomb_12 gives
    // 12, while rhomb_ and rhomb_12x give nothing; a number too large for an int gives nothing
    // either.
    int value = 0;
    const char* first = tag.data() + prefix_length;
    const char* last = tag.data() + tag.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
    return value;
}

bool is_flow_type(const std::string& type) { return is_flow(connector_kind(type)); }

// "push_material_03" <-> "pull_material_03"; other keys stay.
std::string switched_symbol_key(const std::string& key) {
    // Both directions are listed, so the loop has to return at the first match; going on would
    // turn a push key into pull and straight back.
    static const std::pair<const char*, const char*> swaps[] = {{"push_material_", "pull_material_"},
                                                                 {"pull_material_", "push_material_"},
                                                                 {"push_info_", "pull_info_"},
                                                                 {"pull_info_", "push_info_"}};
    for (auto [from, to] : swaps) {
        const std::string prefix = from;
        if (key.rfind(prefix, 0) == 0) return to + key.substr(prefix.size());
    }
    return key;
}

}  // namespace

// Built once, on the first call, and shared from then on. The names have to match those returned
// by context_menu_name. An entry without text and command sets the delete command apart from the
// rest. Marker boxes use the delete command of ordinary boxes but have no entry for clearing
// texts.
const std::vector<ContextMenuDef>& context_menus() {
    static const std::vector<ContextMenuDef> menus = {
        {"box_menu",
         {{"Kästchen duplizieren", &Tool::box_copy},
          {"Text löschen", &Tool::box_clear_text},
          {},
          {"Kästchen löschen", &Tool::box_delete}}},
        {"circlebox_menu",
         {{"Marker/Knotenpunkt duplizieren", &Tool::circlebox_copy},
          {},
          {"Marker/Knotenpunkt löschen", &Tool::box_delete}}},
        {"rhomb_menu", {{"Raute duplizieren", &Tool::rhomb_copy}, {}, {"Raute löschen", &Tool::rhomb_delete}}},
        {"conn_menu",
         {{"Texte bearbeiten …", &Tool::conn_edit_texts},
          {"Verbinder duplizieren", &Tool::conn_copy},
          {"Push/Pull wechseln", &Tool::change_push_pull},
          {"Verbinder abdocken", &Tool::conn_detach_placeholder},
          {},
          {"Verbinder löschen", &Tool::conn_delete}}},
        {"frame_menu", {{"Rahmen duplizieren", &Tool::frame_copy}, {}, {"Rahmen löschen", &Tool::frame_delete}}},
        {"swimlane_menu",
         {{"Swimlane duplizieren", &Tool::swimlane_copy}, {}, {"Swimlane löschen", &Tool::swimlane_delete}}},
        {"meander_menu",
         {{"Meanderbogen duplizieren", &Tool::meander_copy}, {}, {"Meanderbogen löschen", &Tool::meander_delete}}},
        {"meander_sum_menu",
         {{"Meander-Summenkästchen duplizieren", &Tool::meander_sum_copy},
          {},
          {"Meander-Summenkästchen löschen", &Tool::meander_sum_delete}}},
    };
    return menus;
}

// The kind alone decides, except for boxes, where the type is looked up to tell markers from
// ordinary ones. A box that is not in the document gets the ordinary box menu.
std::string context_menu_name(const Document& d, const ElementKey& element) {
    switch (element.kind) {
    case ElementKind::Box: {
        const BoxData* box = d.find_box(BoxId{static_cast<int>(element.key)});
        return box && is_circlebox_type(box->type) ? "circlebox_menu" : "box_menu";
    }
    case ElementKind::Rhomb: return "rhomb_menu";
    case ElementKind::Connection: return "conn_menu";
    case ElementKind::Frame: return "frame_menu";
    case ElementKind::Swimlane: return "swimlane_menu";
    case ElementKind::MeanderSum: return "meander_sum_menu";
    case ElementKind::Meander: return "meander_menu";
    }
    return "box_menu";
}

// Finds the element a canvas item belongs to by the prefixes of its tags. None is returned for an
// item without a known prefix, and also when the prefix is known but the element cannot be found.
std::optional<ElementKey> ValueStreamTool::element_of_item(ItemId item) const {
    const std::vector<std::string>& tags = canvas.tags(item);
    // The first prefix met decides; an element tag that names nothing found
    // there does not fall through to a later kind.
    if (first_tag_with_prefix(tags, "box_")) {
        // The tag only tells the kind here; which box it is comes from the item itself. Connectors
        // below are handled the same way.
        if (auto box = box_of_item(item)) return ElementKey{ElementKind::Box, raw(*box)};
        return std::nullopt;
    }
    if (const std::string* t = first_tag_with_prefix(tags, "rhomb_")) {
        // The 6 is the length of the prefix rhomb_. The number counts only if the model has a
        // rhomb with that id.
        auto id = number_after(*t, 6);
        if (id && model.contains(ElementKind::Rhomb, *id)) return ElementKey{ElementKind::Rhomb, *id};
        return std::nullopt;
    }
    if (first_tag_with_prefix(tags, "conn_")) {
        if (auto line = connector_of_item(item)) return ElementKey{ElementKind::Connection, raw(*line)};
        return std::nullopt;
    }
    if (const std::string* t = first_tag_with_prefix(tags, "frame_")) {
        if (auto id = frame_for_element_tag(*t)) return ElementKey{ElementKind::Frame, raw(*id)};
        return std::nullopt;
    }
    if (const std::string* t = first_tag_with_prefix(tags, "swimlane_")) {
        if (auto id = swimlane_for_element_tag(*t)) return ElementKey{ElementKind::Swimlane, raw(*id)};
        return std::nullopt;
    }
    // Has to be tested before the plain meander prefix: a tag such as meander_sum_4 also starts
    // with meander_, so in the other order a sum box would be taken for a meander.
    if (const std::string* t = first_tag_with_prefix(tags, "meander_sum_")) {
        if (auto id = meander_sum_for_element_tag(*t)) return ElementKey{ElementKind::MeanderSum, *id};
        return std::nullopt;
    }
    if (const std::string* t = first_tag_with_prefix(tags, "meander_")) {
        if (auto id = meander_for_element_tag(*t)) return ElementKey{ElementKind::Meander, *id};
        return std::nullopt;
    }
    return std::nullopt;
}

// Needed before each new choice, as every kind has its own field and an old one would otherwise
// stay set beside the new one.
void ValueStreamTool::clear_context_elements() {
    ui.context_box.reset();
    ui.context_rhomb_id.reset();
    ui.context_connector.reset();
    ui.context_frame_id.reset();
    ui.context_swimlane_id.reset();
    ui.context_meander_sum_id.reset();
    ui.context_meander_id.reset();
}

// Clears first, so that exactly one field is set afterwards. The commands test only the field of
// their own kind and rely on the others being empty.
void ValueStreamTool::set_context_element(const ElementKey& element) {
    clear_context_elements();
    const auto key = static_cast<ItemId>(element.key);
    switch (element.kind) {
    case ElementKind::Box: ui.context_box = BoxId{key}; break;
    case ElementKind::Rhomb: ui.context_rhomb_id = key; break;
    case ElementKind::Connection: ui.context_connector = ConnectorId{key}; break;
    case ElementKind::Frame: ui.context_frame_id = FrameId{key}; break;
    case ElementKind::Swimlane: ui.context_swimlane_id = SwimlaneId{key}; break;
    case ElementKind::MeanderSum: ui.context_meander_sum_id = key; break;
    case ElementKind::Meander: ui.context_meander_id = key; break;
    }
}

// Checks each stored id against the model again, because the element may have been deleted since
// the menu was opened; then the result is none. The order of the tests does not matter as long as
// the fields were filled by set_context_element, which leaves only one set.
std::optional<ElementKey> ValueStreamTool::context_element() const {
    if (ui.context_box && model.contains(*ui.context_box))
        return ElementKey{ElementKind::Box, raw(*ui.context_box)};
    if (ui.context_rhomb_id && model.contains(ElementKind::Rhomb, *ui.context_rhomb_id))
        return ElementKey{ElementKind::Rhomb, *ui.context_rhomb_id};
    if (ui.context_connector && model.contains(*ui.context_connector))
        return ElementKey{ElementKind::Connection, raw(*ui.context_connector)};
    if (ui.context_frame_id && model.contains(*ui.context_frame_id))
        return ElementKey{ElementKind::Frame, raw(*ui.context_frame_id)};
    if (ui.context_swimlane_id && model.contains(*ui.context_swimlane_id))
        return ElementKey{ElementKind::Swimlane, raw(*ui.context_swimlane_id)};
    if (ui.context_meander_sum_id && model.contains(ElementKind::MeanderSum, *ui.context_meander_sum_id))
        return ElementKey{ElementKind::MeanderSum, *ui.context_meander_sum_id};
    if (ui.context_meander_id && model.contains(ElementKind::Meander, *ui.context_meander_id))
        return ElementKey{ElementKind::Meander, *ui.context_meander_id};
    return std::nullopt;
}

// Opens the menu for whatever lies at the pointer and returns its name, also when no popup hook is
// installed. The canvas position is used for the search and for pasting, the screen position for
// placing the menu.
std::optional<std::string> ValueStreamTool::open_context_menu_at(double canvas_x, double canvas_y, double screen_x,
                                                                  double screen_y) {
    const double r = SNAP_PICK_RADIUS;
    context_canvas_point = {canvas_x, canvas_y};  // where "Einfügen" places
    // Searches a small square instead of a single point, so thin lines can be hit too. The radius
    // is not multiplied by the zoom.
    const std::vector<ItemId> pick = canvas.find_overlapping(canvas_x - r, canvas_y - r, canvas_x + r, canvas_y + r);
    // Only the last hit is looked at. If it belongs to no element, the canvas menu opens, even if
    // other items in the square would have named one.
    const std::optional<ElementKey> element = pick.empty() ? std::nullopt : element_of_item(pick.back());
    if (!element) {
        // Empty drawing area: the menu that only pastes.
        clear_context_elements();
        if (hooks.popup_context_menu) hooks.popup_context_menu(CANVAS_MENU_NAME, screen_x, screen_y);
        return CANVAS_MENU_NAME;
    }
    // Element and screen position are stored before the hook is called, so a command chosen from
    // the menu finds them in place.
    set_context_element(*element);
    ui.context_screen = {screen_x, screen_y};
    const std::string menu = context_menu_name(model, *element);
    if (hooks.popup_context_menu) hooks.popup_context_menu(menu, screen_x, screen_y);
    return menu;
}

// --- box and connector commands ------------------------------------------------

void ValueStreamTool::box_clear_text() {
    if (!ui.context_box) return;
    const BoxId rect = *ui.context_box;
    BoxData* box = editor.box(rect);
    if (!box) return;
    const MergedFieldDefinitionList defs = get_box_field_definitions(fields, box->type);
    if (defs.empty()) return;
    for (const auto& def : defs) {
        // Each value is kept twice, under the name of the field and under its id, so both entries
        // are written together. Entries that belong to no current definition keep their value.
        box->data.insert_or_assign(def.field_name, "???");
        box->field_values.insert_or_assign(def.field_id, "???");
    }
    // The height follows the fields, so ports, docked ends and fixed markers move.
    layout_box_fields(rect);
    // The layout is done by now, so the box is drawn at its new height. What moved with it is
    // drawn next, and the search is refreshed last, when the positions are final.
    update_box_canvas_geometry(rect);
    redraw_moved();
    refresh_search_after_geometry_update();
}

void ValueStreamTool::conn_edit_texts() {
    // The model is asked as well, since the stored id may outlive its connector. The offset of 25
    // puts the editor to the right of the spot where the menu was opened.
    if (!ui.context_connector || !model.contains(*ui.context_connector)) return;
    // Beside the menu, as a double click opens it beside the pointer.
    edit_connection_labels(*ui.context_connector, ui.context_screen.first + 25, ui.context_screen.second);
    ensure_layering_order();
}

// Swaps the connector in the context between push and pull, in its data, its symbol and its tags.
// Material stays material and info stays info. A connector that is no flow, such as a box
// connector, is left as it is.
void ValueStreamTool::change_push_pull() {
    if (!ui.context_connector) return;
    const ConnectorId line = *ui.context_connector;
    ConnectorData* c = editor.connector(line);
    if (!c || !is_flow_type(c->type)) return;
    static const std::pair<const char*, const char*> switches[] = {{"pushmaterialconnector", "pullmaterialconnector"},
                                                                    {"pullmaterialconnector", "pushmaterialconnector"},
                                                                    {"pushinfoconnector", "pullinfoconnector"},
                                                                    {"pullinfoconnector", "pushinfoconnector"}};
    // The new type is collected separately and assigned after the loop. Changing the type inside
    // it would let the opposite entry match next and undo the swap.
    std::string next;
    for (auto [from, to] : switches)
        if (c->type == from) next = to;
    c->type = next;
    // Only the prefix changes, so a numbered symbol keeps its number: push_material_03 becomes
    // pull_material_03. A key without one of the four prefixes stays, and with it the symbol.
    c->symbol_key = switched_symbol_key(c->symbol_key);

    const ItemId shape = connector_view(line)->line;
    // A copy, because removing tags changes the list of the item while the loop runs over it.
    const std::vector<std::string> old_tags = canvas.tags(shape);
    for (const auto& t : old_tags) canvas.remove_tag(shape, t);
    // The type is itself one of the tags of the line, which is why they are renewed. They are put
    // back in the order create_connector uses, with the new type last.
    for (const std::string& t :
         {std::string("connection"), "conn_" + std::to_string(raw(line)), std::string("connection_line"), next})
        canvas.add_tag(shape, t);
    // Type and symbol key are already changed here, so this call is what shows the swap: the
    // dashes come or go with the type, and the picture is fetched by the new key.
    update_connector_canvas_geometry(line);
}

// Releases both ends from their ports and returns the connector to its resting look. An id that is
// no longer in the model is ignored.
void ValueStreamTool::conn_detach_placeholder() {
    if (!ui.context_connector) return;
    const ConnectorId line = *ui.context_connector;
    if (!model.contains(line)) return;
    // The port of each end is read from the connector for this call, so the port fields must still
    // be filled here; they are cleared only at the end of the method.
    for (ConnectorSide end : {ConnectorSide::Start, ConnectorSide::End}) connector_unregister_end_from_port(line, end, connector_get_end_port(line, end));
    // A detached connector is no longer the active one of the state machine.
    if (connector_ui.connection_id == line) connector_ui = ConnectorUi{};
    // Painted after the state machine has let go of the connector, so that the resting look
    // matches the state.
    connector_paint_connection_idle(line);
    // Both dots get the fill, outline and width they were created with, which removes a highlight
    // left from a selected end.
    for (ItemId dot : {connector_view(line)->start_dot, connector_view(line)->end_dot})
        canvas.configure(dot, [](ItemOptions& o) {
            o.fill = COLOR_DOTS_BLACK;
            o.outline = COLOR_DOTS_BLACK;
            o.width = 1;
        });
    // With the port fields empty, neither end names a port any more, which matches the entries
    // removed from the port table above.
    connector_clear_end_port_fields(line, ConnectorSide::Start);
    connector_clear_end_port_fields(line, ConnectorSide::End);
}

}  // namespace quom
