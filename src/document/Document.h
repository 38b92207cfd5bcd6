#pragma once

#include "document/Kinds.h"
#include "document/MetricsBasis.h"
#include "fields/FieldDefinitions.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The diagram as plain data: what a file holds, keyed by persistent ids.
// Nothing here knows the drawing area or a widget, so a copy can be saved,
// compared or handed to another thread.
namespace quom {

enum class ElementKind { Box, Rhomb, Connection, Frame, Swimlane, MeanderSum, Meander };

// The one key of an element: its kind and its persistent id in that kind.
struct ElementRef {
    ElementKind kind = ElementKind::Box;
    int id = 0;

    auto operator<=>(const ElementRef&) const = default;
};

// A connector's persistent id. Its own type, as the editor's connector calls
// also handle canvas item ids (plain ints too) and a mix-up must not compile.
enum class ConnectorId : int {};
inline int raw(ConnectorId id) { return static_cast<int>(id); }
inline ElementRef element_ref(ConnectorId id) { return {ElementKind::Connection, raw(id)}; }

// A box's or circlebox's persistent id, typed for the same reason.
enum class BoxId : int {};
inline int raw(BoxId id) { return static_cast<int>(id); }
inline ElementRef element_ref(BoxId id) { return {ElementKind::Box, raw(id)}; }

// The other kinds' persistent ids, each a type of its own likewise.
enum class RhombId : int {};
inline int raw(RhombId id) { return static_cast<int>(id); }
inline ElementRef element_ref(RhombId id) { return {ElementKind::Rhomb, raw(id)}; }

enum class FrameId : int {};
inline int raw(FrameId id) { return static_cast<int>(id); }
inline ElementRef element_ref(FrameId id) { return {ElementKind::Frame, raw(id)}; }

enum class SwimlaneId : int {};
inline int raw(SwimlaneId id) { return static_cast<int>(id); }
inline ElementRef element_ref(SwimlaneId id) { return {ElementKind::Swimlane, raw(id)}; }

enum class MeanderId : int {};
inline int raw(MeanderId id) { return static_cast<int>(id); }
inline ElementRef element_ref(MeanderId id) { return {ElementKind::Meander, raw(id)}; }

enum class MeanderSumId : int {};
inline int raw(MeanderSumId id) { return static_cast<int>(id); }
inline ElementRef element_ref(MeanderSumId id) { return {ElementKind::MeanderSum, raw(id)}; }

// A port of a box or circlebox (0 top, 1 right, 2 bottom, 3 left), a rhomb
// (0 left, 1 top, 2 right, 3 bottom) or a material flow (0 above, 1 below
// its middle circle).
struct PortRef {
    ElementRef owner;
    int index = 0;

    auto operator<=>(const PortRef&) const = default;
};

// One end of a connector. A docked end names its port and sits on it; its
// point is kept as well, as files store both.
struct ConnectorEnd {
    double log_x = 0, log_y = 0;
    std::optional<PortRef> port;

    bool operator==(const ConnectorEnd&) const = default;
};

// Boxes and circleboxes (markers and nodes) share one kind, as in files.
struct BoxData {
    int id = 0;
    std::string type;
    double log_x = 0, log_y = 0;        // top-left of a box, centre of a circlebox
    double log_width = 0, log_height = 0;  // boxes only
    FieldTextMap data;                   // field name -> text
    FieldTextMap field_values;           // field id -> text
    std::optional<double> log_radius_circlebox;
    // Markers: the fixation as files write it. For a flow target the id is
    // the number files have always carried there; the flow itself is
    // `fixated_target_persistent_id`.
    bool is_marker_fixated = false;
    std::optional<std::string> fixated_target_type;
    std::optional<long long> fixated_target_id;
    std::optional<std::string> fixpoint_key;
    std::optional<int> fixated_target_persistent_id;

    bool operator==(const BoxData&) const = default;
};

struct RhombData {
    int dict_rhomb_id = 0;
    std::string dict_rhomb_type;
    double dict_rhomb_log_x = 0, dict_rhomb_log_y = 0;  // centre
    double dict_rhomb_log_size = 40;                      // half-diagonal
    std::string dict_rhomb_symbol_key;
    std::string dict_rhomb_label_text;

