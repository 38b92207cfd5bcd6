/*
 * Changes the elements of one document, records each step for a ChangeSet, and keeps docked
 * connector ends and fixed markers on the elements they hang on. A change of place runs in a set
 * order: touch copies the element's old state, the new numbers are written, and follow carries the
 * dependents along, recording each one it moves in the same way. take_changes then compares the
 * kept states with the document, returns the differences and empties the recording for the next
 * step. Alongside the recording, an index from targets to their fixed markers is kept up to date
 * lazily, and moved elements are gathered for take_moved. While the editor is paused nothing is
 * recorded, but revision still rises and dependents still follow.
 */
#include "editing/DocumentEditor.h"

#include "document/DocumentParts.h"
#include "view/ConnectorPlacement.h"
#include "view/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quom {

namespace {

// The (x, y) fields an element is placed by, and for connectors and
// meanders the second point too. Null where the element does not exist.
struct Place {
    // Callers test x alone to learn whether the element exists, and x2 alone to learn whether it
    // has a second point; x and y, like x2 and y2, are set together.
    double* x = nullptr;
    double* y = nullptr;
    double* x2 = nullptr;
    double* y2 = nullptr;
};

// The pointers lead straight into the element held by the model, so writing through them changes
// the document. Use them at once: adding to or erasing from the element's list can leave them
// dangling.
Place place_of(Document& model, const ElementRef& e) {
    switch (e.kind) {
    case ElementKind::Box:
        if (BoxData* b = model.find_box(BoxId{e.id})) return {&b->log_x, &b->log_y};
        break;
    case ElementKind::Rhomb:
        if (RhombData* r = model.find_rhomb(e.id)) return {&r->dict_rhomb_log_x, &r->dict_rhomb_log_y};
        break;
    case ElementKind::Connection:
        if (ConnectorData* c = model.find_connector(ConnectorId{e.id}))
            return {&c->start.log_x, &c->start.log_y, &c->end.log_x, &c->end.log_y};
        break;
    case ElementKind::Frame:
        if (FrameData* f = model.find_frame(FrameId{e.id})) return {&f->log_x, &f->log_y};
        break;
    case ElementKind::Swimlane:
        if (SwimlaneData* s = model.find_swimlane(SwimlaneId{e.id})) return {&s->dict_swimlane_log_x, &s->dict_swimlane_log_y};
        break;
    case ElementKind::Meander:
        if (MeanderData* m = model.find_meander(e.id))
            return {&m->dict_meander_log_x1, &m->dict_meander_log_y1, &m->dict_meander_log_x2, &m->dict_meander_log_y2};
        break;
    case ElementKind::MeanderSum:
        if (MeanderSumData* m = model.find_meander_sum(e.id)) return {&m->log_x, &m->log_y};
        break;
    }
    return {};
}

}  // namespace

namespace {

// Keeps the state an element had before the step, with its index at that moment. It has to run
// before the change, because it copies what the list holds now.
template <class T>
void keep_before(TouchedElements<T>& t, const std::vector<T>& list, const ElementSlots& slots, int id) {
    // Only the first touch counts. A box moved from x 0 to 10 and then to 20 keeps 0, so the step
    // reports one change from 0 to 20.
    if (t.before.count(id)) return;
    const std::size_t i = slots.find(list, id);
    // An id not in the list is kept as an empty state, which changes_of later reads as an element
    // added in this step.
    if (i == ElementSlots::npos) t.before.emplace(id, std::make_pair(std::nullopt, 0));
    else t.before.emplace(id, std::make_pair(std::optional<T>(list[i]), i));
}

// Keeps the ids in the order they had before the step's first add, removal or reorder, so it must
// run before the list itself is altered. Later calls in the same step do nothing.
template <class T>
void keep_order(TouchedElements<T>& t, const std::vector<T>& list) {
    if (!t.order_before) t.order_before = ids_of(list);
}

// The changes of one kind, ordered as a comparison of the two lists gives
// them: what was there in its old order, then what is new in its new order.
template <class T>
void changes_of(TouchedElements<T>& t, const std::vector<T>& list, const ElementSlots& slots,
                std::vector<ElementChange<T>>& out) {
    // Nothing was touched in this kind, so the index and the sort are not needed.
    if (t.empty()) return;
    std::unordered_map<int, std::size_t> old_index;
    if (t.order_before) {
        old_index.reserve(t.order_before->size());
        for (std::size_t i = 0; i < t.order_before->size(); ++i) old_index.emplace((*t.order_before)[i], i);
    }
    for (auto& [id, kept] : t.before) {
        auto& [before, index] = kept;
        const std::size_t now = slots.find(list, id);
        std::optional<T> after;
        if (now != ElementSlots::npos) after = list[now];
        // Drops elements that ended the step as they began it, such as one moved there and back.
        // An element both added and removed within the step has no state on either side and is
        // dropped here too.
        if (before == after) continue;
        ElementChange<T> c;
        // The index kept at the touch may already be shifted by earlier removals. With ids 5, 6,
        // 7, removing 5 and then touching 6 keeps index 0, while the old order gives the right 1.
        // Without a kept order no element was added or removed, so the index from the touch still
        // holds.
        if (before) c.before_index = t.order_before ? old_index.at(id) : index;
        if (after) c.after_index = now;
        // The kept state is moved out rather than copied, which is fine because the whole
        // recording of this kind is cleared at the end.
        c.before = std::move(before);
        c.after = std::move(after);
        out.push_back(std::move(c));
    }
    std::sort(out.begin(), out.end(), [](const ElementChange<T>& a, const ElementChange<T>& b) {
        if (a.before.has_value() != b.before.has_value()) return a.before.has_value();
        return a.before ? a.before_index < b.before_index : a.after_index < b.after_index;
    });
    // Starts the next step empty; a state left here would count as the first touch of that step
    // and hide the real one.
    t.clear();
}

}  // namespace

