#pragma once

#include "document/Document.h"
#include "document/History.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Copy and paste as plain data: a fragment is a Document of its own that
// holds the copied elements and what belongs to them; pasting adds it to a
// diagram under new ids. Nothing here knows the drawing area or a clipboard.
namespace quom {

// The clipboard format of a fragment: the diagram file's JSON text.
inline constexpr const char* FRAGMENT_MIME_TYPE = "application/x-quom-wertstrom-fragment";

// The selected elements with what belongs to them:
// - markers fixed to a copied box, rhomb or flow come along, still fixed;
//   a copied marker whose target stays behind comes free where it stands;
// - a connector end docked on a copied element stays docked on its copy, an
//   end docked on anything else comes free where it stood;
// - a sum box keeps only the meanders of its lists that were copied too;
// - the field definitions, order and visibility rules of the copied boxes'
//   types, limited to the diagram's own fields those boxes hold values for.
// Elements keep their ids and places and the order of `source`.
Document make_fragment(const Document& source, const std::vector<ElementRef>& selection);

// The texts of the fragment, one line per element that has any (file order);
// placeholders ("???") and empty texts are left out.
std::string fragment_plain_text(const Document& fragment);

// Where the fragment's elements lie, in logical units.
struct FragmentBounds {
    double left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<FragmentBounds> fragment_bounds(const Document& fragment);

// The shift of a paste, on whole grid steps: the fragment's top-left corner
// to the grid point nearest `pointer` (logical units) when there is one,
// else 40 units right and down per paste of the same content so far
// (`repeat` 1 for the first). Held so that the fragment stays within
// 0 … `max_world` where it fits there.
std::pair<double, double> paste_offset(const Document& fragment, std::optional<std::pair<double, double>> pointer,
                                       int repeat, double max_world);

// The next id of each kind the target hands out (its counters).
struct NextIds {
    int box = 1, rhomb = 1, connector = 1, frame = 1, swimlane = 1, meander = 1, meander_sum = 1;
};

struct PasteResult {
    Document document;               // the target with the fragment added
    std::vector<ElementRef> pasted;  // the new elements, in file order
};

// `target` with the fragment's elements appended, shifted by (dx, dy), each
// under a new id (from `next`, never one the target holds), every reference
// inside the fragment renumbered with them. References to anything outside
// the fragment are dropped (the end, the fixation, the list entry comes
// free). The fragment's field definitions, order and rules are merged into
// the target's as opening a file merges a diagram's: a field id the target
// knows keeps the target's definition, a new one is added after the
// target's fields of that type; every pasted value stays.
PasteResult paste_fragment(const Document& target, const Document& fragment, NextIds next, double dx, double dy);

// The world enlarged (in whole steps, up to `max_world`) so that these
// elements fit with a margin, as opening a file enlarges it.
WorldSize world_to_fit(const Document& document, const std::vector<ElementRef>& elements, WorldSize world,
                       double max_world);

}  // namespace quom
