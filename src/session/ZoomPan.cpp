#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quom {

namespace {

// Levels stay on their grid, tenths up to 150 % and quarters above: steps
// of 0.1 would otherwise drift off it (0.6 plus four steps is
// 0.9999999999999999, drawn as 99 %).
double on_grid(double level) {
    if (level <= ZOOM_FINE_MAX + ZOOM_EPSILON) return std::round(level * 10) / 10;
    return std::round(level / ZOOM_COARSE_STEP) * ZOOM_COARSE_STEP;
}

// The levels the buttons and the wheel step through, lowest first.
const std::vector<double>& step_levels() {
    static const std::vector<double> levels = [] {
        std::vector<double> v;
        for (int t = static_cast<int>(std::lround(ZOOM_MIN * 10)); t <= std::lround(ZOOM_FINE_MAX * 10); ++t)
            v.push_back(t / 10.0);
        for (double l = ZOOM_FINE_MAX + ZOOM_COARSE_STEP; l <= ZOOM_MAX + ZOOM_EPSILON; l += ZOOM_COARSE_STEP)
            v.push_back(on_grid(l));
        return v;
    }();
    return levels;
}

}  // namespace

void ValueStreamTool::zoom(double delta, std::optional<std::pair<double, double>> anchor) {
    const double level = on_grid(std::clamp(world.zoom_level + delta, ZOOM_MIN, ZOOM_MAX));
    if (std::fabs(level - world.zoom_level) < ZOOM_EPSILON) return;
    const double old_level = world.zoom_level;
    // The logical point under the anchor, to be put back under it.
    std::optional<std::pair<double, double>> held;
    if (anchor)
        held = std::pair{canvas.canvasx(anchor->first) / old_level, canvas.canvasy(anchor->second) / old_level};
    world.zoom_level = level;
    editor.set_zoom_level(level);
    shell.zoom_label = std::to_string(static_cast<long>(std::nearbyint(level * 100))) + "%";
    notify_labels();
    draw_grid();
    // The cost of a step follows what the view shows, not the map's size.
    defer_redraw_after_zoom(old_level);
    {
        // The new region and the scroll back under the anchor each move the
        // view; only where it ends is drawn, once, below.
        const Canvas::Quiet quiet(canvas);
        set_scroll_region();
        if (held) {
            const Rect& region = canvas.scroll_region();
            if (region.width() > 0)
                canvas.xview_moveto((held->first * level - anchor->first - region.x1) / region.width());
            if (region.height() > 0)
                canvas.yview_moveto((held->second * level - anchor->second - region.y1) / region.height());
        }
    }
    // Swimlanes span the world and keep their labels at the view's edge.
    for (SwimlaneId k : typed_ids(model.swimlanes)) update_swimlane_canvas_geometry(k);
    bring_view_up_to_date();
}

void ValueStreamTool::zoom_step(double delta, std::optional<std::pair<double, double>> anchor) {
    if (delta == 0) return;
    const auto& levels = step_levels();
    const double now = world.zoom_level;
    std::optional<double> next;
    if (delta > 0) {
        auto it = std::find_if(levels.begin(), levels.end(), [&](double l) { return l > now + ZOOM_EPSILON; });
        if (it != levels.end()) next = *it;
    } else {
        auto it = std::find_if(levels.rbegin(), levels.rend(), [&](double l) { return l < now - ZOOM_EPSILON; });
        if (it != levels.rend()) next = *it;
    }
    if (next) zoom(*next - now, anchor);
}

void ValueStreamTool::zoom_via_button(double delta) {
    reset_armed_element_insert();
    zoom_step(delta);
    if (hooks.focus_canvas) hooks.focus_canvas();
}

void ValueStreamTool::on_ctrl_mousewheel_zoom(const WheelEvent& event) {
    if (!event.ctrl) return;
    if (event.num == 4 || event.num == 5 || event.delta != 0) reset_armed_element_insert();
    if (event.num == 4) zoom_step(ZOOM_STEP, event.at);
    else if (event.num == 5) zoom_step(-ZOOM_STEP, event.at);
    else if (event.delta > 0) zoom_step(ZOOM_STEP, event.at);
    else if (event.delta < 0) zoom_step(-ZOOM_STEP, event.at);
}

