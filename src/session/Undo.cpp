#include "document/DocumentParts.h"
#include "view/BoxTypes.h"
#include "document/DiagramLimits.h"
#include "document/MergeAtIndexes.h"
#include "persistence/DocumentJson.h"
#include "view/Constants.h"
#include "platform/Logging.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace quom {

namespace {

// An element with its position and size cleared: what a move or a resize
// leaves as it was.
BoxData without_geometry(BoxData b) {
    b.log_x = b.log_y = b.log_width = b.log_height = 0;
    return b;
}
RhombData without_geometry(RhombData r) {
    r.dict_rhomb_log_x = r.dict_rhomb_log_y = r.dict_rhomb_log_size = 0;
    return r;
}
ConnectorData without_geometry(ConnectorData c) {
    c.start.log_x = c.start.log_y = c.end.log_x = c.end.log_y = 0;
    return c;
}
FrameData without_geometry(FrameData f) {
    f.log_x = f.log_y = f.log_width = f.log_height = 0;
    return f;
}
SwimlaneData without_geometry(SwimlaneData s) {
    s.dict_swimlane_log_x = s.dict_swimlane_log_y = s.dict_swimlane_log_width = s.dict_swimlane_log_height = 0;
    return s;
}
MeanderData without_geometry(MeanderData m) {
    m.dict_meander_log_x1 = m.dict_meander_log_y1 = m.dict_meander_log_x2 = m.dict_meander_log_y2 = 0;
    return m;
}
MeanderSumData without_geometry(MeanderSumData m) {
    m.log_x = m.log_y = m.log_width = m.log_height = 0;
    return m;
}

template <class T>
bool moves_only(const std::vector<ElementChange<T>>& changes) {
    for (const auto& c : changes)
        if (!c.before || !c.after || c.before_index != c.after_index ||
            !(without_geometry(*c.before) == without_geometry(*c.after)))
            return false;
    return true;
}

// Only positions and sizes of elements that stay changed (moves, resizes,
// world growth on the left or top aside): the elements are drawn again in
// place instead of the diagram being rebuilt.
bool geometry_only(const ChangeSet& c) {
    return !c.fields_after && !c.world_after && moves_only(c.boxes) && moves_only(c.rhombs) &&
           moves_only(c.connectors) && moves_only(c.frames) && moves_only(c.swimlanes) && moves_only(c.meanders) &&
           moves_only(c.meander_sums);
}

template <class T>
const T& side(const ElementChange<T>& c, bool forward) {
    return forward ? *c.after : *c.before;
}

// A connector whose ends moved, docked or undocked, nothing else.
ConnectorData without_ends(ConnectorData c) {
    c = without_geometry(std::move(c));
    c.start.port.reset();
    c.end.port.reset();
    c.start_box_id = c.start_port_index = c.end_box_id = c.end_port_index = std::nullopt;
    return c;
}

// Boxes and markers added or removed, connector ends docked or undocked
// with them, everything else moved at most: drawn in place as well.
bool boxes_and_docking_only(const ChangeSet& c) {
    if (c.fields_after || c.world_after) return false;
    for (const auto& e : c.boxes)
        if (e.before && e.after && !(without_geometry(*e.before) == without_geometry(*e.after))) return false;
    for (const auto& e : c.connectors)
        if (!e.before || !e.after || !(without_ends(*e.before) == without_ends(*e.after))) return false;
    return moves_only(c.rhombs) && moves_only(c.frames) && moves_only(c.swimlanes) && moves_only(c.meanders) &&
           moves_only(c.meander_sums);
}

// Boxes whose texts changed in place, everything else moved at most: the
// boxes are laid out again, nothing is drawn anew.
BoxData without_texts(BoxData b) {
    b = without_geometry(std::move(b));
    b.data = {};
    b.field_values = {};
    return b;
}

bool box_texts_and_geometry_only(const ChangeSet& c) {
    if (c.fields_after || c.world_after) return false;
    for (const auto& e : c.boxes)
        if (!e.before || !e.after || e.before_index != e.after_index ||
            !(without_texts(*e.before) == without_texts(*e.after)))
            return false;
    return moves_only(c.rhombs) && moves_only(c.connectors) && moves_only(c.frames) && moves_only(c.swimlanes) &&
           moves_only(c.meanders) && moves_only(c.meander_sums);
}

}  // namespace

bool ValueStreamTool::apply_box_texts(const ChangeSet& change, bool forward) {
    for (const auto& c : change.boxes)
        if (!model.contains(BoxId{side(c, forward).id})) return false;
    for (const auto& c : change.boxes) {
        const BoxData& d = side(c, forward);
        BoxData& b = *editor.box(BoxId{d.id});
        if (b.data == d.data && b.field_values == d.field_values) continue;
        b.data = d.data;
        b.field_values = d.field_values;
        layout_box_fields(BoxId{d.id});
    }
    return apply_moves(change, forward);
}

BoxId ValueStreamTool::create_box_from(const BoxData& d) {
    BoxId key{};
    if (is_circlebox_type(d.type)) {
        const auto look = circlebox_look(d.type);
        key = build_circlebox(BoxId{d.id}, d.type, d.log_x, d.log_y, d.log_radius_circlebox.value_or(GRID_SIZE), look.fill,
                              look.letter);
        BoxData& r = *editor.box(key);
        r.data = d.data;
        r.field_values = d.field_values;
        r.is_marker_fixated = d.is_marker_fixated;
        r.fixated_target_type = d.fixated_target_type;
        r.fixated_target_id = d.fixated_target_id;
        r.fixpoint_key = d.fixpoint_key;
        r.fixated_target_persistent_id = d.fixated_target_persistent_id;
        if (r.is_marker_fixated && views.box(BoxId{r.id})->circle_ring) paint_marker_ring(BoxId{r.id});
    } else {
        key = build_rect_box(BoxId{d.id}, d.type, d.log_x, d.log_y);
        editor.set_rect(element_ref(key), d.log_x, d.log_y, d.log_width, d.log_height);
        BoxData& r = *editor.box(key);
        r.data = d.data;
        r.field_values = d.field_values;
        layout_box_fields(key);
    }
    reg.next_box_id = std::max(reg.next_box_id, d.id + 1);
    update_box_canvas_geometry(key);
    return key;
}

