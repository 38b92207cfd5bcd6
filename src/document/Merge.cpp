#include "document/Merge.h"

#include "document/Compare.h"
#include "document/DocumentParts.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <unordered_map>

namespace quom {

namespace {

enum class Side { Ours, Theirs };

// --- values as conflict lines show them -------------------------------------

std::string show(double v) { return number_text(v); }
std::string show(int v) { return std::to_string(v); }
std::string show(long long v) { return std::to_string(v); }
std::string show(const std::string& s) { return "\"" + s + "\""; }
template <class T>
std::string show(const std::optional<T>& v) {
    return v ? show(*v) : "none";
}
std::string show(const std::vector<int>& ids) {
    std::string s = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? ", " : "") + std::to_string(ids[i]);
    return s + "]";
}
std::string show(const std::vector<std::string>& ids) {
    std::string s = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? ", " : "") + ids[i];
    return s + "]";
}
std::string show(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string s;
    for (const auto& [k, v] : fields) s += (s.empty() ? "" : ", ") + k + " \"" + v + "\"";
    return "{" + s + "}";
}
std::string show(const PortRef& p) {
    return std::string(kind_name(p.owner.kind)) + " " + std::to_string(p.owner.id) + " port " + std::to_string(p.index);
}

// --- parts of an element ----------------------------------------------------

// One part of an element kind that merges as a whole: which members belong
// to it, and which of the tracked slots (where a docked end or a fixed
// marker stands) it is.
template <class T>
struct PartDef {
    const char* name;
    bool (*same)(const T&, const T&);
    void (*take)(const T& from, T& to);
    std::string (*text)(const T&);
    int slot = -1;
    // Both values follow one link (two ends docked on one port, two markers
    // fixed to one point): where it stands is the link's, not a conflict.
    bool (*linked_alike)(const T&, const T&) = nullptr;
};

template <class T, auto... M>
PartDef<T> part(const char* name) {
    return {name, [](const T& a, const T& b) { return ((a.*M == b.*M) && ...); },
            [](const T& from, T& to) { ((to.*M = from.*M), ...); },
            [](const T& x) {
                std::string s;
                ((s += (s.empty() ? "" : " ") + show(x.*M)), ...);
                return s;
            }};
}

// Where a marker stands and what it is fixed to merge as one: a fixed
// marker's position is its point's. A flow target is its persistent id; the
// number beside it is a drawing item id of whichever session wrote it.
bool same_placement(const BoxData& a, const BoxData& b) {
    if (a.log_x != b.log_x || a.log_y != b.log_y || a.is_marker_fixated != b.is_marker_fixated ||
        a.fixated_target_type != b.fixated_target_type || a.fixpoint_key != b.fixpoint_key)
        return false;
    if (a.fixated_target_type == std::string("connection"))
        return a.fixated_target_persistent_id == b.fixated_target_persistent_id;
    return a.fixated_target_id == b.fixated_target_id &&
           a.fixated_target_persistent_id == b.fixated_target_persistent_id;
}
void take_placement(const BoxData& from, BoxData& to) {
    to.log_x = from.log_x;
    to.log_y = from.log_y;
    to.is_marker_fixated = from.is_marker_fixated;
    to.fixated_target_type = from.fixated_target_type;
    to.fixated_target_id = from.fixated_target_id;
    to.fixpoint_key = from.fixpoint_key;
    to.fixated_target_persistent_id = from.fixated_target_persistent_id;
}
bool fixed_alike(const BoxData& a, const BoxData& b) {
    BoxData x = a;
    x.log_x = b.log_x;
    x.log_y = b.log_y;
    return a.is_marker_fixated && same_placement(x, b);
}
std::string placement_text(const BoxData& b) {
    std::string s = "(" + number_text(b.log_x) + ", " + number_text(b.log_y) + ")";
    if (b.is_marker_fixated)
        s += " fixed " + b.fixated_target_type.value_or("?") + " " +
             (b.fixated_target_type == std::string("connection") ? show(b.fixated_target_persistent_id)
                                                                 : show(b.fixated_target_id)) +
             " " + b.fixpoint_key.value_or("?");
    return s;
}

// A connector end merges as a whole: its point, its port and the box link
// the file keeps for it belong together.
template <bool Start>
bool same_end(const ConnectorData& a, const ConnectorData& b) {
    if constexpr (Start)
        return a.start == b.start && a.start_box_id == b.start_box_id && a.start_port_index == b.start_port_index;
    else
        return a.end == b.end && a.end_box_id == b.end_box_id && a.end_port_index == b.end_port_index;
}
template <bool Start>
void take_end(const ConnectorData& from, ConnectorData& to) {
    if constexpr (Start) {
        to.start = from.start;
        to.start_box_id = from.start_box_id;
        to.start_port_index = from.start_port_index;
    } else {
        to.end = from.end;
        to.end_box_id = from.end_box_id;
        to.end_port_index = from.end_port_index;
    }
}
template <bool Start>
bool docked_alike(const ConnectorData& a, const ConnectorData& b) {
    if constexpr (Start)
        return a.start.port && a.start.port == b.start.port && a.start_box_id == b.start_box_id &&
               a.start_port_index == b.start_port_index;
    else
        return a.end.port && a.end.port == b.end.port && a.end_box_id == b.end_box_id &&
               a.end_port_index == b.end_port_index;
}
template <bool Start>
std::string end_text(const ConnectorData& c) {
    const ConnectorEnd& e = Start ? c.start : c.end;
    return "(" + number_text(e.log_x) + ", " + number_text(e.log_y) + ") " + (e.port ? show(*e.port) : "free");
}

