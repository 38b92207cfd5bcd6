#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>

namespace quom {

bool ValueStreamTool::auto_create_boxconnector_for_new_box(BoxId box_id) {
    const BoxData* box = model.find_box(box_id);
    const BoxView* shown = box ? views.box(BoxId{box->id}) : nullptr;
    if (!shown || !is_note(box_kind(box->type)) || shown->ports.empty()) return false;
    const double z = world.zoom_level;
    const ItemId top_port = shown->ports.front();
    const double port_x = (box->log_x + box->log_width / 2) * z, port_y = box->log_y * z;
    // The free end goes up and to the left, but never closer than one grid
    // step to the world's edge, so that it can always be grabbed.
    const double offset = 4 * GRID_SIZE * z, margin = GRID_SIZE * z;
    const double start_x = std::max(margin, port_x - offset), start_y = std::max(margin, port_y - offset);

    const ConnectorId line = create_connector("boxconnector", start_x, start_y, port_x, port_y);
    // Creation selected the end "end"; docking it selects the free start.
    return connector_ui.connection_id == line && connector_snap_selected_end_to_port(top_port);
}

}  // namespace quom
