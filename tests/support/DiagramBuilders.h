#pragma once

#include "platform/ScriptedPlatform.h"
#include "session/ValueStreamTool.h"

#include <string>

namespace quom::test {

// The port item an end is docked at; none for a free end.
inline std::optional<ItemId> docked_port(const ValueStreamTool& tool, const std::optional<PortRef>& port) {
    return port ? tool.views.port_item(*port) : std::nullopt;
}

// Where a port is drawn: the canvas centre of its diamond (the mean of its
// corners); none when the item is gone. The document's port position times
// the zoom must give this, or docked ends stand off their ports on screen.
inline std::optional<std::pair<double, double>> drawn_port_centre(const ValueStreamTool& tool, ItemId port) {
    const std::vector<double> c = tool.canvas.coords(port);
    if (c.size() < 8) return std::nullopt;
    return std::pair((c[0] + c[2] + c[4] + c[6]) / 4, (c[1] + c[3] + c[5] + c[7]) / 4);
}

// A box created at a canvas position; returns its registry key.
inline BoxId add_box(ValueStreamTool& tool, const std::string& type, double x, double y) {
    tool.create_box(type, x, y);
    return BoxId{tool.model.boxes.back().id};
}

// The shape item of a box or circlebox.
inline ItemId rect_of(const ValueStreamTool& tool, BoxId id) { return tool.box_view(id)->rect; }

// A diagram file with one box at `path`, written by a tool of its own;
// false when it could not be written.
inline bool write_one_box_diagram(const std::string& path) {
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    add_box(tool, "produktion", 100, 100);
    return tool.write_diagram_file(path);
}

// A connector between two canvas points, left idle (a new connector starts
// active with its end selected, which would swallow the test's next press).
inline ConnectorId add_connector(ValueStreamTool& tool, const std::string& type, double x1, double y1, double x2,
                                 double y2) {
    const ConnectorId id = tool.create_connector(type, x1, y1, x2, y2);
    tool.connector_reset_state();
    return id;
}

// The line item that shows a connector.
inline ItemId line_of(const ValueStreamTool& tool, ConnectorId id) { return tool.connector_view(id)->line; }

}  // namespace quom::test
