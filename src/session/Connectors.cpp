/*
 * Creates connectors and keeps their canvas items in step with the model. Creation draws the items
 * for a type, hands the data to the editor and the items to the views, and leaves the new end
 * selected for dragging. From then on a connector is known by its id: the geometry update looks up
 * data and view, takes the placement in logical units, multiplies by the zoom and moves the
 * existing items. Elements that moved are drained from the editor in a loop until none is left.
 * While drawing is held, connectors are only noted in a shared list and drawn together later.
 */
#include "document/DocumentParts.h"
#include "platform/Logging.h"
#include "view/BoxTypes.h"
#include "view/Geometry.h"
#include "view/Constants.h"
#include "view/ConnectorLabels.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

namespace quom {

namespace {

// Look of a connector type. Unknown types (only possible from a file) look
// like box connectors, but red and with an arrowhead, so they stand out.
struct ConnectorStyle {
    // Width at zoom 1; the geometry update multiplies it by the zoom. The defaults of this struct
    // are the look of a box connector, so connector_style only sets what differs from it.
    double base_width = 2;
    // In logical units, and stored with the connector as circle_radius_log when it is created.
    double circle_radius = CONNECTOR_CIRCLE_RADIUS - 10;
    std::string line_colour = COLOR_BOXCONNECTOR_LINES;
    std::string circle_fill = COLOR_ELEMENT_INFORMATION;
    // Only the symbol a new connector starts with. Later drawing goes by the key kept in the
    // connector's own data, so changing this does not alter connectors that already exist.
    std::string symbol_key = "verbinder";
    bool dashed = false;
    // Drawn dotted, as the palette names it; only the look, the file keeps
    // no dash for it.
    bool dotted = false;
    // Together with info this decides which parts exist: material flows get four labels and two
    // ports of their own, info flows two labels, and the remaining types neither.
    bool material = false;
    bool info = false;
    bool arrow = false;
};

// Starts from the defaults and overrides them by kind. Within both flow families the push kind is
// the dashed one, so push and pull differ in the style by nothing but the line. The last branch
// catches the kinds that are neither a flow nor a box connector.
ConnectorStyle connector_style(const std::string& type) {
    ConnectorStyle s;
    const ConnectorKind kind = connector_kind(type);
    if (is_material_flow(kind)) {
        s.base_width = 5;
        s.circle_radius = CONNECTOR_CIRCLE_RADIUS;
        s.line_colour = COLOR_MATERIALCONNECTOR_LINES;
        s.circle_fill = COLOR_ELEMENT_LOGISTIC;
        s.symbol_key = "unklar_blau";
        s.dashed = kind == ConnectorKind::PushMaterial;
        s.material = true;
        s.arrow = true;
    } else if (is_info_flow(kind)) {
        s.base_width = 2;
        s.circle_radius = CONNECTOR_CIRCLE_RADIUS;
        s.line_colour = COLOR_INFOCONNECTOR_LINES;
        s.circle_fill = COLOR_ELEMENT_STEERING;
        s.symbol_key = "unklar_gelb";
        s.dashed = kind == ConnectorKind::PushInfo;
        s.info = true;
        s.arrow = true;
    } else if (kind == ConnectorKind::BoxConnector) {
        s.dotted = true;
    } else {
        s.line_colour = COLOR_SELECTION;
        s.circle_fill = COLOR_SELECTION;
        s.arrow = true;
    }
    return s;
}

// Bounding box of a circle as an oval item takes it: centre (50, 40) with radius 10 gives 40, 30,
// 60, 50.
std::array<double, 4> circle(double cx, double cy, double r) { return {cx - r, cy - r, cx + r, cy + r}; }

// Options are only rewritten when they change: a configure re-measures the
// item, and a motion step redraws many connectors.
void set_width_and_dash(Canvas& canvas, ItemId id, double width, const std::vector<int>& dash) {
    // An item the canvas does not know has no options and is left alone. The exact comparison of
    // the widths is enough, because the same type and zoom give the same number again.
    const ItemOptions* o = canvas.options(id);
    if (!o || (o->width == width && o->dash == dash)) return;
    canvas.configure(id, [&](ItemOptions& opt) {
        opt.width = width;
        opt.dash = dash;
    });
}

}  // namespace

// The qualification is needed: inside the class the plain name would find this method itself and
// not the free function that does the work.
ConnectorPlacement ValueStreamTool::connector_placement(const ConnectorData& c) const {
    return quom::connector_placement(model, reg.port_links, c);
}

// Called with the connector that has just changed at a port; the neighbours docked at the same
// port are collected and drawn again, that connector is not. One docked there with both ends has
// two entries in the link but is taken once.
void ValueStreamTool::redraw_connectors_sharing(const PortRef& port, ConnectorId changed) {
    const auto link = reg.port_links.find(port);
    if (link == reg.port_links.end()) return;
    std::vector<ConnectorId> others;
    for (const auto& [line, end] : link->second.connections)
        if (line != changed && std::find(others.begin(), others.end(), line) == others.end()) others.push_back(line);
    // Their circles, and with them their ports and fixation points, make
    // room along the side: what is docked or fixed on them follows.
    for (ConnectorId line : others) editor.follow(element_ref(line));
    // The follow calls only report what has to move; the drawing happens here, after all
    // neighbours have been reported.
    redraw_moved();
}

// Takes canvas coordinates and returns the id of the new connector. With place_now false the items
// keep the provisional places given here until the caller has the geometry updated; selecting the
// end and setting up the drag happen in either case.
ConnectorId ValueStreamTool::create_connector(const std::string& conn_type, double canvas_x1, double canvas_y1,
                                       double canvas_x2, double canvas_y2, bool place_now) {
    const double z = world.zoom_level;
    // Snapping also takes the zoom out: the results are logical coordinates, which the model
    // stores, and multiplying by z gives the canvas position again. At zoom 2 a logical x of 100
    // is drawn at 200.
    const double lx1 = snap_to_grid(canvas_x1), ly1 = snap_to_grid(canvas_y1);
    const double lx2 = snap_to_grid(canvas_x2), ly2 = snap_to_grid(canvas_y2);
    const double x1 = lx1 * z, y1 = ly1 * z, x2 = lx2 * z, y2 = ly2 * z;
    const ConnectorStyle style = connector_style(conn_type);
    const int id = reg.next_conn_id++;
    // Every item of the connector carries this tag, such as conn_7. The context menu recognises a
    // connector by its conn_ prefix, so the form has to stay the same in both places.
    const std::string tag = "conn_" + std::to_string(id);
    const double r = HANDLE_SIZE * z;
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2, R = style.circle_radius * z;

    ConnectorData c;
    c.type = conn_type;
    c.start.log_x = lx1;
    c.start.log_y = ly1;
    c.end.log_x = lx2;
    c.end.log_y = ly2;
    c.circle_radius_log = style.circle_radius;
    c.symbol_key = style.symbol_key;

    // Dashes and width are not scaled by the zoom yet; the geometry update replaces both with
    // scaled values.
    std::vector<int> dash;
    if (style.dashed) dash = {5, 5};
    ConnectorView v;
    v.line = canvas.create_line({x1, y1, x2, y2}, {.fill = style.line_colour, .width = style.base_width, .dash = dash},
                                {"connection", tag, "connection_line", conn_type});
    auto dot = [] { return ItemOptions{.fill = COLOR_DOTS_BLACK, .outline = COLOR_DOTS_BLACK, .width = 1}; };
    v.start_dot = canvas.create_oval(x1 - r, y1 - r, x1 + r, y1 + r, dot(), {"connection", tag, "connection_dot", "connection_start"});
    v.end_dot = canvas.create_oval(x2 - r, y2 - r, x2 + r, y2 + r, dot(), {"connection", tag, "connection_dot", "connection_end"});
    // Three points at the origin serve as a blank until update_arrowhead computes the triangle.
    // Types without an arrow leave the field empty, and the later drawing tests for that.
    if (style.arrow)
        v.arrow = canvas.create_polygon({0, 0, 0, 0, 0, 0}, {.fill = "#000000"}, {"connection", tag, "connection_arrow"});
    v.mid_circle = canvas.create_oval(mx - R, my - R, mx + R, my + R,
                                      {.fill = style.circle_fill, .outline = COLOR_CONNECTOR_CIRCLES, .width = 1},
                                      {"connection", tag, "connection_mid", "connection_circle"});
    // Created without a picture. The geometry update fetches it by the symbol key, once the size
    // at the current zoom is known.
    v.symbol = canvas.create_image(mx, my, {.anchor = Anchor::Center}, {"connection", tag, "connection_mid", "connection_symbol"});

    const int n = normal_text_size(z);
    // Never filled in yet: the text stays empty and the label shows its hint.
    auto label = [&](std::string& kept, const char* text, const char* role) {
        // Clears the text in the local data, so the labels have to be made before that data is
        // moved into the editor.
        kept.clear();
        ItemOptions o;
        o.text = text;
        o.fill = COLOR_LABEL_HINT;
        o.font = Font{"Segoe UI", n, false, false};
        o.anchor = Anchor::Center;
        return canvas.create_text(mx, my, std::move(o), {"connection", tag, "connection_label", role});
    };
    // The labels all start at the centre of the line; their rows above and below the circle are
    // assigned in the geometry update.
    if (style.material || style.info) v.top_label = label(c.top_text, "Bedingung", "connection_label_top");
    if (style.material) {
        v.fifo_label = label(c.fifo_text, "mit/ohne FIFO", "connection_label_fifo");
        v.menge_label = label(c.menge_text, "T&B-Mengen", "connection_label_menge");
    }
    if (style.material || style.info)
        v.haeufigkeit_label = label(c.haeufigkeit_text, "Häufigkeit", "connection_label_häufigkeit");
    if (style.material) {
        auto port = [] { return ItemOptions{.fill = COLOR_PORTS, .outline = COLOR_PORTS}; };
        // The port positions are worked out from the logical midpoint and scaled afterwards, the
        // same way as in the geometry update, so that both arrive at the same place.
        const double lmx = (lx1 + lx2) / 2, lmy = (ly1 + ly2) / 2;
        for (int i : {0, 1}) {
            // Index 0 is the upper port and 1 the lower one. The items are stored in this order,
            // and the geometry update relies on it when it moves them by index.
            const auto [px, py] = *flow_port_position(lmx, lmy, i);
            v.conn_ports.push_back(canvas.create_polygon(
                as_vector(diamond(px * z, py * z, r)), port(),
                {"connection", tag, "connection_port", i == 0 ? "connection_port_top" : "connection_port_bottom"}));
        }
    }

    const ConnectorId line{id};
    c.id = id;
    // Data and view are moved away here and must not be used below. Both have to be registered
    // before the geometry update, which looks them up by id and returns without drawing when
    // either is missing.
    editor.add(std::move(c));
    views.add_connector(line, std::move(v));
    qCDebug(lcElements).noquote() << "Verbinder erstellt:" << qs(conn_type) << "(ID=" << id << ")";

    // A file's connectors are placed together once all are read and docked.
    if (place_now) {
        update_arrowhead(line);
        update_connector_canvas_geometry(line);
    }

    // Ready for the user: the end is selected and a drag that follows this
    // press moves it.
    connector_activate_connection(line, ConnectorActivation::NewConnection);
    connector_select_end(line, ConnectorSide::End, ConnectorActivation::NewConnection);
    // The press is recorded at the snapped end, not at the raw position that was passed in, so the
    // drag starts from where the dot is drawn.
    connector_begin_pending_dot_press(x2, y2);
    ensure_layering_order();
    return line;
}

// Moves and restyles the existing items from the model; it creates no lines, dots or labels. Does
// nothing for an id without data or without a view. It is the one place where zoom, placement and
// type come together, so a change to any of them is shown by calling it again.
void ValueStreamTool::update_connector_canvas_geometry(ConnectorId conn_id) {
    const DrawingElement drawing(*this, element_ref(conn_id));
    const ConnectorData* c = model.find_connector(conn_id);
    if (!c) return;
    ConnectorView* v = views.connector(conn_id);
    if (!v) return;
    // Drawn now, so a pending entry in the held list is settled: draw_held_connectors skips
    // connectors whose flag is cleared.
    v->drawing_held = false;
    const double z = world.zoom_level;
    const int n = normal_text_size(z);
    const double r = HANDLE_SIZE * z;
    // The placement is in logical units and includes the centre of the circle, which is used as
    // given rather than taken as the middle between the ends.
    const ConnectorPlacement placed = connector_placement(*c);
    const double x1 = placed.x1 * z, y1 = placed.y1 * z, x2 = placed.x2 * z, y2 = placed.y2 * z;
    const ConnectorStyle style = connector_style(c->type);

    // Width and dashes come from the type.
    const double width = std::max(1.0, std::trunc(style.base_width * z));
    std::vector<int> dash;
    if (style.dashed) {
        // Never 0: a zero dash length would not draw at all.
        const int d = std::max(1, static_cast<int>(CONNECTOR_DASH * z));
        dash = {d, d};
    } else if (style.dotted) {
        // Square dots as long as the line is wide, with a little more space.
        const int dot = static_cast<int>(width);
        // Uses the width after rounding, so the dots stay square at small zooms too. The gap never
        // falls below 2.
        dash = {dot, std::max(2, static_cast<int>(BOXCONNECTOR_DOT_GAP * z))};
    }
    set_width_and_dash(canvas, v->line, width, dash);
    canvas.set_coords(v->line, {x1, y1, x2, y2});
    canvas.set_coords(v->start_dot, circle(x1, y1, r));
    canvas.set_coords(v->end_dot, circle(x2, y2, r));

    const double mx = placed.mx * z, my = placed.my * z, R = style.circle_radius * z;
    canvas.set_coords(v->mid_circle, circle(mx, my, R));
    if (v->symbol && !c->symbol_key.empty()) {
        // R already contains the zoom, so the picture is requested at its size on the canvas, and
        // a change of zoom asks for another one.
        canvas.set_coords(*v->symbol, {mx, my});
        // Decoded and scaled when first drawn (see the rhombs).
        auto image = symbols.deferred(c->symbol_key, R * SYMBOL_SIZE_FACTOR);
        const ItemOptions* o = canvas.options(*v->symbol);
        // A key without an image (misspelt in a file) shows no symbol, as on
        // a rhomb, rather than the one the connector was created with.
        if (o && !image && has_image(*o)) canvas.set_image(*v->symbol, QImage());
        else if (o && image && o->deferred_image != image) canvas.set_deferred_image(*v->symbol, std::move(image));
    }

    // The slots come in a fixed order that the calls below depend on: the first sits above the
    // circle, the others below it. A slot whose item is missing for this type is skipped.
    const auto labels = connector_label_slots(*v, *c);
    auto place_label = [&](const ConnectorLabelSlot& label, double y) {
        if (!label.item) return;
        const ItemId item = *label.item;
        canvas.set_coords(item, {mx, y});
        canvas.set_font_size(item, n);
        // A label never filled shows its hint; a filled one its text, in the
        // colour it has (a search hit stays red).
        const ItemOptions* o = canvas.options(item);
        if (!o) return;
        if (connector_label_unfilled(*label.text, label.placeholder)) {
            if (o->text != label.placeholder) canvas.set_text(item, label.placeholder);
            if (o->fill != COLOR_LABEL_HINT) canvas.set_fill(item, COLOR_LABEL_HINT);
        } else {
            if (o->text != *label.text) canvas.set_text(item, *label.text);
            if (o->fill == COLOR_LABEL_HINT) canvas.set_fill(item, COLOR_TEXT_2);
        }
    };
    const double gap = 4 * z;
    // Rows are counted from the edge of the circle, one text size apart plus a gap. With R = 20, n
    // = 10 and a gap of 4 they lie at my - 30, my + 30, my + 44 and my + 58.
    place_label(labels[0], my - (R + n));
    place_label(labels[1], my + R + n);
    place_label(labels[2], my + R + n + gap + n);
    // An info flow has no labels in the two rows between, so its last label moves up to the first
    // row below the circle.
    if (style.material) place_label(labels[3], my + R + n + gap + n + gap + n);
    else if (style.info) place_label(labels[3], my + R + n);

    if (style.material && v->conn_ports.size() == 2)
        for (int i : {0, 1}) {
            // Computed from the placed centre, so the ports stay with the circle when it makes
            // room along a side.
            const auto [px, py] = *flow_port_position(placed.mx, placed.my, i);
            canvas.set_coords(v->conn_ports[static_cast<std::size_t>(i)], diamond(px * z, py * z, r));
        }
    // Must come after the line's coordinates are set, because the arrowhead is derived from the
    // line item and not from the model.
    if (v->arrow) update_arrowhead(conn_id);
    ensure_layering_order();
    rebuild_connection_fixation_points(conn_id);
    forget_stale_fixation_occupants("connection", raw(conn_id), &v->fixation_cache);
}

// Builds a triangle with its tip on the end of the line and its base the arrow length behind it.
// For a line from (0, 0) to (100, 0), length 12 and half width 5, at zoom 1, the points are (100,
// 0), (88, 5) and (88, -5).
void ValueStreamTool::update_arrowhead(ConnectorId conn_id) {
    const ConnectorView* v = views.connector(conn_id);
    if (!v || !v->arrow) return;
    const std::vector<double> p = canvas.coords(v->line);
    if (p.size() < 4) return;
    const double dx = p[2] - p[0], dy = p[3] - p[1];
    const double length = std::hypot(dx, dy);
    // Coinciding ends have no direction: keep the previous arrowhead.
    if (length == 0) return;
    const double ux = dx / length, uy = dy / length;
    // The direction turned by a quarter, which gives the two base corners their sideways offset.
    // The width is applied to both sides, so the base is twice as wide as the setting.
    const double vx = -uy, vy = ux;
    const double z = world.zoom_level;
    const double h = ui.arrow_length * z, w = ui.arrow_width * z;
    const double tip_x = p[2], tip_y = p[3];
    const double base_x = tip_x - ux * h, base_y = tip_y - uy * h;
    canvas.set_coords(*v->arrow,
                      {tip_x, tip_y, base_x + vx * w, base_y + vy * w, base_x - vx * w, base_y - vy * w});
}

// Takes the reported elements in batches and draws them. Whatever is reported during a batch is
// picked up by the next turn of the loop. Each element is looked up in the model first, since a
// reported id alone does not show that it is still there. Connectors go through the hold, so
// inside a held stretch they are only noted.
void ValueStreamTool::redraw_moved() {
    // Drawing a box may give it another height, which moves what is docked
    // on it in turn: drawn until nothing more moved.
    while (editor.has_moved()) {
        for (const ElementRef& e : editor.take_moved()) {
            switch (e.kind) {
            case ElementKind::Box:
                if (model.contains(BoxId{e.id})) update_box_canvas_geometry(BoxId{e.id});
                break;
            case ElementKind::Rhomb:
                if (model.contains(ElementKind::Rhomb, e.id)) update_rhomb_canvas_geometry(e.id);
                break;
            case ElementKind::Connection:
                if (model.contains(ConnectorId{e.id})) update_or_hold_connector(ConnectorId{e.id});
                break;
            default: break;
            }
        }
    }
}

void ValueStreamTool::reconnect_all_connections_to_ports() {
    editor.follow_everything();
    // Every docked connector is drawn anew (its ports moved with the zoom or
    // the world), and whatever followed.
    std::vector<ConnectorId> docked;
    // The ids are gathered before anything is drawn, so the loop over the port table is finished
    // by then. A connector docked at both ends can be listed twice; while drawing is held its flag
    // keeps it to one entry.
    for (const auto& [port, link] : reg.port_links.docked())
        for (const auto& [line, end] : link->connections) docked.push_back(line);
    for (ConnectorId line : docked)
        if (model.contains(line)) update_or_hold_connector(line);
    redraw_moved();
}

// Starts collecting instead of drawing. Calling it again while a list exists keeps that list, so
// nothing noted so far is lost. The calls are not counted: the first draw_held_connectors ends the
// hold.
void ValueStreamTool::hold_connector_drawing() {
    if (!held_connectors) held_connectors.emplace();
}

// Draws at once when nothing is held, otherwise notes the connector. The flag in the view makes
// sure it enters the list once, however often it moves in between.
void ValueStreamTool::update_or_hold_connector(ConnectorId conn_id) {
    ConnectorView* v = connector_view(conn_id);
    if (!v) return;
    if (!held_connectors) {
        update_connector_canvas_geometry(conn_id);
        return;
    }
    if (!v->drawing_held) {
        v->drawing_held = true;
        held_connectors->push_back(conn_id);
    }
}

// Ends the hold and draws what was noted. Connectors that have lost their view, or that were drawn
// directly in the meantime, are left out.
void ValueStreamTool::draw_held_connectors() {
    if (!held_connectors) return;
    // The list is taken out and the hold lifted before the loop, so anything that moves while
    // these are drawn is drawn directly and does not land in the list being worked through.
    std::vector<ConnectorId> held = std::move(*held_connectors);
    held_connectors.reset();
    for (ConnectorId line : held)
        if (const ConnectorView* v = connector_view(line); v && v->drawing_held)
            update_connector_canvas_geometry(line);
}

// Null when the connector has no view, which the drawing functions above test for before they
// touch any item.
const ConnectorView* ValueStreamTool::connector_view(ConnectorId id) const { return views.connector(id); }

ConnectorView* ValueStreamTool::connector_view(ConnectorId id) { return views.connector(id); }

std::optional<std::pair<double, double>> ValueStreamTool::port_position_of(const PortRef& port) const {
    return editor.port_at(port);
}

}  // namespace quom
