#pragma once

#include <optional>
#include <vector>

// The lead-time ladder drawn from the value stream: an upper meander for
// each reach (the stock before a process, and after the last one), a lower
// meander for each process time, and a sum box that adds them up.
namespace quom {

class ValueStreamTool;

// The sum box's title: it marks the ladder that a second run updates.
inline constexpr const char* LADDER_SUM_TITLE = "DLZ-Zeitleiste";

// The ladder a run made, as the document holds it.
struct LeadTimeLadder {
    int sum_id = 0;
    std::vector<int> upper_ids, lower_ids;  // in stream order
};

// The ladder of the diagram: its sum box (the first titled LADDER_SUM_TITLE)
// and the meanders it adds up; nothing when there is none.
std::optional<LeadTimeLadder> find_lead_time_ladder(const ValueStreamTool& tool);

// "Zeitleiste aus Kästchen erzeugen": builds the ladder under the critical
// path of the value stream, or brings an existing one up to date, as one
// undo step. Without a stream it says so and changes nothing (nothing).
std::optional<LeadTimeLadder> generate_lead_time_ladder(ValueStreamTool& tool);

}  // namespace quom
