/*
 * Compares two edit states into a change set, plays such a set forwards or backwards onto a state,
 * and keeps the sets on an undo and a redo stack. diff pairs elements of one kind by id; apply
 * takes out the ids of the side it leaves and puts the other side's elements at their stored
 * indexes, so a set fits only a state that matches the side it leaves. push may fold a step into
 * the last one, while take_undo and take_redo only move a step between the stacks and leave
 * applying it to the caller.
 */
#include "document/History.h"
#include "document/MergeAtIndexes.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quom {

namespace {

// These overloads hide that the kinds name their id field differently, so that the list templates
// below work for all of them. A new kind needs its own overload.
int id_of(const BoxData& e) { return e.id; }
int id_of(const RhombData& e) { return e.dict_rhomb_id; }
int id_of(const ConnectorData& e) { return e.id; }
int id_of(const FrameData& e) { return e.id; }
int id_of(const SwimlaneData& e) { return e.dict_swimlane_id; }
int id_of(const MeanderData& e) { return e.dict_meander_id; }
int id_of(const MeanderSumData& e) { return e.id; }

// At least one side must be set. Where both are, they carry the same id, because diff_list pairs
// elements by id, so it does not matter which side is read.
template <class T>
int change_id(const ElementChange<T>& c) {
    return c.before ? id_of(*c.before) : id_of(*c.after);
}

// Maps each id to its place in the list. Returns false at the first repeated id and leaves `out`
// partly filled, so callers must not use the map then.
template <class T>
bool index_by_id(const std::vector<T>& list, std::unordered_map<int, std::size_t>& out) {
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!out.emplace(id_of(list[i]), i).second) return false;
    return true;
}

// Every element of both lists as changed: used when ids repeat or the order
// of untouched elements changed, which the per-id changes cannot express.
template <class T>
void replace_whole(const std::vector<T>& a, const std::vector<T>& b, std::vector<ElementChange<T>>& out) {
    // The caller may already have recorded per-id changes, which would otherwise be applied on top
    // of the full replacement.
    out.clear();
    // Each entry has one side only, and the index of the missing side stays 0 and is not read.
    // Since no entry has both sides, a step recorded this way cannot merge with another.
    for (std::size_t i = 0; i < a.size(); ++i) out.push_back({a[i], std::nullopt, i, 0});
    for (std::size_t j = 0; j < b.size(); ++j) out.push_back({std::nullopt, b[j], 0, j});
}

// Expects `out` to be empty. Records nothing for equal elements, one two-sided entry for a changed
// element, and a one-sided entry for an added or removed one.
template <class T>
void diff_list(const std::vector<T>& a, const std::vector<T>& b, std::vector<ElementChange<T>>& out) {
    // Equal sizes alone do not suffice: the ids must also agree place by place, or the general
    // comparison below takes over.
    if (a.size() == b.size()) {  // the common case: a few elements changed in place
        bool same_ids = true;
        for (std::size_t i = 0; i < a.size() && same_ids; ++i) same_ids = id_of(a[i]) == id_of(b[i]);
        if (same_ids) {
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!(a[i] == b[i])) out.push_back({a[i], b[i], i, i});
            // Repeated ids would make the changes ambiguous.
            std::unordered_map<int, std::size_t> ia;
            // The id map is built only once a change was found, so comparing equal lists costs no
            // hashing.
            if (!out.empty() && !index_by_id(a, ia)) replace_whole(a, b, out);
            return;
        }
    }
    std::unordered_map<int, std::size_t> ia, ib;
    if (!index_by_id(a, ia) || !index_by_id(b, ib)) return replace_whole(a, b, out);
    // Ids of the untouched elements, in the order of `a` and in the order of `b`. Only these
    // matter for the order check at the end, since changed, added and removed elements carry their
    // own indexes.
    std::vector<int> kept_a, kept_b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto j = ib.find(id_of(a[i]));
        if (j == ib.end()) out.push_back({a[i], std::nullopt, i, 0});
        else if (!(a[i] == b[j->second])) out.push_back({a[i], b[j->second], i, j->second});
        else kept_a.push_back(id_of(a[i]));
    }
    // The second pass adds only what is new in `b`; changed pairs were already recorded by the
    // first.
    for (std::size_t j = 0; j < b.size(); ++j) {
        const auto i = ia.find(id_of(b[j]));
        if (i == ia.end()) out.push_back({std::nullopt, b[j], 0, j});
        else if (a[i->second] == b[j]) kept_b.push_back(id_of(b[j]));
    }
    // Both lists hold the same ids, so they differ only in order. Going from ids 1, 2, 3 to 1, 3
    // keeps 1, 3 on both sides and records just the removal of 2 at index 1; going to 2, 1, 3 with
    // equal elements gives 1, 2, 3 against 2, 1, 3 and replaces the whole list.
    if (kept_a != kept_b) replace_whole(a, b, out);
}

