#pragma once

#include "view/PortLinks.h"

namespace quom {

// The id counters of every kind and the ends docked on each port.
struct IdsAndPortLinks {
    int next_box_id = 1;
    int next_rhomb_id = 1;
    int next_conn_id = 1;
    int next_frame_id = 1;
    int next_swimlane_id = 1;
    int next_meander_id = 1;
    int next_meander_sum_id = 1;
    PortLinks port_links;
};

}  // namespace quom
