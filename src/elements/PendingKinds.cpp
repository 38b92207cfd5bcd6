#include "world/ValueStreamTool.h"

#include <iostream>

// Geometry updates and file commands of element kinds that are not built
// yet. Each moves to its own source file when its kind is built.
namespace quom {

std::optional<ItemId> ValueStreamTool::_create_circlebox(const std::string&, double, double) { return std::nullopt; }
void ValueStreamTool::_update_circlebox_canvas_geometry(ItemId) {}
void ValueStreamTool::_auto_create_boxconnector_for_new_box(ItemId) {}
void ValueStreamTool::_rebuild_fixation_points_for_target(const std::string&, int) {}
bool ValueStreamTool::_process_connector_interaction_on_press(double, double) { return false; }
bool ValueStreamTool::_process_connector_interaction_on_motion(double, double) { return false; }
bool ValueStreamTool::_process_connector_interaction_on_release(double, double) { return false; }
void ValueStreamTool::_connector_reset_state() {}
bool ValueStreamTool::_is_fixatable_marker_circlebox(ItemId) const { return false; }
void ValueStreamTool::_update_all_connected_connections(const std::vector<ItemId>&) {}
void ValueStreamTool::_refresh_search_after_geometry_update() {}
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
