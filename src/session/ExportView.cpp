/*
 * Works out once, in the constructor, how the exported diagram differs from the live canvas, and
 * then answers every request by looking up item ids. Items are either skipped, given a copy with
 * other options in the scratch canvas, given a title without its id, or drawn from a text layout
 * or master image. The revert methods collect changed options in `looks_`, which the constructor
 * turns into copies before it ends. `draw_area` walks the live items of a region and passes each
 * to `draw`, which applies these tables. The view is a snapshot, so later changes of selection or
 * search do not reach it.
 */
#include "session/ExportView.h"

#include "canvas/CanvasRenderer.h"
#include "view/BoxTypes.h"
#include "view/ConnectorLabels.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <QPainter>

#include <algorithm>

namespace quom {

namespace {

// Items that only help editing: where ends dock, the end dots, the handles.
constexpr const char* EDITING_AID_TAGS[] = {"box_port",          "rhomb_port",         "connection_port",
                                            "connection_dot",    "frame_handle",       "swimlane_handle",
                                            "meander_handle_start", "meander_handle_end"};

// "Prozessname Produktion:  (ID=7)" without the id.
std::optional<std::string> without_id(const std::string& label) {
    // Searches from the end, so only the last id part is cut: "A  (ID=1)  (ID=7)" becomes "A
    // (ID=1)". A label that lacks the marker or does not end in ")" gives nothing and is drawn as
    // it is.
    const std::size_t at = label.rfind("  (ID=");
    if (at == std::string::npos || label.empty() || label.back() != ')') return std::nullopt;
    return label.substr(0, at);
}

}  // namespace

// Order matters here: the skips come first, then the reverts fill `looks_`, and only then are the
// copies made. An option changed after the copying step would have no effect.
ExportView::ExportView(const ValueStreamTool& tool, bool as_on_screen) : tool_(tool), as_on_screen_(as_on_screen) {
        const InteractionState& ui = tool.ui;
        for (ItemId id : tool.fixation.fixation_debug_item_ids) skip_.insert(id);
        for (ItemId id : ui.element_preview_ids) skip_.insert(id);
        for (ItemId id : ui.meander_alignment_guide_ids) skip_.insert(id);
        if (ui.selection_rect_id) skip_.insert(*ui.selection_rect_id);
        // Hints of labels never filled are for editing only, in every export.
        for (const ConnectorData& c : tool.model.connectors)
            if (const ConnectorView* v = tool.views.connector(ConnectorId{c.id}))
                for (const ConnectorLabelSlot& label : connector_label_slots(*v, c))
                    if (label.item && connector_label_unfilled(*label.text, label.placeholder)) skip_.insert(*label.item);
        // When drawing as on screen this block is passed over, so `looks_` stays empty, no copies
        // arise and `resolve` hands back the live items.
        if (!as_on_screen) {
            for (const char* tag : EDITING_AID_TAGS)
                for (ItemId id : tool.canvas.find_withtag(tag)) skip_.insert(id);
            for (const auto& box : tool.model.boxes) {
                const BoxView* v = tool.views.box(BoxId{box.id});
                if (!v || v->field_items.empty()) continue;
                // The first field item carries the box title, the label that shows the id.
                const ItemId label = v->field_items.front().first;
                if (!tool.canvas.exists(label)) continue;
                if (auto plain = without_id(tool.canvas.text(label))) plain_titles_.emplace(label, std::move(*plain));
            }
            // A fixed marker's ring shows its look of the printed map.
            for (const BoxData& box : tool.model.boxes)
                if (box.is_marker_fixated)
                    if (const BoxView* v = tool.views.box(BoxId{box.id}); v && v->circle_ring && tool.canvas.exists(*v->circle_ring)) {
                        ItemOptions& o = look(*v->circle_ring);
                        o.outline = COLOR_CIRCLEBOX_RING_FIX;
                        o.width = 1;
                    }
            // These steps write into the same collected options, so for an item hit twice the
            // later one wins. The search colours come last: a highlighted text ends with the fill
            // it had before the search.
            revert_meander_picks();
            for (ItemId id : ui.selected_items) revert_selection(id);
            revert_active_connector();
            for (const auto& [id, fill] : tool.search.search_highlight_original_fills) {
                const Item* it = tool.canvas.item(id);
                // Only texts are reset here, through their fill; an id whose item is gone is
                // passed over.
                if (it && it->kind == ItemKind::Text) look(id).fill = fill;
            }
        }

        // Kind and coordinates come from the live item and only the options differ. The lookup
        // finds an item because every id was checked against the canvas before it entered
        // `looks_`.
        for (auto& [id, options] : looks_) {
            const Item* it = tool.canvas.item(id);
            copies_.emplace(id, scratch_.create(it->kind, it->coords.to_vector(), std::move(options), {}));
        }
        // The options were moved out above, so what remains in the map is no longer usable.
        looks_.clear();
    
    for (const SwimlaneData& sl : tool.model.swimlanes)
        if (const SwimlaneView* v = tool.views.swimlane(typed_id(sl)))
            vertical_texts_.emplace(v->text_image, tool.swimlane_text_layout(sl));
    // Keeps a pointer to the master, not a copy, so the symbol images must stay loaded as long as
    // the view is used. A missing or null master is not entered, and `draw` then renders the item
    // like any other.
    auto symbol = [&](ItemId item, const std::string& key) {
        if (const QImage* master = tool.symbols.master(key); master && !master->isNull())
            symbol_masters_.emplace(item, Symbol{key, master});
    };
    for (const auto& c : tool.model.connectors)
        if (const ConnectorView* v = tool.views.connector(ConnectorId{c.id}); v && v->symbol && !c.symbol_key.empty())
            symbol(*v->symbol, c.symbol_key);
    for (const RhombData& r : tool.model.rhombs) symbol(tool.views.rhomb(r.dict_rhomb_id)->symbol, r.dict_rhomb_symbol_key);
}

ExportView::~ExportView() = default;

// The reference leads into the scratch canvas or is the live item itself, so it must not be kept
// beyond the view or a change of the canvas.
const Item& ExportView::resolve(const Item& live) const {
    auto it = copies_.find(live.id);
    return it == copies_.end() ? live : *scratch_.item(it->second);
}

// Measures the copy where there is one, so the box belongs to the look that is drawn and not to
// the passing highlight.
std::optional<Rect> ExportView::bbox(ItemId id) const {
    auto it = copies_.find(id);
    return it == copies_.end() ? tool_.canvas.bbox(id) : scratch_.bbox(it->second);
}

// The tests run from the most exclusive to the general case: skipped items, grid lines, titles,
// swimlane texts and symbols, then ordinary rendering of the copy or live item.
void ExportView::draw(const Item& live, QPainter& painter) const {
    if (skipped(live.id)) return;
    if (live.id == 0 && !as_on_screen_) return;  // a line of the background grid
    if (auto plain = plain_titles_.find(live.id); plain != plain_titles_.end()) {
        // A copy by value, so replacing the text changes neither the scratch canvas nor the live
        // one.
        Item shown = resolve(live);  // a search hit keeps its normal colour
        shown.options.text = plain->second;
        render_item(shown, painter);
        return;
    }
    if (live.kind == ItemKind::Image && !live.options.hidden) {
        // The live item's box sets place and size, and the text or master is fitted into it at the
        // painter's own resolution.
        const QRectF target(live.bbox.x1, live.bbox.y1, live.bbox.width(), live.bbox.height());
        if (auto text = vertical_texts_.find(live.id); text != vertical_texts_.end()) {
            // Without an image on the live item nothing is drawn, and the return still keeps it
            // from ordinary rendering.
            if (has_image(live.options)) draw_vertical_text(painter, text->second, target);
            return;
        }
        if (auto master = symbol_masters_.find(live.id); master != symbol_masters_.end()) {
            if (!has_image(live.options)) return;
            const Symbol& symbol = master->second;
            // A drawer set through `draw_symbols_with` gets the key too, so it can recognise a
            // symbol it has met before.
            if (symbol_drawer_) symbol_drawer_(painter, symbol.key, *symbol.master, target);
            else painter.drawImage(target, *symbol.master);
            return;
        }
    }
    render_item(resolve(live), painter);
}

bool ExportView::draw_area(QPainter& painter, const Rect& area, const ExportProgress& progress, double from,
                           double to) const {
    const Canvas::AreaContent content = tool_.canvas.content_in_area(area);
    const std::vector<const Item*>& items = content.items;
    constexpr std::size_t STEP = 256;
    // Progress is reported before items 0, 256, 512 and so on. With 1024 items and a range of 0.5
    // to 1, item 256 reports 0.625. The value `to` itself is never reported here, and an empty
    // area reports nothing and returns true. After a stop, what was already drawn remains on the
    // painter.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (progress && i % STEP == 0 &&
            !progress(from + (to - from) * static_cast<double>(i) / static_cast<double>(items.size())))
            return false;
        draw(*items[i], painter);
    }
    return true;
}

