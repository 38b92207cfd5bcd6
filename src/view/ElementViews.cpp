/*
 * Keeps two directions of lookup in step: a map per element kind from an id to the canvas items
 * that show it, and one sorted list, owner_, from an item back to its element. add_to stores a
 * view and registers the ids its items() lists; remove_from undoes both and hands the view back.
 * Lookups by item start at element_of, and the port lookups then go on to the port list in the
 * element's view. Code that swaps a single item of a stored view has to report it through
 * replace_item or forget_item, as owner_ is not rebuilt from the views.
 */
#include "view/ElementViews.h"

#include <algorithm>

namespace quom {

// Binary search for the first entry whose id is not below `item`, which relies on entries_ staying
// sorted. Gaps are found like live entries, so callers check for the end, the id and `live`.
std::vector<ItemOwners::Entry>::iterator ItemOwners::at(ItemId item) {
    return std::lower_bound(entries_.begin(), entries_.end(), item,
                            [](const Entry& e, ItemId id) { return e.item < id; });
}

void ItemOwners::set(ItemId item, ElementRef owner) {
    // An id above the last one keeps the order without a search. The last entry may itself be a
    // gap; its id then takes the path below.
    if (entries_.empty() || item > entries_.back().item) {
        entries_.push_back({item, owner, true});
        return;
    }
    const auto it = at(item);
    if (it != entries_.end() && it->item == item) {
        // Reviving a gap takes it off the count, so that gaps_ stays the number of dead entries.
        if (!it->live) --gaps_;
        it->owner = owner;
        it->live = true;
        return;
    }
    // An unknown id below the last one goes in at its sorted place and shifts the entries after
    // it.
    entries_.insert(it, {item, owner, true});
}

void ItemOwners::erase(ItemId item) {
    const auto it = at(item);
    // An entry that is already dead stops here, so erasing an id twice counts one gap.
    if (it == entries_.end() || it->item != item || !it->live) return;
    it->live = false;
    // Of 5 entries, the second gap leaves the list alone (4 > 5 is false) and the third sweeps it
    // (6 > 5). The sweep keeps the order of the live entries.
    if (++gaps_ * 2 > entries_.size()) {
        std::erase_if(entries_, [](const Entry& e) { return !e.live; });
        gaps_ = 0;
    }
}

// The pointer leads into entries_, so it holds only until the next set or erase.
const ElementRef* ItemOwners::find(ItemId item) const {
    const auto it = const_cast<ItemOwners*>(this)->at(item);  // reads only
    return it != entries_.end() && it->item == item && it->live ? &it->owner : nullptr;
}

namespace {

template <class Key, class View>
const View* find_in(const std::unordered_map<Key, View>& views, Key id) {
    const auto it = views.find(id);
    return it == views.end() ? nullptr : &it->second;
}

// The items are registered while the view is still whole, because the move below empties its
// vectors. An id of 0 means no item and is skipped, or several elements would share one entry.
template <class Key, class View>
void add_to(std::unordered_map<Key, View>& views, ItemOwners& owner, ElementRef ref, View view) {
    for (ItemId item : view.items())
        if (item) owner.set(item, ref);
    views.insert_or_assign(Key{ref.id}, std::move(view));
}

// The view is moved out before its map node is destroyed, and its items are then released from the
// owner list. Zero ids need no test here, as erasing an unknown id does nothing. Deleting the
// items from the canvas is left to the caller, who finds their ids in the returned view.
template <class Key, class View>
std::optional<View> remove_from(std::unordered_map<Key, View>& views, ItemOwners& owner, Key id) {
    const auto it = views.find(id);
    if (it == views.end()) return std::nullopt;
    View view = std::move(it->second);
    views.erase(it);
    for (ItemId item : view.items()) owner.erase(item);
    return view;
}

}  // namespace

std::vector<ItemId> FrameView::items() const {
    std::vector<ItemId> all{rect, label_box, text};
    all.insert(all.end(), handles.begin(), handles.end());
    return all;
}

std::vector<ItemId> SwimlaneView::items() const { return {rect, topline, text_image, handle}; }

std::vector<ItemId> MeanderView::items() const {
    return {horizontal_line, vertical_line_left, vertical_line_right, arc_left, arc_right, handle_start, handle_end,
            text};
}

// Label and value of a field are both listed, so a hit on either leads to the box. An item left
// out here would never be registered by add_box.
std::vector<ItemId> BoxView::items() const {
    std::vector<ItemId> all{rect, title};
    if (circle_ring) all.push_back(*circle_ring);
    all.insert(all.end(), ports.begin(), ports.end());
    for (const auto& [label, value] : field_items) {
        all.push_back(label);
        all.push_back(value);
    }
    return all;
}

const BoxView* ElementViews::box(BoxId id) const { return find_in(boxes_, id); }

// The cast only restores what find_in adds, since boxes_ is not const here. The pointer survives
// the adding of other boxes, because an unordered_map does not move its elements when it grows.
BoxView* ElementViews::box(BoxId id) { return const_cast<BoxView*>(find_in(boxes_, id)); }

void ElementViews::add_box(BoxId id, BoxView view) { add_to(boxes_, owner_, element_ref(id), std::move(view)); }

std::optional<BoxView> ElementViews::remove_box(BoxId id) { return remove_from(boxes_, owner_, id); }

std::vector<ItemId> RhombView::items() const {
    std::vector<ItemId> all{poly, symbol, label};
    all.insert(all.end(), ports.begin(), ports.end());
    return all;
}

const RhombView* ElementViews::rhomb(int id) const { return find_in(rhombs_, id); }

void ElementViews::add_rhomb(int id, RhombView view) {
    add_to(rhombs_, owner_, {ElementKind::Rhomb, id}, std::move(view));
}

std::optional<RhombView> ElementViews::remove_rhomb(int id) { return remove_from(rhombs_, owner_, id); }

std::vector<ItemId> ConnectorView::items() const {
    std::vector<ItemId> all{line, mid_circle, start_dot, end_dot};
    // Only the items this connector has are listed; the optional ones it lacks are skipped rather
    // than passed on as 0.
    for (const std::optional<ItemId>& item : {symbol, top_label, fifo_label, menge_label, haeufigkeit_label, arrow})
        if (item) all.push_back(*item);
    all.insert(all.end(), conn_ports.begin(), conn_ports.end());
    return all;
}

const ConnectorView* ElementViews::connector(ConnectorId id) const { return find_in(connectors_, id); }

ConnectorView* ElementViews::connector(ConnectorId id) {
    return const_cast<ConnectorView*>(find_in(connectors_, id));
}

void ElementViews::add_connector(ConnectorId id, ConnectorView view) {
    add_to(connectors_, owner_, element_ref(id), std::move(view));
}

std::optional<ConnectorView> ElementViews::remove_connector(ConnectorId id) {
    return remove_from(connectors_, owner_, id);
}

const MeanderView* ElementViews::meander(int id) const { return find_in(meanders_, id); }

void ElementViews::add_meander(int id, MeanderView view) {
    add_to(meanders_, owner_, {ElementKind::Meander, id}, std::move(view));
}

std::optional<MeanderView> ElementViews::remove_meander(int id) { return remove_from(meanders_, owner_, id); }

std::vector<ItemId> MeanderSumView::items() const {
    std::vector<ItemId> all{fill_rect, frame_rect, title};
    for (const Field& f : fields) {
        all.push_back(f.text);
        all.push_back(f.border);
    }
    return all;
}

const MeanderSumView* ElementViews::meander_sum(int id) const { return find_in(meander_sums_, id); }

// Meanders and sum boxes both have plain int ids, so the kind in the reference is what tells
// meander 3 from sum box 3 in owner_.
void ElementViews::add_meander_sum(int id, MeanderSumView view) {
    add_to(meander_sums_, owner_, {ElementKind::MeanderSum, id}, std::move(view));
}

std::optional<MeanderSumView> ElementViews::remove_meander_sum(int id) {
    return remove_from(meander_sums_, owner_, id);
}

const FrameView* ElementViews::frame(FrameId id) const { return find_in(frames_, id); }

void ElementViews::add_frame(FrameId id, FrameView view) {
    add_to(frames_, owner_, element_ref(id), std::move(view));
}

std::optional<FrameView> ElementViews::remove_frame(FrameId id) { return remove_from(frames_, owner_, id); }

const SwimlaneView* ElementViews::swimlane(SwimlaneId id) const { return find_in(swimlanes_, id); }

SwimlaneView* ElementViews::swimlane(SwimlaneId id) { return const_cast<SwimlaneView*>(find_in(swimlanes_, id)); }

void ElementViews::add_swimlane(SwimlaneId id, SwimlaneView view) {
    add_to(swimlanes_, owner_, element_ref(id), std::move(view));
}

std::optional<SwimlaneView> ElementViews::remove_swimlane(SwimlaneId id) { return remove_from(swimlanes_, owner_, id); }

// Returns a copy, which stays good when owner_ changes later.
std::optional<ElementRef> ElementViews::element_of(ItemId item) const {
    const ElementRef* owner = owner_.find(item);
    return owner ? std::optional<ElementRef>(*owner) : std::nullopt;
}

std::optional<ConnectorId> ElementViews::connector_of(ItemId item) const {
    if (const std::optional<int> id = id_of(item, ElementKind::Connection)) return ConnectorId{*id};
    return std::nullopt;
}

std::optional<BoxId> ElementViews::box_of(ItemId item) const {
    if (const std::optional<int> id = id_of(item, ElementKind::Box)) return BoxId{*id};
    return std::nullopt;
}

std::optional<FrameId> ElementViews::frame_of(ItemId item) const {
    if (const std::optional<int> id = id_of(item, ElementKind::Frame)) return FrameId{*id};
    return std::nullopt;
}

std::optional<SwimlaneId> ElementViews::swimlane_of(ItemId item) const {
    if (const std::optional<int> id = id_of(item, ElementKind::Swimlane)) return SwimlaneId{*id};
    return std::nullopt;
}

// The kind is compared before the id is given out, as the number alone does not say which map it
// belongs to. The typed lookups above rest on this check.
std::optional<int> ElementViews::id_of(ItemId item, ElementKind kind) const {
    const std::optional<ElementRef> ref = element_of(item);
    if (!ref || ref->kind != kind) return std::nullopt;
    return ref->id;
}

// Erasing comes first so that the call also works when `old` and `item` are the same id: the entry
// ends up live with the new element. In the other order it would end up dead. The view's own
// member is not changed here.
void ElementViews::replace_item(ItemId old, ItemId item, ElementRef element) {
    if (old) owner_.erase(old);
    owner_.set(item, element);
}

void ElementViews::forget_item(ItemId item) { owner_.erase(item); }

namespace {

// Null stands for a kind without ports as well as for an element that has no view. Otherwise the
// result points into the stored view and lasts no longer than it.
const std::vector<ItemId>* ports_of(const ElementViews& views, const ElementRef& owner) {
    switch (owner.kind) {
    case ElementKind::Box:
        if (const BoxView* v = views.box(BoxId{owner.id})) return &v->ports;
        break;
    case ElementKind::Rhomb:
        if (const RhombView* v = views.rhomb(owner.id)) return &v->ports;
        break;
    case ElementKind::Connection:
        if (const ConnectorView* v = views.connector(ConnectorId{owner.id})) return &v->conn_ports;
        break;
    default: break;
    }
    return nullptr;
}

}  // namespace

std::optional<ItemId> ElementViews::port_item(const PortRef& port) const {
    const std::vector<ItemId>* ports = ports_of(*this, port.owner);
    // The sign is tested before the cast to an unsigned type. With two ports, indexes 0 and 1 are
    // valid, and -1 or 2 gives none.
    if (!ports || port.index < 0 || static_cast<std::size_t>(port.index) >= ports->size()) return std::nullopt;
    return (*ports)[static_cast<std::size_t>(port.index)];
}

// The reverse of port_item: the owner is looked up first, so only that element's few ports are
// searched. The position in the list is the index, so the third port item of a box gives 2, its
// bottom port. An item that belongs to the element but is no port, such as its title, gives none.
std::optional<PortRef> ElementViews::port_of(ItemId item) const {
    const std::optional<ElementRef> owner = element_of(item);
    const std::vector<ItemId>* ports = owner ? ports_of(*this, *owner) : nullptr;
    if (!ports) return std::nullopt;
    for (std::size_t i = 0; i < ports->size(); ++i)
        if ((*ports)[i] == item) return PortRef{*owner, static_cast<int>(i)};
    return std::nullopt;
}

}  // namespace quom