    bool operator==(const RhombData&) const = default;
};

struct ConnectorData {
    int id = 0;
    std::string type;
    std::string symbol_key;
    ConnectorEnd start, end;  // `end` is the arrow end
    double circle_radius_log = 25;
    std::string top_text, fifo_text, menge_text, haeufigkeit_text;
    // The box link of an end as files store it: kept even when it names no
    // box, so that a save writes back what was read.
    std::optional<int> start_box_id, start_port_index, end_box_id, end_port_index;

    bool operator==(const ConnectorData&) const = default;
};

struct FrameData {
    int id = 0;
    double log_x = 0, log_y = 0, log_width = 0, log_height = 0;
    std::string title;

    bool operator==(const FrameData&) const = default;
};

struct SwimlaneData {
    int dict_swimlane_id = 0;
    double dict_swimlane_log_x = 0, dict_swimlane_log_y = 0;
    double dict_swimlane_log_width = 0, dict_swimlane_log_height = 0;
    std::string dict_swimlane_text;

    bool operator==(const SwimlaneData&) const = default;
};

struct MeanderData {
    int dict_meander_id = 0;
    std::string dict_meander_type;
    double dict_meander_log_x1 = 0, dict_meander_log_y1 = 0;
    double dict_meander_log_x2 = 0, dict_meander_log_y2 = 0;
    std::string dict_meander_text;

    bool operator==(const MeanderData&) const = default;
};

// The five fields of a sum box, in this order.
inline constexpr const char* MEANDER_SUM_FIELD_NAMES[] = {"left_top", "left_bottom", "mid", "right_top",
                                                         "right_bottom"};

struct MeanderSumData {
    int id = 0;
    double log_x = 0, log_y = 0, log_width = 0, log_height = 0;
    std::string title;
    std::vector<std::pair<std::string, std::string>> fields;  // field name -> shown text
    std::string manual_top_value, manual_bottom_value;
    std::string auto_top_value, auto_bottom_value;
    std::vector<int> auto_top_meander_ids, auto_bottom_meander_ids;
    std::string display_top_mode, display_bottom_mode;