constexpr int PLACEMENT_SLOT = 0, START_SLOT = 0, END_SLOT = 1;

const std::vector<PartDef<BoxData>>& box_parts() {
    static const std::vector<PartDef<BoxData>> parts = {
        {"position", same_placement, take_placement, placement_text, PLACEMENT_SLOT, fixed_alike},
        part<BoxData, &BoxData::log_width, &BoxData::log_height, &BoxData::log_radius_circlebox>("size"),
        part<BoxData, &BoxData::type>("type"),
    };
    return parts;
}
const std::vector<PartDef<RhombData>>& rhomb_parts() {
    static const std::vector<PartDef<RhombData>> parts = {
        part<RhombData, &RhombData::dict_rhomb_log_x, &RhombData::dict_rhomb_log_y>("position"),
        part<RhombData, &RhombData::dict_rhomb_log_size>("size"),
        part<RhombData, &RhombData::dict_rhomb_type>("type"),
        part<RhombData, &RhombData::dict_rhomb_symbol_key>("symbol"),
        part<RhombData, &RhombData::dict_rhomb_label_text>("dict_rhomb_label_text"),
    };
    return parts;
}
const std::vector<PartDef<ConnectorData>>& connector_parts() {
    static const std::vector<PartDef<ConnectorData>> parts = {
        {"start", same_end<true>, take_end<true>, end_text<true>, START_SLOT, docked_alike<true>},
        {"end", same_end<false>, take_end<false>, end_text<false>, END_SLOT, docked_alike<false>},
        part<ConnectorData, &ConnectorData::type>("type"),
        part<ConnectorData, &ConnectorData::symbol_key>("symbol"),
        part<ConnectorData, &ConnectorData::circle_radius_log>("circle_radius_log"),
        part<ConnectorData, &ConnectorData::top_text>("top_text"),
        part<ConnectorData, &ConnectorData::fifo_text>("fifo_text"),
        part<ConnectorData, &ConnectorData::menge_text>("menge_text"),
        part<ConnectorData, &ConnectorData::haeufigkeit_text>("häufigkeit_text"),
    };
    return parts;
}
const std::vector<PartDef<FrameData>>& frame_parts() {
    static const std::vector<PartDef<FrameData>> parts = {
        part<FrameData, &FrameData::log_x, &FrameData::log_y>("position"),
        part<FrameData, &FrameData::log_width, &FrameData::log_height>("size"),
        part<FrameData, &FrameData::title>("title"),
    };
    return parts;
}
const std::vector<PartDef<SwimlaneData>>& swimlane_parts() {
    static const std::vector<PartDef<SwimlaneData>> parts = {
        part<SwimlaneData, &SwimlaneData::dict_swimlane_log_x, &SwimlaneData::dict_swimlane_log_y>("position"),
        part<SwimlaneData, &SwimlaneData::dict_swimlane_log_width, &SwimlaneData::dict_swimlane_log_height>("size"),
        part<SwimlaneData, &SwimlaneData::dict_swimlane_text>("dict_swimlane_text"),
    };
    return parts;
}
const std::vector<PartDef<MeanderData>>& meander_parts() {
    static const std::vector<PartDef<MeanderData>> parts = {
        part<MeanderData, &MeanderData::dict_meander_log_x1, &MeanderData::dict_meander_log_y1>("start"),
        part<MeanderData, &MeanderData::dict_meander_log_x2, &MeanderData::dict_meander_log_y2>("end"),
        part<MeanderData, &MeanderData::dict_meander_type>("type"),
        part<MeanderData, &MeanderData::dict_meander_text>("dict_meander_text"),
    };
    return parts;
}
const std::vector<PartDef<MeanderSumData>>& sum_parts() {
    using S = MeanderSumData;
    static const std::vector<PartDef<S>> parts = {
        part<S, &S::log_x, &S::log_y>("position"),
        part<S, &S::log_width, &S::log_height>("size"),
        part<S, &S::title>("title"),
        part<S, &S::fields>("fields"),
        part<S, &S::manual_top_value>("manual_top_value"),
        part<S, &S::manual_bottom_value>("manual_bottom_value"),
        part<S, &S::auto_top_value>("auto_top_value"),
        part<S, &S::auto_bottom_value>("auto_bottom_value"),
        part<S, &S::auto_top_meander_ids>("auto_top_meander_ids"),
        part<S, &S::auto_bottom_meander_ids>("auto_bottom_meander_ids"),
        part<S, &S::display_top_mode>("display_top_mode"),
        part<S, &S::display_bottom_mode>("display_bottom_mode"),
    };
    return parts;
}