// Turns the list from one side of the changes into the other. Forwards, `before` is taken out and
// `after` put in; backwards, the roles are swapped.
template <class T>
void apply_list(std::vector<T>& list, const std::vector<ElementChange<T>>& changes, bool forward) {
    if (changes.empty()) return;
    // Ids of all elements on the side being left. A changed element is among them, as it is taken
    // out and inserted again in its new form.
    std::unordered_set<int> gone;
    for (const auto& c : changes)
        if (const auto& old = forward ? c.before : c.after) gone.insert(id_of(*old));
    // Changes in place keep their index: replaced without moving the rest.
    bool in_place = true;
    for (const auto& c : changes) in_place = in_place && c.before && c.after && c.before_index == c.after_index;
    if (in_place) {
        for (const auto& c : changes) {
            const std::size_t i = c.before_index;
            // The id is checked as well as the index, so an element is overwritten only by its own
            // other side. If one entry does not fit, the slower way below does the whole job;
            // entries already replaced kept their id, are still in `gone`, and so do not end up in
            // the list twice.
            if (i < list.size() && id_of(list[i]) == change_id(c)) list[i] = forward ? *c.after : *c.before;
            else in_place = false;
        }
        if (in_place) return;
    }
    // Pointers into `changes`, which outlives this call, so sorting moves no elements. The
    // conditional yields a reference to the stored optional and not a copy, which is what keeps
    // the pointers valid.
    std::vector<std::pair<std::size_t, const T*>> inserts;
    for (const auto& c : changes)
        if (const auto& now = forward ? c.after : c.before) inserts.emplace_back(forward ? c.after_index : c.before_index, &*now);
    // diff_list records changed elements first and added ones after them, so the target indexes
    // need not ascend: a change at index 2 may come before an addition at index 0.
    std::sort(inserts.begin(), inserts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    list = merged_at_indexes(std::move(list), [&](const T& e) { return gone.count(id_of(e)) > 0; }, inserts,
                             [](const T* e) { return *e; });
}

// True when nothing was added, removed or moved to another index; an empty list counts as in
// place.
template <class T>
bool only_in_place(const std::vector<ElementChange<T>>& changes) {
    return std::all_of(changes.begin(), changes.end(),
                       [](const auto& c) { return c.before && c.after && c.before_index == c.after_index; });
}

// Expects both lists to be in place, as push checks first; an addition or removal would shift the
// indexes stored in the other step.
template <class T>
void merge_list(std::vector<ElementChange<T>>& earlier, const std::vector<ElementChange<T>>& later) {
    std::unordered_map<int, std::size_t> at;
    for (std::size_t i = 0; i < earlier.size(); ++i) at.emplace(change_id(earlier[i]), i);
    for (const auto& c : later) {
        const auto it = at.find(change_id(c));
        if (it == at.end()) {
            // The earlier step did not touch this element, so its `before` also holds for the time
            // before the earlier step.
            earlier.push_back(c);
        } else {
            // `before` stays as it is: a move from x 10 to 20 followed by one from 20 to 30
            // becomes a single change from 10 to 30.
            earlier[it->second].after = c.after;
            earlier[it->second].after_index = c.after_index;
        }
    }
}

// Texts of up to 15 characters are counted as lying inside the string object; from 16 on, the
// allocated capacity is added.
std::size_t text_bytes(const std::string& s) { return sizeof(std::string) + (s.size() > 15 ? s.capacity() : 0); }
std::size_t text_bytes(const FieldTextMap& m) {
    std::size_t n = sizeof(FieldTextMap);
    for (const auto& [k, v] : m) n += text_bytes(k) + text_bytes(v) + 16;
    return n;
}

// The element_bytes overloads estimate what one stored copy of an element holds, its structure
// plus its texts. They feed the limit on the history and need not be exact.
std::size_t element_bytes(const BoxData& b) {
    return sizeof(BoxData) + text_bytes(b.type) + text_bytes(b.data) + text_bytes(b.field_values);
}
std::size_t element_bytes(const RhombData& r) {
    return sizeof(RhombData) + text_bytes(r.dict_rhomb_label_text) + text_bytes(r.dict_rhomb_symbol_key);
}
std::size_t element_bytes(const ConnectorData& c) {
    return sizeof(ConnectorData) + text_bytes(c.top_text) + text_bytes(c.fifo_text) + text_bytes(c.menge_text) +
           text_bytes(c.haeufigkeit_text);
}
std::size_t element_bytes(const FrameData& f) { return sizeof(FrameData) + text_bytes(f.title); }
std::size_t element_bytes(const SwimlaneData& s) { return sizeof(SwimlaneData) + text_bytes(s.dict_swimlane_text); }
std::size_t element_bytes(const MeanderData& m) { return sizeof(MeanderData) + text_bytes(m.dict_meander_text); }
std::size_t element_bytes(const MeanderSumData& m) {
    std::size_t n = sizeof(MeanderSumData) + text_bytes(m.title);
    for (const auto& [k, v] : m.fields) n += text_bytes(k) + text_bytes(v);
    return n + (m.auto_top_meander_ids.size() + m.auto_bottom_meander_ids.size()) * sizeof(int);
}

template <class T>
std::size_t list_bytes(const std::vector<ElementChange<T>>& changes) {
    std::size_t n = 0;
    for (const auto& c : changes)
        n += sizeof(c) + (c.before ? element_bytes(*c.before) : 0) + (c.after ? element_bytes(*c.after) : 0);
    return n;
}

// Uses flat sizes per definition and per order entry instead of walking through them, which is
// enough for a rough limit.
std::size_t setup_bytes(const FieldSetup& f) {
    std::size_t n = sizeof(FieldSetup);
    for (const auto& [type, list] : f.definitions) n += text_bytes(type) + list.size() * 256;
    for (const auto& [type, order] : f.order) n += text_bytes(type) + order.size() * 48;
    for (const auto& [type, rules] : f.rules) n += text_bytes(rules);
    return n;
}

// Applies `fn` to the change lists of both sets, kind by kind.
template <class Fn>
void for_each_list(ChangeSet& a, const ChangeSet& b, Fn fn) {
    // Lists are paired kind by kind because their element types differ; `fn` therefore has to be
    // generic. A new kind needs a line here too, or merge_into would drop its later changes.
    fn(a.boxes, b.boxes);
    fn(a.rhombs, b.rhombs);
    fn(a.connectors, b.connectors);
    fn(a.frames, b.frames);
    fn(a.swimlanes, b.swimlanes);
    fn(a.meanders, b.meanders);
    fn(a.meander_sums, b.meander_sums);
}

// The braces fill FieldSetup by position, so the order must follow its declaration: definitions,
// order, rules.
FieldSetup setup_of(const Document& d) {
    return {d.state_box_field_definitions, d.box_field_order_by_type, d.field_visibility_rules};
}

}  // namespace

