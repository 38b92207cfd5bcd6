/*
 * Matches the typed text against the text items on the canvas and keeps the result in `search`:
 * the active flag, the hits in reading order, the current hit and the fills to put back. The entry
 * points trim search_text_var into search_highlight_text and then either switch the search off or
 * run apply_search_highlights, which rebuilds everything from scratch. That makes it repeatable
 * after a redraw or a move, when items and their places may have changed.
 */
#include "view/BoxTypes.h"
#include "fields/FieldDefinitions.h"
#include "view/Constants.h"
#include "view/ConnectorLabels.h"
#include "session/ValueStreamTool.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <set>

// Text search colours every hit and counts them; Enter and F3 go from hit to
// hit, scrolling to it and selecting its element.
namespace quom {

namespace {

// The search goes idle: colours back, toggle shows "start" again.
void switch_search_off(ValueStreamTool& tool) {
    // The flag has to fall before update_search_ui_state, which reads it. The search texts are
    // left alone here; callers set them first.
    tool.search.search_highlight_active = false;
    tool.search.hits.clear();
    tool.search.current_hit = -1;
    tool.clear_search_highlights();
    tool.update_search_ui_state();
}

// An id the canvas no longer knows counts as no text, so ids kept from before a redraw can be
// tested here.
bool is_text_item(const Canvas& canvas, ItemId id) {
    const Item* item = canvas.item(id);
    return item && item->kind == ItemKind::Text;
}

}  // namespace

// Walks the model, not the canvas, so the order is boxes, connectors, rhombs, frames, meanders,
// and `seen` drops an id met twice. Each element visited must already have its view, as the
// lookups are dereferenced unchecked. Swimlane labels are images and cannot be found this way.
std::vector<ItemId> ValueStreamTool::collect_searchable_canvas_text_items() const {
    std::vector<ItemId> out;
    std::set<ItemId> seen;
    auto add = [&](std::optional<ItemId> id) {
        if (id && is_text_item(canvas, *id) && seen.insert(*id).second) out.push_back(*id);
    };
    for (const BoxData& box : model.boxes) {
        if (is_circlebox_type(box.type)) continue;
        for (const auto& [label, value] : views.box(BoxId{box.id})->field_items) {
            add(label);
            add(value);
        }
    }
    for (const ConnectorData& c : model.connectors) {
        // A hint is no text of the diagram.
        for (const ConnectorLabelSlot& label : connector_label_slots(*views.connector(ConnectorId{c.id}), c))
            if (!connector_label_unfilled(*label.text, label.placeholder)) add(label.item);
    }
    for (const RhombData& r : model.rhombs) add(views.rhomb(r.dict_rhomb_id)->label);
    for (const auto& f : model.frames) add(views.frame(typed_id(f))->text);
    for (const auto& m : model.meanders) add(views.meander(m.dict_meander_id)->text);
    return out;
}

void ValueStreamTool::clear_search_highlights() {
    for (const auto& [id, fill] : search.search_highlight_original_fills)
        if (is_text_item(canvas, id)) canvas.set_fill(id, fill);
    // Emptied so that the next run records fresh fills; a second call in a row then changes
    // nothing.
    search.search_highlight_original_fills.clear();
}

void ValueStreamTool::apply_search_highlights() {
    // Has to come before any fill is read: otherwise the highlight colour of the last run would be
    // stored as an item's original fill and stay for good.
    clear_search_highlights();
    // Item ids are positive: 0 is no hit.
    const ItemId was = search.current_hit >= 0 && search.current_hit < static_cast<int>(search.hits.size())
                           ? search.hits[static_cast<std::size_t>(search.current_hit)]
                           : ItemId{0};
    search.hits.clear();
    search.current_hit = -1;
    const std::string wanted = trim_field_text(search.search_highlight_text);
    if (wanted.empty() || !search.search_highlight_active) {
        update_search_ui_state();
        return;
    }
    // Full Unicode lower-casing, so "ÄRGER" finds "ärger".
    const QString needle = QString::fromStdString(wanted).toLower();
    for (ItemId id : collect_searchable_canvas_text_items()) {
        const ItemOptions* options = canvas.options(id);
        if (!options) continue;
        // Every candidate's fill is stored before the match is tested, and try_emplace keeps the
        // first value if the id is already there.
        search.search_highlight_original_fills.try_emplace(id, options->fill);
        if (QString::fromStdString(options->text).toLower().contains(needle)) {
            canvas.set_fill(id, COLOR_SELECTION);
            search.hits.push_back(id);
        }
    }
    // Reading order, rows of texts whose tops lie within a few units.
    std::vector<std::pair<Rect, ItemId>> placed;
    placed.reserve(search.hits.size());
    for (ItemId id : search.hits) placed.emplace_back(canvas.bbox(id).value_or(Rect{}), id);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        if (std::fabs(a.first.y1 - b.first.y1) > 2) return a.first.y1 < b.first.y1;
        return a.first.x1 < b.first.x1;
    });
    // Written back in sorted order, because current_hit is an index that counts through the hits
    // as the user reads them.
    for (std::size_t i = 0; i < placed.size(); ++i) search.hits[i] = placed[i].second;
    // A redraw keeps the place in the list where the hit is still one.
    if (was != 0)
        if (auto at = std::find(search.hits.begin(), search.hits.end(), was); at != search.hits.end())
            search.current_hit = static_cast<int>(at - search.hits.begin());
    update_search_ui_state();
}

