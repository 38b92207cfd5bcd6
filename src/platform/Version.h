#pragma once

namespace quom {

// The program's version as both programs report it; the package version
// (project() in CMakeLists.txt) must be the same, which the package test checks.
inline constexpr const char* QUOM_VERSION = "2.40";

}  // namespace quom
