/*
 * Runs the dialogs that edit an element's texts, visibility rules and symbol, and holds the plain
 * functions that prepare their contents. An edit method looks up the element, builds a request,
 * and passes it to a callback in hooks; without a callback nothing happens. Because the element
 * can vanish while the dialog is open, it is looked up again by id before anything is written.
 * Model and canvas are then updated together, followed by search highlights or sums where the text
 * matters to them.
 */
#include "session/ElementDialogs.h"
#include "view/ConnectorLabels.h"

#include "view/BoxTypes.h"
#include "fields/FieldMerge.h"
#include "fields/FieldValues.h"
#include "view/Constants.h"
#include "view/SymbolImages.h"
#include "session/ValueStreamTool.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace quom {

namespace {

// The rules that can be given to many fields at once. FIELD_VISIBILITY_EINRICHTEN is not among
// them, nor is the marker for individual rules, so neither can be applied in bulk.
bool is_bulk_value(const std::string& v) {
    return v == FIELD_VISIBILITY_IMMER || v == FIELD_VISIBILITY_WENN_GEFUELLT || v == FIELD_VISIBILITY_EDITIEREN;
}

// The upper bound is included: last = 7 yields eight keys, ending in 00 to 07. Two digits are the
// minimum width, and the buffer has room for any int.
std::vector<std::string> numbered(const std::string& prefix, int last) {
    std::vector<std::string> keys;
    for (int i = 0; i <= last; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d", i);
        keys.push_back(prefix + buf);
    }
    return keys;
}

// Takes the list by value, so it can insert at the front and hand back its own copy.
std::vector<std::string> with_first(std::string first, std::vector<std::string> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

bool is_text_item(const Canvas& canvas, ItemId id) {
    const Item* item = canvas.item(id);
    return item && item->kind == ItemKind::Text;
}

// An element's text and the item that shows it; null when the element is gone.
using TextPlace = std::pair<std::string*, ItemId>;

// Asks for the new content of one element text through a one-field dialog
// and sets it; false when cancelled, emptied or the element went away
// meanwhile (it is looked up again after the dialog).
bool edit_one_text(ValueStreamTool& tool, const std::function<TextPlace()>& locate, const char* title,
                   const char* label, double dlg_x, double dlg_y) {
    const TextPlace before = locate();
    if (!tool.hooks.ask_text_dialog || !before.first || !is_text_item(tool.canvas, before.second)) return false;
    const auto answer =
        tool.hooks.ask_text_dialog({title, {{label, *before.first}}, dialog_position(dlg_x, dlg_y)});
    // empty() asks whether the answer holds any texts, not whether the typed text is blank: an
    // answer with one empty string passes and is set as it is.
    if (!answer || answer->empty()) return false;
    // The pointer from before the dialog is not used again, since the list may have changed
    // meanwhile; the item is checked anew for the same reason.
    const TextPlace after = locate();
    if (!after.first || !is_text_item(tool.canvas, after.second)) return false;
    tool.set_shown_text(*after.first, after.second, answer->front());
    return true;
}

}  // namespace

// Makes a screen position fit for int. NaN and infinity become 0, and the clamp to one billion
// keeps the cast defined, as converting a double outside the range of int is not. Fractions are
// cut towards zero: 12.9 gives 12 and -12.9 gives -12.
DialogPosition dialog_position(double screen_x, double screen_y) {
    auto whole = [](double v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::trunc(std::clamp(v, -1.0e9, 1.0e9)));
    };
    return {whole(screen_x), whole(screen_y)};
}

std::string box_dialog_title(const std::string& box_type) {
    return "Kästchen-Textfelder bearbeiten – " + box_type_display_name(box_type);
}

// Gives the rule to work with: a field with no rule or with an unknown value counts as
// FIELD_VISIBILITY_IMMER.
std::string box_dialog_effective_rule(const FieldTextMap& rules, const std::string& field_id) {
    const std::string* rule = rules.get(field_id);
    if (!rule || !is_known_visibility_value(*rule)) return FIELD_VISIBILITY_IMMER;
    return *rule;
}

// Stricter than box_dialog_effective_rule about unknown values: a field without a rule is listed,
// but one with an unrecognised rule is not, and neither is one set to FIELD_VISIBILITY_EINRICHTEN.
bool is_listed_in_box_dialog(const FieldTextMap& rules, const std::string& field_id) {
    const std::string* rule = rules.get(field_id);
    return !rule || (is_known_visibility_value(*rule) && *rule != FIELD_VISIBILITY_EINRICHTEN);
}