    bool operator==(const MeanderSumData&) const = default;
};

// The persistent id of an element, whatever its kind calls it.
inline int element_id(const BoxData& e) { return e.id; }
inline int element_id(const RhombData& e) { return e.dict_rhomb_id; }
inline int element_id(const ConnectorData& e) { return e.id; }
inline int element_id(const FrameData& e) { return e.id; }
inline int element_id(const SwimlaneData& e) { return e.dict_swimlane_id; }
inline int element_id(const MeanderData& e) { return e.dict_meander_id; }
inline int element_id(const MeanderSumData& e) { return e.id; }

// The same, typed.
inline BoxId typed_id(const BoxData& e) { return BoxId{e.id}; }
inline RhombId typed_id(const RhombData& e) { return RhombId{e.dict_rhomb_id}; }
inline ConnectorId typed_id(const ConnectorData& e) { return ConnectorId{e.id}; }
inline FrameId typed_id(const FrameData& e) { return FrameId{e.id}; }
inline SwimlaneId typed_id(const SwimlaneData& e) { return SwimlaneId{e.dict_swimlane_id}; }
inline MeanderId typed_id(const MeanderData& e) { return MeanderId{e.dict_meander_id}; }
inline MeanderSumId typed_id(const MeanderSumData& e) { return MeanderSumId{e.id}; }

// Where each element stands in its list, by id: a lookup cache of the
// document, not part of its content. A slot is checked against the element
// it names before it is used. Elements are added and removed only by
// push_back and Document::erase: an append is indexed when it is first looked
// up, and an erase renumbers what stood behind it, so neither scans the list.
class ElementSlots {
public:
    template <class T>
    std::size_t find(const std::vector<T>& list, int id) const {
        if (built_ && list.size() > count_ && list.size() - count_ <= 64) {
            for (std::size_t i = count_; i < list.size(); ++i) put(element_id(list[i]), i);
            count_ = list.size();
        }
        if (built_ && list.size() == count_) {
            const std::size_t i = get(id);
            if (i == npos) return npos;
            if (i < list.size() && element_id(list[i]) == id) return i;
        }
        rebuild(list);
        return get(id);
    }
    // The element at `index` has just been taken out of `list`.
    template <class T>
    void erased(const std::vector<T>& list, int id, std::size_t index) const {
        if (!built_ || count_ != list.size() + 1) return clear();
        forget(id);
        for (std::size_t i = index; i < list.size(); ++i) put(element_id(list[i]), i);
        count_ = list.size();
    }
    // The elements `ids` have just been taken out of `list`, the first of
    // them at `first`: one renumbering of what stood behind it.
    template <class T>
    void erased(const std::vector<T>& list, const std::vector<int>& ids, std::size_t first) const {
        if (!built_ || count_ != list.size() + ids.size()) return clear();
        for (int id : ids) forget(id);
        for (std::size_t i = first; i < list.size(); ++i) put(element_id(list[i]), i);
        count_ = list.size();
    }
    void clear() const {
        dense_.clear();
        sparse_.clear();
        built_ = false;
        count_ = 0;
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    // Ids are mostly 1 … n: then a plain array by id, which an erase
    // renumbers cheaply; ids far beyond the count (files may carry any) go
    // to a hash map.
    static constexpr std::uint32_t none = 0xffffffffu;
    bool dense_fits(int id) const { return id >= 0 && static_cast<std::size_t>(id) < dense_limit_; }
    void put(int id, std::size_t i) const {
        if (dense_fits(id)) {
            if (static_cast<std::size_t>(id) >= dense_.size()) dense_.resize(static_cast<std::size_t>(id) + 1, none);
            dense_[static_cast<std::size_t>(id)] = static_cast<std::uint32_t>(i);
        } else {
            sparse_.insert_or_assign(id, i);
        }
    }
    std::size_t get(int id) const {
        if (dense_fits(id)) {
            if (static_cast<std::size_t>(id) >= dense_.size()) return npos;
            const std::uint32_t i = dense_[static_cast<std::size_t>(id)];
            return i == none ? npos : i;
        }
        const auto it = sparse_.find(id);
        return it == sparse_.end() ? npos : it->second;
    }
    void forget(int id) const {
        if (dense_fits(id)) {
            if (static_cast<std::size_t>(id) < dense_.size()) dense_[static_cast<std::size_t>(id)] = none;
        } else {
            sparse_.erase(id);
        }
    }
    template <class T>
    void rebuild(const std::vector<T>& list) const {
        dense_.clear();
        sparse_.clear();
        dense_limit_ = 4 * list.size() + 1024;
        // A repeated id (never in a diagram read or edited here) keeps its first place.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (get(element_id(list[i])) == npos) put(element_id(list[i]), i);
        built_ = true;
        count_ = list.size();
    }
    mutable std::vector<std::uint32_t> dense_;
    mutable std::unordered_map<int, std::size_t> sparse_;
    mutable std::size_t dense_limit_ = 1024;
    mutable std::size_t count_ = 0;
    mutable bool built_ = false;
};

template <class T>
T* find_in(std::vector<T>& list, const ElementSlots& index, int id) {
    const std::size_t i = index.find(list, id);
    return i == ElementSlots::npos ? nullptr : &list[i];
}
template <class T>
const T* find_in(const std::vector<T>& list, const ElementSlots& index, int id) {
    const std::size_t i = index.find(list, id);
    return i == ElementSlots::npos ? nullptr : &list[i];
}

// The whole diagram. Element lists are in creation order (file order for
// what was read), which is the order files are written in.
struct Document {
    std::vector<BoxData> boxes;
    std::vector<RhombData> rhombs;
    std::vector<ConnectorData> connectors;
    std::vector<FrameData> frames;
    std::vector<SwimlaneData> swimlanes;
    std::vector<MeanderData> meanders;
    std::vector<MeanderSumData> meander_sums;

    // The diagram's own field definitions, order and visibility rules.
    BoxFieldDefinitionsByType state_box_field_definitions;
    BoxFieldOrderByType box_field_order_by_type;
    FieldVisibilityRules field_visibility_rules;

    double zoom_level = 1.0;

    // Demand and working time the figures are measured against; none in
    // files written before there were figures.
    std::optional<MetricsBasis> metrics_basis;

    // Counts every change of the diagram; equal revisions mean equal content.
    std::uint64_t revision = 0;

    ElementSlots box_slots, rhomb_slots, connector_slots, frame_slots, swimlane_slots, meander_slots, meander_sum_slots;