namespace {

// The flow a marker is fixed to, if it is.
std::optional<ConnectorId> flow_of_fixed_marker(const Document& model, BoxId marker_rect) {
    const BoxData* m = model.find_box(marker_rect);
    if (!m || !m->is_marker_fixated || fixation_target(m->fixated_target_type) != FixationTarget::Connection ||
        !m->fixated_target_persistent_id)
        return std::nullopt;
    return ConnectorId{*m->fixated_target_persistent_id};
}

// The connector whose ends carry a port of this element along: the
// connector itself, or the flow a marker is fixed to.
std::optional<ConnectorId> flow_moving(const Document& model, const ElementRef& owner) {
    if (owner.kind == ElementKind::Connection) return ConnectorId{owner.id};
    if (owner.kind == ElementKind::Box) return flow_of_fixed_marker(model, BoxId{owner.id});
    return std::nullopt;
}

// The docked ports, each after the ports its own place depends on.
std::vector<std::pair<PortRef, const PortLink*>> docked_ports_in_settle_order(const PortLinks& links, const Document& model) {
    // A port on a connector (or on a marker fixed to one) moves with that
    // connector's ends, so it is settled after the ports those ends are docked
    // on: a chain of flows docked on flows then settles in one pass, not one
    // link per pass. Cycles keep the first-found order and settle over passes.
    const auto& docked = links.docked();
    std::unordered_map<PortRef, std::size_t, PortRefHash> index;
    index.reserve(docked.size());
    for (std::size_t i = 0; i < docked.size(); ++i) index.emplace(docked[i].first, i);
    auto depends_on = [&](std::size_t i) {
        // At most two dependencies, one per connector end. The value docked.size() stands for
        // none, as it is one past the last valid index.
        std::array<std::size_t, 2> deps{docked.size(), docked.size()};
        const std::optional<ConnectorId> owner = flow_moving(model, docked[i].first.owner);
        // A port on a box that is no fixed marker, or on a rhomb, has no owner connector here and
        // so depends on nothing.
        if (const ConnectorData* c = owner ? model.find_connector(*owner) : nullptr) {
            int n = 0;
            for (const std::optional<PortRef>& end : {c->start.port, c->end.port})
                if (end)
                    if (auto it = index.find(*end); it != index.end()) deps[static_cast<std::size_t>(n++)] = it->second;
        }
        return deps;
    };
    std::vector<std::pair<PortRef, const PortLink*>> ordered;
    ordered.reserve(docked.size());
    std::vector<char> seen(docked.size(), 0);
    // One port on the current path: its dependencies and how many of them have been looked at.
    struct Open {
        std::size_t port;
        std::array<std::size_t, 2> deps;
        std::size_t next = 0;
    };
    std::vector<Open> stack;  // no recursion: chains may be long
    auto open = [&](std::size_t i) {
        // Marked when opened, not when finished, so a port met again in a cycle is skipped instead
        // of being opened without end.
        seen[i] = 1;
        stack.push_back({i, depends_on(i)});
    };
    for (std::size_t root = 0; root < docked.size(); ++root) {
        if (seen[root]) continue;
        open(root);
        while (!stack.empty()) {
            Open& top = stack.back();
            if (top.next < top.deps.size()) {
                const std::size_t d = top.deps[top.next++];
                if (d < docked.size() && !seen[d]) open(d);  // `top` is not used after this
                continue;
            }
            // A port is written out once its dependencies are done. If flow A is docked on box
            // port P1, flow B on A's port P2, and something on B's port P3, then starting at P3
            // still gives P1, P2, P3.
            ordered.push_back(docked[top.port]);
            stack.pop_back();
        }
    }
    return ordered;
}

}  // namespace

