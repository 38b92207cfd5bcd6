#pragma once

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "view/FixationPoints.h"

#include <QImage>

#include <optional>
#include <unordered_map>
#include <vector>

namespace quom {

// The canvas items that show a frame.
struct FrameView {
    ItemId rect = 0;              // the outline; the frame's core item, which selection holds
    ItemId label_box = 0;         // the bar behind the title
    ItemId text = 0;              // the title
    std::vector<ItemId> handles;  // tl, tr, bl, br

    std::vector<ItemId> items() const;
};

// The canvas items that show a swimlane.
struct SwimlaneView {
    ItemId rect = 0;        // the label band at the visible left edge; the core item
    ItemId topline = 0;     // the line across the world
    ItemId text_image = 0;  // the vertical label
    ItemId handle = 0;      // resizes the height
    QImage shown_image;     // what text_image shows right now

    std::vector<ItemId> items() const;
};

// The canvas items that show a meander.
struct MeanderView {
    ItemId horizontal_line = 0;  // the core item, which selection holds with the lines, arcs and text
    ItemId vertical_line_left = 0, vertical_line_right = 0;
    ItemId arc_left = 0, arc_right = 0;
    ItemId handle_start = 0, handle_end = 0;
    ItemId text = 0;

    std::vector<ItemId> items() const;
};

// The canvas items that show a sum box.
struct MeanderSumView {
    ItemId fill_rect = 0;
    ItemId frame_rect = 0;  // the core item, which selection holds with the others
    ItemId title = 0;
    struct Field {
        ItemId text = 0, border = 0;
    };
    std::vector<Field> fields;  // in the order of the record's fields

    std::vector<ItemId> items() const;
};

// The canvas items that show a box or circlebox.
struct BoxView {
    ItemId rect = 0;   // the box or circle; the core item, which selection holds
    ItemId title = 0;  // the empty title above a box, the letter of a circlebox
    std::vector<ItemId> ports;  // top, right, bottom, left
    std::vector<std::pair<ItemId, ItemId>> field_items;  // (label, value) as drawn
    std::optional<ItemId> circle_ring;  // circleboxes only
    mutable FixationPointCache fixation_cache;  // its fixation points as last set

    std::vector<ItemId> items() const;
};

// The canvas items that show a rhomb.
struct RhombView {
    ItemId poly = 0;             // the diamond; the core item, which selection holds
    std::vector<ItemId> ports;   // left, top, right, bottom
    ItemId symbol = 0;
    ItemId label = 0;
    mutable FixationPointCache fixation_cache;  // its fixation points as last set

    std::vector<ItemId> items() const;
};

// The canvas items that show a connector.
struct ConnectorView {
    ItemId line = 0;  // the core item, which selection holds
    ItemId mid_circle = 0;
    std::optional<ItemId> symbol;
    // The items of the labels the type has, null for the others.
    std::optional<ItemId> top_label, fifo_label, menge_label, haeufigkeit_label;
    std::vector<ItemId> conn_ports;  // [top, bottom] for material flows
    ItemId start_dot = 0, end_dot = 0;
    std::optional<ItemId> arrow;  // none for box connectors
    bool drawing_held = false;    // waits for the end of a full redraw
    mutable FixationPointCache fixation_cache;  // its fixation points as last set

    std::vector<ItemId> items() const;
};

// Which element each item shows. The canvas gives every new item a larger id
// than any before, so adding one appends: no allocation per item, which a
// hash map's nodes cost on a large open. A removed item leaves a gap, swept
// up once gaps are half the list.
class ItemOwners {
public:
    void set(ItemId item, ElementRef owner);
    void erase(ItemId item);
    const ElementRef* find(ItemId item) const;

private:
    struct Entry {
        ItemId item;
        ElementRef owner;
        bool live;
    };
    std::vector<Entry>::iterator at(ItemId item);

    std::vector<Entry> entries_;  // by item id
    std::size_t gaps_ = 0;
};

// The drawing's side of the elements: which canvas items show which element,
// kept apart from the records so that a record is plain data keyed by its
// persistent id.
class ElementViews {
public:
    const FrameView* frame(FrameId id) const;
    void add_frame(FrameId id, FrameView view);
    // The items of a removed element, for deleting them; none when unknown.
    std::optional<FrameView> remove_frame(FrameId id);

    const SwimlaneView* swimlane(SwimlaneId id) const;
    SwimlaneView* swimlane(SwimlaneId id);
    void add_swimlane(SwimlaneId id, SwimlaneView view);
    std::optional<SwimlaneView> remove_swimlane(SwimlaneId id);

    const BoxView* box(BoxId id) const;
    BoxView* box(BoxId id);
    void add_box(BoxId id, BoxView view);
    std::optional<BoxView> remove_box(BoxId id);

    const RhombView* rhomb(int id) const;
    void add_rhomb(int id, RhombView view);
    std::optional<RhombView> remove_rhomb(int id);

    const ConnectorView* connector(ConnectorId id) const;
    ConnectorView* connector(ConnectorId id);
    void add_connector(ConnectorId id, ConnectorView view);
    std::optional<ConnectorView> remove_connector(ConnectorId id);

    const MeanderView* meander(int id) const;
    void add_meander(int id, MeanderView view);
    std::optional<MeanderView> remove_meander(int id);

    const MeanderSumView* meander_sum(int id) const;
    void add_meander_sum(int id, MeanderSumView view);
    std::optional<MeanderSumView> remove_meander_sum(int id);

    // The element an item shows, as a hit test answers.
    std::optional<ElementRef> element_of(ItemId item) const;
    // The id of the element of `kind` an item shows; none for other items.
    std::optional<int> id_of(ItemId item, ElementKind kind) const;
    // The connector or box an item shows; none for other items.
    std::optional<ConnectorId> connector_of(ItemId item) const;
    std::optional<BoxId> box_of(ItemId item) const;
    std::optional<FrameId> frame_of(ItemId item) const;
    std::optional<SwimlaneId> swimlane_of(ItemId item) const;
    // An item that now shows `element` in place of `old` (0: none before).
    void replace_item(ItemId old, ItemId item, ElementRef element);
    // The item that shows a port, and the port an item shows.
    std::optional<ItemId> port_item(const PortRef& port) const;
    std::optional<PortRef> port_of(ItemId item) const;
    // An item deleted from an element that stays.
    void forget_item(ItemId item);

private:
    std::unordered_map<FrameId, FrameView> frames_;
    std::unordered_map<SwimlaneId, SwimlaneView> swimlanes_;
    std::unordered_map<BoxId, BoxView> boxes_;
    std::unordered_map<int, RhombView> rhombs_;
    std::unordered_map<ConnectorId, ConnectorView> connectors_;
    std::unordered_map<int, MeanderView> meanders_;
    std::unordered_map<int, MeanderSumView> meander_sums_;
    ItemOwners owner_;
};

}  // namespace quom