bool ValueStreamTool::apply_box_structure(const ChangeSet& change, bool forward) {
    auto old_side = [&](const ElementChange<BoxData>& c) -> const std::optional<BoxData>& { return forward ? c.before : c.after; };
    auto new_side = [&](const ElementChange<BoxData>& c) -> const std::optional<BoxData>& { return forward ? c.after : c.before; };
    auto new_index = [&](const auto& c) { return forward ? c.after_index : c.before_index; };
    // The step must start where the editor is: every box it changes or
    // removes is there. (That an added one is not follows from the drawing
    // being unchanged since the last step.)
    std::vector<ElementKey> removed;
    for (const auto& c : change.boxes)
        if (old_side(c)) {
            const BoxId key{old_side(c)->id};
            if (!model.contains(key)) return false;
            if (!new_side(c)) removed.push_back({ElementKind::Box, raw(key)});
        }

    // Removed: a marker fixed to a removed box goes with it, connector ends
    // docked on it come free; the step holds both as well.
    delete_elements(removed);
    // Added: boxes before markers, so the markers find their points.
    std::vector<BoxId> markers;
    std::vector<std::pair<std::size_t, BoxId>> added;
    for (bool circles : {false, true})
        for (const auto& c : change.boxes)
            if (new_side(c) && !old_side(c) && new_side(c)->log_radius_circlebox.has_value() == circles) {
                const BoxId key = create_box_from(*new_side(c));
                added.emplace_back(new_index(c), key);
                if (circles) markers.push_back(key);
            }

    // Connector ends docked or undocked.
    for (const auto& c : change.connectors) {
        const ConnectorData& d = side(c, forward);
        const ConnectorId line{d.id};
        if (!model.contains(line)) return false;
        for (ConnectorSide end : {ConnectorSide::Start, ConnectorSide::End}) {
            const bool start = end == ConnectorSide::Start;
            const std::optional<PortRef>& wanted = (start ? d.start : d.end).port;
            const ConnectorData& record = *model.find_connector(line);
            if ((start ? record.start.port : record.end.port) == wanted) continue;
            const std::optional<ItemId> now = connector_get_end_port(line, end);
            const std::optional<ItemId> port = wanted ? views.port_item(*wanted) : std::nullopt;
            if (wanted && !port) return false;
            if (now == port) continue;
            if (now) undock_connector_end(line, end);
            if (port) {
                connector_register_end_at_port(line, end, *port);
                connector_set_end_port_fields(line, end, *port);
                connector_paint_port_used(*port);
                connector_paint_dot_idle(line, end);
            }
        }
        ConnectorData& r = *editor.connector(line);
        r.start_box_id = d.start_box_id;
        r.start_port_index = d.start_port_index;
        r.end_box_id = d.end_box_id;
        r.end_port_index = d.end_port_index;
    }

    // What stayed and moved, connector ends included.
    ChangeSet moved;
    moved.rhombs = change.rhombs;
    moved.connectors = change.connectors;
    moved.frames = change.frames;
    moved.swimlanes = change.swimlanes;
    moved.meanders = change.meanders;
    moved.meander_sums = change.meander_sums;
    for (const auto& c : change.boxes)
        if (c.before && c.after) moved.boxes.push_back(c);
    if (!apply_moves(moved, forward)) return false;

    // Fixed markers added back sit on their points again.
    for (BoxId key : markers)
        if (FixationPoint* p = fixation.point_named_by(*model.find_box(key))) fixation.occupy(*p, key);
    // The order files are written in: the registry's list takes the same
    // edit as the document's (removed boxes are gone already, the added
    // ones go from the end to their indexes).
    std::sort(added.begin(), added.end());
    std::unordered_set<BoxId> new_keys;
    for (const auto& [index, key] : added) new_keys.insert(key);
    const std::vector<BoxId> order =
        merged_at_indexes(std::vector<BoxId>(box_ids(model)), [&](BoxId key) { return new_keys.count(key) > 0; },
                          added, [](BoxId key) { return key; });
    editor.reorder_boxes(order);
    forget_deleted_references();
    ensure_layering_order();
    return true;
}

