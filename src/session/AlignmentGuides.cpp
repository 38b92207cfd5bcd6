#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <set>
#include <utility>

namespace quom {

// Redrawn from scratch on every motion step of a meander drag: two lines per
// box and rhomb are cheap, and a cache would have to follow every edit.
void ValueStreamTool::show_meander_alignment_guides() {
    hide_meander_alignment_guides();
    const double z = world.zoom_level;
    const double bottom = world.canvas_height_log * z - GRID_SIZE * z;
    if (bottom <= 0) return;

    // A set, so that edges that meet give one guide.
    std::set<std::pair<double, double>> starts;
    for (BoxId rect : box_ids(model)) {
        const BoxData* b = model.find_box(rect);
        if (is_circlebox_type(b->type)) continue;
        const double y = (b->log_y + b->log_height) * z;
        if (y >= bottom) continue;
        starts.insert({b->log_x * z, y});
        starts.insert({(b->log_x + b->log_width) * z, y});
    }
    // Rhombs: the left and right corners of the diamond.
    for (int id : ids_of(model.rhombs)) {
        const RhombData* r = model.find_rhomb(id);
        const double cx = r->dict_rhomb_log_x * z, cy = r->dict_rhomb_log_y * z, size = r->dict_rhomb_log_size * z;
        if (cy >= bottom) continue;
        starts.insert({cx - size, cy});
        starts.insert({cx + size, cy});
    }

    const ItemOptions guide{.fill = COLOR_VERTICAL_LINES, .width = 1, .dash = {1, 3}};
    for (auto [x, y] : starts)
        ui.meander_alignment_guide_ids.push_back(canvas.create_line({x, y, x, bottom}, guide, {"meander_alignment_guide"}));
    canvas.raise_tag("meander_alignment_guide");
}

void ValueStreamTool::hide_meander_alignment_guides() {
    for (ItemId id : ui.meander_alignment_guide_ids)
        if (canvas.exists(id)) canvas.delete_item(id);
    ui.meander_alignment_guide_ids.clear();
}

}  // namespace quom