const std::vector<PartDef<BoxData>>& parts_of(const BoxData*) { return box_parts(); }
const std::vector<PartDef<RhombData>>& parts_of(const RhombData*) { return rhomb_parts(); }
const std::vector<PartDef<ConnectorData>>& parts_of(const ConnectorData*) { return connector_parts(); }
const std::vector<PartDef<FrameData>>& parts_of(const FrameData*) { return frame_parts(); }
const std::vector<PartDef<SwimlaneData>>& parts_of(const SwimlaneData*) { return swimlane_parts(); }
const std::vector<PartDef<MeanderData>>& parts_of(const MeanderData*) { return meander_parts(); }
const std::vector<PartDef<MeanderSumData>>& parts_of(const MeanderSumData*) { return sum_parts(); }

// --- maps merged key by key -------------------------------------------------

template <class V>
bool same_keyed(const OrderedMap<std::string, V>& a, const OrderedMap<std::string, V>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        const V* w = b.get(k);
        if (!w || !(*w == v)) return false;
    }
    return true;
}

// Keys in our order, then the keys only theirs has. `conflict` hears of a
// key both changed differently; ours is kept.
template <class V, class OnConflict>
OrderedMap<std::string, V> merge_keyed(const OrderedMap<std::string, V>* base, const OrderedMap<std::string, V>& ours,
                                       const OrderedMap<std::string, V>& theirs, const OnConflict& conflict) {
    auto eq = [](const V* x, const V* y) { return x == y || (x && y && *x == *y); };
    auto pick = [&](const std::string& key) -> const V* {
        const V* b = base ? base->get(key) : nullptr;
        const V* o = ours.get(key);
        const V* t = theirs.get(key);
        if (eq(o, t) || eq(t, b)) return o;
        if (eq(o, b)) return t;
        conflict(key, o, t);
        return o;
    };
    OrderedMap<std::string, V> out;
    for (const auto& [k, v] : ours)
        if (const V* p = pick(k)) out.insert_or_assign(k, *p);
    for (const auto& [k, v] : theirs)
        if (!ours.contains(k))
            if (const V* p = pick(k)) out.insert_or_assign(k, *p);
    return out;
}

// --- one kind ---------------------------------------------------------------

using Slots = std::array<Side, 2>;

struct Context {
    MergeResult& result;
    // Which side the tracked slots of a merged box or connector came from.
    std::unordered_map<int, Slots> box_slots, connector_slots;

    std::unordered_map<int, Slots>* slots_for(ElementKind kind) {
        return kind == ElementKind::Box ? &box_slots : kind == ElementKind::Connection ? &connector_slots : nullptr;
    }
    void conflict(std::optional<ElementRef> ref, std::string part, std::string ours, std::string theirs) {
        result.conflicts.push_back({ref, std::move(part), std::move(ours), std::move(theirs)});
    }
};

std::string text_or_none(const std::string* v) { return v ? "\"" + *v + "\"" : "none"; }

// The maps a box holds beside its parts.
void merge_maps(const BoxData* b, const BoxData& o, const BoxData& t, BoxData& out, ElementRef ref, Context& ctx) {
    auto on = [&](const char* what) {
        return [&, what](const std::string& key, const std::string* ov, const std::string* tv) {
            ctx.conflict(ref, std::string(what) + " \"" + key + "\"", text_or_none(ov), text_or_none(tv));
        };
    };
    out.field_values = merge_keyed(b ? &b->field_values : nullptr, o.field_values, t.field_values, on("field"));
    // The by-name values mirror those by id: a conflict there is named once.
    auto mirrored = [](const std::string&, const std::string*, const std::string*) {};
    if (o.field_values.empty()) out.data = merge_keyed(b ? &b->data : nullptr, o.data, t.data, on("data"));
    else out.data = merge_keyed(b ? &b->data : nullptr, o.data, t.data, mirrored);
}
template <class T>
void merge_maps(const T*, const T&, const T&, T&, ElementRef, Context&) {}

bool same_maps(const BoxData& a, const BoxData& b) {
    return same_keyed(a.field_values, b.field_values) && same_keyed(a.data, b.data);
}
template <class T>
bool same_maps(const T&, const T&) {
    return true;
}

template <class T>
bool unchanged(const T& a, const T& b) {
    if (a == b) return true;
    for (const PartDef<T>& p : parts_of(&a))
        if (!p.same(a, b)) return false;
    return same_maps(a, b);
}

