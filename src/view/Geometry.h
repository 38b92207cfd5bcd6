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

}  // namespace quom