// Finds the rule to preselect for all fields. The first listed field is left out, just as in
// apply_box_dialog_bulk_choice, so at least two are needed. For fields a, b and c, equal rules on
// b and c give that rule whatever a has; different ones give BULK_VISIBILITY_INDIVIDUAL.
std::string box_dialog_initial_bulk_visibility(const FieldTextMap& rules,
                                               const std::vector<std::string>& listed_field_ids) {
    if (listed_field_ids.size() < 2) return BULK_VISIBILITY_INDIVIDUAL;
    const std::string first = box_dialog_effective_rule(rules, listed_field_ids[1]);
    for (std::size_t i = 2; i < listed_field_ids.size(); ++i)
        if (box_dialog_effective_rule(rules, listed_field_ids[i]) != first) return BULK_VISIBILITY_INDIVIDUAL;
    // Even a rule shared by all counts as individual if it cannot be chosen in bulk.
    return is_bulk_value(first) ? first : BULK_VISIBILITY_INDIVIDUAL;
}

// Changes rules only for a real bulk value; no choice, or the individual marker, leaves each
// field's rule as it was. Starts at index 1, so the first listed field keeps its own rule.
void apply_box_dialog_bulk_choice(FieldTextMap& rules, const std::vector<std::string>& listed_field_ids,
                                  const std::optional<std::string>& chosen) {
    if (!chosen || !is_bulk_value(*chosen)) return;
    for (std::size_t i = 1; i < listed_field_ids.size(); ++i) rules.insert_or_assign(listed_field_ids[i], *chosen);
}

// Both lists hold four captions in the order top, FIFO, amount, frequency. edit_connection_labels
// picks them by index, so this order must match the one in its labels_of.
std::vector<std::string> connection_label_captions(const std::string& conn_type) {
    if (is_flow(connector_kind(conn_type)))
        return {"Bedingung:", "FIFO:", "T&B-Mengen:", "Häufigkeit:"};
    return {"Text oben:", "Text 1 unten:", "Text 2 unten:", "Text 3 unten:"};
}

// The keys set the order of the choices in the dialog, with the unclear symbol in front: nine for
// material, five for information. Other kinds get just the two unclear ones.
std::vector<std::string> rhomb_symbol_keys(const std::string& rhomb_type) {
    switch (rhomb_kind(rhomb_type)) {
    case RhombKind::Material: return with_first("unklar_blau", numbered("rhomb_material_", 7));
    case RhombKind::Information: return with_first("unklar_gelb", numbered("rhomb_information_", 3));
    default: return {"unklar_blau", "unklar_gelb"};
    }
}

// Material connectors get 19 keys, numbered 00 to 17 after the unclear symbol, and information
// connectors 18. A key without an image does no harm, as symbol_choices leaves it out.
std::vector<std::string> connection_symbol_keys(const std::string& conn_type) {
    switch (connector_kind(conn_type)) {
    case ConnectorKind::PushMaterial: return with_first("unklar_blau", numbered("push_material_", 17));
    case ConnectorKind::PullMaterial: return with_first("unklar_blau", numbered("pull_material_", 17));
    case ConnectorKind::PushInfo: return with_first("unklar_gelb", numbered("push_info_", 16));
    case ConnectorKind::PullInfo: return with_first("unklar_gelb", numbered("pull_info_", 16));
    default: return {"unklar_grau", "verbinder"};
    }
}