// The options an item will be drawn with, starting from its live ones.
ItemOptions& ExportView::look(ItemId id) {
    // The first call for an item copies its live options and later calls keep adding to that copy,
    // so several reverts can combine. The id must exist on the canvas, because the options are
    // dereferenced unchecked.
    auto it = looks_.find(id);
    if (it == looks_.end()) it = looks_.emplace(id, *tool_.canvas.options(id)).first;
    return it->second;
}
bool ExportView::has(ItemId id, const char* tag) const { return tool_.canvas.has_tag(id, tag); }


// The look an item gets back when it leaves the selection.
void ExportView::revert_selection(ItemId id) {
    // A selected id may no longer have an item; it is then ignored.
    const Item* it = tool_.canvas.item(id);
    if (!it) return;
    const ItemKind k = it->kind;
    auto outline = [&](const char* color, double width) {
        ItemOptions& o = look(id);
        o.outline = color;
        o.width = width;
    };
    auto line = [&](const char* color, double width) {
        ItemOptions& o = look(id);
        o.fill = color;
        o.width = width;
    };
    // Kind and tag are tested together because one tag covers items of several kinds: a meander's
    // lines and text take their colour from the fill, its arcs from the outline. The first match
    // wins, and an item matching no case keeps its live look.
    if ((k == ItemKind::Rectangle || k == ItemKind::Oval) && has(id, "box")) outline(COLOR_BOX_FRAME, 1);
    else if (k == ItemKind::Polygon && has(id, "rhomb")) outline(COLOR_BOX_FRAME, 1);
    else if (k == ItemKind::Rectangle && has(id, "frame")) outline(COLOR_FRAME_LINES, 2);
    else if (k == ItemKind::Line && has(id, "meander")) line(COLOR_MEANDER_LINES, 2);
    else if (k == ItemKind::Arc && has(id, "meander")) outline(COLOR_MEANDER_LINES, 2);
    else if (k == ItemKind::Text && has(id, "meander")) look(id).fill = COLOR_TEXT_1;
    else if (k == ItemKind::Rectangle && has(id, "meander_sum")) outline(COLOR_MEANDER_LINES, 1);
    else if (k == ItemKind::Line && (has(id, "pushmaterialconnector") || has(id, "pullmaterialconnector")))
        line(COLOR_MATERIALCONNECTOR_LINES, 5);
    else if (k == ItemKind::Line && (has(id, "pushinfoconnector") || has(id, "pullinfoconnector")))
        line(COLOR_INFOCONNECTOR_LINES, 2);
    else if (k == ItemKind::Line && has(id, "boxconnector")) line(COLOR_BOXCONNECTOR_LINES, 2);
}

