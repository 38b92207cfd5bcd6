#include "document/Document.h"

namespace quom {

bool Document::same_content(const Document& o) const {
    return boxes == o.boxes && rhombs == o.rhombs && connectors == o.connectors && frames == o.frames &&
           swimlanes == o.swimlanes && meanders == o.meanders && meander_sums == o.meander_sums &&
           state_box_field_definitions == o.state_box_field_definitions &&
           box_field_order_by_type == o.box_field_order_by_type &&
           field_visibility_rules == o.field_visibility_rules && metrics_basis == o.metrics_basis;
}

namespace {

template <class T>
bool erase_from(std::vector<T>& list, const ElementSlots& index, int id) {
    const std::size_t i = index.find(list, id);
    if (i == ElementSlots::npos) return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    index.clear();
    return true;
}

}  // namespace

bool Document::contains(ElementKind kind, int id) const {
    switch (kind) {
    case ElementKind::Rhomb: return find_rhomb(id) != nullptr;
    case ElementKind::Frame: return find_frame(id) != nullptr;
    case ElementKind::Swimlane: return find_swimlane(id) != nullptr;
    case ElementKind::Meander: return find_meander(id) != nullptr;
    case ElementKind::MeanderSum: return find_meander_sum(id) != nullptr;
    default: return false;
    }
}

bool Document::erase(ElementKind kind, int id) {
    switch (kind) {
    case ElementKind::Rhomb: return erase_from(rhombs, rhomb_slots, id);
    case ElementKind::Frame: return erase_from(frames, frame_slots, id);
    case ElementKind::Swimlane: return erase_from(swimlanes, swimlane_slots, id);
    case ElementKind::Meander: return erase_from(meanders, meander_slots, id);
    case ElementKind::MeanderSum: return erase_from(meander_sums, meander_sum_slots, id);
    default: return false;
    }
}

}  // namespace quom
