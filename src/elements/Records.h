#pragma once

#include "document/Document.h"
#include "fields/FieldDefinitions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Element records as the editor holds them: logical geometry, texts and
// links, keyed by persistent ids. The canvas items that show an element are
// in ElementViews. Field names are the record keys of the file format.
namespace quom {

// A position beside a box, rhomb or flow connector where a marker can be fixed.
struct FixationPoint {
    std::string fixpoint_key;
    std::string target_type;  // "box", "rhomb", "connection"
    long long target_id = 0;
    std::optional<double> marker_log_x, marker_log_y;
    bool is_occupied = false;
    std::optional<BoxId> occupied_by_marker;
};

// A point with its sequence number (ties of the nearest-point search go to
// the older point).
struct FixationEntry {
    std::uint64_t seq = 0;
    FixationPoint point;

    // Whether this is the point under (type, id, key); a kept entry is checked
    // so, as a target's id can change.
    bool is_for(const std::string& type, long long id, std::string_view key) const {
        return point.target_id == id && point.fixpoint_key == key && point.target_type == type;
    }
};

// A target's own points as last set, kept by the target so that redrawing
// it does not look them up again: a zoom step redraws every target. Valid
// while `generation` matches the fixation state's, which changes whenever
// points are removed.
struct FixationPointCache {
    std::uint64_t generation = 0;
    std::array<FixationEntry*, 4> entries{};
};

// Rectangular boxes and circleboxes share this record and the `boxes`
// registry. The items that show it are in ElementViews.
struct BoxRecord {
    BoxId id{};  // the registry key
    std::string type;
    double log_x = 0, log_y = 0;
    double log_width = 0, log_height = 0;
    FieldTextMap data;          // field name -> text
    FieldTextMap field_values;  // field id -> text
    // Circleboxes only: no width or height (both 0 here), a radius, and for
    // the five marker types the fixation fields.
    std::optional<double> log_radius_circlebox;
    bool is_marker_fixated = false;
    std::optional<std::string> fixated_target_type;
    std::optional<long long> fixated_target_id;
    std::optional<std::string> fixpoint_key;
    std::optional<int> fixated_target_persistent_id;
    // A flow target: the number files carry in `fixated_target_id`, kept as
    // read so that reopening (and undo, which reloads) writes it unchanged.
    std::optional<long long> fixated_target_number;
    FixationPointCache fixation_cache;
};

// A connector: a line between two ends, each free or docked at a port.
// `log_x2`, `log_y2` is the arrow end. The items that show it are in
// ElementViews.
struct ConnectionRecord {
    ConnectorId id{};  // the registry key
    std::string type;
    double log_x1 = 0, log_y1 = 0, log_x2 = 0, log_y2 = 0;
    std::optional<double> circle_radius_log;  // middle circle; 25 when absent
    std::string symbol_key;
    // Label texts, empty where the type has no such label. The last text is
    // the record key "häufigkeit_text".
    std::string top_text, fifo_text, menge_text, haeufigkeit_text;
    std::optional<PortRef> start_port, end_port;  // the port an end is docked at
    double line_width = 2;
    std::optional<std::pair<double, double>> dash;
    // The box (persistent id) and port index an end is docked at; null for
    // free ends and for rhomb and connector ports.
    std::optional<int> start_box_id, start_port_index, end_box_id, end_port_index;
    FixationPointCache fixation_cache;
};

// The connector ends docked on a port, in docking order.
struct PortLink {
    std::vector<std::pair<ConnectorId, std::string>> connections;  // (connector, "start" | "end")
};

}  // namespace quom