template <class T>
T merge_element(const T& b, const T& o, const T& t, ElementKind kind, Context& ctx) {
    T out = o;
    const ElementRef ref{kind, element_id(o)};
    Slots slots{Side::Ours, Side::Ours};
    for (const PartDef<T>& p : parts_of(&o)) {
        if (p.same(o, t) || p.same(t, b)) continue;
        if (p.same(o, b)) {
            p.take(t, out);
            if (p.slot >= 0) slots[p.slot] = Side::Theirs;
            continue;
        }
        // Ours, moved onto the link's place in the result below.
        if (p.linked_alike && p.linked_alike(o, t)) continue;
        ctx.conflict(ref, p.name, p.text(o), p.text(t));
    }
    merge_maps(&b, o, t, out, ref, ctx);
    if (auto* s = ctx.slots_for(kind)) (*s)[ref.id] = slots;
    return out;
}

template <class T>
std::unordered_map<int, const T*> by_id(const std::vector<T>& list) {
    std::unordered_map<int, const T*> m;
    m.reserve(list.size());
    for (const T& x : list) m.emplace(element_id(x), &x);
    return m;
}

template <class T>
std::vector<T> merge_kind(ElementKind kind, const std::vector<T>& base, const std::vector<T>& ours,
                          const std::vector<T>& theirs, Context& ctx) {
    const auto in_base = by_id(base), in_ours = by_id(ours), in_theirs = by_id(theirs);
    auto* slots = ctx.slots_for(kind);
    auto mark = [&](int id, Side side) {
        if (slots) (*slots)[id] = {side, side};
    };
    std::vector<T> out;
    out.reserve(std::max(ours.size(), theirs.size()));
    for (const T& o : ours) {
        const int id = element_id(o);
        const auto b = in_base.find(id);
        const auto t = in_theirs.find(id);
        const bool had = b != in_base.end(), kept = t != in_theirs.end();
        if (had && kept) {
            out.push_back(merge_element(*b->second, o, *t->second, kind, ctx));
        } else if (had) {
            // Deleted by them: gone, unless we changed it.
            if (unchanged(*b->second, o)) continue;
            ctx.conflict(ElementRef{kind, id}, "deleted", "geändert", "gelöscht");
            out.push_back(o);
            mark(id, Side::Ours);
        } else {
            // Ours alone, or added alike on both sides (different additions
            // under one id were renumbered before).
            out.push_back(o);
            mark(id, Side::Ours);
        }
    }
    for (const T& b : base) {
        const int id = element_id(b);
        if (in_ours.contains(id)) continue;
        const auto t = in_theirs.find(id);
        if (t != in_theirs.end() && !unchanged(b, *t->second))
            ctx.conflict(ElementRef{kind, id}, "deleted", "gelöscht", "geändert");
    }
    for (const T& t : theirs) {
        const int id = element_id(t);
        if (in_ours.contains(id) || in_base.contains(id)) continue;
        out.push_back(t);
        mark(id, Side::Theirs);
    }
    return out;
}

// --- renumbering theirs -----------------------------------------------------

using IdMap = std::unordered_map<int, int>;

template <class T>
IdMap clashing_additions(ElementKind kind, const std::vector<T>& base, const std::vector<T>& ours,
                         const std::vector<T>& theirs, std::vector<Renumbered>& out) {
    const auto in_base = by_id(base), in_ours = by_id(ours);
    int next = 0;
    for (const auto* list : {&base, &ours, &theirs})
        for (const T& x : *list) next = std::max(next, element_id(x));
    IdMap map;
    for (const T& t : theirs) {
        const int id = element_id(t);
        const auto o = in_ours.find(id);
        if (in_base.contains(id) || o == in_ours.end() || unchanged(*o->second, t)) continue;
        map.emplace(id, ++next);
        out.push_back({kind, id, next});
    }
    return map;
}

template <class T>
void rename_elements(std::vector<T>& list, const IdMap& map) {
    if (map.empty()) return;
    for (T& x : list)
        if (const auto it = map.find(element_id(x)); it != map.end()) set_element_id(x, it->second);
}

void rename(std::optional<int>& id, const IdMap& map) {
    if (id)
        if (const auto it = map.find(*id); it != map.end()) id = it->second;
}