namespace {

// Flows docked on each other's ports (one's end on the other's port, the
// other's start on the first one's port) move each other's ports in turn: a
// single pass leaves one end off its port. Passes repeat until no end is
// off by more than the tolerance; each pass shrinks the gap to a quarter,
// so the bound is never reached in practice.
constexpr int SETTLE_MAX_PASSES = 40;
// At a quarter per pass, a gap of 1000 units falls below this after 15 passes, as 4 to the power
// of 15 is a little over 1e9.
constexpr double SETTLE_TOLERANCE = 1e-6;  // logical units

// Compares the larger of the two axis distances, not the diagonal. A distance of exactly the
// tolerance still counts as in place.
bool off(double x, double y, std::pair<double, double> at) {
    return std::max(std::abs(x - at.first), std::abs(y - at.second)) > SETTLE_TOLERANCE;
}

// How many ports an element has: four on a box, circle and rhomb, two on a
// material flow.
int port_count(const Document& model, const ElementRef& e) {
    // An element that is gone has 0 ports, as has a connector that is not a material flow, so
    // loops over the ports simply skip them.
    switch (e.kind) {
    case ElementKind::Box: return model.find_box(BoxId{e.id}) ? 4 : 0;
    case ElementKind::Rhomb: return model.find_rhomb(e.id) ? 4 : 0;
    case ElementKind::Connection: {
        const ConnectorData* c = model.find_connector(ConnectorId{e.id});
        return c && is_material_flow_type(c->type) ? 2 : 0;
    }
    default: return 0;
    }
}

// The target a fixed marker names, as an element; none for a free marker.
std::optional<ElementRef> marker_target(const BoxData& m) {
    // A marker counts as fixed only with all of this together: a marker type, no width or height,
    // the fixed flag, a target type and a fixpoint key. A marker type with a size of its own is
    // treated as free.
    if (!is_marker_type_key(m.type) || m.log_width > 0 || m.log_height > 0 || !m.is_marker_fixated ||
        !m.fixated_target_type || !m.fixpoint_key)
        return std::nullopt;
    const std::optional<long long> id = fixed_target_id(m);
    if (!id) return std::nullopt;
    const int target = static_cast<int>(*id);
    switch (fixation_target(m.fixated_target_type)) {
    case FixationTarget::Box: return ElementRef{ElementKind::Box, target};
    case FixationTarget::Rhomb: return ElementRef{ElementKind::Rhomb, target};
    case FixationTarget::Connection: return ElementRef{ElementKind::Connection, target};
    case FixationTarget::None: break;
    }
    return std::nullopt;
}

// Stands in for the port links when the editor has none, as connector_placement takes them by
// reference. Being static, it outlives each call that uses it.
const PortLinks& no_links() {
    static const PortLinks none;
    return none;
}

}  // namespace

// Works the port's place out from the document as it stands now, so the owner must be in its new
// place before this is asked. The result is empty for an owner that is gone, a connector that is
// not a material flow, or a kind without ports.
std::optional<std::pair<double, double>> DocumentEditor::port_at(const PortRef& port) const {
    switch (port.owner.kind) {
    case ElementKind::Box:
        if (const BoxData* b = model_.find_box(BoxId{port.owner.id})) return port_position(*b, port.index);
        break;
    case ElementKind::Rhomb:
        if (const RhombData* r = model_.find_rhomb(port.owner.id)) return port_position(*r, port.index);
        break;
    case ElementKind::Connection:
        if (const ConnectorData* c = model_.find_connector(ConnectorId{port.owner.id});
            c && is_material_flow_type(c->type)) {
            // The port is measured from the placed middle of the flow, the same point marker_point
            // uses, so docked ends and fixed markers agree on where the flow is.
            const ConnectorPlacement placed = connector_placement(model_, links_ ? *links_ : no_links(), *c);
            return flow_port_position(placed.mx, placed.my, port.index);
        }
        break;
    default: break;
    }
    return std::nullopt;
}

// Where the marker belongs according to its target's present place, or nothing for a free marker
// or a missing target. marker_target has already checked that fixpoint_key is set, so it is
// dereferenced below without another test.
std::optional<std::pair<double, double>> DocumentEditor::marker_point(const BoxData& m) const {
    const std::optional<ElementRef> target = marker_target(m);
    if (!target) return std::nullopt;
    switch (target->kind) {
    case ElementKind::Box:
        if (const BoxData* b = model_.find_box(BoxId{target->id})) return fixation_point(*b, *m.fixpoint_key);
        break;
    case ElementKind::Rhomb:
        if (const RhombData* r = model_.find_rhomb(target->id)) return fixation_point(*r, *m.fixpoint_key);
        break;
    case ElementKind::Connection:
        if (const ConnectorData* c = model_.find_connector(ConnectorId{target->id})) {
            // Beside the circle where it is drawn (parallel flows stagger theirs).
            const ConnectorPlacement placed = connector_placement(model_, links_ ? *links_ : no_links(), *c);
            return flow_fixation_point(*c, placed.mx, placed.my, *m.fixpoint_key);
        }
        break;
    default: break;
    }
    return std::nullopt;
}

// Puts one connector end on a point and tells whether it moved. With `exact` the smallest
// difference is corrected, otherwise only one beyond the tolerance: an end at 100.0000004 for a
// port at 100 is moved in the first case and left alone, unrecorded, in the second. An unknown
// connector or side name gives false.
bool DocumentEditor::put_end(ConnectorId line, const std::string& end, std::pair<double, double> at, bool exact) {
    ConnectorData* c = model_.find_connector(line);
    const std::optional<ConnectorSide> side = connector_side(end);
    if (!c || !side) return false;
    ConnectorEnd& e = *side == ConnectorSide::Start ? c->start : c->end;
    if (exact ? e.log_x == at.first && e.log_y == at.second : !off(e.log_x, e.log_y, at)) return false;
    // Must come before the two writes, or the recording would keep the new place as the old one.
    touch(element_ref(line));
    e.log_x = at.first;
    e.log_y = at.second;
    return true;
}

// The counterpart of put_end for a marker, with the same meaning of `exact` and of the result.
// Free markers and those whose target is gone stay where they are.
bool DocumentEditor::put_marker(BoxId marker, bool exact) {
    BoxData* m = model_.find_box(marker);
    const auto at = m ? marker_point(*m) : std::nullopt;
    if (!at || (exact ? m->log_x == at->first && m->log_y == at->second : !off(m->log_x, m->log_y, *at)))
        return false;
    touch(element_ref(marker));
    m->log_x = at->first;
    m->log_y = at->second;
    return true;
}

