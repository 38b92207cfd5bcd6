/*
 * Compares two documents by content and finds, removes or reorders elements in their per-kind
 * lists. Each list is paired with an ElementSlots cache that maps ids to positions, and the
 * switches on ElementKind pick the list and its own cache together. Templates do the work for all
 * kinds, and after every change they tell the cache, which either renumbers or starts afresh. Only
 * the lists and caches are touched: docked ends, fixations and `revision` stay as they were.
 */
#include "document/Document.h"

#include <algorithm>

namespace quom {

// Lists are compared place by place, so the same elements in another order count as different
// content.
bool Document::same_content(const Document& o) const {
    return boxes == o.boxes && rhombs == o.rhombs && connectors == o.connectors && frames == o.frames &&
           swimlanes == o.swimlanes && meanders == o.meanders && meander_sums == o.meander_sums &&
           state_box_field_definitions == o.state_box_field_definitions &&
           box_field_order_by_type == o.box_field_order_by_type &&
           field_visibility_rules == o.field_visibility_rules && metrics_basis == o.metrics_basis;
}

namespace {

// The cache is told after the list has shrunk, since `erased` expects its old count to be one more
// than the list's size and otherwise drops everything it knows. Pointers from the find methods to
// this element or to later ones are invalid afterwards.
template <class T>
bool erase_from(std::vector<T>& list, const ElementSlots& index, int id) {
    const std::size_t i = index.find(list, id);
    if (i == ElementSlots::npos) return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    index.erased(list, id, i);
    return true;
}

// Removing many elements one by one would move what stands behind each of
// them and renumber its slots every time; this moves each element once.
template <class T>
std::size_t erase_all_from(std::vector<T>& list, const ElementSlots& index, const std::vector<int>& ids) {
    if (ids.size() == 1) return erase_from(list, index, ids.front()) ? 1 : 0;
    std::vector<bool> gone(list.size(), false);
    // Holds just the ids that were found, each once: the cache checks its old count against the
    // list's size plus this one. With ids {7, 7, 99} and no element 99 it ends as {7}, and the
    // result is 1.
    std::vector<int> erased;
    erased.reserve(ids.size());
    std::size_t first = list.size();
    for (int id : ids) {
        const std::size_t i = index.find(list, id);
        if (i == ElementSlots::npos || gone[i]) continue;
        gone[i] = true;
        erased.push_back(id);
        first = std::min(first, i);
    }
    if (erased.empty()) return 0;
    // Closes the gaps from the first removed place on. Taking 2 and 4 out of 1 2 3 4 5 starts at
    // place 1, moves 3 there and 5 to place 2, then cuts the list at three elements.
    std::size_t kept = first;
    for (std::size_t i = first; i < list.size(); ++i)
        if (!gone[i]) {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
    index.erased(list, erased, first);
    return erased.size();
}

}  // namespace

std::vector<BoxId> box_ids(const Document& d) { return typed_ids(d.boxes); }

std::vector<ConnectorId> connector_ids(const Document& d) { return typed_ids(d.connectors); }

namespace {

// Named elements come first, the rest follow in their old order: 1 2 3 4 with order {3, 1} becomes
// 3 1 2 4. Unknown and repeated ids are skipped.
template <class T>
void reorder_list(std::vector<T>& list, const ElementSlots& slots, const std::vector<int>& order) {
    std::vector<T> sorted;
    sorted.reserve(list.size());
    std::vector<bool> taken(list.size(), false);
    for (int id : order) {
        // Lookups still work while the list is being emptied, because moving an element out leaves
        // its int id in place and `find` checks nothing else.
        const std::size_t i = slots.find(list, id);
        if (i == ElementSlots::npos || taken[i]) continue;
        taken[i] = true;
        sorted.push_back(std::move(list[i]));
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!taken[i]) sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
    // The positions have changed but the count has not, so the cache is emptied and the next
    // lookup rebuilds it.
    slots.clear();
}

}  // namespace

void Document::reorder_boxes(const std::vector<BoxId>& order) {
    std::vector<int> ids;
    ids.reserve(order.size());
    for (BoxId id : order) ids.push_back(raw(id));
    reorder_list(boxes, box_slots, ids);
}

void Document::reorder(ElementKind kind, const std::vector<int>& order) {
    switch (kind) {
    case ElementKind::Box: return reorder_list(boxes, box_slots, order);
    case ElementKind::Connection: return reorder_list(connectors, connector_slots, order);
    case ElementKind::Rhomb: return reorder_list(rhombs, rhomb_slots, order);
    case ElementKind::Frame: return reorder_list(frames, frame_slots, order);
    case ElementKind::Swimlane: return reorder_list(swimlanes, swimlane_slots, order);
    case ElementKind::Meander: return reorder_list(meanders, meander_slots, order);
    case ElementKind::MeanderSum: return reorder_list(meander_sums, meander_sum_slots, order);
    }
}

bool Document::contains(ElementKind kind, int id) const {
    switch (kind) {
    case ElementKind::Box: return find_box(BoxId{id}) != nullptr;
    case ElementKind::Connection: return find_connector(ConnectorId{id}) != nullptr;
    case ElementKind::Rhomb: return find_rhomb(id) != nullptr;
    case ElementKind::Frame: return find_frame(FrameId{id}) != nullptr;
    case ElementKind::Swimlane: return find_swimlane(SwimlaneId{id}) != nullptr;
    case ElementKind::Meander: return find_meander(id) != nullptr;
    case ElementKind::MeanderSum: return find_meander_sum(id) != nullptr;
    default: return false;
    }
}

bool Document::erase(ElementKind kind, int id) {
    switch (kind) {
    case ElementKind::Box: return erase_from(boxes, box_slots, id);
    case ElementKind::Connection: return erase_from(connectors, connector_slots, id);
    case ElementKind::Rhomb: return erase_from(rhombs, rhomb_slots, id);
    case ElementKind::Frame: return erase_from(frames, frame_slots, id);
    case ElementKind::Swimlane: return erase_from(swimlanes, swimlane_slots, id);
    case ElementKind::Meander: return erase_from(meanders, meander_slots, id);
    case ElementKind::MeanderSum: return erase_from(meander_sums, meander_sum_slots, id);
    default: return false;
    }
}

// The result can be smaller than `ids.size()`, as missing and repeated ids do not count.
std::size_t Document::erase(ElementKind kind, const std::vector<int>& ids) {
    switch (kind) {
    case ElementKind::Box: return erase_all_from(boxes, box_slots, ids);
    case ElementKind::Connection: return erase_all_from(connectors, connector_slots, ids);
    case ElementKind::Rhomb: return erase_all_from(rhombs, rhomb_slots, ids);
    case ElementKind::Frame: return erase_all_from(frames, frame_slots, ids);
    case ElementKind::Swimlane: return erase_all_from(swimlanes, swimlane_slots, ids);
    case ElementKind::Meander: return erase_all_from(meanders, meander_slots, ids);
    case ElementKind::MeanderSum: return erase_all_from(meander_sums, meander_sum_slots, ids);
    }
    return 0;
}

}  // namespace quom