// Theirs with every clashing addition under a new id, and every reference
// to it with it.
Document renumbered_theirs(const Document& base, const Document& ours, const Document& theirs,
                           std::vector<Renumbered>& out) {
    const IdMap boxes = clashing_additions(ElementKind::Box, base.boxes, ours.boxes, theirs.boxes, out);
    const IdMap rhombs = clashing_additions(ElementKind::Rhomb, base.rhombs, ours.rhombs, theirs.rhombs, out);
    const IdMap flows =
        clashing_additions(ElementKind::Connection, base.connectors, ours.connectors, theirs.connectors, out);
    const IdMap frames = clashing_additions(ElementKind::Frame, base.frames, ours.frames, theirs.frames, out);
    const IdMap lanes = clashing_additions(ElementKind::Swimlane, base.swimlanes, ours.swimlanes, theirs.swimlanes, out);
    const IdMap meanders = clashing_additions(ElementKind::Meander, base.meanders, ours.meanders, theirs.meanders, out);
    const IdMap sums =
        clashing_additions(ElementKind::MeanderSum, base.meander_sums, ours.meander_sums, theirs.meander_sums, out);
    Document d = theirs;
    if (out.empty()) return d;
    rename_elements(d.boxes, boxes);
    rename_elements(d.rhombs, rhombs);
    rename_elements(d.connectors, flows);
    rename_elements(d.frames, frames);
    rename_elements(d.swimlanes, lanes);
    rename_elements(d.meanders, meanders);
    rename_elements(d.meander_sums, sums);
    auto map_of = [&](ElementKind k) -> const IdMap* {
        return k == ElementKind::Box ? &boxes : k == ElementKind::Rhomb ? &rhombs : k == ElementKind::Connection ? &flows : nullptr;
    };
    for (ConnectorData& c : d.connectors) {
        for (ConnectorEnd* e : {&c.start, &c.end})
            if (e->port)
                if (const IdMap* m = map_of(e->port->owner.kind))
                    if (const auto it = m->find(e->port->owner.id); it != m->end()) e->port->owner.id = it->second;
        rename(c.start_box_id, boxes);
        rename(c.end_box_id, boxes);
    }
    for (BoxData& b : d.boxes) {
        const FixationTarget target = fixation_target(b.fixated_target_type);
        if (target == FixationTarget::Connection) {
            rename(b.fixated_target_persistent_id, flows);
        } else if (b.fixated_target_id) {
            if (target != FixationTarget::Rhomb && target != FixationTarget::Box) continue;
            const IdMap& m = target == FixationTarget::Rhomb ? rhombs : boxes;
            if (const auto it = m.find(static_cast<int>(*b.fixated_target_id)); it != m.end())
                b.fixated_target_id = it->second;
        }
    }
    for (MeanderSumData& s : d.meander_sums)
        for (std::vector<int>* ids : {&s.auto_top_meander_ids, &s.auto_bottom_meander_ids})
            for (int& id : *ids)
                if (const auto it = meanders.find(id); it != meanders.end()) id = it->second;
    return d;
}

// --- the field setup --------------------------------------------------------

void merge_field_setup(const Document& base, const Document& ours, const Document& theirs, Document& out,
                       Context& ctx) {
    auto setup = [&](const char* what) {
        return [&ctx, what](const std::string& key, const auto* o, const auto* t) {
            ctx.conflict(std::nullopt, std::string(what) + " " + key, o ? show(*o) : "none", t ? show(*t) : "none");
        };
    };
    // The diagram's own fields per type merge field by field: each side
    // adding a field of its own to one type keeps both.
    using ById = OrderedMap<std::string, FieldDefinition>;
    auto by_id = [](const FieldDefinitionList* list) {
        ById m;
        if (list)
            for (const FieldDefinition& f : *list) m.insert_or_assign(f.field_id, f);
        return m;
    };
    auto defined = ours.state_box_field_definitions.keys();
    for (const auto& [type, list] : theirs.state_box_field_definitions)
        if (!ours.state_box_field_definitions.contains(type)) defined.push_back(type);
    BoxFieldDefinitionsByType definitions;
    for (const std::string& type : defined) {
        const FieldDefinitionList* b = base.state_box_field_definitions.get(type);
        const FieldDefinitionList* o = ours.state_box_field_definitions.get(type);
        const FieldDefinitionList* t = theirs.state_box_field_definitions.get(type);
        if (!o && b && t && *b == *t) continue;  // dropped by us, left alone by them
        if (!t && b && o && *b == *o) continue;
        const ById bm = by_id(b);
        const ById merged = merge_keyed(b ? &bm : nullptr, by_id(o), by_id(t),
                                        [&](const std::string& id, const FieldDefinition* of, const FieldDefinition* tf) {
                                            auto text = [](const FieldDefinition* f) {
                                                return f ? "\"" + f->field_name + "\"" : std::string("none");
                                            };
                                            ctx.conflict(std::nullopt, "fields " + type + " " + id, text(of), text(tf));
                                        });
        FieldDefinitionList list;
        for (const auto& [id, f] : merged) list.push_back(f);
        definitions.insert_or_assign(type, std::move(list));
    }
    out.state_box_field_definitions = std::move(definitions);
    out.box_field_order_by_type = merge_keyed(&base.box_field_order_by_type, ours.box_field_order_by_type,
                                              theirs.box_field_order_by_type, setup("order"));
    // Rules per field of a type: one side hiding a field and the other
    // showing another combine.
    static const FieldTextMap none;
    FieldVisibilityRules rules;
    auto types = ours.field_visibility_rules.keys();
    for (const auto& [type, r] : theirs.field_visibility_rules)
        if (!ours.field_visibility_rules.contains(type)) types.push_back(type);
    for (const std::string& type : types) {
        const FieldTextMap* b = base.field_visibility_rules.get(type);
        const FieldTextMap* o = ours.field_visibility_rules.get(type);
        const FieldTextMap* t = theirs.field_visibility_rules.get(type);
        // A type one side dropped whole, the other left alone, goes.
        if (!o && b && t && same_keyed(*b, *t)) continue;
        if (!t && b && o && same_keyed(*b, *o)) continue;
        rules.insert_or_assign(type, merge_keyed(b, o ? *o : none, t ? *t : none,
                                                 [&](const std::string& id, const std::string* ov, const std::string* tv) {
                                                     ctx.conflict(std::nullopt, "visibility " + type + " " + id,
                                                                  text_or_none(ov), text_or_none(tv));
                                                 }));
    }
    out.field_visibility_rules = std::move(rules);
}