    // Content equality: neither the revision nor the zoom level (a view
    // setting that files keep) is part of it.
    bool same_content(const Document& other) const;

    // Elements by persistent id; null when there is none.
    const BoxData* find_box(BoxId id) const { return find_in(boxes, box_slots, raw(id)); }
    BoxData* find_box(BoxId id) { return find_in(boxes, box_slots, raw(id)); }
    const ConnectorData* find_connector(ConnectorId id) const { return find_in(connectors, connector_slots, raw(id)); }
    ConnectorData* find_connector(ConnectorId id) { return find_in(connectors, connector_slots, raw(id)); }
    const RhombData* find_rhomb(int id) const { return find_in(rhombs, rhomb_slots, id); }
    RhombData* find_rhomb(int id) { return find_in(rhombs, rhomb_slots, id); }
    const FrameData* find_frame(FrameId id) const { return find_in(frames, frame_slots, raw(id)); }
    FrameData* find_frame(FrameId id) { return find_in(frames, frame_slots, raw(id)); }
    const SwimlaneData* find_swimlane(SwimlaneId id) const { return find_in(swimlanes, swimlane_slots, raw(id)); }
    SwimlaneData* find_swimlane(SwimlaneId id) { return find_in(swimlanes, swimlane_slots, raw(id)); }
    const MeanderData* find_meander(int id) const { return find_in(meanders, meander_slots, id); }
    MeanderData* find_meander(int id) { return find_in(meanders, meander_slots, id); }
    const MeanderSumData* find_meander_sum(int id) const { return find_in(meander_sums, meander_sum_slots, id); }
    MeanderSumData* find_meander_sum(int id) { return find_in(meander_sums, meander_sum_slots, id); }
    // Whether the element is there.
    bool contains(ElementKind kind, int id) const;
    bool contains(BoxId id) const { return find_box(id) != nullptr; }
    bool contains(ConnectorId id) const { return find_connector(id) != nullptr; }
    bool contains(FrameId id) const { return find_frame(id) != nullptr; }
    bool contains(SwimlaneId id) const { return find_swimlane(id) != nullptr; }
    // Takes the element out of its list; false when it was not there.
    bool erase(ElementKind kind, int id);
    bool erase(BoxId id) { return erase(ElementKind::Box, raw(id)); }
    bool erase(ConnectorId id) { return erase(ElementKind::Connection, raw(id)); }
    bool erase(FrameId id) { return erase(ElementKind::Frame, raw(id)); }
    bool erase(SwimlaneId id) { return erase(ElementKind::Swimlane, raw(id)); }
    // Takes the elements of the kind out in one pass over its list (the
    // others keep their order); how many were there.
    std::size_t erase(ElementKind kind, const std::vector<int>& ids);
    // Puts the boxes in this order; boxes it does not name keep theirs, after it.
    void reorder_boxes(const std::vector<BoxId>& order);
    // The same for the elements of any kind, by id.
    void reorder(ElementKind kind, const std::vector<int>& order);
    std::size_t element_count() const {
        return boxes.size() + rhombs.size() + connectors.size() + frames.size() + swimlanes.size() + meanders.size() +
               meander_sums.size();
    }
};

// The ids of a list's elements, in its order.
template <class T>
std::vector<int> ids_of(const std::vector<T>& list) {
    std::vector<int> ids;
    ids.reserve(list.size());
    for (const T& e : list) ids.push_back(element_id(e));
    return ids;
}

// The same, typed: `for (FrameId id : typed_ids(d.frames))`.
template <class T>
auto typed_ids(const std::vector<T>& list) {
    std::vector<decltype(typed_id(std::declval<const T&>()))> ids;
    ids.reserve(list.size());
    for (const T& e : list) ids.push_back(typed_id(e));
    return ids;
}

// The ids of the boxes and of the connectors, in list order.
std::vector<BoxId> box_ids(const Document& d);
std::vector<ConnectorId> connector_ids(const Document& d);

// What a file carries beside the diagram itself.
struct DocumentMeta {
    std::string file_name;        // the path being written
    std::string program_title;    // the main window's title
    std::string user_email;
    std::string created_at;       // YYYY-MM-DDTHH:MM:SS, local time
};

}  // namespace quom
