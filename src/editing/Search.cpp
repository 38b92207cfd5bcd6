/*
 * Colours the drawn texts that contain the search text and puts their old fills back when the
 * search ends or runs again. The entry points copy the trimmed search_text_var into
 * search_highlight_text and set search_highlight_active; an empty text leads to the idle state. A
 * run then goes through _apply_search_highlights, which restores, collects the texts afresh and
 * colours the hits. The saved fills in search_highlight_original_fills link one run to the next,
 * so they must be restored before new ones are saved.
 */
#include "elements/BoxTypes.h"
#include "fields/FieldDefinitions.h"
#include "world/Constants.h"
#include "world/ValueStreamTool.h"

#include <QString>

#include <set>

// Text search only colours texts: nothing is selected, scrolled to or counted.
namespace quom {

namespace {

// The search goes idle: colours back, toggle shows "start" again.
void switch_search_off(ValueStreamTool& tool) {
    tool.search.search_highlight_active = false;
    tool._clear_search_highlights();
    tool._update_search_ui_state();
}

// An id without an item gives false just like one of another kind, so stored ids can be passed in
// unchecked.
bool is_text_item(const Canvas& canvas, ItemId id) {
    const Item* item = canvas.item(id);
    return item && item->kind == ItemKind::Text;
}

}  // namespace

// Needs a view for each element it walks, since the view lookups are dereferenced directly. The
// set only filters out repeated ids; the order comes from the vector.
std::vector<ItemId> ValueStreamTool::_collect_searchable_canvas_text_items() const {
    std::vector<ItemId> out;
    std::set<ItemId> seen;
    auto add = [&](std::optional<ItemId> id) {
        if (id && is_text_item(canvas, *id) && seen.insert(*id).second) out.push_back(*id);
    };
    for (const auto& [key, box] : reg.boxes) {
        if (is_circlebox_type(box.type)) continue;
        for (const auto& [label, value] : views.box(box.id)->field_items) {
            add(label);
            add(value);
        }
    }
    for (const auto& [key, c] : reg.connections) {
        const ConnectorView& v = *views.connector(c.id);
        for (const auto& label : {v.top_label, v.fifo_label, v.menge_label, v.haeufigkeit_label}) add(label);
    }
    for (const RhombData& r : model.rhombs) add(views.rhomb(r.dict_rhomb_id)->label);
    for (const auto& f : model.frames) add(views.frame(f.id)->text);
    for (const auto& m : model.meanders) add(views.meander(m.dict_meander_id)->text);
    return out;
}

void ValueStreamTool::_clear_search_highlights() {
    for (const auto& [id, fill] : search.search_highlight_original_fills)
        if (is_text_item(canvas, id)) canvas.set_fill(id, fill);
    search.search_highlight_original_fills.clear();
}

void ValueStreamTool::_apply_search_highlights() {
    // Must come first: otherwise the fill saved below for an earlier hit would be COLOR_SELECTION,
    // and that text would stay coloured after the search.
    _clear_search_highlights();
    const std::string wanted = trim_field_text(search.search_highlight_text);
    if (wanted.empty() || !search.search_highlight_active) {
        _update_search_ui_state();
        return;
    }
    // Full Unicode lower-casing, so "ÄRGER" finds "ärger".
    const QString needle = QString::fromStdString(wanted).toLower();
    for (ItemId id : _collect_searchable_canvas_text_items()) {
        const ItemOptions* options = canvas.options(id);
        if (!options) continue;
        // Saved before the fill changes, and for texts that do not match as well.
        search.search_highlight_original_fills.try_emplace(id, options->fill);
        if (QString::fromStdString(options->text).toLower().contains(needle)) canvas.set_fill(id, COLOR_SELECTION);
    }
    _update_search_ui_state();
}

// Reports true only when the search is active and the entry holds more than blanks; without a hook
// nothing happens.
void ValueStreamTool::_update_search_ui_state() {
    if (!hooks.search_ui_changed) return;
    hooks.search_ui_changed(search.search_highlight_active && !trim_field_text(search.search_text_var).empty());
}

void ValueStreamTool::_on_search_text_changed() {
    search.search_highlight_text = trim_field_text(search.search_text_var);
    if (search.search_highlight_text.empty()) {
        switch_search_off(*this);
        return;
    }
    search.search_highlight_active = true;
    _apply_search_highlights();
}

void ValueStreamTool::_start_text_search() {
    search.search_highlight_text = trim_field_text(search.search_text_var);
    search.search_highlight_active = !search.search_highlight_text.empty();
    _apply_search_highlights();
}

void ValueStreamTool::_stop_text_search() {
    search.search_highlight_text = trim_field_text(search.search_text_var);
    switch_search_off(*this);
}

// With an empty entry the toggle ends idle, whichever state it was in.
void ValueStreamTool::_toggle_text_search() {
    if (trim_field_text(search.search_text_var).empty()) {
        search.search_highlight_text.clear();
        switch_search_off(*this);
        return;
    }
    if (search.search_highlight_active) _stop_text_search();
    else _start_text_search();
}

void ValueStreamTool::_refresh_search_highlights() {
    search.search_highlight_text = trim_field_text(search.search_text_var);
    if (search.search_highlight_text.empty()) {
        switch_search_off(*this);
        return;
    }
    // Unlike typing, a refresh does not start an idle search.
    if (!search.search_highlight_active) {
        _update_search_ui_state();
        return;
    }
    _apply_search_highlights();
}

void ValueStreamTool::_refresh_search_after_geometry_update() {
    if (search.search_highlight_active && !trim_field_text(search.search_text_var).empty())
        _refresh_search_highlights();
}

}  // namespace quom
