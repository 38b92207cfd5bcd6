/*
 * Copies selected elements into a small document of their own, the fragment, and merges such a
 * fragment into a target under new ids. make_fragment cuts references to elements that stay
 * behind, so a fragment does not depend on its source. paste_offset derives from the fragment's
 * bounds the shift that paste_fragment applies; the refs paste_fragment returns can go to
 * world_to_fit, which enlarges the world around them. Source, target and fragment are taken as
 * const and results are new values, so one fragment can be pasted repeatedly.
 */
#include "editing/Clipboard.h"

#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "view/WorldLimits.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace quom {

namespace {

using IdSet = std::unordered_set<int>;

// The ids of one kind in a selection.
IdSet ids_of_kind(const std::vector<ElementRef>& selection, ElementKind kind) {
    // A set, because make_fragment asks for membership once or more per element; an element
    // selected twice counts once.
    IdSet out;
    for (const ElementRef& e : selection)
        if (e.kind == kind) out.insert(e.id);
    return out;
}

// The element a fixed marker sits on; none for a free marker.
std::optional<ElementRef> marker_target(const BoxData& b) {
    // A marker flagged as fixed but lacking its type or the matching id also gives nothing, and
    // callers then treat it as having no target.
    if (!b.is_marker_fixated || !b.fixated_target_type) return std::nullopt;
    const FixationTarget target = fixation_target(b.fixated_target_type);
    if (target == FixationTarget::Box && b.fixated_target_id)
        return ElementRef{ElementKind::Box, static_cast<int>(*b.fixated_target_id)};
    if (target == FixationTarget::Rhomb && b.fixated_target_id)
        return ElementRef{ElementKind::Rhomb, static_cast<int>(*b.fixated_target_id)};
    // Connections are identified by the persistent id, not by fixated_target_id as boxes and
    // rhombs are. paste_fragment has to write the field that is read here.
    if (target == FixationTarget::Connection && b.fixated_target_persistent_id)
        return ElementRef{ElementKind::Connection, *b.fixated_target_persistent_id};
    return std::nullopt;
}

// Clears the flag together with every target field, so no old id is left that could match another
// element later. The position is untouched: the marker stays where it was.
void make_free(BoxData& b) {
    b.is_marker_fixated = false;
    b.fixated_target_type.reset();
    b.fixated_target_id.reset();
    b.fixpoint_key.reset();
    b.fixated_target_persistent_id.reset();
}

// The box pair files write beside a docked end: the port's box, or nothing.
void set_box_pair(const ConnectorEnd& end, std::optional<int>& box_id, std::optional<int>& port_index) {
    // The pair is derived from the port, so it must be set again after each change to the port. A
    // port on a rhomb or a connection has no pair.
    if (end.port && end.port->owner.kind == ElementKind::Box) {
        box_id = end.port->owner.id;
        port_index = end.port->index;
    } else {
        box_id.reset();
        port_index.reset();
    }
}

// Placeholder values count as no text, so they do not appear in the plain text of a copy.
bool usable_text(const std::string& text) { return !text.empty() && text != FIELD_VALUE_PLACEHOLDER; }

// One line: the texts joined, line breaks inside a text turned into spaces.
std::string line_of(const std::vector<const std::string*>& texts) {
    std::string line;
    for (const std::string* t : texts) {
        // Unusable texts are skipped before the separator is added, so no empty " | " parts arise.
        // If none is usable, the line is empty and the caller drops it.
        if (!usable_text(*t)) continue;
        std::string flat = *t;
        for (char& c : flat)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        if (!line.empty()) line += " | ";
        line += flat;
    }
    return line;
}

// The edges of an element in the document's logical coordinates; `bottom` is the larger y.
struct Extent {
    double left, top, right, bottom;
};

// Where an element lies, as opening a file measures it for the world's size
// (right and bottom) and as a paste places it (left and top).
Extent extent_of(const BoxData& b) {
    // A circle box reaches its radius to the left of and above its position, and to the right and
    // down by the larger of radius and width or height. At x 100 with radius 30 and width 60 it
    // spans 70 to 160.
    if (b.log_radius_circlebox) {
        const double r = *b.log_radius_circlebox;
        return {b.log_x - r, b.log_y - r, b.log_x + std::max(b.log_width, r), b.log_y + std::max(b.log_height, r)};
    }
    return {b.log_x, b.log_y, b.log_x + b.log_width, b.log_y + b.log_height};
}
// The position is the centre and the size is half the width: size 20 at x 100 spans 80 to 120.
Extent extent_of(const RhombData& r) {
    return {r.dict_rhomb_log_x - r.dict_rhomb_log_size, r.dict_rhomb_log_y - r.dict_rhomb_log_size,
            r.dict_rhomb_log_x + r.dict_rhomb_log_size, r.dict_rhomb_log_y + r.dict_rhomb_log_size};
}
// Either end may lie further left or higher, hence the minimum and maximum. Just the two end
// points are measured.
Extent extent_of(const ConnectorData& c) {
    return {std::min(c.start.log_x, c.end.log_x), std::min(c.start.log_y, c.end.log_y),
            std::max(c.start.log_x, c.end.log_x), std::max(c.start.log_y, c.end.log_y)};
}
Extent extent_of(const FrameData& f) { return {f.log_x, f.log_y, f.log_x + f.log_width, f.log_y + f.log_height}; }
Extent extent_of(const SwimlaneData& s) {
    return {s.dict_swimlane_log_x, s.dict_swimlane_log_y, s.dict_swimlane_log_x + s.dict_swimlane_log_width,
            s.dict_swimlane_log_y + s.dict_swimlane_log_height};
}
// The two stored corners may come in either order, so they are sorted here.
Extent extent_of(const MeanderData& m) {
    return {std::min(m.dict_meander_log_x1, m.dict_meander_log_x2), std::min(m.dict_meander_log_y1, m.dict_meander_log_y2),
            std::max(m.dict_meander_log_x1, m.dict_meander_log_x2), std::max(m.dict_meander_log_y1, m.dict_meander_log_y2)};
}
Extent extent_of(const MeanderSumData& m) { return {m.log_x, m.log_y, m.log_x + m.log_width, m.log_y + m.log_height}; }

// Calls `f` for the elements of all seven lists; overloads of extent_of pick the measure. A new
// kind of element needs an overload and a line here, and one in world_to_fit too.
template <class F>
void for_each_extent(const Document& d, F&& f) {
    for (const auto& e : d.boxes) f(extent_of(e));
    for (const auto& e : d.rhombs) f(extent_of(e));
    for (const auto& e : d.connectors) f(extent_of(e));
    for (const auto& e : d.frames) f(extent_of(e));
    for (const auto& e : d.swimlanes) f(extent_of(e));
    for (const auto& e : d.meanders) f(extent_of(e));
    for (const auto& e : d.meander_sums) f(extent_of(e));
}

// Old id -> new id of one kind.
class Renumbering {
public:
    // Keeps a reference to `taken`, so that set must outlive this object; paste_fragment declares
    // the sets first for this reason.
    Renumbering(int next, const IdSet& taken) : next_(next), taken_(taken) {}
    // Hands out the next number that is not taken, counting upwards, so new ids clash neither with
    // the target nor with one another. Starting at 5 with 5 and 6 taken, the first two elements
    // get 7 and 8.
    int assign(int old_id) {
        while (taken_.count(next_)) ++next_;
        const int id = next_++;
        map_[old_id] = id;
        return id;
    }
    // Nothing for an id that was not assigned, which is how paste_fragment notices a reference
    // leading out of the fragment.
    std::optional<int> find(int old_id) const {
        auto it = map_.find(old_id);
        return it == map_.end() ? std::nullopt : std::optional<int>(it->second);
    }

private:
    int next_;
    const IdSet& taken_;
    std::unordered_map<int, int> map_;
};

// Ids are unique within one kind of element only, so there is one set per list.
template <class T>
IdSet taken_ids(const std::vector<T>& list) {
    IdSet out;
    for (const T& e : list) out.insert(element_id(e));
    return out;
}

}  // namespace