QImage symbol_preview(const QImage& master) {
    if (master.isNull() || master.width() <= 0) return {};
    // Scales to a width of 64 and keeps the proportions: 200 by 100 gives 64 by 32. A very flat
    // image such as 1000 by 5 would come out at height 0, so at least 1 is used.
    const int height = std::max(1, static_cast<int>(static_cast<long long>(master.height()) * 64 / master.width()));
    return master.scaled(64, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Keeps the order of keys and skips those without a master image or a usable preview, so the
// result may be shorter than the list or empty.
std::vector<SymbolChoice> symbol_choices(const SymbolImages& symbols, const std::vector<std::string>& keys) {
    std::vector<SymbolChoice> out;
    for (const auto& key : keys) {
        const QImage* master = symbols.master(key);
        if (!master) continue;
        QImage preview = symbol_preview(*master);
        if (preview.isNull()) continue;
        out.push_back({key, std::move(preview)});
    }
    return out;
}

// --- the dialogs of the owner object -----------------------------------------

void ValueStreamTool::edit_box_fields(BoxId box_id, double dlg_x, double dlg_y) {
    BoxData* box = editor.box(box_id);
    if (!box || !hooks.ask_box_fields) return;
    const std::string box_type = box->type;
    // Must stay alive and unchanged until the end of the method, since listed holds pointers into
    // it.
    const MergedFieldDefinitionList defs = get_box_field_definitions(fields, box_type);
    if (defs.empty()) return;
    FieldTextMap rules;
    // Works on a copy of the type's rules, so cancelling the dialog leaves the stored ones
    // untouched.
    if (const FieldTextMap* stored = fields.field_visibility_rules.get(box_type)) rules = *stored;
    std::vector<const MergedFieldDefinition*> listed;
    std::vector<std::string> listed_ids;
    for (const auto& def : defs)
        if (is_listed_in_box_dialog(rules, def.field_id)) {
            listed.push_back(&def);
            listed_ids.push_back(def.field_id);
        }
    if (listed.empty()) return;

    FieldTextMap data = box->data;
    FieldTextMap values = box->field_values;
    // Boxes that have only data keyed by field name get their values by field id built from it;
    // they are stored with the box once the dialog is confirmed.
    if (values.empty()) values = build_field_values_from_legacy_data(fields, box_type, data);

    BoxFieldsDialogRequest request;
    request.title = box_dialog_title(box_type);
    request.position = dialog_position(dlg_x, dlg_y);
    request.bulk_visibility = box_dialog_initial_bulk_visibility(rules, listed_ids);
    for (const MergedFieldDefinition* def : listed) {
        std::string text;
        // The value stored under the field id comes first, then the one under the field name; a
        // field found in neither opens empty.
        if (const std::string* v = values.get(def->field_id)) text = *v;
        else if (const std::string* d = data.get(def->field_name)) text = *d;
        request.rows.push_back({def->field_name + ":", text});
    }

    const std::optional<BoxFieldsDialogAnswer> answer = hooks.ask_box_fields(request);
    if (!answer) return;
    // The dialog ran a nested event loop: the box may be gone by now.
    box = editor.box(box_id);
    if (!box) return;

    // Row i of the dialog belongs to listed[i]. A shorter answer leaves the remaining fields
    // unchanged, and extra texts are ignored.
    for (std::size_t i = 0; i < listed.size() && i < answer->texts.size(); ++i) {
        values.insert_or_assign(listed[i]->field_id, answer->texts[i]);
        // Data is keyed by name, so if two listed fields share one, the later text stays there,
        // while values keeps both under their ids.
        data.insert_or_assign(listed[i]->field_name, answer->texts[i]);
    }
    apply_box_dialog_bulk_choice(rules, listed_ids, answer->chosen_bulk_visibility);
    // Written back after every confirmed dialog, also without a bulk choice, and before the
    // geometry updates below, which need the new rules.
    fields.field_visibility_rules.insert_or_assign(box_type, std::move(rules));
    box->field_values = std::move(values);
    box->data = std::move(data);

    // The rules belong to the type, so every box of it may change its height.
    for (BoxId key : box_ids(model)) {
        // The type was copied out before the dialog, so the comparison does not depend on the box
        // that was edited.
        const BoxData* other = model.find_box(key);
        if (other && other->type == box_type) update_box_canvas_geometry(key);
    }
    // Redrawing and search come after the loop, once for all boxes, because both need the final
    // positions.
    redraw_moved();
    refresh_search_highlights();
    refresh_search_after_geometry_update();
}

// Sets texts by field id without a dialog. Fields not mentioned keep their values and the
// visibility rules stay as they are, so only this one box needs new geometry.
void ValueStreamTool::set_box_field_texts(BoxId box_id, const std::vector<std::pair<std::string, std::string>>& texts) {
    BoxData* box = editor.box(box_id);
    if (!box || texts.empty()) return;
    const MergedFieldDefinitionList defs = get_box_field_definitions(fields, box->type);
    FieldTextMap values = box->field_values;
    if (values.empty()) values = build_field_values_from_legacy_data(fields, box->type, box->data);
    for (const auto& [field_id, text] : texts) {
        values.insert_or_assign(field_id, text);
        // Data is keyed by name, so the name is looked up through the definitions. An id without a
        // definition is still stored in field_values but leaves data alone.
        for (const auto& def : defs)
            if (def.field_id == field_id) box->data.insert_or_assign(def.field_name, text);
    }
    box->field_values = std::move(values);
    update_box_canvas_geometry(box_id);
    redraw_moved();
    refresh_search_highlights();
    refresh_search_after_geometry_update();
}

void ValueStreamTool::edit_rhomb_label(int rhomb_id, double dlg_x, double dlg_y) {
    // Called once before and once after the dialog, so it finds the rhomb by id each time instead
    // of holding on to a pointer.
    auto locate = [&]() -> TextPlace {
        RhombData* r = editor.rhomb(rhomb_id);
        return r ? TextPlace{&r->dict_rhomb_label_text, views.rhomb(rhomb_id)->label} : TextPlace{};
    };
    if (!edit_one_text(*this, locate, "Rauten-Textfeld bearbeiten", "Name/Menge:", dlg_x, dlg_y)) return;
    refresh_search_highlights();
}

void ValueStreamTool::edit_frame_text(FrameId frame_id, double dlg_x, double dlg_y) {
    // Needs both the frame's data and its view; if either is missing, the empty place makes
    // edit_one_text stop without a change.
    auto locate = [&]() -> TextPlace {
        FrameData* f = editor.frame(frame_id);
        const FrameView* v = views.frame(frame_id);
        return f && v ? TextPlace{&f->title, v->text} : TextPlace{};
    };
    if (!edit_one_text(*this, locate, "Rahmen-Beschriftung bearbeiten", "Text:", dlg_x, dlg_y)) return;
    refresh_search_highlights();
}

void ValueStreamTool::edit_meander_text(int meander_id, double dlg_x, double dlg_y) {
    auto locate = [&]() -> TextPlace {
        MeanderData* m = editor.meander(meander_id);
        const MeanderView* v = views.meander(meander_id);
        return m && v ? TextPlace{&m->dict_meander_text, v->text} : TextPlace{};
    };
    if (!edit_one_text(*this, locate, "Meander-Beschriftung (= Zeiten) bearbeiten", "Durchlaufzeit:", dlg_x, dlg_y))
        return;
    // Sums may count this meander's time, so they are recomputed once the new text is stored; a
    // cancelled dialog returns before this.
    refresh_meander_sum_auto_values_for_meander(meander_id);
    refresh_search_highlights();
}

void ValueStreamTool::edit_swimlane_text(SwimlaneId swimlane_id, double dlg_x, double dlg_y) {
    const SwimlaneData* opened = model.find_swimlane(swimlane_id);
    if (!opened || !hooks.ask_text_dialog) return;
    // The image is sized for the zoom level the user saw when opening.
    const double z = world.zoom_level;
    const auto answer = hooks.ask_text_dialog({"Swimlane-Beschriftung bearbeiten",
                                               {{"Text:", opened->dict_swimlane_text}},
                                               dialog_position(dlg_x, dlg_y)});
    // Data and view are fetched again after the dialog; opened is not touched any more, since the
    // lane may have been removed.
    SwimlaneData* sl = editor.swimlane(swimlane_id);
    SwimlaneView* v = views.swimlane(swimlane_id);
    if (!answer || answer->empty() || !sl || !v) return;

    // Unlike the other texts, this one is trimmed, and a blank entry keeps the old caption. The
    // image is rendered again either way.
    const std::string typed = trim_field_text(answer->front());
    if (!typed.empty()) sl->dict_swimlane_text = typed;
    v->shown_image = create_vertical_textimage(sl->dict_swimlane_text, 1.5 * normal_text_size(z), COLOR_TEXT_1,
                                                sl->dict_swimlane_log_width * z, sl->dict_swimlane_log_height * z);
    // If the item is still an image, it only gets the new picture and keeps its id and place.
    // Otherwise a new image item is created and takes over the role of the old one.
    const Item* item = canvas.item(v->text_image);
    if (item && item->kind == ItemKind::Image) {
        canvas.set_image(v->text_image, v->shown_image);
    } else {
        ItemOptions image;
        image.image = v->shown_image;
        const ItemId made =
            canvas.create_image(sl->dict_swimlane_log_x * z, sl->dict_swimlane_log_y * z, image,
                                {"swimlane", "swimlane_" + std::to_string(raw(swimlane_id)), "swimlane_textimage"});
        // Has to come before the assignment below, since it needs the old item id that
        // v->text_image still holds.
        views.replace_item(v->text_image, made, element_ref(swimlane_id));
        v->text_image = made;
    }
    ensure_layering_order();
}

void ValueStreamTool::edit_connection_labels(ConnectorId conn_id, double dlg_x, double dlg_y) {
    const ConnectorData* c = model.find_connector(conn_id);
    if (!c || !hooks.ask_connection_labels) return;
    const std::vector<std::string> captions = connection_label_captions(c->type);
    // The labels the type has, in dialog order: (text, item) of each.
    auto labels_of = [this](ConnectorData& r) {
        std::vector<TextPlace> shown;
        const ConnectorView& v = *views.connector(ConnectorId{r.id});
        const std::pair<std::string*, std::optional<ItemId>> places[] = {
            {&r.top_text, v.top_label}, {&r.fifo_text, v.fifo_label}, {&r.menge_text, v.menge_label},
            {&r.haeufigkeit_text, v.haeufigkeit_label}};
        // Always yields four places. A label the type lacks becomes an empty place instead of
        // being left out, so index i still fits captions and label_slots.
        for (const auto& [text, item] : places)
            shown.push_back(item && is_text_item(canvas, *item) ? TextPlace{text, *item} : TextPlace{});
        return shown;
    };
    ConnectionLabelsRequest request;
    request.title = "Verbinder-Textfelder bearbeiten";
    request.position = dialog_position(dlg_x, dlg_y);
    const std::vector<TextPlace> before = labels_of(*editor.connector(conn_id));
    const auto label_slots = connector_label_slots(*views.connector(conn_id), *c);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!before[i].first) continue;
        // A label never filled opens empty, its placeholder as the hint.
        const std::string& text = *before[i].first;
        const bool unfilled = connector_label_unfilled(text, label_slots[i].placeholder);
        request.rows.push_back({captions[i], unfilled ? std::string() : text, label_slots[i].placeholder});
    }
    if (request.rows.empty()) return;

    const std::optional<ConnectionLabelsAnswer> answer = hooks.ask_connection_labels(request);
    if (!answer) return;
    ConnectorData* after = editor.connector(conn_id);
    if (!after) return;
    // Counts only labels that are shown, as the request did. With just the first and third label
    // present, rows 0 and 1 belong to places 0 and 2.
    std::size_t row = 0;
    for (const TextPlace& place : labels_of(*after)) {
        if (!place.first) continue;
        // Clearing wins over any texts in the answer. Without it, a label that has no matching row
        // keeps its text.
        if (answer->clear_contents) set_shown_text(*place.first, place.second, "");
        else if (row < answer->texts.size()) set_shown_text(*place.first, place.second, answer->texts[row]);
        ++row;
    }
    // Emptied labels show their hints again, so they stay there to be edited.
    update_connector_canvas_geometry(conn_id);
    refresh_search_highlights();
}