// Only notes the id. The caller of box() makes its changes after this call, so the index of fixed
// markers cannot be corrected yet; recheck_markers does it later.
void DocumentEditor::marker_may_change(const BoxData& box) {
    if (is_marker_type_key(box.type)) markers_.recheck.insert(box.id);
}

void DocumentEditor::recheck_markers() {
    // Looked at again on every read until the step ends: a caller may still
    // fix or release a marker through the box it got from box().
    FixedMarkers& f = markers_;
    for (int id : f.recheck) {
        // The old entry has to go first, or the marker would be listed under both its former and
        // its new target, or twice under the same one.
        if (const auto was = f.target_of.find(id); was != f.target_of.end()) {
            std::erase(f.by_target[was->second], id);
            f.target_of.erase(was);
        }
        // A marker that was removed or set free gets no new entry and so stays out of the index.
        const BoxData* b = model_.find_box(BoxId{id});
        const std::optional<ElementRef> t = b ? marker_target(*b) : std::nullopt;
        if (!t) continue;
        std::vector<int>& list = f.by_target[*t];
        // Inserted by id, so the markers of a target are handled in ascending id order whatever
        // the order in which they were fixed.
        list.insert(std::upper_bound(list.begin(), list.end(), id), id);
        f.target_of[id] = *t;
    }
}

// Takes in the last changes made through box() before the list of ids to recheck is emptied. If
// the index is due to be rebuilt as a whole anyway, the recheck is skipped.
void DocumentEditor::step_ended() {
    if (!markers_.whole) recheck_markers();
    markers_.recheck.clear();
}

// The fixed markers of a target, in ascending id order. The returned list belongs to the index and
// may change on the next call, so a loop over it must not call markers_on or follow.
const std::vector<int>& DocumentEditor::markers_on(const ElementRef& target) {
    FixedMarkers& f = markers_;
    auto enter = [&f](const BoxData& b) {
        const std::optional<ElementRef> t = marker_target(b);
        if (!t) return;
        std::vector<int>& list = f.by_target[*t];
        list.insert(std::upper_bound(list.begin(), list.end(), b.id), b.id);
        f.target_of[b.id] = *t;
    };
    // A full scan of the boxes happens only when the index is marked as wholly out of date;
    // otherwise just the noted markers are looked at again.
    if (f.whole) {
        f.by_target.clear();
        f.target_of.clear();
        for (const BoxData& b : model_.boxes) enter(b);
        f.whole = false;
    } else {
        recheck_markers();
    }
    static const std::vector<int> none;
    const auto it = f.by_target.find(target);
    return it == f.by_target.end() ? none : it->second;
}

// Notes only the kinds that can have ports or fixed markers. The set keeps out duplicates while
// the list keeps the order in which elements were first noted.
void DocumentEditor::note_moved(const ElementRef& e) {
    if (e.kind != ElementKind::Box && e.kind != ElementKind::Rhomb && e.kind != ElementKind::Connection) return;
    if (moved_set_.insert(e).second) moved_.push_back(e);
}

// Both containers must be emptied together: an id left in the set would keep that element from
// being reported the next time it moves.
std::vector<ElementRef> DocumentEditor::take_moved() {
    moved_set_.clear();
    return std::exchange(moved_, {});
}

// Walks from the given elements to what hangs on them, last entry first, and handles each element
// once even where the links form a circle. Further passes then go over the same elements in the
// same order until nothing moves. The result lists the elements in the order they were reached.
std::vector<ElementRef> DocumentEditor::follow_from(std::vector<ElementRef> stack, bool exact) {
    // While this is set, follow and follow_everything do not start a second walk inside this one.
    following_ = true;
    std::set<ElementRef> visited;
    std::vector<ElementRef> order;
    // The ends docked on e's ports put on them; with `push`, the connectors
    // they belong to follow in turn.
    auto follow_ports = [&](const ElementRef& e, bool push, bool exact_now) {
        bool moved = false;
        if (!links_) return moved;
        for (int i = 0, n = port_count(model_, e); i < n; ++i) {
            const auto link = links_->find(PortRef{e, i});
            if (link == links_->end() || link->second.connections.empty()) continue;
            const auto at = port_at(PortRef{e, i});
            if (!at) continue;
            for (const auto& [line, end] : link->second.connections) {
                // The call stands left of the `||` on purpose: the other way round, the first
                // moved end would keep the remaining ones from being put in place.
                moved = put_end(line, end, *at, exact_now) || moved;
                // The connector is followed even if its end was already in place, so it is
                // reported as moved as well.
                if (push && !visited.count(element_ref(line))) stack.push_back(element_ref(line));
            }
        }
        return moved;
    };
    while (!stack.empty()) {
        const ElementRef e = stack.back();
        stack.pop_back();
        if (!visited.insert(e).second) continue;
        order.push_back(e);
        note_moved(e);
        // A fixed marker goes back to its point before its own ports are read, since their places
        // derive from it. Dragging such a marker alone therefore leaves it on its target.
        if (e.kind == ElementKind::Box) put_marker(BoxId{e.id}, exact);
        follow_ports(e, true, exact);
        // put_marker changes a marker's place but not its target, so the list being walked stays
        // as it is.
        for (int marker : markers_on(e)) {
            put_marker(BoxId{marker}, exact);
            if (!visited.count(element_ref(BoxId{marker}))) stack.push_back(element_ref(BoxId{marker}));
        }
    }
    // Later passes move only what a chain left off its place.
    for (int pass = 1; pass < SETTLE_MAX_PASSES; ++pass) {
        // These passes use the tolerance even after an exact walk; with exact comparison, rounding
        // could keep them going up to the bound.
        bool moved = false;
        for (const ElementRef& e : order) {
            if (e.kind == ElementKind::Box) moved = put_marker(BoxId{e.id}, false) || moved;
            moved = follow_ports(e, false, false) || moved;
            for (int marker : markers_on(e)) moved = put_marker(BoxId{marker}, false) || moved;
        }
        if (!moved) break;
    }
    following_ = false;
    return order;
}

