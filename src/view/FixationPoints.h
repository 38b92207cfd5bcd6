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

// The fixation points beside boxes, rhombs and flows, as the fixation state
// and the targets' views keep them. Field names are keys of the file format.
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

}  // namespace quom