// Starts the search when it is idle, then steps with wrap-around. The first step forward takes the
// first hit, the first step back the last one. With five hits, going back from index 0 gives (0 +
// 4) % 5 = 4, and adding n - 1 keeps the left side of % from going negative.
void ValueStreamTool::go_to_search_hit(bool forward) {
    if (!search.search_highlight_active) start_text_search();
    const int n = static_cast<int>(search.hits.size());
    if (n == 0) return;
    if (search.current_hit < 0) search.current_hit = forward ? 0 : n - 1;
    else search.current_hit = (search.current_hit + (forward ? 1 : n - 1)) % n;
    const ItemId hit = search.hits[static_cast<std::size_t>(search.current_hit)];
    // Into view: centred where it is not wholly visible already.
    if (const std::optional<Rect> b = canvas.bbox(hit)) {
        const double vx = canvas.view_x(), vy = canvas.view_y();
        const double vw = canvas.viewport_width(), vh = canvas.viewport_height();
        const Rect& region = canvas.scroll_region();
        if (b->x1 < vx || b->x2 > vx + vw) {
            // Puts the middle of the hit in the middle of the viewport. A hit from 900 to 1000 in
            // a viewport 400 wide gives left = 950 - 200 = 750, and in a region from 0 to 3000
            // that is the fraction 0.25.
            const double left = (b->x1 + b->x2) / 2 - vw / 2;
            if (region.width() > 0) canvas.xview_moveto((left - region.x1) / region.width());
            // Swimlane labels are pinned to the visible left edge, so a horizontal scroll has to
            // be followed by this; a vertical one does not move them.
            keep_swimlane_labels_in_view();
        }
        if (b->y1 < vy || b->y2 > vy + vh) {
            const double top = (b->y1 + b->y2) / 2 - vh / 2;
            if (region.height() > 0) canvas.yview_moveto((top - region.y1) / region.height());
        }
    }
    set_selection(get_element_core_items(hit));
    // The element that left the selection took its normal colours back,
    // a hit among its texts included.
    apply_search_highlights();
}

// Empty while idle. With seven hits it reads "7 Treffer" before one is visited and "3 von 7
// Treffern" at index 2.
std::string ValueStreamTool::search_count_text() const {
    if (!search.search_highlight_active || trim_field_text(search.search_text_var).empty()) return {};
    const std::size_t n = search.hits.size();
    if (n == 0) return "Kein Treffer";
    if (search.current_hit >= 0)
        return std::to_string(search.current_hit + 1) + " von " + std::to_string(n) + (n == 1 ? " Treffer" : " Treffern");
    return std::to_string(n) + " Treffer";
}

// Unlike stop_text_search this also forgets the typed text, so a later toggle has nothing to start
// with.
void ValueStreamTool::clear_text_search() {
    search.search_text_var.clear();
    search.search_highlight_text.clear();
    switch_search_off(*this);
}

void ValueStreamTool::update_search_ui_state() {
    if (!hooks.search_ui_changed) return;
    hooks.search_ui_changed(search.search_highlight_active && !trim_field_text(search.search_text_var).empty());
}

// Typing alone turns the search on; blank input turns it off.
void ValueStreamTool::on_search_text_changed() {
    search.search_highlight_text = trim_field_text(search.search_text_var);
    if (search.search_highlight_text.empty()) {
        switch_search_off(*this);
        return;
    }
    search.search_highlight_active = true;
    apply_search_highlights();
}

void ValueStreamTool::start_text_search() {
    search.search_highlight_text = trim_field_text(search.search_text_var);
    // With blank text the flag stays false, and apply_search_highlights then only removes old
    // colours and reports the state.
    search.search_highlight_active = !search.search_highlight_text.empty();
    apply_search_highlights();
}

void ValueStreamTool::stop_text_search() {
    search.search_highlight_text = trim_field_text(search.search_text_var);
    switch_search_off(*this);
}

void ValueStreamTool::toggle_text_search() {
    if (trim_field_text(search.search_text_var).empty()) {
        search.search_highlight_text.clear();
        switch_search_off(*this);
        return;
    }
    if (search.search_highlight_active) stop_text_search();
    else start_text_search();
}

void ValueStreamTool::refresh_search_highlights() {
    search.search_highlight_text = trim_field_text(search.search_text_var);
    if (search.search_highlight_text.empty()) {
        switch_search_off(*this);
        return;
    }
    // A refresh does not wake a search the user has stopped.
    if (!search.search_highlight_active) {
        update_search_ui_state();
        return;
    }
    apply_search_highlights();
}

// Runs at the end of moves, so an idle search returns at once without touching the canvas.
void ValueStreamTool::refresh_search_after_geometry_update() {
    if (search.search_highlight_active && !trim_field_text(search.search_text_var).empty())
        refresh_search_highlights();
}

}  // namespace quom