// --- consistency of the result ----------------------------------------------

struct Indexes {
    std::unordered_map<int, std::size_t> boxes, rhombs, connectors, meanders;
    explicit Indexes(const Document& d) {
        for (std::size_t i = 0; i < d.boxes.size(); ++i) boxes.emplace(d.boxes[i].id, i);
        for (std::size_t i = 0; i < d.rhombs.size(); ++i) rhombs.emplace(d.rhombs[i].dict_rhomb_id, i);
        for (std::size_t i = 0; i < d.connectors.size(); ++i) connectors.emplace(d.connectors[i].id, i);
        for (std::size_t i = 0; i < d.meanders.size(); ++i) meanders.emplace(d.meanders[i].dict_meander_id, i);
    }
    template <class T>
    static const T* find(const std::vector<T>& list, const std::unordered_map<int, std::size_t>& m, long long id) {
        const auto it = m.find(static_cast<int>(id));
        return it == m.end() ? nullptr : &list[it->second];
    }
};

bool port_exists(const Document& d, const Indexes& ix, const PortRef& p, int self) {
    if (p.index < 0) return false;
    switch (p.owner.kind) {
    case ElementKind::Box: return p.index <= 3 && Indexes::find(d.boxes, ix.boxes, p.owner.id);
    case ElementKind::Rhomb: return p.index <= 3 && Indexes::find(d.rhombs, ix.rhombs, p.owner.id);
    case ElementKind::Connection: {
        const ConnectorData* c = Indexes::find(d.connectors, ix.connectors, p.owner.id);
        return c && p.owner.id != self && p.index <= 1 && is_material_flow_type(c->type);
    }
    default: return false;
    }
}

// What a fixed marker names as its target, as (kind, id); none when the
// fields are incomplete (the reader leaves such a marker where it stands).
std::optional<ElementRef> marker_target(const BoxData& m) {
    if (!is_marker_type_key(m.type) || !m.is_marker_fixated || !m.fixated_target_type || !m.fixpoint_key)
        return std::nullopt;
    const FixationTarget target = fixation_target(m.fixated_target_type);
    if (target == FixationTarget::Connection) {
        if (!m.fixated_target_persistent_id) return std::nullopt;
        return ElementRef{ElementKind::Connection, *m.fixated_target_persistent_id};
    }
    if (!m.fixated_target_id) return std::nullopt;
    if (target == FixationTarget::Box) return ElementRef{ElementKind::Box, static_cast<int>(*m.fixated_target_id)};
    if (target == FixationTarget::Rhomb) return ElementRef{ElementKind::Rhomb, static_cast<int>(*m.fixated_target_id)};
    return std::nullopt;
}

