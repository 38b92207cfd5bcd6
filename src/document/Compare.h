#pragma once

#include "document/Document.h"
#include "document/History.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What differs between two diagrams: elements matched by kind and
// persistent id, and for a changed element which of its parts changed. Reads
// two documents and nothing else, so the window, quom-cli and the merge share
// one answer.
namespace quom {

// The parts of an element a change can touch. A flag set, so that "only the
// position" (a pure move) is one comparison.
enum class ElementPart : unsigned {
    Position = 1u << 0,  // where it stands (the whole element shifted)
    Size = 1u << 1,      // width, height, radius, one end of a line
    Texts = 1u << 2,     // texts, field values, a sum box's values and modes
    Symbol = 1u << 3,
    Docking = 1u << 4,   // the ports a connector's ends are docked on
    Fixation = 1u << 5,  // the point a marker is fixed to
    Type = 1u << 6,
    Links = 1u << 7,     // a sum box's meander lists
};

// One changed member of an element, its values as the diff lines show them.
struct PartChange {
    ElementPart part = ElementPart::Position;
    std::string member;  // the file member, e.g. "field_values", "top_text", "start"
    std::string key;     // the field id or name inside a map member, else empty
    std::optional<std::string> before, after;  // none: the key is absent on that side
};

struct ElementDifference {
    ElementRef ref;
    unsigned parts = 0;
    // The offset when the whole element moved by one offset.
    std::optional<std::pair<double, double>> shift;
    std::vector<PartChange> changes;

    bool has(ElementPart p) const { return (parts & static_cast<unsigned>(p)) != 0; }
    // Only moved: nothing about the element but where it stands changed.
    bool is_pure_move() const { return parts == static_cast<unsigned>(ElementPart::Position) && shift.has_value(); }
};

// An element only one of the two diagrams has, with the name a reader
// recognises it by (a box's first field, a frame's title, ...; may be empty).
struct ElementEntry {
    ElementRef ref;
    std::string label;
};

// One difference of the diagram's own field setup.
struct FieldSetupDifference {
    enum class What { Definition, Order, Visibility };
    What what = What::Definition;
    std::string box_type;
    std::string field_id;  // empty for the order of a type
    std::optional<std::string> before, after;
};

struct Comparison {
    // Sorted by kind (file order of the lists), then by id.
    std::vector<ElementEntry> added, removed;
    std::vector<ElementDifference> changed;
    std::vector<FieldSetupDifference> field_setup;
    std::optional<std::pair<WorldSize, WorldSize>> world;
    // The basis of the figures, where it differs (none: the diagram has none).
    std::optional<std::pair<std::optional<MetricsBasis>, std::optional<MetricsBasis>>> metrics_basis;

    bool empty() const {
        return added.empty() && removed.empty() && changed.empty() && field_setup.empty() && !world && !metrics_basis;
    }
};

// The world sizes, where the caller knows them (files do not store them).
struct CompareWorlds {
    std::optional<WorldSize> a, b;
};

// How `b` differs from `a`. The zoom level is a view, not a difference.
Comparison compare(const Document& a, const Document& b, const CompareWorlds& worlds = {});

// The kind as diff lines and references name it: "box", "connection", ...
const char* kind_name(ElementKind kind);
const char* part_name(ElementPart part);

// The comparison as text, one line per element, then the field setup and
// the world: "+ box 12 \"Montage\"", "- connection 4",
// "~ box 3: field \"mittlere_zykluszeit\" \"62 s\" → \"45 s\"", "> box 5 moved (+40, 0)".
std::vector<std::string> comparison_lines(const Comparison& c);

// The whole diagram as text for line-based tools (a git textconv): per
// element a line with its kind, id, type, place and size, then its texts,
// docking and fixation on indented lines; then the field setup.
std::vector<std::string> document_lines(const Document& d);

// A basis as diff lines write it: "none", or its four members.
std::string basis_text(const std::optional<MetricsBasis>& basis);

// A logical value as diff lines write it: the shortest form that reads back
// the same, whole numbers without a fraction.
std::string number_text(double v);

}  // namespace quom