bool ValueStreamTool::apply_moves(const ChangeSet& change, bool forward) {
    // Everything is looked up first: an element that is not there means the
    // editor is not at the state the step starts from.
    for (const auto& c : change.boxes)
        if (!model.contains(BoxId{side(c, forward).id})) return false;
    for (const auto& c : change.connectors)
        if (!model.contains(ConnectorId{side(c, forward).id})) return false;
    for (const auto& c : change.frames)
        if (!model.contains(ElementKind::Frame, side(c, forward).id)) return false;
    for (const auto& c : change.rhombs)
        if (!model.contains(ElementKind::Rhomb, side(c, forward).dict_rhomb_id)) return false;
    for (const auto& c : change.swimlanes)
        if (!model.contains(ElementKind::Swimlane, side(c, forward).dict_swimlane_id)) return false;
    for (const auto& c : change.meanders)
        if (!model.contains(ElementKind::Meander, side(c, forward).dict_meander_id)) return false;
    for (const auto& c : change.meander_sums)
        if (!model.contains(ElementKind::MeanderSum, side(c, forward).id)) return false;

    // Targets first: a box or rhomb drawn again carries its fixed markers,
    // which then get their own stored places.
    for (const auto& c : change.boxes) {
        const BoxData& d = side(c, forward);
        if (d.log_radius_circlebox) continue;  // markers and nodes below
        const BoxId key{d.id};
        editor.set_rect(element_ref(key), d.log_x, d.log_y, d.log_width, d.log_height);
        update_box_canvas_geometry(key);
    }
    for (const auto& c : change.rhombs) {
        const RhombData& d = side(c, forward);
        editor.set_rhomb(d.dict_rhomb_id, d.dict_rhomb_log_x, d.dict_rhomb_log_y, d.dict_rhomb_log_size);
        update_rhomb_canvas_geometry(d.dict_rhomb_id);
    }
    for (const auto& c : change.connectors) {
        const ConnectorData& d = side(c, forward);
        const ConnectorId line{d.id};
        editor.set_points(element_ref(line), d.start.log_x, d.start.log_y, d.end.log_x, d.end.log_y);
        update_connector_canvas_geometry(line);
    }
    for (const auto& c : change.frames) {
        const FrameData& d = side(c, forward);
        editor.set_rect(element_ref(typed_id(d)), d.log_x, d.log_y, d.log_width, d.log_height);
        update_frame_canvas_geometry(typed_id(d));
    }
    for (const auto& c : change.swimlanes) {
        const SwimlaneData& d = side(c, forward);
        editor.set_rect(element_ref(typed_id(d)), d.dict_swimlane_log_x, d.dict_swimlane_log_y,
                        d.dict_swimlane_log_width, d.dict_swimlane_log_height);
        update_swimlane_canvas_geometry(typed_id(d));
    }
    for (const auto& c : change.meanders) {
        const MeanderData& d = side(c, forward);
        editor.set_points({ElementKind::Meander, d.dict_meander_id}, d.dict_meander_log_x1, d.dict_meander_log_y1,
                          d.dict_meander_log_x2, d.dict_meander_log_y2);
        update_meander_canvas_geometry(d.dict_meander_id);
    }
    for (const auto& c : change.meander_sums) {
        const MeanderSumData& d = side(c, forward);
        editor.set_rect({ElementKind::MeanderSum, d.id}, d.log_x, d.log_y, d.log_width, d.log_height);
        update_meander_sum_canvas_geometry(d.id);
    }
    // Markers and nodes last, at their stored places: fixed markers have
    // mostly been carried there with their targets already.
    for (const auto& c : change.boxes) {
        const BoxData& d = side(c, forward);
        if (!d.log_radius_circlebox) continue;
        const BoxData& b = *model.find_box(BoxId{d.id});
        if (b.log_x != d.log_x || b.log_y != d.log_y) {
            editor.move_to(element_ref(BoxId{d.id}), d.log_x, d.log_y);
            update_box_canvas_geometry(BoxId{d.id});
        }
    }
    // Moving items keeps their stacking, as a drag does.
    refresh_search_after_geometry_update();
    return true;
}

// --- any step drawn in place ------------------------------------------------------

