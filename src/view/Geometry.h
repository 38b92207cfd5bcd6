#pragma once

#include "view/Constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quom {

// A port: a diamond whose corners lie h left, above, right and below (cx, cy).
// A fixed array, so that moving a port costs no allocation.
inline std::array<double, 8> diamond(double cx, double cy, double h) {
    return {cx - h, cy, cx, cy - h, cx + h, cy, cx, cy + h};
}

// Coordinates for creating an item.
template <std::size_t N>
std::vector<double> as_vector(const std::array<double, N>& coords) {
    return {coords.begin(), coords.end()};
}

// The nearest multiple of GRID_SIZE of a logical value; exact halves go to
// the even multiple (nearbyint under the default rounding mode).
inline double snap_logical(double v) { return std::nearbyint(v / GRID_SIZE) * GRID_SIZE; }

// A port's logical position from its drawn one. A value that lies within
// rounding error of a millionth of a unit is taken as that: drawn at another
// zoom and read back it gives the same number, so a zoom step never changes
// the diagram. Other values (ends docked in a chain that settles) stay as
// computed, so that reopening a file settles them where they were.
inline double logical_of_drawn(double canvas_value, double zoom) {
    const double value = canvas_value / zoom;
    const double rounded = std::round(value * 1e6) / 1e6;
    return std::abs(rounded - value) <= 1e-9 * std::max(1.0, std::abs(value)) ? rounded : value;
}

}  // namespace quom