// To be called after the new place is written, because ports and fixpoints are computed from the
// document as it stands. It moves what hangs on the element; a connector's own docked ends are not
// put back on their ports unless the walk also reaches what they are docked on.
void DocumentEditor::follow(const ElementRef& element) {
    note_moved(element);
    if (following_) return;
    // A step being applied writes states that were followed already: what
    // lies within the tolerance (a file's numbers) stays as it is.
    follow_from({element}, !paused_);
}

// Brings docked ends and fixed markers into place across the whole document, moving only what is
// off by more than the tolerance. Without port links only the markers are looked at.
void DocumentEditor::follow_everything() {
    if (following_) return;
    // Each port's owner after the owners its place depends on, popped first:
    // a chain of flows docked on flows then follows in one pass.
    std::vector<ElementRef> stack;
    for (const BoxData& b : model_.boxes)
        if (marker_target(b)) stack.push_back(element_ref(BoxId{b.id}));
    if (links_) {
        const auto ordered = docked_ports_in_settle_order(*links_, model_);
        // Pushed in reverse because the walk takes from the back: for a settle order P1, P2, P3
        // the owner of P1 is on top. The markers pushed earlier come last, unless their target
        // leads to them sooner.
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) stack.push_back(it->first.owner);
    }
    follow_from(std::move(stack), false);
}

// Has to be called before each change to an element, and before an add or a removal. Touching the
// same element repeatedly costs only a lookup, as the first state is the one kept.
void DocumentEditor::touch(const ElementRef& e) {
    // Raised before the paused test, so that a step being applied also counts as a new state of
    // the document. It rises even if the element ends up unchanged.
    ++model_.revision;
    if (paused_) return;
    switch (e.kind) {
    case ElementKind::Box: return keep_before(recording_.boxes, model_.boxes, model_.box_slots, e.id);
    case ElementKind::Rhomb: return keep_before(recording_.rhombs, model_.rhombs, model_.rhomb_slots, e.id);
    case ElementKind::Connection:
        return keep_before(recording_.connectors, model_.connectors, model_.connector_slots, e.id);
    case ElementKind::Frame: return keep_before(recording_.frames, model_.frames, model_.frame_slots, e.id);
    case ElementKind::Swimlane: return keep_before(recording_.swimlanes, model_.swimlanes, model_.swimlane_slots, e.id);
    case ElementKind::Meander: return keep_before(recording_.meanders, model_.meanders, model_.meander_slots, e.id);
    case ElementKind::MeanderSum:
        return keep_before(recording_.meander_sums, model_.meander_sums, model_.meander_sum_slots, e.id);
    }
}

// Goes with touch whenever elements are added, removed or reordered; without it, changes_of would
// have to rely on indices that shift during the step.
void DocumentEditor::touch_order(ElementKind kind) {
    if (paused_) return;
    switch (kind) {
    case ElementKind::Box: return keep_order(recording_.boxes, model_.boxes);
    case ElementKind::Rhomb: return keep_order(recording_.rhombs, model_.rhombs);
    case ElementKind::Connection: return keep_order(recording_.connectors, model_.connectors);
    case ElementKind::Frame: return keep_order(recording_.frames, model_.frames);
    case ElementKind::Swimlane: return keep_order(recording_.swimlanes, model_.swimlanes);
    case ElementKind::Meander: return keep_order(recording_.meanders, model_.meanders);
    case ElementKind::MeanderSum: return keep_order(recording_.meander_sums, model_.meander_sums);
    }
}

// Closes the step and hands out its changes. `box_fields_changed` may be null if the caller has no
// use for the answer.
ChangeSet DocumentEditor::take_changes(bool* box_fields_changed) {
    // This has to be answered before the calls to changes_of, which move the kept states out and
    // clear the recording.
    if (box_fields_changed) {
        // Boxes added or removed, or a touched box holding other field ids.
        auto same_ids = [](const FieldTextMap& a, const FieldTextMap& b) {
            // Equal sizes plus each id of one map found in the other means the same set of ids;
            // the texts may differ.
            if (a.size() != b.size()) return false;
            for (const auto& [field, text] : a)
                if (!b.get(field)) return false;
            return true;
        };
        *box_fields_changed = recording_.boxes.order_before.has_value();
        for (const auto& [id, kept] : recording_.boxes.before) {
            if (*box_fields_changed) break;
            const BoxData* now = model_.find_box(BoxId{id});
            const std::optional<BoxData>& before = kept.first;
            *box_fields_changed = !now || !before || !same_ids(now->field_values, before->field_values);
        }
    }
    ChangeSet c;
    changes_of(recording_.boxes, model_.boxes, model_.box_slots, c.boxes);
    changes_of(recording_.rhombs, model_.rhombs, model_.rhomb_slots, c.rhombs);
    changes_of(recording_.connectors, model_.connectors, model_.connector_slots, c.connectors);
    changes_of(recording_.frames, model_.frames, model_.frame_slots, c.frames);
    changes_of(recording_.swimlanes, model_.swimlanes, model_.swimlane_slots, c.swimlanes);
    changes_of(recording_.meanders, model_.meanders, model_.meander_slots, c.meanders);
    changes_of(recording_.meander_sums, model_.meander_sums, model_.meander_sum_slots, c.meander_sums);
    step_ended();
    return c;
}