// Builds the fragment list by list in the order of the source, not in the order of the selection.
// Original ids are kept; paste_fragment replaces them.
Document make_fragment(const Document& source, const std::vector<ElementRef>& selection) {
    Document f;
    const IdSet boxes = ids_of_kind(selection, ElementKind::Box);
    const IdSet rhombs = ids_of_kind(selection, ElementKind::Rhomb);
    const IdSet connectors = ids_of_kind(selection, ElementKind::Connection);
    const IdSet frames = ids_of_kind(selection, ElementKind::Frame);
    const IdSet swimlanes = ids_of_kind(selection, ElementKind::Swimlane);
    const IdSet meanders = ids_of_kind(selection, ElementKind::Meander);
    const IdSet sums = ids_of_kind(selection, ElementKind::MeanderSum);
    // Tells whether a marker target or the owner of a port is part of the selection. Kinds other
    // than box, rhomb and connection count as not copied, so a reference to them is cut.
    auto copied = [&](const ElementRef& e) {
        switch (e.kind) {
        case ElementKind::Box: return boxes.count(e.id) > 0;
        case ElementKind::Rhomb: return rhombs.count(e.id) > 0;
        case ElementKind::Connection: return connectors.count(e.id) > 0;
        default: return false;
        }
    };

    for (const BoxData& b : source.boxes) {
        // The test goes by the selection alone: a marker that comes along unselected does not
        // bring along markers fixed to itself.
        const std::optional<ElementRef> target = marker_target(b);
        // A marker fixed to a copied element comes along whether selected or not.
        if (!boxes.count(b.id) && !(target && copied(*target))) continue;
        BoxData copy = b;
        // A selected marker whose target stays behind becomes a free marker at the same place; so
        // does one whose target cannot be determined.
        if (copy.is_marker_fixated && !(target && copied(*target))) make_free(copy);
        f.boxes.push_back(std::move(copy));
    }
    for (const RhombData& r : source.rhombs)
        if (rhombs.count(r.dict_rhomb_id)) f.rhombs.push_back(r);
    for (const ConnectorData& c : source.connectors) {
        if (!connectors.count(c.id)) continue;
        ConnectorData copy = c;
        // An end docked on an element that is not copied is undocked but keeps its coordinates, so
        // the line looks the same. The box pairs are derived afterwards, once the ports are final.
        for (ConnectorEnd* end : {&copy.start, &copy.end})
            if (end->port && !copied(end->port->owner)) end->port.reset();
        set_box_pair(copy.start, copy.start_box_id, copy.start_port_index);
        set_box_pair(copy.end, copy.end_box_id, copy.end_port_index);
        f.connectors.push_back(std::move(copy));
    }
    for (const FrameData& e : source.frames)
        if (frames.count(e.id)) f.frames.push_back(e);
    for (const SwimlaneData& e : source.swimlanes)
        if (swimlanes.count(e.dict_swimlane_id)) f.swimlanes.push_back(e);
    for (const MeanderData& e : source.meanders)
        if (meanders.count(e.dict_meander_id)) f.meanders.push_back(e);
    for (const MeanderSumData& s : source.meander_sums) {
        if (!sums.count(s.id)) continue;
        MeanderSumData copy = s;
        // The lists name meanders by id. Those not copied are removed, since their ids could
        // belong to other meanders in the target.
        for (std::vector<int>* list : {&copy.auto_top_meander_ids, &copy.auto_bottom_meander_ids})
            std::erase_if(*list, [&](int id) { return !meanders.count(id); });
        f.meander_sums.push_back(std::move(copy));
    }

    // The field setup of the copied boxes' types: the diagram's own fields
    // they hold values for, the order and the rules of those types.
    std::unordered_map<std::string, std::set<std::string>> value_ids;
    // Collects per box type the field ids that hold a value. A type whose copied boxes have no
    // values gets no entry, and its definitions, order and rules are left out below.
    for (const BoxData& b : f.boxes)
        for (const auto& kv : b.field_values) value_ids[b.type].insert(kv.first);
    for (const auto& [type, list] : source.state_box_field_definitions) {
        auto it = value_ids.find(type);
        if (it == value_ids.end()) continue;
        // Only definitions with a value in some copied box of this type are taken over, in their
        // original sequence.
        FieldDefinitionList kept;
        for (const FieldDefinition& def : list)
            if (it->second.count(def.field_id)) kept.push_back(def);
        f.state_box_field_definitions.insert_or_assign(type, std::move(kept));
    }
    // Order and rules are copied whole for these types, so they may also name fields whose
    // definitions were not kept.
    for (const auto& [type, order] : source.box_field_order_by_type)
        if (value_ids.count(type)) f.box_field_order_by_type.insert_or_assign(type, order);
    for (const auto& [type, rules] : source.field_visibility_rules)
        if (value_ids.count(type)) f.field_visibility_rules.insert_or_assign(type, rules);
    return f;
}

