#pragma once

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Kinds.h"

#include <optional>
#include <string>
#include <string_view>

// What the connector state machine keeps between events. Transient: it names
// port items of the drawing as they are while the gesture lasts.
namespace quom {

enum class ConnectorMode { Idle, ConnectorSelected, EndSelected };
// What made a connector the selected one.
enum class ConnectorActivation { MidCircle, Dot, Release, PortCycle, NewConnection };
// The part of a connector (or the port) a press hit.
enum class ConnectorPart { Other, Dot, MidCircle, Line, Symbol, Port };

// The ends listed at a port name their side as the file does: read here.
inline ConnectorSide side_named(std::string_view name) {
    return connector_side(name).value_or(ConnectorSide::End);
}
inline ConnectorSide other_side(ConnectorSide side) {
    return side == ConnectorSide::Start ? ConnectorSide::End : ConnectorSide::Start;
}

struct PendingDotPress {
    ConnectorId connector{};
    ConnectorSide end = ConnectorSide::End;
    double press_x = 0, press_y = 0;
    std::optional<ItemId> origin_port_id;
};

struct DotDragOrigin {
    ConnectorId connector{};
    ConnectorSide end = ConnectorSide::End;
    std::optional<ItemId> old_port_id;
    double old_log_x = 0, old_log_y = 0;
};

struct PendingMidPress {
    ConnectorId connector{};
    double press_canvas_x = 0, press_canvas_y = 0;
    double start_log_x1 = 0, start_log_y1 = 0, start_log_x2 = 0, start_log_y2 = 0;
};

struct ConnectorUi {
    ConnectorMode mode = ConnectorMode::Idle;
    std::optional<ConnectorId> connection_id;
    std::optional<ConnectorSide> selected_end;
    std::optional<ConnectorActivation> activation_source;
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