// Drops the record of the step but leaves the document as it is, so what was changed so far can no
// longer be reported by take_changes.
void DocumentEditor::forget_changes() {
    recording_ = Recording{};
    step_ended();
    take_moved();
}

// True as soon as something was touched. take_changes may still return nothing, as it leaves out
// elements whose state came out the same.
bool DocumentEditor::has_changes() const {
    return !recording_.boxes.empty() || !recording_.rhombs.empty() || !recording_.connectors.empty() ||
           !recording_.frames.empty() || !recording_.swimlanes.empty() || !recording_.meanders.empty() ||
           !recording_.meander_sums.empty();
}

// Hands out the box for writing, so its state is recorded now, before the caller changes it.
// setup_stale_ is set on every call, even for an unknown id. A caller that moves or resizes the
// box has to call follow itself.
BoxData* DocumentEditor::box(BoxId id) {
    setup_stale_ = true;
    BoxData* e = model_.find_box(id);
    if (e) {
        touch(element_ref(id));
        marker_may_change(*e);
    }
    return e;
}
// Like the accessors after it, records the state first and then gives a pointer for writing, null
// for an unknown id. It does not move dependents; set_connector_end shows the follow that belongs
// after a change of place.
ConnectorData* DocumentEditor::connector(ConnectorId id) {
    ConnectorData* e = model_.find_connector(id);
    if (e) touch(element_ref(id));
    return e;
}
RhombData* DocumentEditor::rhomb(int id) {
    RhombData* e = model_.find_rhomb(id);
    if (e) touch({ElementKind::Rhomb, id});
    return e;
}
FrameData* DocumentEditor::frame(FrameId id) {
    FrameData* e = model_.find_frame(id);
    if (e) touch(element_ref(id));
    return e;
}
SwimlaneData* DocumentEditor::swimlane(SwimlaneId id) {
    SwimlaneData* e = model_.find_swimlane(id);
    if (e) touch(element_ref(id));
    return e;
}
MeanderData* DocumentEditor::meander(int id) {
    MeanderData* e = model_.find_meander(id);
    if (e) touch({ElementKind::Meander, id});
    return e;
}
MeanderSumData* DocumentEditor::meander_sum(int id) {
    MeanderSumData* e = model_.find_meander_sum(id);
    if (e) touch({ElementKind::MeanderSum, id});
    return e;
}

namespace {
// The reference leads into the vector and can become invalid when the next element of that kind is
// added.
template <class T>
T& append(std::vector<T>& list, T element) {
    list.push_back(std::move(element));
    return list.back();
}
}  // namespace

// The caller must have set an id that is still free: with a taken one, touch would record a change
// of the existing element. Order and absence are recorded before the append, so that the box shows
// up as new, and the id is read before `e` is moved from.
BoxData& DocumentEditor::add(BoxData e) {
    setup_stale_ = true;
    marker_may_change(e);
    touch_order(ElementKind::Box);
    touch({ElementKind::Box, e.id});
    return append(model_.boxes, std::move(e));
}
ConnectorData& DocumentEditor::add(ConnectorData e) {
    touch_order(ElementKind::Connection);
    touch({ElementKind::Connection, e.id});
    return append(model_.connectors, std::move(e));
}
RhombData& DocumentEditor::add(RhombData e) {
    touch_order(ElementKind::Rhomb);
    touch({ElementKind::Rhomb, e.dict_rhomb_id});
    return append(model_.rhombs, std::move(e));
}
FrameData& DocumentEditor::add(FrameData e) {
    touch_order(ElementKind::Frame);
    touch({ElementKind::Frame, e.id});
    return append(model_.frames, std::move(e));
}
SwimlaneData& DocumentEditor::add(SwimlaneData e) {
    touch_order(ElementKind::Swimlane);
    touch(element_ref(typed_id(e)));
    return append(model_.swimlanes, std::move(e));
}
MeanderData& DocumentEditor::add(MeanderData e) {
    touch_order(ElementKind::Meander);
    touch({ElementKind::Meander, e.dict_meander_id});
    return append(model_.meanders, std::move(e));
}
MeanderSumData& DocumentEditor::add(MeanderSumData e) {
    touch_order(ElementKind::MeanderSum);
    touch({ElementKind::MeanderSum, e.id});
    return append(model_.meander_sums, std::move(e));
}

