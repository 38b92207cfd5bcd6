#include "world/ValueStreamTool.h"

#include <iostream>

// Geometry updates and file commands of element kinds that are not built
// yet. Each moves to its own source file when its kind is built.
namespace quom {

void ValueStreamTool::_refresh_search_after_geometry_update() {}

void ValueStreamTool::_save_state() { _save_state_as(); }

bool ValueStreamTool::_save_state_as() {
    platform.show_error("Fehler", "Speichern ist in dieser Version noch nicht verfügbar.");
    return false;
}

}  // namespace quom