namespace {

// Each kind's list, lookup and key.
template <class T>
struct Kind;
template <>
struct Kind<BoxData> {
    static constexpr ElementKind kind = ElementKind::Box;
    static const std::vector<BoxData>& list(const Document& d) { return d.boxes; }
    static std::vector<BoxData>& list(Document& d) { return d.boxes; }
    static const ElementSlots& lookup(const Document& d) { return d.box_slots; }
};
template <>
struct Kind<RhombData> {
    static constexpr ElementKind kind = ElementKind::Rhomb;
    static const std::vector<RhombData>& list(const Document& d) { return d.rhombs; }
    static std::vector<RhombData>& list(Document& d) { return d.rhombs; }
    static const ElementSlots& lookup(const Document& d) { return d.rhomb_slots; }
};
template <>
struct Kind<ConnectorData> {
    static constexpr ElementKind kind = ElementKind::Connection;
    static const std::vector<ConnectorData>& list(const Document& d) { return d.connectors; }
    static std::vector<ConnectorData>& list(Document& d) { return d.connectors; }
    static const ElementSlots& lookup(const Document& d) { return d.connector_slots; }
};
template <>
struct Kind<FrameData> {
    static constexpr ElementKind kind = ElementKind::Frame;
    static const std::vector<FrameData>& list(const Document& d) { return d.frames; }
    static std::vector<FrameData>& list(Document& d) { return d.frames; }
    static const ElementSlots& lookup(const Document& d) { return d.frame_slots; }
};
template <>
struct Kind<SwimlaneData> {
    static constexpr ElementKind kind = ElementKind::Swimlane;
    static const std::vector<SwimlaneData>& list(const Document& d) { return d.swimlanes; }
    static std::vector<SwimlaneData>& list(Document& d) { return d.swimlanes; }
    static const ElementSlots& lookup(const Document& d) { return d.swimlane_slots; }
};
template <>
struct Kind<MeanderData> {
    static constexpr ElementKind kind = ElementKind::Meander;
    static const std::vector<MeanderData>& list(const Document& d) { return d.meanders; }
    static std::vector<MeanderData>& list(Document& d) { return d.meanders; }
    static const ElementSlots& lookup(const Document& d) { return d.meander_slots; }
};
template <>
struct Kind<MeanderSumData> {
    static constexpr ElementKind kind = ElementKind::MeanderSum;
    static const std::vector<MeanderSumData>& list(const Document& d) { return d.meander_sums; }
    static std::vector<MeanderSumData>& list(Document& d) { return d.meander_sums; }
    static const ElementSlots& lookup(const Document& d) { return d.meander_sum_slots; }
};

template <class T>
const std::optional<T>& old_of(const ElementChange<T>& c, bool forward) {
    return forward ? c.before : c.after;
}
template <class T>
const std::optional<T>& new_of(const ElementChange<T>& c, bool forward) {
    return forward ? c.after : c.before;
}
template <class T>
std::size_t new_index_of(const ElementChange<T>& c, bool forward) {
    return forward ? c.after_index : c.before_index;
}
template <class T>
int id_of_change(const ElementChange<T>& c) {
    return element_id(c.before ? *c.before : *c.after);
}

// Each element the step changes or removes is there, none it adds is.
template <class T>
bool starts_here(const Document& d, const std::vector<ElementChange<T>>& changes, bool forward) {
    for (const auto& c : changes)
        if (d.contains(Kind<T>::kind, id_of_change(c)) != old_of(c, forward).has_value()) return false;
    return true;
}

// Each element the step names is what the step leaves, at its place in
// the list (or gone).
template <class T>
bool landed(const Document& d, const std::vector<ElementChange<T>>& changes, bool forward) {
    const std::vector<T>& list = Kind<T>::list(d);
    for (const auto& c : changes) {
        const std::size_t i = Kind<T>::lookup(d).find(list, id_of_change(c));
        const std::optional<T>& now = new_of(c, forward);
        if (!now ? i != ElementSlots::npos
                 : i == ElementSlots::npos || i != new_index_of(c, forward) || !(list[i] == *now))
            return false;
    }
    return true;
}

// The kind's ids in the order the step leaves them, where it places an
// element elsewhere than at its old index (empty otherwise).
template <class T>
std::vector<int> order_after(const Document& d, const std::vector<ElementChange<T>>& changes, bool forward) {
    std::vector<std::pair<std::size_t, int>> placed;
    bool moved = false;
    for (const auto& c : changes)
        if (const std::optional<T>& now = new_of(c, forward)) {
            placed.emplace_back(new_index_of(c, forward), element_id(*now));
            moved = moved || !old_of(c, forward) || c.before_index != c.after_index;
        }
    if (!moved) return {};
    std::sort(placed.begin(), placed.end());
    std::unordered_set<int> ids;
    for (const auto& p : placed) ids.insert(p.second);
    return merged_at_indexes(ids_of(Kind<T>::list(d)), [&](int id) { return ids.count(id) > 0; }, placed,
                             [](int id) { return id; });
}

// The list with every element the step names as the step leaves it: what
// the drawing is rebuilt from when drawing in place went wrong.
template <class T>
void force(Document& d, const std::vector<ElementChange<T>>& changes, bool forward) {
    if (changes.empty()) return;
    std::unordered_set<int> named;
    std::vector<std::pair<std::size_t, const T*>> placed;
    for (const auto& c : changes) {
        named.insert(id_of_change(c));
        if (const std::optional<T>& now = new_of(c, forward)) placed.emplace_back(new_index_of(c, forward), &*now);
    }
    std::sort(placed.begin(), placed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<T>& list = Kind<T>::list(d);
    list = merged_at_indexes(std::move(list), [&](const T& e) { return named.count(element_id(e)) > 0; }, placed,
                             [](const T* e) { return *e; });
    Kind<T>::lookup(d).clear();
}

}  // namespace

struct ValueStreamTool::StepDrawing {
    ValueStreamTool& t;
    const ChangeSet& change;
    bool forward;

    // What the step names of a kind, by what happens to it.
    template <class T, class F>
    void each(const std::vector<ElementChange<T>>& changes, bool added, bool kept, F&& f) const {
        for (const auto& c : changes) {
            const bool had = old_of(c, forward).has_value(), has = new_of(c, forward).has_value();
            if ((added && has && !had) || (kept && has && had)) f(*new_of(c, forward));
        }
    }

    // A kind whose drawing depends on its type is drawn anew only in a
    // rebuild: a step that changes one's type is not drawn in place.
    template <class T, class Type>
    bool same_types(const std::vector<ElementChange<T>>& changes, Type type) const {
        for (const auto& c : changes)
            if (c.before && c.after && type(*c.before) != type(*c.after)) return false;
        return true;
    }
    bool drawable() const {
        return same_types(change.boxes, [](const BoxData& b) { return std::pair(b.type, b.log_radius_circlebox.has_value()); }) &&
               same_types(change.rhombs, [](const RhombData& r) { return r.dict_rhomb_type; }) &&
               same_types(change.meanders, [](const MeanderData& m) { return m.dict_meander_type; }) &&
               // Push and pull of one flow look alike but for the dashes; any
               // other type has labels and ports of its own.
               same_types(change.connectors, [](const ConnectorData& c) {
                   return is_flow_type(c.type) ? std::string(is_material_flow_type(c.type) ? "material" : "info") : c.type;
               });
    }
    bool starts_here() const {
        bool all = true;
        for_each_list(change, [&](const auto& l) { all = all && ::quom::starts_here(t.model, l, forward); });
        return all;
    }
    bool landed() const {
        bool all = true;
        for_each_list(change, [&](const auto& l) { all = all && ::quom::landed(t.model, l, forward); });
        return all;
    }

    void remove_gone() const {
        std::vector<ElementKey> gone;
        for_each_list(change, [&](const auto& changes) {
            for (const auto& c : changes)
                if (old_of(c, forward) && !new_of(c, forward))
                    gone.push_back({kind_of(c), static_cast<long long>(id_of_change(c))});
        });
        // Markers fixed to a removed element go with it and connector ends
        // docked on it come free: the step holds both as well.
        t.delete_elements(gone);
    }
    template <class T>
    static ElementKind kind_of(const ElementChange<T>&) {
        return Kind<T>::kind;
    }