// Must run while the element is still in its list, since its last state and the old order are
// copied from there.
void DocumentEditor::touch_removal(const ElementRef& e) {
    if (e.kind == ElementKind::Box) setup_stale_ = true;
    touch_order(e.kind);
    touch(e);
}

// Inside a batch the element is only recorded and marked, and stays in the document until
// end_removals. A second removal of the same element then returns false, as does an unknown id.
bool DocumentEditor::remove(ElementKind kind, int id) {
    if (!model_.contains(kind, id)) return false;
    // Has to happen before the erase, while the box can still be looked up.
    if (kind == ElementKind::Box) marker_may_change(*model_.find_box(BoxId{id}));
    if (batch_depth_) {
        if (!pending_removals_.insert({kind, id}).second) return false;
        touch_removal({kind, id});
        return true;
    }
    touch_removal({kind, id});
    return model_.erase(kind, id);
}

// Records the elements first and then erases them with one call per kind. This takes effect at
// once even inside a batch; elements already waiting for removal there are skipped and not
// counted.
std::size_t DocumentEditor::remove(const std::vector<ElementRef>& elements) {
    constexpr int kinds = static_cast<int>(ElementKind::Meander) + 1;
    std::vector<int> ids[kinds];
    for (const ElementRef& e : elements) {
        if (!model_.contains(e.kind, e.id) || removing(e)) continue;
        touch_removal(e);
        ids[static_cast<int>(e.kind)].push_back(e.id);
    }
    std::size_t removed = 0;
    for (int k = 0; k < kinds; ++k)
        if (!ids[k].empty()) removed += model_.erase(static_cast<ElementKind>(k), ids[k]);
    return removed;
}

void DocumentEditor::end_removals() {
    if (pending_removals_.empty()) return;
    // Each was recorded when it was removed; its order too.
    constexpr int kinds = static_cast<int>(ElementKind::Meander) + 1;
    std::vector<int> ids[kinds];
    for (const ElementRef& e : pending_removals_) ids[static_cast<int>(e.kind)].push_back(e.id);
    pending_removals_.clear();
    for (int k = 0; k < kinds; ++k)
        if (!ids[k].empty()) {
            // The revision rose when each element was marked, but the lists change only now, so
            // the document has to count as new once more.
            ++model_.revision;
            model_.erase(static_cast<ElementKind>(k), ids[k]);
        }
}

void DocumentEditor::reorder_boxes(const std::vector<BoxId>& order) {
    std::vector<int> ids;
    ids.reserve(order.size());
    for (BoxId id : order) ids.push_back(raw(id));
    reorder(ElementKind::Box, ids);
}

// The states and the old order are taken before the model reorders its list, as both are read from
// that list.
void DocumentEditor::reorder(ElementKind kind, const std::vector<int>& order) {
    ++model_.revision;
    // Every element may stand elsewhere now; only recorded when not paused
    // (today only steps being applied reorder).
    if (!paused_) {
        touch_order(kind);
        auto touch_all = [&](const auto& list) {
            for (int id : ids_of(list)) touch({kind, id});
        };
        switch (kind) {
        case ElementKind::Box: touch_all(model_.boxes); break;
        case ElementKind::Connection: touch_all(model_.connectors); break;
        case ElementKind::Rhomb: touch_all(model_.rhombs); break;
        case ElementKind::Frame: touch_all(model_.frames); break;
        case ElementKind::Swimlane: touch_all(model_.swimlanes); break;
        case ElementKind::Meander: touch_all(model_.meanders); break;
        case ElementKind::MeanderSum: touch_all(model_.meander_sums); break;
        }
    }
    model_.reorder(kind, order);
}

// Belongs to the document and not to an element, so no touch records it and take_changes does not
// report it; only the revision shows the change. The same holds for set_field_setup.
void DocumentEditor::set_metrics_basis(std::optional<MetricsBasis> basis) {
    ++model_.revision;
    model_.metrics_basis = std::move(basis);
}

void DocumentEditor::set_field_setup(BoxFieldDefinitionsByType definitions, BoxFieldOrderByType order,
                                     FieldVisibilityRules rules) {
    ++model_.revision;
    model_.state_box_field_definitions = std::move(definitions);
    model_.box_field_order_by_type = std::move(order);
    model_.field_visibility_rules = std::move(rules);
}

void DocumentEditor::replace(Document document) {
    // Kept states and moved elements refer to the old document; compared with the new one they
    // would give false changes.
    forget_changes();
    pending_removals_.clear();
    setup_stale_ = true;
    // The count carries on from the old document instead of taking over the new one's. At revision
    // 57, a document arriving with 3 becomes 58, so a reader comparing revisions sees a change.
    const std::uint64_t revision = model_.revision;
    model_ = std::move(document);
    model_.revision = revision + 1;
    // The index names markers of the old document by id, and the same ids may mean other boxes
    // now.
    markers_ = FixedMarkers{};
}

void DocumentEditor::translate(const ElementRef& element, double dx, double dy) {
    if (translate_only(element, dx, dy)) follow(element);
}

// Moves the element without its dependents, for callers that see to the following themselves.
// Returns false if the element does not exist, in which case nothing is recorded.
bool DocumentEditor::translate_only(const ElementRef& element, double dx, double dy) {
    const Place a = place_of(model_, element);
    if (!a.x) return false;
    touch(element);
    *a.x += dx;
    *a.y += dy;
    if (a.x2) {
        *a.x2 += dx;
        *a.y2 += dy;
    }
    return true;
}