// Testing the `after` sides is enough, since diff sets both sides of the fields and of the world
// together. The basis needs its flag, because either of its sides may be none even when it
// changed.
bool ChangeSet::empty() const { return element_count() == 0 && !fields_after && !world_after && !basis_changed; }

std::size_t ChangeSet::element_count() const {
    std::size_t n = 0;
    for_each_list(*this, [&](const auto& list) { n += list.size(); });
    return n;
}

// History adds this value when a step enters the undo stack and subtracts a fresh calculation when
// it leaves, so the result must not change while the step lies there.
std::size_t ChangeSet::memory() const {
    std::size_t n = sizeof(ChangeSet) + label.capacity() + merge_key.capacity();
    for_each_list(*this, [&](const auto& list) { n += list_bytes(list); });
    if (fields_before) n += setup_bytes(*fields_before);
    if (fields_after) n += setup_bytes(*fields_after);
    return n;
}

ChangeSet diff(const EditState& a, const EditState& b) {
    ChangeSet c;
    diff_list(a.document.boxes, b.document.boxes, c.boxes);
    diff_list(a.document.rhombs, b.document.rhombs, c.rhombs);
    diff_list(a.document.connectors, b.document.connectors, c.connectors);
    diff_list(a.document.frames, b.document.frames, c.frames);
    diff_list(a.document.swimlanes, b.document.swimlanes, c.swimlanes);
    diff_list(a.document.meanders, b.document.meanders, c.meanders);
    diff_list(a.document.meander_sums, b.document.meander_sums, c.meander_sums);
    // Local copies, so they can be moved into the set if they differ. The setup is stored whole,
    // even when a single definition changed.
    FieldSetup fa = setup_of(a.document), fb = setup_of(b.document);
    if (!(fa == fb)) {
        c.fields_before = std::move(fa);
        c.fields_after = std::move(fb);
    }
    if (!(a.world == b.world)) {
        c.world_before = a.world;
        c.world_after = b.world;
    }
    if (a.document.metrics_basis != b.document.metrics_basis) {
        c.basis_changed = true;
        c.basis_before = a.document.metrics_basis;
        c.basis_after = b.document.metrics_basis;
    }
    return c;
}

