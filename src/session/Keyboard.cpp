/*
 * Walks, selects, scrolls to, inserts, edits and names elements by their ElementKey. The functions
 * keep no state of their own: the current element is worked out afresh from
 * tool.ui.selected_items, and selecting writes back through tool.set_selection. Stepping, settling
 * a multiple selection and finding a freshly inserted element all rest on the one order of
 * elements_in_file_order. main_item_of leads from a key to the canvas item that selecting and
 * scrolling need. A key can outlive its element, so these lookups may come back empty and their
 * callers then stop.
 */
#include "session/Keyboard.h"

#include "view/ConnectorLabels.h"

#include "view/BoxTypes.h"
#include "fields/FieldMerge.h"
#include "session/Palette.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <set>

namespace quom {

namespace {

// ElementKey carries one number for all kinds; these three narrow it to int, and to the typed id
// where the lookup wants one. They assume the key was built from an int id and don't check the
// kind.
BoxId box_key(const ElementKey& e) { return BoxId{static_cast<int>(e.key)}; }
ConnectorId connector_key(const ElementKey& e) { return ConnectorId{static_cast<int>(e.key)}; }
int int_key(const ElementKey& e) { return static_cast<int>(e.key); }

// The element kind a palette entry places.
ElementKind placed_kind(PaletteKind kind) {
    // Box and Circlebox share ElementKind::Box, so after inserting either one the new element is
    // looked for among the boxes.
    switch (kind) {
    case PaletteKind::Box:
    case PaletteKind::Circlebox: return ElementKind::Box;
    case PaletteKind::Rhomb: return ElementKind::Rhomb;
    case PaletteKind::Connector: return ElementKind::Connection;
    case PaletteKind::Frame: return ElementKind::Frame;
    case PaletteKind::Swimlane: return ElementKind::Swimlane;
    case PaletteKind::Meander: return ElementKind::Meander;
    case PaletteKind::MeanderSum: return ElementKind::MeanderSum;
    }
    // Reached just for a value outside the listed enumerators.
    return ElementKind::Box;
}

// The palette's name of an element type without its explanation in brackets
// ("Push-Materialfluss (dick, gestrichelt)" -> "Push-Materialfluss").
std::string palette_name_of(const std::string& element_type) {
    for (const auto& b : palette_buttons())
        if (b.element_type == element_type) {
            const std::size_t bracket = b.text.find(" (");
            return bracket == std::string::npos ? b.text : b.text.substr(0, bracket);
        }
    // A type without a palette entry is named by its own type string, so the caller still gets a
    // text.
    return element_type;
}

// "???" marks a field never filled: no text for assistive tools.
std::string shown(const std::string& text) { return text == "???" ? std::string() : text; }

}  // namespace

// Boxes and connectors are read straight from their lists; the other kinds go through their id
// helpers. The list is built anew on each call, so it reflects the model at that moment and must
// be fetched again after an insert or a delete.
std::vector<ElementKey> elements_in_file_order(const ValueStreamTool& tool) {
    std::vector<ElementKey> out;
    const Document& d = tool.model;
    out.reserve(d.boxes.size() + d.rhombs.size() + d.connectors.size() + d.frames.size() + d.swimlanes.size() +
                d.meanders.size() + d.meander_sums.size());
    for (const BoxData& b : d.boxes) out.push_back({ElementKind::Box, b.id});
    for (int id : ids_of(d.rhombs)) out.push_back({ElementKind::Rhomb, id});
    for (const ConnectorData& c : d.connectors) out.push_back({ElementKind::Connection, c.id});
    for (int id : ids_of(d.frames)) out.push_back({ElementKind::Frame, id});
    for (SwimlaneId id : typed_ids(d.swimlanes)) out.push_back({ElementKind::Swimlane, raw(id)});
    for (int id : ids_of(d.meanders)) out.push_back({ElementKind::Meander, id});
    for (int id : ids_of(d.meander_sums)) out.push_back({ElementKind::MeanderSum, id});
    return out;
}

// Picks one item per kind: the outline for boxes, rhombs, frames, swimlanes and sum boxes, the
// line for connectors and the horizontal line for meanders. It reads the views, not the model, so
// an element without a view gives nothing.
std::optional<ItemId> main_item_of(const ValueStreamTool& tool, const ElementKey& e) {
    const ElementViews& v = tool.views;
    switch (e.kind) {
    case ElementKind::Box:
        if (const BoxView* b = tool.box_view(box_key(e))) return b->rect;
        break;
    case ElementKind::Rhomb:
        if (const RhombView* r = v.rhomb(int_key(e))) return r->poly;
        break;
    case ElementKind::Connection:
        if (const ConnectorView* c = tool.connector_view(connector_key(e))) return c->line;
        break;
    case ElementKind::Frame:
        if (const FrameView* f = v.frame(FrameId{int_key(e)})) return f->rect;
        break;
    case ElementKind::Swimlane:
        if (const SwimlaneView* s = v.swimlane(SwimlaneId{int_key(e)})) return s->rect;
        break;
    case ElementKind::Meander:
        if (const MeanderView* m = v.meander(int_key(e))) return m->horizontal_line;
        break;
    case ElementKind::MeanderSum:
        if (const MeanderSumView* m = v.meander_sum(int_key(e))) return m->frame_rect;
        break;
    }
    return std::nullopt;
}

std::optional<Rect> element_canvas_box(const ValueStreamTool& tool, const ElementKey& element) {
    const std::optional<ItemId> item = main_item_of(tool, element);
    // The view may name an item the canvas no longer holds, so existence is checked before bbox is
    // asked.
    if (!item || !tool.canvas.exists(*item)) return std::nullopt;
    return tool.canvas.bbox(*item);
}

std::optional<ElementKey> keyboard_element(const ValueStreamTool& tool) {
    if (tool.ui.selected_items.empty()) return std::nullopt;
    // Several selected items can belong to one element; the set folds them into one key, so a box
    // selected with all its parts counts as a single element.
    std::set<ElementKey> selected;
    for (ItemId item : tool.ui.selected_items)
        if (tool.canvas.exists(item))
            if (auto e = tool.element_of_item(item)) selected.insert(*e);
    if (selected.empty()) return std::nullopt;
    // With one element selected there is no order to settle, which spares building the whole list.
    if (selected.size() == 1) return *selected.begin();
    // The set sorts by key, which need not be file order, so the walk goes through the file order
    // and takes the first key that is selected.
    for (const ElementKey& e : elements_in_file_order(tool))
        if (selected.count(e)) return e;
    return std::nullopt;
}

// An element without a main item leaves the present selection as it was.
void select_element(ValueStreamTool& tool, const ElementKey& element) {
    const std::optional<ItemId> item = main_item_of(tool, element);
    if (!item) return;
    // A connector end still chosen by the pointer would dock at the next port.
    tool.connector_reset_state();
    tool.set_selection(tool.get_element_core_items(*item));
}

std::optional<ElementKey> select_next_element(ValueStreamTool& tool, bool backwards) {
    const std::vector<ElementKey> all = elements_in_file_order(tool);
    const std::optional<ElementKey> now = keyboard_element(tool);
    // Signed on purpose: stepping back from index 0 gives -1, which an unsigned index could not
    // show. In an empty drawing this starts at 0 forwards or -1 backwards, and both fail the range
    // check below.
    std::ptrdiff_t next = backwards ? static_cast<std::ptrdiff_t>(all.size()) - 1 : 0;
    if (now) {
        const auto at = std::find(all.begin(), all.end(), *now);
        // With three elements and the last one (index 2) selected, forwards gives 3 and leaves the
        // range, backwards gives 1. A selected element missing from the list keeps the starting
        // index.
        if (at != all.end()) next = (at - all.begin()) + (backwards ? -1 : 1);
    }
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(all.size())) {
        // Past the last element the key leaves the drawing area, which then
        // starts again at the first.
        tool.clear_selection();
        return std::nullopt;
    }
    const ElementKey& e = all[static_cast<std::size_t>(next)];
    select_element(tool, e);
    scroll_element_into_view(tool, e);
    return e;
}

