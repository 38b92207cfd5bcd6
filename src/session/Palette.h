#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quom {

// The element kinds a palette button can place. Preview shape and create
// operation are chosen per kind, the concrete type key goes along.
enum class PaletteKind { Box, Circlebox, Rhomb, Connector, Frame, Swimlane, Meander, MeanderSum };

// One palette button, top to bottom. `section` is the heading of the section
// the button belongs to; a new section starts where it changes.
struct PaletteButtonDef {
    std::string section;
    std::string text;
    std::string color;
    std::string element_type;
    PaletteKind kind;
};

// All 27 palette buttons in display order. The core names a button by its
// index in this list.
const std::vector<PaletteButtonDef>& palette_buttons();

// The element type a button text stands for: the first known fragment the
// text contains decides. Null for texts that contain none.
std::optional<std::string> get_element_type_from_button(const std::string& text);

// The kind of an element type key; null for keys no palette button yields.
std::optional<PaletteKind> palette_kind_of(const std::string& element_type);

}  // namespace quom