// Puts the first point on (x, y) and takes the second along. A connector from (10, 10) to (50, 30)
// moved to (100, 0) ends at (140, 20). The second point is worked out first because it needs the
// old first one.
void DocumentEditor::move_to(const ElementRef& element, double x, double y) {
    const Place a = place_of(model_, element);
    if (!a.x) return;
    touch(element);
    // Added, not subtracted and set, so that a two-point element keeps its
    // extent to the last bit.
    if (a.x2) {
        *a.x2 = x + (*a.x2 - *a.x);
        *a.y2 = y + (*a.y2 - *a.y);
    }
    *a.x = x;
    *a.y = y;
    follow(element);
}

// Each coordinate is snapped on its own, so the length of a two-point element can change, unlike
// with move_to.
void DocumentEditor::snap_to_grid(const ElementRef& element) {
    const Place a = place_of(model_, element);
    if (!a.x) return;
    touch(element);
    for (double* v : {a.x, a.y, a.x2, a.y2})
        if (v) *v = snap_logical(*v);
    follow(element);
}

// Takes both points as given, without snapping, and applies only to connectors and meanders.
void DocumentEditor::set_points(const ElementRef& element, double x1, double y1, double x2, double y2) {
    const Place a = place_of(model_, element);
    if (!a.x2) return;  // gone, or not a two-point element
    touch(element);
    *a.x = x1;
    *a.y = y1;
    *a.x2 = x2;
    *a.y2 = y2;
    follow(element);
}

// Writes only the place of the end; the port it may be docked on stays entered. connector() has
// recorded the old state by the time the numbers are set.
void DocumentEditor::set_connector_end(ConnectorId id, ConnectorSide side, double x, double y) {
    ConnectorData* c = connector(id);
    if (!c) return;
    if (side == ConnectorSide::Start) {
        c->start.log_x = x;
        c->start.log_y = y;
    } else {
        c->end.log_x = x;
        c->end.log_y = y;
    }
    follow(element_ref(id));
}

// Place and size are written together before the one follow, so docked ends and markers go
// straight to their final points.
void DocumentEditor::set_rhomb(int id, double x, double y, double size) {
    RhombData* r = rhomb(id);
    if (!r) return;
    r->dict_rhomb_log_x = x;
    r->dict_rhomb_log_y = y;
    r->dict_rhomb_log_size = size;
    follow({ElementKind::Rhomb, id});
}

void DocumentEditor::set_rect(const ElementRef& element, double x, double y, double width, double height) {
    // The accessors below record the old state before they return, so this may write at once.
    // Width and height are taken as given, without a lower limit.
    auto put = [&](double& lx, double& ly, double& w, double& h) {
        lx = x;
        ly = y;
        w = width;
        h = height;
    };
    switch (element.kind) {
    case ElementKind::Box:
        if (BoxData* b = box(BoxId{element.id})) put(b->log_x, b->log_y, b->log_width, b->log_height);
        break;
    case ElementKind::Frame:
        if (FrameData* f = frame(FrameId{element.id})) put(f->log_x, f->log_y, f->log_width, f->log_height);
        break;
    case ElementKind::Swimlane:
        if (SwimlaneData* s = swimlane(SwimlaneId{element.id}))
            put(s->dict_swimlane_log_x, s->dict_swimlane_log_y, s->dict_swimlane_log_width, s->dict_swimlane_log_height);
        break;
    case ElementKind::MeanderSum:
        if (MeanderSumData* m = meander_sum(element.id)) put(m->log_x, m->log_y, m->log_width, m->log_height);
        break;
    case ElementKind::Rhomb:
    case ElementKind::Connection:
    case ElementKind::Meander:
        return;  // not rectangles
    }
    follow(element);
}

void DocumentEditor::set_height(const ElementRef& element, double height) {
    if (element.kind == ElementKind::Box) {
        // Looked up without box(), so an unchanged height leaves no trace: no recorded state and
        // no higher revision.
        if (BoxData* b = model_.find_box(BoxId{element.id}); b && b->log_height != height) {
            touch(element);
            b->log_height = height;
            follow(element);
        }
    } else if (element.kind == ElementKind::Swimlane) {
        // No follow is needed, as a swimlane has no ports and cannot be the target of a marker.
        if (SwimlaneData* s = swimlane(SwimlaneId{element.id})) s->dict_swimlane_log_height = height;
    }
}

void DocumentEditor::shift_everything(double dx, double dy) {
    auto shift = [&](const auto& elements, ElementKind kind, double kind_dx) {
        // Works on a list of ids taken beforehand, and each element goes through translate, so
        // each one is recorded and followed on its own.
        for (int key : ids_of(elements)) translate({kind, key}, kind_dx, dy);
    };
    shift(model_.boxes, ElementKind::Box, dx);
    shift(model_.rhombs, ElementKind::Rhomb, dx);
    shift(model_.connectors, ElementKind::Connection, dx);
    shift(model_.frames, ElementKind::Frame, dx);
    // Swimlanes get a horizontal shift of 0 and so move only up or down, whatever dx is.
    shift(model_.swimlanes, ElementKind::Swimlane, 0);
    shift(model_.meanders, ElementKind::Meander, dx);
    shift(model_.meander_sums, ElementKind::MeanderSum, dx);
}

}  // namespace quom