// The two axes are judged separately, so a view that already shows the element's full width is not
// moved sideways when it has to scroll down.
void scroll_element_into_view(ValueStreamTool& tool, const ElementKey& element) {
    const std::optional<Rect> box = element_canvas_box(tool, element);
    if (!box) return;
    Canvas& c = tool.canvas;
    const double vw = c.viewport_width(), vh = c.viewport_height();
    const Rect& region = c.scroll_region();
    const bool fits_x = box->x1 >= c.view_x() && box->x2 <= c.view_x() + vw;
    const bool fits_y = box->y1 >= c.view_y() && box->y2 <= c.view_y() + vh;
    // Centred where it fits, else its top left corner shown with a margin.
    auto start = [](double lo, double hi, double view) {
        return hi - lo <= view ? (lo + hi) / 2 - view / 2 : lo - 20;
    };
    // moveto takes a fraction of the scroll region, so the wanted left edge is measured from
    // region.x1. A box from 1000 to 1100 in a view 800 wide starts at 1050 - 400 = 650; with a
    // region from -200 to 1800 that is 850 / 2000 = 0.425. The width test keeps the division from
    // meeting zero.
    if (!fits_x && region.width() > 0)
        tool.on_canvas_xscroll_moveto((start(box->x1, box->x2, vw) - region.x1) / region.width());
    if (!fits_y && region.height() > 0) c.yview_moveto((start(box->y1, box->y2, vh) - region.y1) / region.height());
}