void ValueStreamTool::edit_rhomb_symbol(int rhomb_id, double dlg_x, double dlg_y) {
    const RhombData* r = model.find_rhomb(rhomb_id);
    if (!r || !hooks.ask_symbol) return;
    std::vector<SymbolChoice> choices = symbol_choices(symbols, rhomb_symbol_keys(r->dict_rhomb_type));
    // Without any usable symbol image there is nothing to choose from, so no dialog opens.
    if (choices.empty()) return;
    const std::optional<std::string> key =
        hooks.ask_symbol({"Rauten-Symbol auswählen", std::move(choices), dialog_position(dlg_x, dlg_y)});
    RhombData* rhomb = editor.rhomb(rhomb_id);
    if (!key || !rhomb) return;
    // Only the key is stored; the geometry update after it brings the canvas in line with the new
    // choice.
    rhomb->dict_rhomb_symbol_key = *key;
    update_rhomb_canvas_geometry(rhomb_id);
}

void ValueStreamTool::edit_connection_symbol(ConnectorId conn_id, double dlg_x, double dlg_y) {
    const ConnectorData* c = model.find_connector(conn_id);
    if (!c || !hooks.ask_symbol) return;
    std::vector<SymbolChoice> choices = symbol_choices(symbols, connection_symbol_keys(c->type));
    if (choices.empty()) return;
    const std::optional<std::string> key =
        hooks.ask_symbol({"Verbinder-Symbol auswählen", std::move(choices), dialog_position(dlg_x, dlg_y)});
    // Looked up again because c may be stale after the dialog. A cancelled choice or a vanished
    // connector ends here with nothing changed.
    ConnectorData* conn = editor.connector(conn_id);
    if (!key || !conn) return;
    // Set before the geometry update, so that the connector is redrawn with the new key and not
    // the previous one.
    conn->symbol_key = *key;
    update_connector_canvas_geometry(conn_id);
}

}  // namespace quom
