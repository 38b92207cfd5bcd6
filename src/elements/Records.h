#pragma once

#include "canvas/Canvas.h"
#include "fields/FieldDefinitions.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Element records: logical geometry, texts, links and the ids of the canvas
// items that show the element. Field names are the record keys of the file
// format; each element kind grows its record as it is built.
namespace quom {

// Rectangular boxes and circleboxes share this record and the `boxes` registry.
struct BoxRecord {
    int id = 0;
    std::string type;
    ItemId rect = 0;   // main shape, also the registry key
    ItemId title = 0;  // empty title text above the box
    std::vector<ItemId> ports;  // top, right, bottom, left
    double log_x = 0, log_y = 0;
    double log_width = 0, log_height = 0;
    FieldTextMap data;          // field name -> text
    FieldTextMap field_values;  // field id -> text
    std::vector<std::pair<ItemId, ItemId>> field_items;  // (label, value) as drawn
};

struct RhombRecord {
    int dict_rhomb_id = 0;
    std::string dict_rhomb_type;
    double dict_rhomb_log_x = 0, dict_rhomb_log_y = 0;
};

struct ConnectionRecord {
    int id = 0;
    std::string type;
    double log_x1 = 0, log_y1 = 0, log_x2 = 0, log_y2 = 0;
    std::optional<ItemId> start_port, end_port;
};

struct FrameRecord {
    int id = 0;
    double log_x = 0, log_y = 0;
    double log_width = 0, log_height = 0;
};

struct SwimlaneRecord {
    int dict_swimlane_id = 0;
    double dict_swimlane_log_x = 0, dict_swimlane_log_y = 0;
};

struct MeanderRecord {
    int dict_meander_id = 0;
    double dict_meander_log_x1 = 0, dict_meander_log_y1 = 0;
    double dict_meander_log_x2 = 0, dict_meander_log_y2 = 0;
};

struct MeanderSumRecord {
    int id = 0;
    double log_x = 0, log_y = 0;
};

// One record per port item: who owns the port and which connector ends are
// docked on it, in docking order.
struct PortLink {
    std::optional<ItemId> box_rect;
    std::optional<ItemId> conn_line;
    std::optional<int> rhomb_id;
    std::vector<std::pair<ItemId, std::string>> connections;  // (line item id, "start" | "end")
};

}  // namespace quom