    // --- elements the step adds, made as a file's are read, with their ids
    void create(const RhombData& d) const {
        t.build_rhomb(d.dict_rhomb_id, d.dict_rhomb_type, d.dict_rhomb_log_x, d.dict_rhomb_log_y, d.dict_rhomb_log_size,
                      d.dict_rhomb_symbol_key, d.dict_rhomb_label_text);
        t.reg.next_rhomb_id = std::max(t.reg.next_rhomb_id, d.dict_rhomb_id + 1);
    }
    template <class Make>
    static void with_id(int& next_id, int id, Make make) {
        const int next = std::max(next_id, id + 1);
        next_id = id;
        make();
        next_id = next;
    }
    void create(const FrameData& d) const {
        with_id(t.reg.next_frame_id, d.id, [&] { t.create_frame(0, 0); });
        content(d);
    }
    void create(const SwimlaneData& d) const {
        with_id(t.reg.next_swimlane_id, d.dict_swimlane_id, [&] { t.create_swimlane(0, 0); });
        content(d);
    }
    void create(const MeanderData& d) const {
        with_id(t.reg.next_meander_id, d.dict_meander_id, [&] { t.create_meander(d.dict_meander_type, 0, 0); });
        content(d);
    }
    void create(const MeanderSumData& d) const {
        with_id(t.reg.next_meander_sum_id, d.id, [&] { t.create_meander_sum(0, 0); });
        content(d);
    }
    // Its ends are docked once every connector is there (an end may sit on
    // another connector's port).
    void create(const ConnectorData& d) const {
        with_id(t.reg.next_conn_id, d.id, [&] { t.create_connector(d.type, 0, 0, 0, 0, false); });
        t.connector_reset_state();
        const ConnectorId line{d.id};
        if (!is_flow_type(d.type) && d.type != "boxconnector") {
            const ItemId shape = t.connector_view(line)->line;
            t.canvas.remove_tag(shape, d.type);
            t.canvas.add_tag(shape, "unbekannter_typ");
        }
        ConnectorData& r = *t.editor.connector(line);
        const std::optional<PortRef> start = r.start.port, end = r.end.port;
        r = d;
        r.start.port = start;
        r.end.port = end;
    }

    // --- content of an element that stays, its geometry drawn afterwards
    void content(const FrameData& d) const {
        FrameData& r = *t.editor.frame(FrameId{d.id});
        t.set_shown_text(r.title, t.views.frame(FrameId{d.id})->text, d.title);
        r = d;
    }
    void content(const SwimlaneData& d) const { *t.editor.swimlane(SwimlaneId{d.dict_swimlane_id}) = d; }
    void content(const MeanderData& d) const {
        MeanderData& r = *t.editor.meander(d.dict_meander_id);
        t.set_shown_text(r.dict_meander_text, t.views.meander(d.dict_meander_id)->text, d.dict_meander_text);
        r = d;
    }
    void content(const MeanderSumData& d) const {
        MeanderSumData& r = *t.editor.meander_sum(d.id);
        t.set_shown_text(r.title, t.views.meander_sum(d.id)->title, d.title);
        for (const auto& [name, text] : d.fields) t.set_meander_sum_field(r, name, text);
        r = d;
        t.update_meander_sum_fields(d.id);
    }
    void content(const RhombData& d) const {
        RhombData& r = *t.editor.rhomb(d.dict_rhomb_id);
        t.set_shown_text(r.dict_rhomb_label_text, t.views.rhomb(d.dict_rhomb_id)->label, d.dict_rhomb_label_text);
        r = d;
    }
    // Texts, symbol and type; the ends are docked below.
    void content(const ConnectorData& d) const {
        const ConnectorId line{d.id};
        ConnectorData& r = *t.editor.connector(line);
        if (r.type != d.type) {
            // The line's type tag, as "Push/Pull wechseln" sets it.
            const ItemId shape = t.connector_view(line)->line;
            t.canvas.remove_tag(shape, r.type);
            t.canvas.add_tag(shape, d.type);
        }
        const std::optional<PortRef> start = r.start.port, end = r.end.port;
        r = d;
        r.start.port = start;
        r.end.port = end;
    }
    // A box's texts laid out again; a marker's fixation released or taken.
    void content(const BoxData& d) const {
        const BoxId key{d.id};
        const BoxData& now = *t.model.find_box(key);
        if (d.log_radius_circlebox) {
            const bool fixation_changed = now.is_marker_fixated != d.is_marker_fixated ||
                                          now.fixated_target_type != d.fixated_target_type ||
                                          now.fixated_target_id != d.fixated_target_id ||
                                          now.fixpoint_key != d.fixpoint_key ||
                                          now.fixated_target_persistent_id != d.fixated_target_persistent_id;
            if (fixation_changed) t.release_marker_fixation(key);
            BoxData& r = *t.editor.box(key);
            r.data = d.data;
            r.field_values = d.field_values;
            r.is_marker_fixated = d.is_marker_fixated;
            r.fixated_target_type = d.fixated_target_type;
            r.fixated_target_id = d.fixated_target_id;
            r.fixpoint_key = d.fixpoint_key;
            r.fixated_target_persistent_id = d.fixated_target_persistent_id;
            if (fixation_changed) t.paint_marker_ring(key);
            return;
        }
        if (now.data == d.data && now.field_values == d.field_values) return;
        BoxData& r = *t.editor.box(key);
        r.data = d.data;
        r.field_values = d.field_values;
        t.layout_box_fields(key);
    }