void ValueStreamTool::on_mousewheel_vertical(const WheelEvent& event) {
    canvas.yview_scroll((event.num == 4 || event.delta > 0) ? -1 : 1);
}

void ValueStreamTool::on_mousewheel_horizontal(const WheelEvent& event) {
    canvas.xview_scroll(event.delta > 0 ? -1 : 1);
    keep_swimlane_labels_in_view();
}

void ValueStreamTool::keep_swimlane_labels_in_view() {
    for (SwimlaneId k : typed_ids(model.swimlanes)) update_swimlane_canvas_geometry(k);
}

void ValueStreamTool::zoom_to(double level) {
    reset_armed_element_insert();
    zoom(on_grid(std::clamp(level, ZOOM_MIN, ZOOM_MAX)) - world.zoom_level);
}

void ValueStreamTool::zoom_to_fit() {
    // Swimlanes span the view, not the drawing: only their height counts.
    std::optional<Rect> all;
    auto add = [&](const Rect& r) {
        all = all ? Rect{std::min(all->x1, r.x1), std::min(all->y1, r.y1), std::max(all->x2, r.x2),
                         std::max(all->y2, r.y2)}
                  : r;
    };
    const double z = world.zoom_level;
    for (const char* tag : {"box", "rhomb", "connection", "connection_mid", "frame", "meander", "meander_sum"})
        if (auto r = canvas.bbox_tag(tag)) add(Rect{r->x1 / z, r->y1 / z, r->x2 / z, r->y2 / z});
    for (SwimlaneId k : typed_ids(model.swimlanes)) {
        const SwimlaneData& sl = *model.find_swimlane(k);
        add(Rect{sl.dict_swimlane_log_x, sl.dict_swimlane_log_y, sl.dict_swimlane_log_x + sl.dict_swimlane_log_width,
                 sl.dict_swimlane_log_y + sl.dict_swimlane_log_height});
    }
    if (!all) return;
    const double margin = GRID_SIZE;  // pixels left free around the drawing
    const double view_w = canvas.viewport_width() - 2 * margin, view_h = canvas.viewport_height() - 2 * margin;
    // Down the step levels to the first that fits, the lowest if none does;
    // a small map is not blown up beyond 150 %.
    const auto& levels = step_levels();
    auto fits = std::find_if(levels.rbegin(), levels.rend(), [&](double l) {
        return l <= ZOOM_FINE_MAX + ZOOM_EPSILON && all->width() * l <= view_w && all->height() * l <= view_h;
    });
    zoom_to(fits != levels.rend() ? *fits : levels.front());
    const double level = world.zoom_level;
    const Rect& region = canvas.scroll_region();
    // The drawing's centre in the view's centre, as far as the region allows.
    const double left = (all->x1 + all->x2) / 2 * level - canvas.viewport_width() / 2;
    const double top = (all->y1 + all->y2) / 2 * level - canvas.viewport_height() / 2;
    if (region.width() > 0) canvas.xview_moveto((left - region.x1) / region.width());
    if (region.height() > 0) canvas.yview_moveto((top - region.y1) / region.height());
    keep_swimlane_labels_in_view();
}

void ValueStreamTool::on_canvas_xscroll_moveto(double fraction) {
    canvas.xview_moveto(fraction);
    keep_swimlane_labels_in_view();
}

void ValueStreamTool::on_canvas_xscroll_units(int n, bool pages) {
    canvas.xview_scroll(n, pages);
    keep_swimlane_labels_in_view();
}

void ValueStreamTool::on_space_press() { ui.spacebar_pressed = true; }

void ValueStreamTool::on_space_release() {
    ui.spacebar_pressed = false;
    if (ui.canvas_pan_active) {
        ui.canvas_pan_active = false;
        ui.dragging = false;
        if (hooks.set_cursor) hooks.set_cursor(CursorShape::Normal);
    }
}

}  // namespace quom
