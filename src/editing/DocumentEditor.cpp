#include "editing/DocumentEditor.h"

#include "elements/Geometry.h"

namespace quom {

namespace {

// The (x, y) fields an element is placed by, and for connectors and
// meanders the second point too. Null where the element does not exist.
struct Place {
    double* x = nullptr;
    double* y = nullptr;
    double* x2 = nullptr;
    double* y2 = nullptr;
};

Place place_of(Document& model, const ElementRef& e) {
    switch (e.kind) {
    case ElementKind::Box:
        if (BoxData* b = model.find_box(BoxId{e.id})) return {&b->log_x, &b->log_y};
        break;
    case ElementKind::Rhomb:
        if (RhombData* r = model.find_rhomb(e.id)) return {&r->dict_rhomb_log_x, &r->dict_rhomb_log_y};
        break;
    case ElementKind::Connection:
        if (ConnectorData* c = model.find_connector(ConnectorId{e.id}))
            return {&c->start.log_x, &c->start.log_y, &c->end.log_x, &c->end.log_y};
        break;
    case ElementKind::Frame:
        if (FrameData* f = model.find_frame(e.id)) return {&f->log_x, &f->log_y};
        break;
    case ElementKind::Swimlane:
        if (SwimlaneData* s = model.find_swimlane(e.id)) return {&s->dict_swimlane_log_x, &s->dict_swimlane_log_y};
        break;
    case ElementKind::Meander:
        if (MeanderData* m = model.find_meander(e.id))
            return {&m->dict_meander_log_x1, &m->dict_meander_log_y1, &m->dict_meander_log_x2, &m->dict_meander_log_y2};
        break;
    case ElementKind::MeanderSum:
        if (MeanderSumData* m = model.find_meander_sum(e.id)) return {&m->log_x, &m->log_y};
        break;
    }
    return {};
}

}  // namespace

void DocumentEditor::translate(const ElementRef& element, double dx, double dy) {
    const Place a = place_of(model_, element);
    if (!a.x) return;
    *a.x += dx;
    *a.y += dy;
    if (a.x2) {
        *a.x2 += dx;
        *a.y2 += dy;
    }
}

void DocumentEditor::move_to(const ElementRef& element, double x, double y) {
    const Place a = place_of(model_, element);
    if (!a.x) return;
    // Added, not subtracted and set, so that a two-point element keeps its
    // extent to the last bit.
    if (a.x2) {
        *a.x2 = x + (*a.x2 - *a.x);
        *a.y2 = y + (*a.y2 - *a.y);
    }
    *a.x = x;
    *a.y = y;
}

void DocumentEditor::snap_to_grid(const ElementRef& element) {
    const Place a = place_of(model_, element);
    if (!a.x) return;
    for (double* v : {a.x, a.y, a.x2, a.y2})
        if (v) *v = snap_logical(*v);
}

void DocumentEditor::set_points(const ElementRef& element, double x1, double y1, double x2, double y2) {
    const Place a = place_of(model_, element);
    if (!a.x2) return;  // gone, or not a two-point element
    *a.x = x1;
    *a.y = y1;
    *a.x2 = x2;
    *a.y2 = y2;
}

void DocumentEditor::set_connector_end(ConnectorId id, ConnectorSide side, double x, double y) {
    ConnectorData* c = model_.find_connector(id);
    if (!c) return;
    if (side == ConnectorSide::Start) {
        c->start.log_x = x;
        c->start.log_y = y;
    } else {
        c->end.log_x = x;
        c->end.log_y = y;
    }
}

void DocumentEditor::set_rhomb(int id, double x, double y, double size) {
    RhombData* r = model_.find_rhomb(id);
    if (!r) return;
    r->dict_rhomb_log_x = x;
    r->dict_rhomb_log_y = y;
    r->dict_rhomb_log_size = size;
}

void DocumentEditor::set_rect(const ElementRef& element, double x, double y, double width, double height) {
    auto put = [&](double& lx, double& ly, double& w, double& h) {
        lx = x;
        ly = y;
        w = width;
        h = height;
    };
    switch (element.kind) {
    case ElementKind::Box:
        if (BoxData* b = model_.find_box(BoxId{element.id})) put(b->log_x, b->log_y, b->log_width, b->log_height);
        break;
    case ElementKind::Frame:
        if (FrameData* f = model_.find_frame(element.id)) put(f->log_x, f->log_y, f->log_width, f->log_height);
        break;
    case ElementKind::Swimlane:
        if (SwimlaneData* s = model_.find_swimlane(element.id))
            put(s->dict_swimlane_log_x, s->dict_swimlane_log_y, s->dict_swimlane_log_width, s->dict_swimlane_log_height);
        break;
    case ElementKind::MeanderSum:
        if (MeanderSumData* m = model_.find_meander_sum(element.id)) put(m->log_x, m->log_y, m->log_width, m->log_height);
        break;
    case ElementKind::Rhomb:
    case ElementKind::Connection:
    case ElementKind::Meander:
        break;  // not rectangles
    }
}

void DocumentEditor::set_height(const ElementRef& element, double height) {
    if (element.kind == ElementKind::Box) {
        if (BoxData* b = model_.find_box(BoxId{element.id})) b->log_height = height;
    } else if (element.kind == ElementKind::Swimlane) {
        if (SwimlaneData* s = model_.find_swimlane(element.id)) s->dict_swimlane_log_height = height;
    }
}

void DocumentEditor::shift_everything(double dx, double dy) {
    auto shift = [&](const auto& registry, ElementKind kind, double kind_dx) {
        for (int key : ids_of(registry)) translate({kind, key}, kind_dx, dy);
    };
    shift(model_.boxes, ElementKind::Box, dx);
    shift(model_.rhombs, ElementKind::Rhomb, dx);
    shift(model_.connectors, ElementKind::Connection, dx);
    shift(model_.frames, ElementKind::Frame, dx);
    shift(model_.swimlanes, ElementKind::Swimlane, 0);
    shift(model_.meanders, ElementKind::Meander, dx);
    shift(model_.meander_sums, ElementKind::MeanderSum, dx);
}

}  // namespace quom