void apply(EditState& state, const ChangeSet& change, bool forward) {
    Document& d = state.document;
    apply_list(d.boxes, change.boxes, forward);
    apply_list(d.rhombs, change.rhombs, forward);
    apply_list(d.connectors, change.connectors, forward);
    apply_list(d.frames, change.frames, forward);
    apply_list(d.swimlanes, change.swimlanes, forward);
    apply_list(d.meanders, change.meanders, forward);
    apply_list(d.meander_sums, change.meander_sums, forward);
    if (const auto& setup = forward ? change.fields_after : change.fields_before) {
        d.state_box_field_definitions = setup->definitions;
        d.box_field_order_by_type = setup->order;
        d.field_visibility_rules = setup->rules;
    }
    if (const auto& world = forward ? change.world_after : change.world_before) state.world = *world;
    if (change.basis_changed) d.metrics_basis = forward ? change.basis_after : change.basis_before;
    // Counts up for undo as well as redo, so going back to an earlier content does not bring back
    // its earlier revision number.
    ++d.revision;
}

// Keeps the label and merge key of `earlier`. For fields, world and basis, the oldest `before`
// stays and the newest `after` wins.
void merge_into(ChangeSet& earlier, const ChangeSet& later) {
    for_each_list(earlier, later, [](auto& a, const auto& b) { merge_list(a, b); });
    if (later.fields_after) {
        if (!earlier.fields_before) earlier.fields_before = later.fields_before;
        earlier.fields_after = later.fields_after;
    }
    if (later.world_after) {
        if (!earlier.world_before) earlier.world_before = later.world_before;
        earlier.world_after = later.world_after;
    }
    if (later.basis_changed) {
        // Has to be tested before the flag is set below. An empty `basis_before` cannot serve as
        // the test, because none is a valid earlier basis.
        if (!earlier.basis_changed) earlier.basis_before = later.basis_before;
        earlier.basis_changed = true;
        earlier.basis_after = later.basis_after;
    }
}