// Finds the new element by comparing the file order before and after the insert, since the
// creating call reports just success or failure here. An index outside the palette or a failed
// insert returns nothing.
std::optional<ElementKey> insert_palette_element_at_view_centre(ValueStreamTool& tool, int button) {
    const auto& buttons = palette_buttons();
    if (button < 0 || button >= static_cast<int>(buttons.size())) return std::nullopt;
    const PaletteButtonDef& def = buttons[static_cast<std::size_t>(button)];
    const std::vector<ElementKey> before = elements_in_file_order(tool);
    // Taken before the insert; a snapshot from later would hold the new element too and the search
    // below would find nothing.
    const std::set<ElementKey> had(before.begin(), before.end());
    {
        EditScope edit(tool);
        // Clears an earlier armed entry first, because the type and the button set next have to
        // survive until the element is created.
        tool.reset_armed_element_insert();
        tool.ui.armed_element_type = def.element_type;
        tool.set_armed_element_button(button);
        const Canvas& c = tool.canvas;
        if (!tool.create_armed_element_at_canvas(c.canvasx(c.viewport_width() / 2),
                                                  c.canvasy(c.viewport_height() / 2))) {
            // Without this the entry would stay armed after the failure and the next click could
            // still place it.
            tool.reset_armed_element_insert();
            return std::nullopt;
        }
        // A new connector waits for its end to be dragged; keys select it whole.
        tool.connector_reset_state();
    }
    // The element of the entry's kind; a problem box also brings its box connector.
    const ElementKind kind = placed_kind(def.kind);
    for (const ElementKey& e : elements_in_file_order(tool))
        if (e.kind == kind && !had.count(e)) {
            select_element(tool, e);
            return e;
        }
    return std::nullopt;
}