// Makes one line per element that has usable text, kind by kind, with the texts of one element
// joined by " | ". A box with the values "Fräsen" and "45 s" gives "Fräsen | 45 s".
std::string fragment_plain_text(const Document& fragment) {
    std::vector<std::string> lines;
    auto add = [&](const std::vector<const std::string*>& texts) {
        std::string line = line_of(texts);
        if (!line.empty()) lines.push_back(std::move(line));
    };
    for (const BoxData& b : fragment.boxes) {
        std::vector<const std::string*> texts;
        // The texts are collected by address to avoid copies; they belong to the fragment, which
        // does not change during the call.
        for (const auto& kv : b.field_values) texts.push_back(&kv.second);
        // Types this version does not know keep their values by name only.
        if (texts.empty())
            for (const auto& kv : b.data) texts.push_back(&kv.second);
        add(texts);
    }
    for (const RhombData& r : fragment.rhombs) add({&r.dict_rhomb_label_text});
    for (const ConnectorData& c : fragment.connectors) add({&c.top_text, &c.fifo_text, &c.menge_text, &c.haeufigkeit_text});
    for (const FrameData& e : fragment.frames) add({&e.title});
    for (const SwimlaneData& e : fragment.swimlanes) add({&e.dict_swimlane_text});
    for (const MeanderData& e : fragment.meanders) add({&e.dict_meander_text});
    for (const MeanderSumData& s : fragment.meander_sums) {
        std::vector<const std::string*> texts{&s.title};
        for (const auto& kv : s.fields) texts.push_back(&kv.second);
        add(texts);
    }
    std::string out;
    // The last line ends in a line break too; a fragment without texts gives an empty string.
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Empty for a fragment without elements. The first extent starts the bounds, not zero, because
// otherwise the origin would be counted in and a paste would land too far from the pointer.
std::optional<FragmentBounds> fragment_bounds(const Document& fragment) {
    std::optional<FragmentBounds> b;
    for_each_extent(fragment, [&](const Extent& e) {
        if (!b) {
            b = FragmentBounds{e.left, e.top, e.right, e.bottom};
            return;
        }
        b->left = std::min(b->left, e.left);
        b->top = std::min(b->top, e.top);
        b->right = std::max(b->right, e.right);
        b->bottom = std::max(b->bottom, e.bottom);
    });
    return b;
}

// With a pointer, the top left corner of the bounds goes there; without one, the copy is shifted
// diagonally from its original place. The result is a shift to add to coordinates, not a position.
std::pair<double, double> paste_offset(const Document& fragment, std::optional<std::pair<double, double>> pointer,
                                       int repeat, double max_world) {
    const std::optional<FragmentBounds> b = fragment_bounds(fragment);
    if (!b) return {0, 0};
    const double g = GRID_SIZE;
    // The shift is rounded to the grid, not the target position, so elements keep their alignment
    // to the grid. With a grid of 10, left edge 100 and pointer 133, the shift is 30 and the edge
    // lands on 130.
    auto snap = [g](double v) { return std::nearbyint(v / g) * g; };
    double dx = 0, dy = 0;
    if (pointer) {
        dx = snap(pointer->first - b->left);
        dy = snap(pointer->second - b->top);
    } else {
        // Repeated pastes form a staircase: repeat 1 shifts by 40 and repeat 3 by 120. Values
        // below 1 count as 1, so a copy is not placed exactly on its original at this step.
        dx = dy = 40.0 * std::max(1, repeat);
    }
    // Inside the largest world where the fragment fits there: the far edge
    // first, so that a fragment wider than the world keeps its left edge in.
    auto hold = [&](double& d, double low, double high) {
        // Rounds down so that the far edge stays within the limit: with limit 1000, far edge 900
        // and grid 10, a shift of 150 becomes 100.
        if (high + d > max_world) d = std::floor((max_world - high) / g) * g;
        // Rounds up so that the near edge does not become negative: with near edge 25 and grid 10
        // the shift becomes -20, which leaves the edge at 5. Being last, this rule wins if both
        // cannot be met.
        if (low + d < 0) d = std::ceil(-low / g) * g;
    };
    hold(dx, b->left, b->right);
    hold(dy, b->top, b->bottom);
    return {dx, dy};
}

// Works on a copy of the target in three stages: assign new ids, append the shifted elements with
// their references translated, then merge the field setup. `next` holds the first id to try for
// each kind, and `pasted` collects the refs of the new elements.
PasteResult paste_fragment(const Document& target, const Document& fragment, NextIds next, double dx, double dy) {
    PasteResult result{target, {}};
    Document& d = result.document;
    // Taken from the target before anything is appended. The Renumbering objects refer to these
    // sets until the function ends.
    const IdSet box_ids = taken_ids(target.boxes), rhomb_ids = taken_ids(target.rhombs),
                conn_ids = taken_ids(target.connectors), frame_ids = taken_ids(target.frames),
                lane_ids = taken_ids(target.swimlanes), meander_ids = taken_ids(target.meanders),
                sum_ids = taken_ids(target.meander_sums);
    Renumbering boxes(next.box, box_ids), rhombs(next.rhomb, rhomb_ids), connectors(next.connector, conn_ids),
        frames(next.frame, frame_ids), swimlanes(next.swimlane, lane_ids), meanders(next.meander, meander_ids),
        sums(next.meander_sum, sum_ids);
    // Every new id first, so references may point forwards in the lists.
    for (const auto& e : fragment.boxes) boxes.assign(e.id);
    for (const auto& e : fragment.rhombs) rhombs.assign(e.dict_rhomb_id);
    for (const auto& e : fragment.connectors) connectors.assign(e.id);
    for (const auto& e : fragment.frames) frames.assign(e.id);
    for (const auto& e : fragment.swimlanes) swimlanes.assign(e.dict_swimlane_id);
    for (const auto& e : fragment.meanders) meanders.assign(e.dict_meander_id);
    for (const auto& e : fragment.meander_sums) sums.assign(e.id);
    // Translates a reference into the numbering of the target. It gives nothing for an element
    // outside the fragment and for kinds that can be neither marker target nor port owner here.
    auto renumbered = [&](const ElementRef& e) -> std::optional<ElementRef> {
        std::optional<int> id;
        switch (e.kind) {
        case ElementKind::Box: id = boxes.find(e.id); break;
        case ElementKind::Rhomb: id = rhombs.find(e.id); break;
        case ElementKind::Connection: id = connectors.find(e.id); break;
        default: break;
        }
        return id ? std::optional<ElementRef>(ElementRef{e.kind, *id}) : std::nullopt;
    };

    // The loop variable is a copy, as in the loops below, so the fragment keeps its ids and
    // positions for the next paste. Dereferencing find() relies on the assign() calls above having
    // covered each element of the fragment.
    for (BoxData b : fragment.boxes) {
        b.id = *boxes.find(b.id);
        b.log_x += dx;
        b.log_y += dy;
        if (const std::optional<ElementRef> on = marker_target(b)) {
            if (const std::optional<ElementRef> copy = renumbered(*on)) {
                if (copy->kind == ElementKind::Connection) {
                    // marker_target reads the persistent id for connections, so this one is
                    // essential; fixated_target_id is set to match and does not keep the old
                    // number.
                    b.fixated_target_persistent_id = copy->id;
                    b.fixated_target_id = copy->id;
                } else {
                    b.fixated_target_id = copy->id;
                }
            } else {
                // The old id might belong to an unrelated element of the target, so a marker
                // without a copied target is set free instead of being attached to that element.
                make_free(b);
            }
        } else if (b.is_marker_fixated) {
            // Flagged as fixed but without a target that can be determined: the marker becomes
            // free as well.
            make_free(b);
        }
        result.pasted.push_back(element_ref(BoxId{b.id}));
        d.boxes.push_back(std::move(b));
    }
    for (RhombData r : fragment.rhombs) {
        r.dict_rhomb_id = *rhombs.find(r.dict_rhomb_id);
        r.dict_rhomb_log_x += dx;
        r.dict_rhomb_log_y += dy;
        result.pasted.push_back({ElementKind::Rhomb, r.dict_rhomb_id});
        d.rhombs.push_back(std::move(r));
    }
    for (ConnectorData c : fragment.connectors) {
        c.id = *connectors.find(c.id);
        for (ConnectorEnd* end : {&c.start, &c.end}) {
            // Both ends move whether docked or not, so an end that loses its port below is still
            // at the right place.
            end->log_x += dx;
            end->log_y += dy;
            if (!end->port) continue;
            // Only the owner is translated; the port index stays, because the copied owner has the
            // same ports as the original.
            const std::optional<ElementRef> owner = renumbered(end->port->owner);
            // A connector docked on itself is no docking the restore makes.
            if (owner && !(owner->kind == ElementKind::Connection && owner->id == c.id)) end->port->owner = *owner;
            else end->port.reset();
        }
        // Must follow the loop over the ends: the pairs have to carry the new box ids and be empty
        // where a port was dropped.
        set_box_pair(c.start, c.start_box_id, c.start_port_index);
        set_box_pair(c.end, c.end_box_id, c.end_port_index);
        result.pasted.push_back(element_ref(ConnectorId{c.id}));
        d.connectors.push_back(std::move(c));
    }
    for (FrameData f : fragment.frames) {
        f.id = *frames.find(f.id);
        f.log_x += dx;
        f.log_y += dy;
        result.pasted.push_back({ElementKind::Frame, f.id});
        d.frames.push_back(std::move(f));
    }
    for (SwimlaneData s : fragment.swimlanes) {
        s.dict_swimlane_id = *swimlanes.find(s.dict_swimlane_id);
        s.dict_swimlane_log_x += dx;
        s.dict_swimlane_log_y += dy;
        result.pasted.push_back(element_ref(typed_id(s)));
        d.swimlanes.push_back(std::move(s));
    }
    for (MeanderData m : fragment.meanders) {
        m.dict_meander_id = *meanders.find(m.dict_meander_id);
        // Both corners move by the same amount, so the size of the meander stays the same.
        m.dict_meander_log_x1 += dx;
        m.dict_meander_log_x2 += dx;
        m.dict_meander_log_y1 += dy;
        m.dict_meander_log_y2 += dy;
        result.pasted.push_back({ElementKind::Meander, m.dict_meander_id});
        d.meanders.push_back(std::move(m));
    }
    for (MeanderSumData s : fragment.meander_sums) {
        s.id = *sums.find(s.id);
        s.log_x += dx;
        s.log_y += dy;
        for (std::vector<int>* list : {&s.auto_top_meander_ids, &s.auto_bottom_meander_ids}) {
            // Translates the ids in their original sequence and leaves out those without a copy,
            // so the sum does not refer to meanders that were in the target before.
            std::vector<int> kept;
            for (int id : *list)
                if (const std::optional<int> copy = meanders.find(id)) kept.push_back(*copy);
            *list = std::move(kept);
        }
        result.pasted.push_back({ElementKind::MeanderSum, s.id});
        d.meander_sums.push_back(std::move(s));
    }
    d.rhomb_slots.clear();
    d.frame_slots.clear();
    d.swimlane_slots.clear();
    d.meander_slots.clear();
    d.meander_sum_slots.clear();

    // Field definitions: the target's stay as they are; ids it does not
    // have are added after its own of that type, with their order and rules.
    for (const auto& [type, list] : fragment.state_box_field_definitions) {
        // operator[] creates an empty list when the target does not know the type yet; the
        // fragment's definitions then become its first.
        FieldDefinitionList& mine = d.state_box_field_definitions[type];
        std::set<std::string> known;
        int last_index = -1;
        for (const FieldDefinition& def : mine) {
            known.insert(def.field_id);
            // Finds the highest index in use; a definition without one does not change it. If the
            // target has 0, 1 and 4, the added fields get 5 and 6, and with none in use they start
            // at 0.
            last_index = std::max(last_index, def.order_index.value_or(last_index));
        }
        for (FieldDefinition def : list) {
            // insert() reports whether the id is new, which filters fields the target has as well
            // as repeats within the fragment.
            if (!known.insert(def.field_id).second) continue;
            def.order_index = ++last_index;
            mine.push_back(std::move(def));
        }
    }
    for (const auto& [type, order] : fragment.box_field_order_by_type) {
        // New ids go to the end, so the order the target already has for this type is not
        // disturbed.
        std::vector<std::string>& mine = d.box_field_order_by_type[type];
        std::set<std::string> known(mine.begin(), mine.end());
        for (const std::string& id : order)
            if (known.insert(id).second) mine.push_back(id);
    }
    for (const auto& [type, rules] : fragment.field_visibility_rules) {
        // Where both have a rule for the same field, the one of the target stays in force.
        FieldTextMap& mine = d.field_visibility_rules[type];
        for (const auto& [id, rule] : rules)
            if (!mine.contains(id)) mine.insert_or_assign(id, rule);
    }
    // The copy started with the revision of the target, so it is raised by one to tell the two
    // states apart.
    ++d.revision;
    return result;
}

// Returns the world enlarged just enough, in whole steps, for the named elements; it does not
// shrink it. Elements of the document that are not named are not measured.
WorldSize world_to_fit(const Document& document, const std::vector<ElementRef>& elements, WorldSize world,
                       double max_world) {
    std::set<ElementRef> wanted(elements.begin(), elements.end());
    // Starting at 0 means that without a matching element just the margin of two grid units is
    // asked for.
    double max_x = 0, max_y = 0;
    auto extend = [&](const Extent& e) {
        max_x = std::max(max_x, e.right);
        max_y = std::max(max_y, e.bottom);
    };
    auto walk = [&](const auto& list, ElementKind kind) {
        // Ids repeat between kinds, so the kind is part of the lookup: box 3 and frame 3 are
        // different elements.
        for (const auto& e : list)
            if (wanted.count({kind, element_id(e)})) extend(extent_of(e));
    };
    walk(document.boxes, ElementKind::Box);
    walk(document.rhombs, ElementKind::Rhomb);
    walk(document.connectors, ElementKind::Connection);
    walk(document.frames, ElementKind::Frame);
    walk(document.swimlanes, ElementKind::Swimlane);
    walk(document.meanders, ElementKind::Meander);
    walk(document.meander_sums, ElementKind::MeanderSum);
    auto grow = [](double& size, double needed) {
        if (needed <= size) return;
        // Grows by whole steps, rounded up: with a step of 100, a size of 1000 and a need of 1130,
        // two steps are added and the size becomes 1200.
        size += std::ceil((needed - size) / WORLD_EXPAND_STEP) * WORLD_EXPAND_STEP;
    };
    // Two grid units of margin are added beyond the furthest edge. The limit applies to this need,
    // before the rounding to steps.
    grow(world.width, std::min(max_x + 2 * GRID_SIZE, max_world));
    grow(world.height, std::min(max_y + 2 * GRID_SIZE, max_world));
    return world;
}

}  // namespace quom
