#include "world/ValueStreamTool.h"

#include <iostream>

// Geometry updates and file commands of element kinds that are not built
// yet. Each moves to its own source file when its kind is built.
namespace quom {

void ValueStreamTool::_update_box_canvas_geometry(ItemId) {}
void ValueStreamTool::_update_rhomb_canvas_geometry(int) {}
void ValueStreamTool::_update_connector_canvas_geometry(ItemId) {}
void ValueStreamTool::_update_frame_canvas_geometry(ItemId) {}
void ValueStreamTool::_update_swimlane_canvas_geometry(int) {}
void ValueStreamTool::_update_meander_canvas_geometry(int) {}
void ValueStreamTool::_update_meander_sum_canvas_geometry(int) {}
void ValueStreamTool::_reconnect_all_connections_to_ports() {}

void ValueStreamTool::_save_state() { _save_state_as(); }

bool ValueStreamTool::_save_state_as() {
    platform.show_error("Fehler", "Speichern ist in dieser Version noch nicht verfügbar.");
    return false;
}

}  // namespace quom
