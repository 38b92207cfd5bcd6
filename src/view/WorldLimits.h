#pragma once

namespace quom {

// The main menu enlarges the world in steps of this many logical units.
inline constexpr double WORLD_EXPAND_STEP = 400;
// The largest world: a larger one would take seconds to draw its grid. The
// menu stops enlarging here, and a file's elements grow the world only so far.
inline constexpr double MAX_WORLD_SIZE = 1.0e6;

}  // namespace quom
