#include "session/ValueStreamTool.h"

#include "document/DocumentParts.h"

#include <algorithm>

namespace quom {

namespace {

// Texts do not scale exactly with the zoom (font sizes are whole points), so
// where an element stands at an earlier level is only near where it goes.
constexpr double CATCH_UP_MARGIN_LOG = 200;  // logical units
constexpr double CATCH_UP_MARGIN_PX = 100;   // pixels at the current level

Rect scaled(const Rect& r, double f) { return Rect{r.x1 * f, r.y1 * f, r.x2 * f, r.y2 * f}; }

}  // namespace

ValueStreamTool::DrawingElement::DrawingElement(ValueStreamTool& tool, ElementRef element) : quiet_(tool.canvas) {
    if (tool.canvas.out_of_date() && tool.deferred.drawn.insert(element).second)
        tool.deferred.just_drawn.push_back(element);
}

void ValueStreamTool::end_deferred_redraw() {
    deferred.levels.clear();
    deferred.drawn.clear();
    deferred.just_drawn.clear();
    canvas.set_out_of_date(false);
}

void ValueStreamTool::defer_redraw_after_zoom(double old_level) {
    if (std::find(deferred.levels.begin(), deferred.levels.end(), old_level) == deferred.levels.end())
        deferred.levels.push_back(old_level);
    deferred.drawn.clear();
    deferred.just_drawn.clear();
    canvas.set_out_of_date(true);
}

void ValueStreamTool::bring_view_up_to_date() {
    canvas.bring_area_up_to_date(Rect{canvas.view_x(), canvas.view_y(), canvas.view_x() + canvas.viewport_width(),
                                      canvas.view_y() + canvas.viewport_height()});
}

void ValueStreamTool::draw_element_again(const ElementRef& e) {
    switch (e.kind) {
    case ElementKind::Box: update_box_canvas_geometry(BoxId{e.id}); break;
    case ElementKind::Rhomb: update_rhomb_canvas_geometry(e.id); break;
    case ElementKind::Connection: update_or_hold_connector(ConnectorId{e.id}); break;
    case ElementKind::Frame: update_frame_canvas_geometry(FrameId{e.id}); break;
    case ElementKind::Swimlane: update_swimlane_canvas_geometry(SwimlaneId{e.id}); break;
    case ElementKind::Meander: update_meander_canvas_geometry(e.id); break;
    case ElementKind::MeanderSum: update_meander_sum_canvas_geometry(e.id); break;
    }
}

void ValueStreamTool::bring_up_to_date(const Rect* area) {
    if (!canvas.out_of_date()) return;
    const Canvas::Quiet quiet(canvas);
    deferred.just_drawn.clear();
    auto undrawn = [this](ElementKind kind, int id) { return !deferred.drawn.count(ElementRef{kind, id}); };
    if (!area) {
        // The full redraw of a zoom step, finished.
        redraw_elements_not_drawn();
        end_deferred_redraw();
        // Most items moved: the index is rebuilt here rather than in the
        // next input's hit test or paint.
        canvas.settle();
        return;
    }
    // What stands in the area now, and what stood, at each level still shown,
    // where the area's logical place was.
    const double z = world.zoom_level;
    if (z <= 0) return;
    const double m = CATCH_UP_MARGIN_LOG + CATCH_UP_MARGIN_PX / z;
    const Rect logical{area->x1 / z - m, area->y1 / z - m, area->x2 / z + m, area->y2 / z + m};
    std::vector<ElementRef> todo;
    auto collect = [&](const Rect& r) {
        for (const Item* it : canvas.items_in_area(r))
            if (const std::optional<ElementRef> e = views.element_of(it->id); e && undrawn(e->kind, e->id))
                todo.push_back(*e);
    };
    collect(scaled(logical, z));
    for (double level : deferred.levels)
        if (level != z) collect(scaled(logical, level));
    if (todo.empty()) return;
    // The kinds in the file's order: boxes first (fixed markers follow their
    // targets); connectors are held until the rest stands.
    std::sort(todo.begin(), todo.end(), [](const ElementRef& a, const ElementRef& b) {
        return std::pair(file_order(a.kind), a.id) < std::pair(file_order(b.kind), b.id);
    });
    todo.erase(std::unique(todo.begin(), todo.end()), todo.end());
    hold_connector_drawing();
    for (const ElementRef& e : todo)
        if (undrawn(e.kind, e.id)) draw_element_again(e);
    draw_held_connectors();
    // Drawing a box may have given it its height (its texts' at 100 %):
    // what the editor moved with it is drawn too.
    redraw_moved();
    ensure_layering_order();
}

}  // namespace quom