    // A connector's ends docked or undocked as the step leaves them.
    bool dock(const ConnectorData& d) const {
        const ConnectorId line{d.id};
        for (ConnectorSide end : {ConnectorSide::Start, ConnectorSide::End}) {
            const bool start = end == ConnectorSide::Start;
            const std::optional<PortRef>& wanted = (start ? d.start : d.end).port;
            const ConnectorData& record = *t.model.find_connector(line);
            if ((start ? record.start.port : record.end.port) == wanted) continue;
            const std::optional<ItemId> now = t.connector_get_end_port(line, end);
            const std::optional<ItemId> port = wanted ? t.views.port_item(*wanted) : std::nullopt;
            if (wanted && !port) return false;
            if (now == port) continue;
            if (now) t.undock_connector_end(line, end);
            if (port) {
                t.connector_register_end_at_port(line, end, *port);
                t.connector_set_end_port_fields(line, end, *port);
                t.connector_paint_port_used(*port);
                t.connector_paint_dot_idle(line, end);
            }
        }
        ConnectorData& r = *t.editor.connector(line);
        r.start_box_id = d.start_box_id;
        r.start_port_index = d.start_port_index;
        r.end_box_id = d.end_box_id;
        r.end_port_index = d.end_port_index;
        return true;
    }

    template <class T>
    void put_in_order(const std::vector<ElementChange<T>>& changes) const {
        const std::vector<int> order = order_after(t.model, changes, forward);
        if (!order.empty() && order != ids_of(Kind<T>::list(t.model))) t.editor.reorder(Kind<T>::kind, order);
    }

    bool draw() const {
        if (!drawable() || !starts_here()) return false;
        remove_gone();
        // The world's new size; its grid and every element are drawn in it below.
        if (change.world_after) {
            const WorldSize& w = forward ? *change.world_after : *change.world_before;
            t.world.canvas_width_log = w.width;
            t.world.canvas_height_log = w.height;
        }
        // Added: targets before the markers fixed to them, connectors once
        // every port is there.
        std::vector<BoxId> markers;
        each(change.boxes, true, false, [&](const BoxData& d) {
            if (!d.log_radius_circlebox) t.create_box_from(d);
        });
        each(change.rhombs, true, false, [&](const auto& d) { create(d); });
        each(change.frames, true, false, [&](const auto& d) { create(d); });
        each(change.swimlanes, true, false, [&](const auto& d) { create(d); });
        each(change.meanders, true, false, [&](const auto& d) { create(d); });
        each(change.meander_sums, true, false, [&](const auto& d) { create(d); });
        each(change.connectors, true, false, [&](const auto& d) { create(d); });
        // What stays: its content.
        each(change.boxes, false, true, [&](const auto& d) { content(d); });
        each(change.rhombs, false, true, [&](const auto& d) { content(d); });
        each(change.frames, false, true, [&](const auto& d) { content(d); });
        each(change.swimlanes, false, true, [&](const auto& d) { content(d); });
        each(change.meanders, false, true, [&](const auto& d) { content(d); });
        each(change.meander_sums, false, true, [&](const auto& d) { content(d); });
        each(change.connectors, false, true, [&](const auto& d) { content(d); });
        bool docked = true;
        each(change.connectors, true, true, [&](const auto& d) { docked = dock(d) && docked; });
        if (!docked) return true;  // checked below
        // Everything the step leaves drawn at its place: each connector
        // after the boxes it may be docked on, markers last.
        ChangeSet placed;
        placed.boxes = change.boxes;
        placed.rhombs = change.rhombs;
        placed.connectors = change.connectors;
        placed.frames = change.frames;
        placed.swimlanes = change.swimlanes;
        placed.meanders = change.meanders;
        placed.meander_sums = change.meander_sums;
        for_each_list(placed, [&](auto& changes) {
            std::erase_if(changes, [&](const auto& c) { return !new_of(c, forward); });
        });
        each(change.boxes, true, false, [&](const BoxData& d) {
            if (d.log_radius_circlebox) markers.push_back(t.create_box_from(d));
        });
        if (!t.apply_moves(placed, forward)) return true;
        for (BoxId key : markers)
            if (FixationPoint* p = t.fixation.point_named_by(*t.model.find_box(key))) t.fixation.occupy(*p, key);
        each(change.boxes, false, true, [&](const BoxData& d) {
            if (!d.log_radius_circlebox) return;
            if (FixationPoint* p = t.fixation.point_named_by(d)) t.fixation.occupy(*p, BoxId{d.id});
        });
        // The order files are written in.
        for_each_list(change, [&](const auto& changes) { put_in_order(changes); });
        if (change.world_after) t.redraw_after_world_change();
        t.forget_deleted_references();
        t.ensure_layering_order();
        return true;
    }

