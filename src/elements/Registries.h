#pragma once

#include "elements/PortLinks.h"
#include "elements/Records.h"
#include "elements/Registry.h"

namespace quom {

// The elements not yet held by the document, with the id counters of all.
struct ElementRegistries {
    Registry<BoxId, BoxRecord> boxes;
    Registry<ConnectorId, ConnectionRecord> connections;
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
