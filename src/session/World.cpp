/*
 * Manages the size of the logical world and redraws the canvas to match. Sizes are kept in logical
 * units, and the canvas gets them multiplied by the zoom level. Each expansion opens an edit
 * scope, checks the limit, enlarges the world, moves the content if the room is added at the left
 * or top, and then redraws scroll region, grid and elements in that order. The element pass skips
 * what deferred.drawn already lists.
 */
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"
#include "view/WorldLimits.h"

#include <cfenv>
#include <cmath>

namespace quom {

void ValueStreamTool::build_main_area() {
    draw_grid();
    set_scroll_region();
    reg.port_links.clear();
}

void ValueStreamTool::set_scroll_region() {
    canvas.set_scroll_region({0, 0, world.canvas_width_log * world.zoom_level,
                              world.canvas_height_log * world.zoom_level});
}

void ValueStreamTool::draw_grid() {
    double step = GRID_SIZE * world.zoom_level;
    // The floor keeps the lines at least 4 pixels apart at low zoom, and the cast below from ever
    // giving a step of 0.
    if (step < 4) step = 4;
    BackgroundGrid grid;
    grid.step = static_cast<int>(step);
    grid.width = world.canvas_width_log * world.zoom_level;
    grid.height = world.canvas_height_log * world.zoom_level;
    grid.line.fill = COLOR_GRID;
    grid.line.width = 1;
    canvas.set_background_grid(std::move(grid));
}

// Takes a canvas position but returns a logical one: at zoom 2, canvas 300 is snapped as logical
// 150.
double ValueStreamTool::snap_to_grid(double canvas_value) const {
    return snap_logical(canvas_value / world.zoom_level);
}

namespace {

// False, with a note to the user, when the world would grow past its
// largest size.
bool world_may_grow(Platform& platform, double size, double delta) {
    // Reaching the limit exactly is still allowed.
    if (size + delta <= MAX_WORLD_SIZE) return true;
    platform.show_info("Hinweis", "Der Wertstrombereich hat seine größte Ausdehnung erreicht und kann nicht weiter "
                                  "erweitert werden.");
    return false;
}

}  // namespace

void ValueStreamTool::expand_world_right(double delta) {
    EditScope edit(*this, "Bereich nach rechts erweitern");
    if (!world_may_grow(platform, world.canvas_width_log, delta)) return;
    world.canvas_width_log += delta;
    redraw_after_world_change();
}

void ValueStreamTool::expand_world_bottom(double delta) {
    EditScope edit(*this, "Bereich nach unten erweitern");
    if (!world_may_grow(platform, world.canvas_height_log, delta)) return;
    world.canvas_height_log += delta;
    redraw_after_world_change();
}

void ValueStreamTool::expand_world_left(double delta) {
    EditScope edit(*this, "Bereich nach links erweitern");
    if (!world_may_grow(platform, world.canvas_width_log, delta)) return;
    world.canvas_width_log += delta;
    // The world's origin stays at 0, so room at the left comes from widening the world and moving
    // all content right by the same delta.
    editor.shift_everything(delta, 0);
    redraw_after_world_change();
}

void ValueStreamTool::expand_world_top(double delta) {
    EditScope edit(*this, "Bereich nach oben erweitern");
    if (!world_may_grow(platform, world.canvas_height_log, delta)) return;
    world.canvas_height_log += delta;
    editor.shift_everything(0, delta);
    redraw_after_world_change();
}

void ValueStreamTool::update_all_element_geometry() {
    // The set is looked up anew for each element, so one that gets listed during the pass is not
    // drawn again.
    auto undrawn = [this](ElementKind kind, int id) { return !deferred.drawn.count(ElementRef{kind, id}); };
    for (BoxId k : box_ids(model))
        if (undrawn(ElementKind::Box, raw(k))) update_box_canvas_geometry(k);
    for (int k : ids_of(model.rhombs))
        if (undrawn(ElementKind::Rhomb, k)) update_rhomb_canvas_geometry(k);
    for (ConnectorId k : connector_ids(model))
        if (undrawn(ElementKind::Connection, raw(k))) update_or_hold_connector(k);
    for (FrameId k : typed_ids(model.frames))
        if (undrawn(ElementKind::Frame, raw(k))) update_frame_canvas_geometry(k);
    for (SwimlaneId k : typed_ids(model.swimlanes))
        if (undrawn(ElementKind::Swimlane, raw(k))) update_swimlane_canvas_geometry(k);
    for (int k : ids_of(model.meanders))
        if (undrawn(ElementKind::Meander, k)) update_meander_canvas_geometry(k);
    for (int k : ids_of(model.meander_sums))
        if (undrawn(ElementKind::MeanderSum, k)) update_meander_sum_canvas_geometry(k);
}

// Call this only after the world's size has changed, because the scroll region and the grid are
// computed from the stored values.
void ValueStreamTool::redraw_after_world_change() {
    set_scroll_region();
    draw_grid();
    redraw_every_element();
}

void ValueStreamTool::redraw_every_element() {
    end_deferred_redraw();
    redraw_elements_not_drawn();
}

void ValueStreamTool::redraw_elements_not_drawn() {
    // Connectors are held back while boxes and rhombs get their geometry and the connections are
    // put back on their ports; drawn earlier, they could run to outdated ends. Layering comes
    // last, once everything it has to order has been drawn.
    hold_connector_drawing();
    update_all_element_geometry();
    reconnect_all_connections_to_ports();
    draw_held_connectors();
    ensure_layering_order();
}

}  // namespace quom
