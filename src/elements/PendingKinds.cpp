#include "world/ValueStreamTool.h"

#include <iostream>

// Operations of subsystems that are not built yet. Each moves to its own
// source file when its subsystem is built.
namespace quom {

void ValueStreamTool::_refresh_search_after_geometry_update() {}
void ValueStreamTool::_open_textfields_dialog() {}

}  // namespace quom
