#pragma once

#include "document/Document.h"

#include <concepts>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Undo history of the diagram: each user action is one change set holding
// the elements it changed, before and after, keyed by their persistent ids.
namespace quom {

// The size of the drawing world: not stored in files, but an enlargement is
// an action that undo takes back.
struct WorldSize {
    double width = 0, height = 0;
    bool operator==(const WorldSize&) const = default;
};

// What undo restores: the diagram and the size of the world.
struct EditState {
    Document document;
    WorldSize world;
};

// One element of one kind before and after a change; a missing side means
// the element was added or removed. The index is its place in its kind's
// list (the order files are written in) on that side.
template <class T>
struct ElementChange {
    std::optional<T> before, after;
    std::size_t before_index = 0, after_index = 0;
};

struct FieldSetup {
    BoxFieldDefinitionsByType definitions;
    BoxFieldOrderByType order;
    FieldVisibilityRules rules;
    bool operator==(const FieldSetup&) const = default;
};

struct ChangeSet {
    std::string label;
    std::vector<ElementChange<BoxData>> boxes;
    std::vector<ElementChange<RhombData>> rhombs;
    std::vector<ElementChange<ConnectorData>> connectors;
    std::vector<ElementChange<FrameData>> frames;
    std::vector<ElementChange<SwimlaneData>> swimlanes;
    std::vector<ElementChange<MeanderData>> meanders;
    std::vector<ElementChange<MeanderSumData>> meander_sums;
    std::optional<FieldSetup> fields_before, fields_after;
    std::optional<WorldSize> world_before, world_after;
    // The demand and working time the figures use; either side may be none.
    bool basis_changed = false;
    std::optional<MetricsBasis> basis_before, basis_after;
    // Consecutive steps with the same non-empty key merge (arrow-key moves of
    // one selection).
    std::string merge_key;

    bool empty() const;
    // Elements changed, of every kind.
    std::size_t element_count() const;
    // Bytes held, roughly: what bounds the history.
    std::size_t memory() const;
};

// Applies `fn` to each kind's change list, in the order files list the kinds.
template <class Set, class Fn>
    requires std::same_as<std::remove_const_t<Set>, ChangeSet>
void for_each_list(Set& c, Fn fn) {
    fn(c.boxes);
    fn(c.rhombs);
    fn(c.connectors);
    fn(c.frames);
    fn(c.swimlanes);
    fn(c.meanders);
    fn(c.meander_sums);
}

// What changed from `a` to `b`; the zoom level is not part of it.
ChangeSet diff(const EditState& a, const EditState& b);

// `state` with the change applied forwards (redo) or backwards (undo).
void apply(EditState& state, const ChangeSet& change, bool forward);

// `later` folded into `earlier`: one step from before `earlier` to after `later`.
void merge_into(ChangeSet& earlier, const ChangeSet& later);

// A German name for a change made by a pointer gesture: what the user sees
// in the menu as "Rückgängig: …".
std::string describe(const ChangeSet& change);

// The undo and redo stacks. The history keeps at least `min_steps` steps and
// drops the oldest beyond that only while it holds more than `max_bytes`.
class History {
public:
    explicit History(std::size_t min_steps = 1000, std::size_t max_bytes = 256u * 1024 * 1024)
        : min_steps_(min_steps), max_bytes_(max_bytes) {}

    // A new step; what could have been redone is dropped. A step with the
    // merge key of the last one (nothing undone since) merges into it.
    void push(ChangeSet change);
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    const ChangeSet* next_undo() const { return undo_.empty() ? nullptr : &undo_.back(); }
    const ChangeSet* next_redo() const { return redo_.empty() ? nullptr : &redo_.back(); }
    // Moves the step to the other stack and returns it.
    const ChangeSet& take_undo();
    const ChangeSet& take_redo();
    void clear();
    std::size_t undo_count() const { return undo_.size(); }
    std::size_t bytes() const { return bytes_; }

private:
    std::deque<ChangeSet> undo_;
    std::vector<ChangeSet> redo_;
    std::size_t min_steps_, max_bytes_;
    std::size_t bytes_ = 0;
    bool merge_allowed_ = false;  // the last step was pushed, not undone or redone
};

}  // namespace quom