void ExportView::revert_active_connector() {
    const ConnectorUi& s = tool_.connector_ui;
    // Without an active connector, or when its data or view cannot be found, nothing is reverted.
    if (!s.connection_id) return;
    const ConnectorData* c = tool_.model.find_connector(*s.connection_id);
    const ConnectorView* v = tool_.connector_view(*s.connection_id);
    if (!c || !v) return;
    if (tool_.canvas.exists(v->mid_circle)) {
        ItemOptions& o = look(v->mid_circle);
        o.outline = COLOR_CONNECTOR_CIRCLES;
        o.width = 1;
    }
    // Only the dot of the selected end is reset; the other end keeps its live options.
    if (!s.selected_end) return;
    const bool start = *s.selected_end == ConnectorSide::Start;
    const ItemId dot = start ? v->start_dot : v->end_dot;
    if (!tool_.canvas.exists(dot)) return;
    // An end with a port gets the green of a docked dot, a free end the port colour.
    const char* colour = (start ? c->start.port : c->end.port) ? COLOR_DOTS_GREEN : COLOR_PORTS;
    ItemOptions& o = look(dot);
    o.fill = colour;
    o.outline = colour;
    o.width = 1;
}

// Meanders picked in an open sum window are drawn red and bold.
void ExportView::revert_meander_picks() {
    // While a sum is active every meander is reset, picked or not, which spares looking up the
    // picks.
    if (!tool_.sums.active_meander_sum_id) return;
    // The font is rebuilt at the size for the current zoom level, since the copy is laid out in
    // the same canvas units as the live text.
    const int size = normal_text_size(tool_.world.zoom_level);
    for (const MeanderData& m : tool_.model.meanders) {
        const int id = m.dict_meander_id;
        const MeanderView* v = tool_.views.meander(id);
        if (!v) continue;
        if (tool_.canvas.exists(v->text)) {
            ItemOptions& o = look(v->text);
            o.fill = COLOR_TEXT_1;
            o.font = Font{"Segoe UI", size, false, false};
        }
        for (ItemId line : {v->horizontal_line, v->vertical_line_left, v->vertical_line_right})
            if (tool_.canvas.exists(line)) look(line).fill = COLOR_MEANDER_LINES;
        // Arcs carry their colour in the outline, unlike the lines above, which use the fill.
        for (ItemId arc : {v->arc_left, v->arc_right})
            if (tool_.canvas.exists(arc)) look(arc).outline = COLOR_MEANDER_LINES;
    }
}

}  // namespace quom
