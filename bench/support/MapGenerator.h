#pragma once

// Builds value stream maps through the same core operations a user's
// gestures end in (create, dock, fix, fill fields), so that a map saved from
// here is exactly what the program itself writes.

#include "session/ValueStreamTool.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace quom::bench {

struct MapCounts {
    int elements = 0;  // every registry entry: boxes, circleboxes, rhombs, connectors, areas, meanders, sums
    int boxes = 0, markers = 0, rhombs = 0, connectors = 0, frames = 0, swimlanes = 0, meanders = 0, sums = 0;
};

// Fills an empty diagram with a map of exactly `elements` elements laid out as
// repeated value stream segments: supplier, production steps, a store rhomb,
// a customer, a control box with info flows, a flow docked on a material
// flow's port, markers fixed to boxes, rhombs and flows, a frame, a swimlane
// per row of segments, and a lead-time meander with its sum box. The same
// seed gives the same map.
MapCounts generate_map(ValueStreamTool& tool, int elements, unsigned seed);

MapCounts count_elements(const ValueStreamTool& tool);

// --- building blocks, shared with the example map -----------------------------

// A rectangular box at a logical position with the given field values
// (field id -> text); fields not named keep "???".
BoxId add_box(ValueStreamTool& tool, const std::string& type, double x, double y,
               std::initializer_list<std::pair<const char*, std::string>> values = {});
// A connector whose two ends are docked on the given ports (box, rhomb or
// material-flow ports), with a symbol key and its four labels.
ConnectorId add_flow(ValueStreamTool& tool, const std::string& type, ItemId from_port, ItemId to_port,
                const std::string& symbol_key = {});
void set_flow_labels(ValueStreamTool& tool, ConnectorId line, const std::string& top, const std::string& fifo,
                     const std::string& menge, const std::string& haeufigkeit);
// Docks one end ("start" or "end") of a connector on a port, as a drop does.
void dock_end(ValueStreamTool& tool, ConnectorId line, const char* end, ItemId port);
// A connector with a free start at a logical point and its end docked on a port.
ConnectorId add_flow_from_point(ValueStreamTool& tool, const std::string& type, double x, double y, ItemId to_port);
// A rhomb centred at a logical point with a symbol key and label.
int add_rhomb(ValueStreamTool& tool, const std::string& type, double cx, double cy, const std::string& symbol_key,
              const std::string& label);
// A marker fixed to a fixation point of a box (persistent id), rhomb or
// connector (line item id); returns the marker's rect id.
BoxId fix_marker(ValueStreamTool& tool, const std::string& marker_type, const std::string& target_type,
                  long long target_id, const std::string& key);
// A meander from x1 to x2 on the base line y with a lead-time text.
int add_meander(ValueStreamTool& tool, bool up, double x1, double x2, double y, const std::string& text);
// A sum box adding up the given upper and lower meanders automatically.
int add_meander_sum(ValueStreamTool& tool, double x, double y, const std::vector<int>& top_ids,
                    const std::vector<int>& bottom_ids);
FrameId add_frame(ValueStreamTool& tool, double x, double y, double w, double h, const std::string& title);
SwimlaneId add_swimlane(ValueStreamTool& tool, double x, double y, double w, double h, const std::string& text);

// --- scenes for dragging -------------------------------------------------------

// A box at a logical point with 20 flows docked on its ports (five per side,
// other ends free, reaching about 500 units out) and markers fixed to three
// corners; returns the box's rect id.
BoxId add_hub(ValueStreamTool& tool, double x, double y);
// A block of rows x columns customer/supplier boxes from a logical point,
// each docked by a material flow on its right neighbour; returns the boxes.
std::vector<BoxId> add_box_block(ValueStreamTool& tool, double x, double y, int rows, int columns);
// A canvas point of the box at the current zoom that no flow or marker
// covers, so that a press there grabs the box itself.
std::optional<std::pair<double, double>> grab_point(const ValueStreamTool& tool, BoxId box);

}  // namespace quom::bench
