#pragma once

#include <cstddef>
#include <string>

namespace quom {

// Bounds a diagram never crosses: the reader refuses a file beyond them at
// once, and the editor stops the step that would cross them, so every file
// the program writes it opens again. They lie far beyond any real value
// stream; what they bound is the work a crafted file could ask for.

// Elements of all kinds together (boxes, markers, rhombs, flows, frames,
// swimlanes, meanders, lead-time sums).
inline constexpr std::size_t MAX_DIAGRAM_ELEMENTS = 100000;
// Box types named by the field definitions, the field order and the rules.
// The program knows a few dozen; unknown ones come only from files.
inline constexpr std::size_t MAX_BOX_TYPES = 1000;
// Text fields of one box type, and so the entries of its field order, its
// rules and a box's values.
inline constexpr std::size_t MAX_FIELDS_PER_BOX_TYPE = 10000;

// A count as German text writes it: 100.000.
inline std::string german_count(std::size_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

}  // namespace quom