// The first matching rule gives the name, so the order of the tests decides what a mixed change is
// called.
std::string describe(const ChangeSet& c) {
    std::size_t added = 0, removed = 0;
    for_each_list(c, [&](const auto& list) {
        for (const auto& e : list) {
            added += !e.before && e.after;
            removed += e.before && !e.after;
        }
    });
    // Changed elements may accompany the removal: deleting a box that also alters a connector is
    // still a deletion. Only additions together with removals get the general name further down.
    if (removed > 0 && added == 0) return "Löschen";
    if (added > 0 && removed == 0) {
        // Named by the first added element in this order: a problem box with
        // its automatic box connector is an inserted box.
        for (const auto& e : c.boxes)
            if (!e.before) return e.after->log_radius_circlebox ? "Marker/Knotenpunkt einfügen" : "Kästchen einfügen";
        if (!c.rhombs.empty()) return "Raute einfügen";
        if (!c.frames.empty()) return "Rahmen einfügen";
        if (!c.swimlanes.empty()) return "Swimlane einfügen";
        if (!c.meanders.empty()) return "Meanderbogen einfügen";
        if (!c.meander_sums.empty()) return "Meander-Summenkästchen einfügen";
        if (!c.connectors.empty()) return "Verbinder einfügen";
        return "Einfügen";
    }
    if (added > 0) return "Bearbeiten";
    if (c.world_after) return "Bereich erweitern";
    if (c.fields_after) return "Kästchen-Textfelder einrichten";
    if (c.basis_changed && c.element_count() == 0) return "Kennzahlen-Grundlagen ändern";

    // From here on nothing was added or removed, so every entry has both sides and both may be
    // dereferenced.
    bool docked = false, undocked = false;
    for (const auto& e : c.connectors)
        for (auto end : {&ConnectorData::start, &ConnectorData::end}) {
            const auto& was = ((*e.before).*end).port;
            const auto& now = ((*e.after).*end).port;
            // Going from one port straight to another counts as docking and not as undocking.
            // Since `docked` is tested first, it also wins when another end was released in the
            // same step.
            if (now && was != now) docked = true;
            if (was && !now) undocked = true;
        }
    if (docked) return "Verbinder andocken";
    if (undocked) return "Verbinder abdocken";

    bool fixed = false, released = false, texts = false, resized = false, symbol = false;
    for (const auto& e : c.boxes) {
        const BoxData &a = *e.before, &b = *e.after;
        // A marker that stays fixed counts as fixed anew when its point or its target changed.
        if (b.is_marker_fixated && (!a.is_marker_fixated || a.fixpoint_key != b.fixpoint_key ||
                                    a.fixated_target_id != b.fixated_target_id ||
                                    a.fixated_target_type != b.fixated_target_type))
            fixed = true;
        if (a.is_marker_fixated && !b.is_marker_fixated) released = true;
        if (a.data != b.data || a.field_values != b.field_values) texts = true;
        if (a.log_width != b.log_width) resized = true;
    }
    if (fixed) return "Marker fixieren";
    if (released) return "Marker lösen";
    for (const auto& e : c.rhombs) {
        texts = texts || e.before->dict_rhomb_label_text != e.after->dict_rhomb_label_text;
        symbol = symbol || e.before->dict_rhomb_symbol_key != e.after->dict_rhomb_symbol_key;
        resized = resized || e.before->dict_rhomb_log_size != e.after->dict_rhomb_log_size;
    }
    for (const auto& e : c.connectors) {
        const ConnectorData &a = *e.before, &b = *e.after;
        texts = texts || a.top_text != b.top_text || a.fifo_text != b.fifo_text || a.menge_text != b.menge_text ||
                a.haeufigkeit_text != b.haeufigkeit_text;
        symbol = symbol || a.symbol_key != b.symbol_key;
    }
    for (const auto& e : c.frames) {
        texts = texts || e.before->title != e.after->title;
        resized = resized || e.before->log_width != e.after->log_width || e.before->log_height != e.after->log_height;
    }
    for (const auto& e : c.swimlanes) {
        texts = texts || e.before->dict_swimlane_text != e.after->dict_swimlane_text;
        resized = resized || e.before->dict_swimlane_log_width != e.after->dict_swimlane_log_width ||
                  e.before->dict_swimlane_log_height != e.after->dict_swimlane_log_height;
    }
    for (const auto& e : c.meanders) {
        const MeanderData &a = *e.before, &b = *e.after;
        texts = texts || a.dict_meander_text != b.dict_meander_text;
        // Compares the extents, not the corners, so that a plain move is no resize: x1 10 to 30
        // with x2 50 to 70 leaves the width at 40.
        resized = resized || (a.dict_meander_log_x2 - a.dict_meander_log_x1) != (b.dict_meander_log_x2 - b.dict_meander_log_x1) ||
                  (a.dict_meander_log_y2 - a.dict_meander_log_y1) != (b.dict_meander_log_y2 - b.dict_meander_log_y1);
    }
    for (const auto& e : c.meander_sums) {
        const MeanderSumData &a = *e.before, &b = *e.after;
        texts = texts || a.title != b.title || a.fields != b.fields || a.manual_top_value != b.manual_top_value ||
                a.manual_bottom_value != b.manual_bottom_value || a.display_top_mode != b.display_top_mode ||
                a.display_bottom_mode != b.display_bottom_mode || a.auto_top_meander_ids != b.auto_top_meander_ids ||
                a.auto_bottom_meander_ids != b.auto_bottom_meander_ids;
    }
    if (texts) return "Text bearbeiten";
    if (symbol) return "Symbol wählen";
    if (resized) return "Größe ändern";
    // What is left when no flag was set, so a change to a field not compared above is also named
    // this way.
    return "Verschieben";
}