// The result tells whether an element was selected, not whether the dialog changed anything.
bool open_dialog_of_selection(ValueStreamTool& tool, double sx, double sy) {
    const std::optional<ElementKey> e = keyboard_element(tool);
    if (!e) return false;
    tool.reset_armed_element_insert();
    // The sum box window records its own step when it closes.
    if (e->kind == ElementKind::MeanderSum) {
        tool.edit_text_field_meander_sum(int_key(*e), sx, sy);
        return true;
    }
    {
        // The braces end the edit before the layering is restored below.
        EditScope edit(tool);
        switch (e->kind) {
        case ElementKind::Box: tool.edit_box_fields(box_key(*e), sx, sy); break;
        case ElementKind::Rhomb: tool.edit_rhomb_label(int_key(*e), sx, sy); break;
        case ElementKind::Connection: tool.edit_connection_labels(connector_key(*e), sx, sy); break;
        case ElementKind::Frame: tool.edit_frame_text(FrameId{int_key(*e)}, sx, sy); break;
        case ElementKind::Swimlane: tool.edit_swimlane_text(SwimlaneId{int_key(*e)}, sx, sy); break;
        case ElementKind::Meander: tool.edit_meander_text(int_key(*e), sx, sy); break;
        // Handled above; listed so that the switch names each kind.
        case ElementKind::MeanderSum: break;
        }
    }
    tool.ensure_layering_order();
    return true;
}

std::optional<std::string> open_context_menu_of_selection(ValueStreamTool& tool, double sx, double sy) {
    const std::optional<ElementKey> e = keyboard_element(tool);
    if (!e) return std::nullopt;
    // The context element is set before the menu opens, so that it is in place when the popup hook
    // runs.
    tool.set_context_element(*e);
    const std::string menu = context_menu_name(tool.model, *e);
    // The hook may be unset; the menu's name is returned all the same.
    if (tool.hooks.popup_context_menu) tool.hooks.popup_context_menu(menu, sx, sy);
    return menu;
}

// Reads the model, not the views. If the element is gone, both kind and text stay empty and so
// does the name.
std::string element_accessible_name(const ValueStreamTool& tool, const ElementKey& e) {
    std::string kind, text;
    switch (e.kind) {
    case ElementKind::Box:
        if (const BoxData* b = tool.model.find_box(box_key(e))) {
            kind = box_type_display_name(b->type);
            for (const MergedFieldDefinition& def : get_box_field_definitions(tool.fields, b->type))
                if (def.is_primary)
                    if (const std::string* v = b->field_values.get(def.field_id)) {
                        text = shown(*v);
                        break;
                    }
        }
        break;
    case ElementKind::Rhomb:
        if (const RhombData* rh = tool.model.find_rhomb(int_key(e))) {
            kind = palette_name_of(rh->dict_rhomb_type);
            text = shown(rh->dict_rhomb_label_text);
        }
        break;
    case ElementKind::Connection:
        if (const ConnectorData* c = tool.model.find_connector(connector_key(e))) {
            kind = palette_name_of(c->type);
            // A hint is no text, as "???" is none in a box.
            if (!connector_label_unfilled(c->top_text, "Bedingung")) text = shown(c->top_text);
        }
        break;
    case ElementKind::Frame:
        if (const FrameData* f = tool.model.find_frame(FrameId{int_key(e)})) {
            kind = "Rahmen";
            text = shown(f->title);
        }
        break;
    case ElementKind::Swimlane:
        if (const SwimlaneData* s = tool.model.find_swimlane(SwimlaneId{int_key(e)})) {
            kind = "Swimlane";
            text = shown(s->dict_swimlane_text);
        }
        break;
    case ElementKind::Meander:
        if (const MeanderData* m = tool.model.find_meander(int_key(e))) {
            // Any type other than "meander_up" is named as the lower one, so an unknown type
            // string is never read out.
            kind = palette_name_of(m->dict_meander_type == "meander_up" ? "meander_up" : "meander_down");
            text = shown(m->dict_meander_text);
        }
        break;
    case ElementKind::MeanderSum:
        if (const MeanderSumData* m = tool.model.find_meander_sum(int_key(e))) {
            kind = "DLZ-Summen-Box";
            text = shown(m->title);
        }
        break;
    }
    return text.empty() ? kind : kind + ": " + text;
}

}  // namespace quom