    // The drawing rebuilt from what the step leaves.
    void rebuild() const {
        EditState target{t.model, forward ? *change.world_after : *change.world_before};
        if (!change.world_after) target.world = {t.world.canvas_width_log, t.world.canvas_height_log};
        Document& d = target.document;
        for_each_list(change, [&](const auto& changes) { force(d, changes, forward); });
        t.restore_edit_state(target);
    }
};

bool ValueStreamTool::apply_elements(const ChangeSet& change, bool forward) {
    // A new field setup reaches every box of its types: drawn anew.
    if (change.fields_after) return false;
    const StepDrawing step{*this, change, forward};
    if (!step.draw()) return false;
    if (!step.landed()) {
        qCWarning(lcElements) << "Schritt an Ort und Stelle weicht ab; die Darstellung wird neu aufgebaut";
        step.rebuild();
    }
    refresh_search_after_geometry_update();
    return true;
}

EditState ValueStreamTool::edit_state() const {
    return {document(), {world.canvas_width_log, world.canvas_height_log}};
}

void ValueStreamTool::take_step_baseline(std::optional<FieldSetup> setup) {
    // The setup is read from every box only where it is not known already.
    if (!setup) setup = field_setup();
    keep_setup_in_document(*setup);
    setup_fields_ = fields;
    editor.forget_changes();
    step_baseline_ = StepBaseline{fields, std::move(*setup), {world.canvas_width_log, world.canvas_height_log},
                                  model.metrics_basis, model.element_count()};
    baseline_revision_ = canvas.revision();
    if (verify_steps_) verify_baseline_ = edit_state();
}

namespace {

bool same_fields(const FieldsState& a, const FieldsState& b) {
    return a.state_box_field_definitions == b.state_box_field_definitions &&
           a.box_field_order_by_type == b.box_field_order_by_type &&
           a.box_field_definitions == b.box_field_definitions && a.field_visibility_rules == b.field_visibility_rules;
}

// The first difference of two steps' element changes, for the check that
// the recorded step is the one a comparison of the whole diagrams gives.
template <class T>
std::string list_difference(const char* kind, std::vector<ElementChange<T>> a, std::vector<ElementChange<T>> b) {
    auto id = [](const ElementChange<T>& c) { return element_id(c.before ? *c.before : *c.after); };
    auto by_id = [&](const ElementChange<T>& x, const ElementChange<T>& y) { return id(x) < id(y); };
    std::sort(a.begin(), a.end(), by_id);
    std::sort(b.begin(), b.end(), by_id);
    if (a.size() != b.size()) return std::string(kind) + ": " + std::to_string(a.size()) + " statt " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (id(a[i]) != id(b[i]) || a[i].before != b[i].before || a[i].after != b[i].after ||
            (a[i].before && a[i].before_index != b[i].before_index) || (a[i].after && a[i].after_index != b[i].after_index))
            return std::string(kind) + " " + std::to_string(id(a[i]));
    return {};
}

std::string step_difference(const ChangeSet& a, const ChangeSet& b) {
    for (const std::string& d :
         {list_difference("Kästchen", a.boxes, b.boxes), list_difference("Rauten", a.rhombs, b.rhombs),
          list_difference("Verbinder", a.connectors, b.connectors), list_difference("Rahmen", a.frames, b.frames),
          list_difference("Swimlanes", a.swimlanes, b.swimlanes), list_difference("Mäander", a.meanders, b.meanders),
          list_difference("Summen", a.meander_sums, b.meander_sums)})
        if (!d.empty()) return d;
    if (a.fields_before != b.fields_before || a.fields_after != b.fields_after) return "Textfelder";
    if (a.world_before != b.world_before || a.world_after != b.world_after) return "Welt";
    if (a.basis_changed != b.basis_changed || a.basis_after != b.basis_after) return "Grundlagen";
    return {};
}

}  // namespace

void ValueStreamTool::keep_setup_in_document(const FieldSetup& setup) {
    const bool same = model.state_box_field_definitions == setup.definitions &&
                      model.box_field_order_by_type == setup.order && model.field_visibility_rules == setup.rules;
    if (!same) editor.set_field_setup(setup.definitions, setup.order, setup.rules);
    editor.field_setup_refreshed();
}

void ValueStreamTool::refresh_field_setup() {
    if (editor.field_setup_stale() || !same_fields(fields, setup_fields_)) {
        keep_setup_in_document(field_setup());
        setup_fields_ = fields;
    }
}

ChangeSet ValueStreamTool::pending_step() {
    bool box_fields_changed = false;
    ChangeSet change = editor.take_changes(&box_fields_changed);
    StepBaseline& base = *step_baseline_;
    if (box_fields_changed || !same_fields(fields, base.fields)) {
        FieldSetup now = field_setup();
        keep_setup_in_document(now);
        if (!(now == base.setup)) {
            change.fields_before = base.setup;
            change.fields_after = now;
        }
    }
    const WorldSize world_now{world.canvas_width_log, world.canvas_height_log};
    if (!(world_now == base.world)) {
        change.world_before = base.world;
        change.world_after = world_now;
    }
    if (model.metrics_basis != base.basis) {
        change.basis_changed = true;
        change.basis_before = base.basis;
        change.basis_after = model.metrics_basis;
    }
    if (carried_) {
        merge_into(*carried_, change);
        change = std::move(*carried_);
        carried_.reset();
    }
    if (verify_steps_ && verify_baseline_) {
        const ChangeSet full = diff(*verify_baseline_, edit_state());
        const std::string wrong = step_difference(change, full);
        if (!wrong.empty()) qFatal("Aufgezeichneter Schritt weicht ab: %s", wrong.c_str());
    }
    return change;
}

bool ValueStreamTool::begin_edit(const std::string& label, const std::string& merge_key) {
    if (open_edit_ || restoring_) return false;
    // An edit starts on the whole drawing at the current zoom level.
    canvas.bring_all_up_to_date();
    if (!step_baseline_) take_step_baseline();
    open_edit_ = OpenEdit{label, merge_key};
    return true;
}

void ValueStreamTool::record_step(const std::string& label, const std::string& merge_key) {
    if (!step_baseline_) return take_step_baseline();
    ChangeSet change = pending_step();
    // Every way of adding elements ends here: a step that would take the
    // diagram beyond what a file may hold is taken back, so that nothing the
    // program saves is refused when opened.
    const std::size_t elements = model.element_count();
    if (elements > max_elements && elements > step_baseline_->elements) {
        apply_step(change, false);
        platform.show_warning("Zu viele Elemente", "Eine Darstellung kann höchstens " + german_count(max_elements) +
                                                       " Elemente enthalten.\nDer Schritt wurde zurückgenommen.");
        return;
    }
    take_step_baseline(change.fields_after ? *change.fields_after : step_baseline_->setup);
    if (change.empty()) return;
    change.label = label.empty() ? describe(change) : label;
    change.merge_key = merge_key;
    qCDebug(lcElements).noquote() << "Schritt:" << qs(change.label) << change.element_count() << "Elemente";
    history.push(std::move(change));
    if (hooks.history_changed) hooks.history_changed();
}

void ValueStreamTool::apply_step(const ChangeSet& change, bool forward) {
    editor.pause_recording(true);
    if (change.basis_changed) editor.set_metrics_basis(forward ? change.basis_after : change.basis_before);
    const bool in_place = (geometry_only(change) && apply_moves(change, forward)) ||
                          (box_texts_and_geometry_only(change) && apply_box_texts(change, forward)) ||
                          (boxes_and_docking_only(change) && apply_box_structure(change, forward)) ||
                          apply_elements(change, forward);
    if (!in_place) {
        // Drawn anew from the diagram the step leads to.
        EditState target = edit_state();
        apply(target, change, forward);
        restore_edit_state(target);
    }
    // What the editor made follow while the step was applied (nothing
    // beyond the step in a consistent diagram, but flows sharing a port
    // with a moved end are spread anew).
    redraw_moved();
    editor.pause_recording(false);
    const std::optional<FieldSetup>& side = forward ? change.fields_after : change.fields_before;
    take_step_baseline(side ? *side : step_baseline_->setup);
}

void ValueStreamTool::commit_edit() {
    if (!open_edit_) return;
    const OpenEdit edit = std::move(*open_edit_);
    open_edit_.reset();
    record_step(edit.label, edit.merge_key);
}

void ValueStreamTool::run_context_entry(const ContextMenuEntry& entry) {
    if (!entry.operation) return;
    EditScope edit(*this, entry.text ? entry.text : "");
    (this->*entry.operation)();
}

void ValueStreamTool::end_pointer_edit() {
    if (!pointer_edit_) return;
    pointer_edit_ = false;
    commit_edit();
}

void ValueStreamTool::cancel_edit() {
    if (!open_edit_) return;
    open_edit_.reset();
    if (!step_baseline_) return;
    // A gesture's own cancel has usually put everything back already.
    const ChangeSet pending = pending_step();
    if (!pending.empty()) apply_step(pending, false);
}

void ValueStreamTool::undo() { step_through_history(false); }

void ValueStreamTool::redo() { step_through_history(true); }

void ValueStreamTool::step_through_history(bool forward) {
    if (gesture_in_progress()) return;
    end_pointer_edit();
    cancel_active_meander_sum_window();  // its entries belong to the state being left
    if (open_edit_) return;
    // A change made outside an edit becomes a step of its own (and drops the
    // redo steps).
    record_step({}, {});
    if (forward ? !history.can_redo() : !history.can_undo()) return;
    const ChangeSet& change = forward ? history.take_redo() : history.take_undo();
    std::optional<EditState> expected;
    if (verify_steps_) {
        expected = edit_state();
        apply(*expected, change, forward);
    }
    apply_step(change, forward);
    if (expected && (!document().same_content(expected->document) ||
                     !(expected->world == WorldSize{world.canvas_width_log, world.canvas_height_log})))
        qFatal("Schritt ergibt nicht den erwarteten Zustand");
    if (hooks.history_changed) hooks.history_changed();
}

std::string ValueStreamTool::undo_menu_text() const {
    const ChangeSet* c = history.next_undo();
    return c ? "Rückgängig: " + c->label : "Rückgängig";
}

std::string ValueStreamTool::redo_menu_text() const {
    const ChangeSet* c = history.next_redo();
    return c ? "Wiederholen: " + c->label : "Wiederholen";
}

void ValueStreamTool::restore_edit_state(const EditState& state) {
    Document d = state.document;
    d.zoom_level = world.zoom_level;
    const double view_x = canvas.xview().first, view_y = canvas.yview().first;
    const bool searching = search.search_highlight_active;
    clear_search_highlights();
    ui.selected_items.clear();
    ui.selection_rect_id.reset();
    restoring_ = true;
    const bool ok = load_state(to_json(d, document_meta()));
    restoring_ = false;
    if (world.canvas_width_log != state.world.width || world.canvas_height_log != state.world.height) {
        world.canvas_width_log = state.world.width;
        world.canvas_height_log = state.world.height;
        redraw_after_world_change();
    }
    canvas.xview_moveto(view_x);
    canvas.yview_moveto(view_y);
    keep_swimlane_labels_in_view();
    if (searching) {
        search.search_highlight_active = true;
        refresh_search_highlights();
    }
    take_step_baseline();
    if (!ok || !document().same_content(d))
        qCWarning(lcElements) << "Wiederhergestellter Zustand weicht vom erwarteten ab";
}

void ValueStreamTool::bring_drawing_to(const EditState& target) {
    if (!open_edit_) return;
    const ChangeSet change = diff(edit_state(), target);
    if (change.empty()) return;
    // Drawn in place, the editor recording it as part of the edit.
    if (boxes_and_docking_only(change) && apply_box_structure(change, true)) return;
    // Rebuilt as undo rebuilds, but the edit keeps the state it started
    // from and carries what it changed so far, so that its commit records
    // the whole change.
    cancel_active_meander_sum_window();
    ChangeSet so_far = pending_step();
    merge_into(so_far, change);
    std::optional<StepBaseline> baseline = std::move(step_baseline_);
    std::optional<EditState> verify_baseline = std::move(verify_baseline_);
    const std::uint64_t revision = baseline_revision_;
    restore_edit_state(target);
    // Reading the target may change more than it (new fields reach every box of their type).
    merge_into(so_far, diff(target, edit_state()));
    step_baseline_ = std::move(baseline);
    verify_baseline_ = std::move(verify_baseline);
    baseline_revision_ = revision;
    carried_ = std::move(so_far);
}

void ValueStreamTool::reset_history() {
    open_edit_.reset();
    pointer_edit_ = false;
    history.clear();
    carried_.reset();
    take_step_baseline();
    if (hooks.history_changed) hooks.history_changed();
}

}  // namespace quom
