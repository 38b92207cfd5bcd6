#pragma once

#include "world/Constants.h"

#include <cmath>
#include <vector>

namespace quom {

// A port: a diamond whose corners lie h left, above, right and below (cx, cy).
inline std::vector<double> diamond(double cx, double cy, double h) {
    return {cx - h, cy, cx, cy - h, cx + h, cy, cx, cy + h};
}

// The nearest multiple of GRID_SIZE of a logical value; exact halves go to
// the even multiple (nearbyint under the default rounding mode).
inline double snap_logical(double v) { return std::nearbyint(v / GRID_SIZE) * GRID_SIZE; }

}  // namespace quom