std::optional<std::pair<double, double>> target_point(const Document& d, const Indexes& ix, ElementRef target,
                                                      const std::string& key) {
    switch (target.kind) {
    case ElementKind::Box:
        if (const BoxData* b = Indexes::find(d.boxes, ix.boxes, target.id)) return fixation_point(*b, key);
        return std::nullopt;
    case ElementKind::Rhomb:
        if (const RhombData* r = Indexes::find(d.rhombs, ix.rhombs, target.id)) return fixation_point(*r, key);
        return std::nullopt;
    case ElementKind::Connection:
        if (const ConnectorData* c = Indexes::find(d.connectors, ix.connectors, target.id))
            return fixation_point(*c, key);
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<std::pair<double, double>> port_point(const Document& d, const Indexes& ix, const PortRef& p) {
    switch (p.owner.kind) {
    case ElementKind::Box:
        if (const BoxData* b = Indexes::find(d.boxes, ix.boxes, p.owner.id)) return port_position(*b, p.index);
        return std::nullopt;
    case ElementKind::Rhomb:
        if (const RhombData* r = Indexes::find(d.rhombs, ix.rhombs, p.owner.id)) return port_position(*r, p.index);
        return std::nullopt;
    case ElementKind::Connection:
        if (const ConnectorData* c = Indexes::find(d.connectors, ix.connectors, p.owner.id))
            return port_position(*c, p.index);
        return std::nullopt;
    default: return std::nullopt;
    }
}

void free_marker(BoxData& m) {
    m.is_marker_fixated = false;
    m.fixated_target_type.reset();
    m.fixated_target_id.reset();
    m.fixpoint_key.reset();
    m.fixated_target_persistent_id.reset();
}

// Links to what the merge removed are let go: an end docked on a removed
// element is free, a marker fixed to a removed target is free, a sum box
// lists only meanders that exist; a fixation point holds one marker.
void drop_dangling_links(Document& d, const Document& ours, const Document& theirs, Context& ctx) {
    const Indexes ix(d);
    std::unordered_map<int, bool> known_boxes;  // box ids either side had
    for (const Document* side : {&ours, &theirs})
        for (const BoxData& b : side->boxes) known_boxes[b.id] = true;
    auto drop_box_link = [&](std::optional<int>& box, std::optional<int>& index) {
        if (box && known_boxes.contains(*box) && !ix.boxes.contains(*box)) box.reset(), index.reset();
    };
    for (ConnectorData& c : d.connectors) {
        auto settle = [&](ConnectorEnd& e, std::optional<int>& box, std::optional<int>& index) {
            if (e.port && !port_exists(d, ix, *e.port, c.id)) {
                if (e.port->owner.kind == ElementKind::Box && box == e.port->owner.id) box.reset(), index.reset();
                e.port.reset();
                ++ctx.result.freed_ends;
            }
            drop_box_link(box, index);
        };
        settle(c.start, c.start_box_id, c.start_port_index);
        settle(c.end, c.end_box_id, c.end_port_index);
    }
    for (BoxData& m : d.boxes) {
        const auto target = marker_target(m);
        if (target && !target_point(d, ix, *target, *m.fixpoint_key)) {
            free_marker(m);
            ++ctx.result.freed_markers;
        }
    }
    // One marker per point: ours keep theirs, the later one of a side goes free.
    std::map<std::pair<ElementRef, std::string>, int> taken;
    for (const Side side : {Side::Ours, Side::Theirs})
        for (BoxData& m : d.boxes) {
            const auto target = marker_target(m);
            if (!target) continue;
            const auto slot = ctx.box_slots.find(m.id);
            if ((slot == ctx.box_slots.end() ? Side::Ours : slot->second[PLACEMENT_SLOT]) != side) continue;
            const auto [it, fresh] = taken.emplace(std::pair(*target, *m.fixpoint_key), m.id);
            if (fresh) continue;
            const std::string point =
                std::string(kind_name(target->kind)) + " " + std::to_string(target->id) + " " + *m.fixpoint_key;
            ctx.conflict(ElementRef{ElementKind::Box, m.id}, "fixation", point + " (box " + std::to_string(it->second) + ")",
                         point);
            free_marker(m);
            ++ctx.result.freed_markers;
        }
    for (MeanderSumData& s : d.meander_sums)
        for (std::vector<int>* ids : {&s.auto_top_meander_ids, &s.auto_bottom_meander_ids})
            std::erase_if(*ids, [&](int id) { return !ix.meanders.contains(id); });
}

// Docked ends onto their ports and fixed markers onto their points, where
// the element they are on took its place from the other side: each moves by
// the offset its port or point moved between the side it came from and the
// result. Chains (a flow docked on a flow docked on a moved box, a marker on
// a flow) are settled from their start.
class Follow {
public:
    Follow(Document& merged, const Document& ours, const Document& theirs, const Context& ctx)
        : d_(merged), ix_(merged), ours_(ours), theirs_(theirs), ix_ours_(ours), ix_theirs_(theirs), ctx_(ctx),
          box_state_(merged.boxes.size(), 0), flow_state_(merged.connectors.size(), 0) {}

    void run() {
        for (std::size_t i = 0; i < d_.connectors.size(); ++i) settle_flow(i);
        for (std::size_t i = 0; i < d_.boxes.size(); ++i) settle_marker(i);
    }

private:
    const Document& side_doc(Side s) const { return s == Side::Ours ? ours_ : theirs_; }
    const Indexes& side_ix(Side s) const { return s == Side::Ours ? ix_ours_ : ix_theirs_; }
    static Side slot_side(const std::unordered_map<int, Slots>& m, int id, int slot) {
        const auto it = m.find(id);
        return it == m.end() ? Side::Ours : it->second[slot];
    }

    // The owner of a port or a fixation point settled first.
    void settle_owner(ElementRef owner) {
        if (owner.kind == ElementKind::Connection) {
            if (const auto it = ix_.connectors.find(owner.id); it != ix_.connectors.end()) settle_flow(it->second);
        } else if (owner.kind == ElementKind::Box) {
            if (const auto it = ix_.boxes.find(owner.id); it != ix_.boxes.end()) settle_marker(it->second);
        }
    }

    void settle_flow(std::size_t i) {
        if (flow_state_[i]) return;
        flow_state_[i] = 1;  // a cycle stops here
        ConnectorData& c = d_.connectors[i];
        const int id = c.id;
        for (int slot : {START_SLOT, END_SLOT}) {
            ConnectorEnd& e = slot == START_SLOT ? c.start : c.end;
            if (!e.port) continue;
            const PortRef port = *e.port;
            settle_owner(port.owner);
            const Side side = slot_side(ctx_.connector_slots, id, slot);
            const auto now = port_point(d_, ix_, port);
            const auto was = port_point(side_doc(side), side_ix(side), port);
            ConnectorData& cc = d_.connectors[i];  // settling the owner leaves the list in place
            ConnectorEnd& ee = slot == START_SLOT ? cc.start : cc.end;
            if (now && was && *now != *was) {
                ee.log_x += now->first - was->first;
                ee.log_y += now->second - was->second;
            }
        }
        flow_state_[i] = 2;
    }

    void settle_marker(std::size_t i) {
        if (box_state_[i]) return;
        box_state_[i] = 1;
        const BoxData& m = d_.boxes[i];
        if (const auto target = marker_target(m)) {
            const std::string key = *m.fixpoint_key;
            settle_owner(*target);
            const Side side = slot_side(ctx_.box_slots, m.id, PLACEMENT_SLOT);
            const auto now = target_point(d_, ix_, *target, key);
            const auto was = target_point(side_doc(side), side_ix(side), *target, key);
            if (now && was && *now != *was) {
                d_.boxes[i].log_x += now->first - was->first;
                d_.boxes[i].log_y += now->second - was->second;
            }
        }
        box_state_[i] = 2;
    }

    Document& d_;
    const Indexes ix_;
    const Document &ours_, &theirs_;
    const Indexes ix_ours_, ix_theirs_;
    const Context& ctx_;
    std::vector<char> box_state_, flow_state_;
};

}  // namespace

MergeResult merge(const Document& base, const Document& ours, const Document& theirs_as_given) {
    MergeResult result;
    const Document theirs = renumbered_theirs(base, ours, theirs_as_given, result.renumbered);
    Context ctx{result, {}, {}};
    Document& d = result.document;
    d.boxes = merge_kind(ElementKind::Box, base.boxes, ours.boxes, theirs.boxes, ctx);
    d.rhombs = merge_kind(ElementKind::Rhomb, base.rhombs, ours.rhombs, theirs.rhombs, ctx);
    d.connectors = merge_kind(ElementKind::Connection, base.connectors, ours.connectors, theirs.connectors, ctx);
    d.frames = merge_kind(ElementKind::Frame, base.frames, ours.frames, theirs.frames, ctx);
    d.swimlanes = merge_kind(ElementKind::Swimlane, base.swimlanes, ours.swimlanes, theirs.swimlanes, ctx);
    d.meanders = merge_kind(ElementKind::Meander, base.meanders, ours.meanders, theirs.meanders, ctx);
    d.meander_sums = merge_kind(ElementKind::MeanderSum, base.meander_sums, ours.meander_sums, theirs.meander_sums, ctx);
    merge_field_setup(base, ours, theirs, d, ctx);
    d.zoom_level = ours.zoom_level;  // a view, not a change
    // The basis of the figures merges as one value.
    if (ours.metrics_basis == theirs.metrics_basis || theirs.metrics_basis == base.metrics_basis) {
        d.metrics_basis = ours.metrics_basis;
    } else if (ours.metrics_basis == base.metrics_basis) {
        d.metrics_basis = theirs.metrics_basis;
    } else {
        d.metrics_basis = ours.metrics_basis;
        ctx.conflict(std::nullopt, "metrics_basis", basis_text(ours.metrics_basis), basis_text(theirs.metrics_basis));
    }
    drop_dangling_links(d, ours, theirs, ctx);
    Follow(d, ours, theirs, ctx).run();
    return result;
}

std::string conflict_line(const MergeConflict& c) {
    std::string where = c.ref                        ? std::string(kind_name(c.ref->kind)) + " " + std::to_string(c.ref->id)
                        : c.part == "metrics_basis" ? "Kennzahlen-Grundlagen"
                                                    : "Feldeinrichtung";
    if (c.part == "deleted")
        return "Konflikt: " + where + ": bei uns " + c.ours + ", bei ihnen " + c.theirs + "; unsere Fassung bleibt";
    if (c.part == "metrics_basis") return "Konflikt: " + where + ": unsere " + c.ours + ", ihre " + c.theirs + "; unsere Fassung bleibt";
    return "Konflikt: " + where + " " + c.part + ": unsere " + c.ours + ", ihre " + c.theirs + "; unsere Fassung bleibt";
}

}  // namespace quom
