#pragma once

#include "canvas/Canvas.h"
#include "document/Document.h"

#include <optional>
#include <string>

// What the connector state machine keeps between events. Transient: it names
// port items of the drawing as they are while the gesture lasts.
namespace quom {

struct PendingDotPress {
    ConnectorId connector{};
    std::string end;  // "start" | "end"
    double press_x = 0, press_y = 0;
    std::optional<ItemId> origin_port_id;
};

struct DotDragOrigin {
    ConnectorId connector{};
    std::string end;
    std::optional<ItemId> old_port_id;
    double old_log_x = 0, old_log_y = 0;
};

struct PendingMidPress {
    ConnectorId connector{};
    double press_canvas_x = 0, press_canvas_y = 0;
    double start_log_x1 = 0, start_log_y1 = 0, start_log_x2 = 0, start_log_y2 = 0;
};

struct ConnectorUi {
    std::string mode = "idle";  // "idle" | "connector_selected" | "end_selected"
    std::optional<ConnectorId> connection_id;
    std::optional<std::string> selected_end;
    // "mid_circle", "dot", "release", "port_cycle" or "new_connection"
    std::optional<std::string> activation_source;
    std::optional<ItemId> cycle_port_id;
    int cycle_index = -1;
    std::optional<PendingDotPress> pending_dot_press;
    bool dot_drag_active = false;
    std::optional<DotDragOrigin> drag_origin;
    std::optional<PendingMidPress> pending_mid_press;
    bool mid_drag_active = false;
    std::optional<PendingMidPress> mid_drag_origin;
};

}  // namespace quom