void History::push(ChangeSet change) {
    redo_.clear();
    // An empty key does not merge, and neither does the first step after an undo, a redo or
    // clear(), even if its key matches.
    if (!change.merge_key.empty() && merge_allowed_ && !undo_.empty() && undo_.back().merge_key == change.merge_key) {
        bool mergeable = true;
        for_each_list(undo_.back(), [&](const auto& l) { mergeable = mergeable && only_in_place(l); });
        for_each_list(change, [&](const auto& l) { mergeable = mergeable && only_in_place(l); });
        if (mergeable) {
            // The old size must be taken off before merging, as the step's size may differ
            // afterwards.
            bytes_ -= undo_.back().memory();
            merge_into(undo_.back(), change);
            bytes_ += undo_.back().memory();
            return;
        }
    }
    bytes_ += change.memory();
    undo_.push_back(std::move(change));
    merge_allowed_ = true;
    // Both conditions must hold: with a minimum of 1000, step 1001 pushes out the oldest one only
    // if the bytes exceed the limit too, and 1000 steps stay however large they are.
    while (undo_.size() > min_steps_ && bytes_ > max_bytes_) {
        bytes_ -= undo_.front().memory();
        undo_.pop_front();
    }
}

// The undo stack must not be empty, so callers ask can_undo() first. The reference points into the
// redo stack and is valid only until that stack changes; the next push() clears it.
const ChangeSet& History::take_undo() {
    merge_allowed_ = false;
    bytes_ -= undo_.back().memory();
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return redo_.back();
}

// Needs a non-empty redo stack. The step counts towards `bytes_` again, since that total covers
// only the undo stack.
const ChangeSet& History::take_redo() {
    merge_allowed_ = false;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    bytes_ += undo_.back().memory();
    return undo_.back();
}

void History::clear() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
    merge_allowed_ = false;
}

}  // namespace quom
