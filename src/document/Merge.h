#pragma once

#include "document/Document.h"

#include <optional>
#include <string>
#include <vector>

// The three-way merge of two edits of one diagram by persistent id. Reads
// three documents and gives a fourth; nothing else is touched.
namespace quom {

// The same part changed differently on both sides, or an element deleted on
// one side and changed on the other. The merge keeps our side.
struct MergeConflict {
    std::optional<ElementRef> ref;  // none for the diagram's field setup
    std::string part;               // "position", "field \"oee\"", "deleted", "fields produktion", ...
    std::string ours, theirs;       // the two values as text; "deleted" for a deleted element
};

// An element both sides added under the same id: theirs took a new one.
struct Renumbered {
    ElementKind kind = ElementKind::Box;
    int from = 0, to = 0;
};

struct MergeResult {
    Document document;
    std::vector<MergeConflict> conflicts;
    std::vector<Renumbered> renumbered;
    // Ends left free and markers released because what they were on is gone.
    int freed_ends = 0, freed_markers = 0;
};

// Changes to different elements, and to different parts of one element,
// combine; the same change on both sides is taken once. Elements both sides
// added with the same id are both kept, theirs renumbered with every
// reference to them (docked ends, fixed markers, sum boxes' meander lists).
// The result is consistent: an end docked on a removed element is free, a
// marker fixed to a removed target is free, a docked end stands on its port
// and a fixed marker on its point.
MergeResult merge(const Document& base, const Document& ours, const Document& theirs);

// One conflict as standard error shows it.
std::string conflict_line(const MergeConflict& c);

}  // namespace quom
