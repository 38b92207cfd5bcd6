/*
 * Docks connector ends at ports, frees them and finds the port for a dropped end. A docked end is
 * written down twice, in the connector's port fields and in the port's list in reg.port_links, so
 * the register and set methods belong together, as do unregister and clear. A drag runs from
 * connector_begin_dot_drag_from_pending, which notes the origin and undocks, to
 * connector_finish_dot_drag, which snaps to the nearest valid port or sends the end back.
 * connector_ui carries the selected end and the drag between these calls.
 */
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Docking keeps one invariant: an end is docked exactly when its port field
// is set, and then its pair is listed at that port and at no other.
namespace quom {

// Null means either that the item is no port or that the port has no link record yet. The pointer
// leads into reg.port_links and must not be kept beyond an erase of that record.
const PortLink* ValueStreamTool::docked_at(ItemId port) const {
    const std::optional<PortRef> ref = views.port_of(port);
    if (!ref) return nullptr;
    const PortLinks& links = reg.port_links;
    const auto link = links.find(*ref);
    return link == links.end() ? nullptr : &link->second;
}

// x, y and radius are canvas pixels at the current zoom. The square around the point decides which
// items are candidates; the distance then only ranks them. An item that is no port, or has no
// position, is passed over.
std::optional<ItemId> ValueStreamTool::find_nearest_port(double x, double y, double radius) const {
    std::optional<ItemId> best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (ItemId id : canvas.find_overlapping(x - radius, y - radius, x + radius, y + radius)) {
        const std::optional<PortRef> port = views.port_of(id);
        const auto centre = port ? port_position_of(*port) : std::nullopt;
        if (!centre) continue;
        // Port positions are logical, so they are multiplied by the zoom before comparing: a port
        // at 100 stands at pixel 150 at zoom 1.5.
        const double z = world.zoom_level;
        const double d = std::hypot(centre->first * z - x, centre->second * z - y);
        // Strictly nearer only: on a tie the lower port, found first, wins.
        if (d < best_distance) {
            best = id;
            best_distance = d;
        }
    }
    return best;
}

// Refuses a missing port, the connector's own ports and the port its other end already uses, so a
// connector can neither dock at itself nor have both ends at one port. The last test needs a
// selected end and is left out without one.
bool ValueStreamTool::connector_is_valid_drop_port(ConnectorId conn_id, std::optional<ItemId> port_id) const {
    const ConnectorData* c = model.find_connector(conn_id);
    if (!c || !port_id) return false;
    const std::vector<ItemId>& own = views.connector(ConnectorId{c->id})->conn_ports;
    if (std::find(own.begin(), own.end(), *port_id) != own.end()) return false;
    if (connector_ui.selected_end) {
        const auto other = connector_get_end_port(conn_id, other_side(*connector_ui.selected_end));
        if (other == port_id) return false;
    }
    return true;
}

// Writes the port's side of a docking only; the caller sets the connector's port fields as well,
// or the two would disagree.
void ValueStreamTool::connector_register_end_at_port(ConnectorId conn_id, ConnectorSide end, ItemId port_id) {
    const std::optional<PortRef> port = views.port_of(port_id);
    if (!port) return;
    // Called before the list is touched, here and when unregistering, so that it meets the port in
    // its former state.
    keep_port_for_cancel(*port);
    PortLink& link = reg.port_links[*port];  // a port without a record gets an empty one
    const std::pair<ConnectorId, std::string> pair{conn_id, connector_side_name(end)};
    // A pair already listed is not added again and causes no redraw, so registering the same end
    // twice changes nothing.
    if (std::find(link.connections.begin(), link.connections.end(), pair) == link.connections.end()) {
        link.connections.push_back(pair);
        // The ends already there make room along the side.
        redraw_connectors_sharing(*port, conn_id);
    }
}

// Takes the end out of the port's list and leaves the connector's fields to the caller. An empty
// port or one without a record is accepted and does nothing. A list that becomes empty stays in
// reg.port_links as an empty record.
void ValueStreamTool::connector_unregister_end_from_port(ConnectorId conn_id, ConnectorSide end,
                                                          std::optional<ItemId> port_id) {
    const std::optional<PortRef> port = port_id ? views.port_of(*port_id) : std::nullopt;
    if (!port) return;
    keep_port_for_cancel(*port);
    const auto link = reg.port_links.find(*port);
    if (link == reg.port_links.end()) return;
    // The old size tells whether the pair was really there. From two entries to one, the remaining
    // end is redrawn; if the size stays the same, nothing has to move.
    const std::size_t was = link->second.connections.size();
    std::erase(link->second.connections, std::pair<ConnectorId, std::string>{conn_id, connector_side_name(end)});
    // With nobody left there is no one to make room for, and just the port's colour changes.
    if (link->second.connections.empty()) connector_paint_port_idle_if_unused(*port_id);
    else if (link->second.connections.size() != was) redraw_connectors_sharing(*port, conn_id);
}

// Gives the box id and port index for ports of boxes. For ports of other elements both are empty,
// although such a port can be docked at.
std::pair<std::optional<int>, std::optional<int>>
ValueStreamTool::connector_find_box_and_port_index_for_port(ItemId port_id) const {
    const std::optional<PortRef> port = views.port_of(port_id);
    if (!port || port->owner.kind != ElementKind::Box) return {std::nullopt, std::nullopt};
    return {port->owner.id, port->index};
}

// The port field is set for a port of any owner; the box id and index are filled for boxes and
// emptied for the rest, so no earlier box is left behind in them. The end is not moved here.
void ValueStreamTool::connector_set_end_port_fields(ConnectorId conn_id, ConnectorSide end, ItemId port_id) {
    ConnectorData* c = editor.connector(conn_id);
    if (!c) return;
    const auto [box_id, index] = connector_find_box_and_port_index_for_port(port_id);
    if (end == ConnectorSide::Start) {
        c->start.port = views.port_of(port_id);
        c->start_box_id = box_id;
        c->start_port_index = index;
    } else {
        c->end.port = views.port_of(port_id);
        c->end_box_id = box_id;
        c->end_port_index = index;
    }
}

// Empties all three fields together. The end's position stays, so a freed end keeps standing where
// it was.
void ValueStreamTool::connector_clear_end_port_fields(ConnectorId conn_id, ConnectorSide end) {
    ConnectorData* c = editor.connector(conn_id);
    if (!c) return;
    if (end == ConnectorSide::Start) {
        c->start.port.reset();
        c->start_box_id.reset();
        c->start_port_index.reset();
    } else {
        c->end.port.reset();
        c->end_box_id.reset();
        c->end_port_index.reset();
    }
}

void ValueStreamTool::connector_paint_port_used(ItemId port_id) {
    if (!canvas.exists(port_id)) return;
    canvas.configure(port_id, [](ItemOptions& o) {
        o.fill = COLOR_DOTS_GREEN;
        o.outline = COLOR_DOTS_GREEN;
    });
}

void ValueStreamTool::connector_paint_port_idle_if_unused(ItemId port_id) {
    // A port without a link record and one with an empty list both count as unused.
    if (const PortLink* link = docked_at(port_id); link && !link->connections.empty()) return;
    if (!canvas.exists(port_id)) return;
    canvas.configure(port_id, [](ItemOptions& o) {
        o.fill = COLOR_PORTS;
        o.outline = COLOR_PORTS;
    });
}

// Puts the end on the port's centre, in logical coordinates, and sets the same port fields as
// connector_set_end_port_fields. The port's list is not touched, so the end must be registered
// separately. A port without a position ends it before anything is written.
void ValueStreamTool::move_connection_end_to_port(ConnectorId conn_id, ConnectorSide end, ItemId port_id) {
    ConnectorData* c = editor.connector(conn_id);
    if (!c) return;
    const std::optional<PortRef> port = views.port_of(port_id);
    const auto centre = port ? port_position_of(*port) : std::nullopt;
    if (!centre) return;
    const auto [box_id, index] = connector_find_box_and_port_index_for_port(port_id);
    ItemId dot = 0;
    editor.set_connector_end(conn_id, end, centre->first, centre->second);
    if (end == ConnectorSide::Start) {
        c->start_box_id = box_id;
        c->start_port_index = index;
        c->start.port = views.port_of(port_id);
        dot = views.connector(ConnectorId{c->id})->start_dot;
    } else {
        c->end_box_id = box_id;
        c->end_port_index = index;
        c->end.port = views.port_of(port_id);
        dot = views.connector(ConnectorId{c->id})->end_dot;
    }
    if (canvas.exists(dot)) {
        const ItemOptions* o = canvas.options(dot);
        // The dot is configured only if something differs, which spares the canvas a change when
        // an already green dot is moved again.
        if (o->fill != COLOR_DOTS_GREEN || o->outline != COLOR_DOTS_GREEN || o->width != 1)
            canvas.configure(dot, [](ItemOptions& opt) {
                opt.fill = COLOR_DOTS_GREEN;
                opt.outline = COLOR_DOTS_GREEN;
                opt.width = 1;
            });
    }
    // What followed the end (the editor moved it) is drawn with it.
    redraw_moved();
}

// Docks the selected end at the port and returns false, with nothing changed, if there is no such
// end or the port is not valid for it.
bool ValueStreamTool::connector_snap_selected_end_to_port(ItemId port_id) {
    ConnectorUi& s = connector_ui;
    if (!s.connection_id || !s.selected_end || !model.contains(*s.connection_id)) return false;
    const ConnectorId line = *s.connection_id;
    const ConnectorSide end = *s.selected_end;
    if (!connector_is_valid_drop_port(line, port_id)) return false;

    const auto old_port = connector_get_end_port(line, end);
    // The end leaves its old port before it joins the new one, so it is never listed at two. If
    // both are the same port this is skipped, and registering below finds the pair already in
    // place.
    if (old_port && *old_port != port_id) {
        connector_unregister_end_from_port(line, end, old_port);
        connector_clear_end_port_fields(line, end);
    }
    connector_register_end_at_port(line, end, port_id);
    connector_set_end_port_fields(line, end, port_id);
    // Comes after the list and the fields, so the redraw it sets off already finds the end docked.
    move_connection_end_to_port(line, end, port_id);

    if (auto dot = connector_get_dot_id(line, end); dot && canvas.exists(*dot))
        canvas.configure(*dot, [](ItemOptions& o) {
            o.fill = COLOR_DOTS_GREEN;
            o.outline = COLOR_DOTS_GREEN;
            o.width = 1;
        });
    connector_paint_port_used(port_id);

    // The drag is over once the end is docked; its origin must go too, or a later drop could
    // return to it.
    s.pending_dot_press.reset();
    s.dot_drag_active = false;
    s.drag_origin.reset();
    // The other end, while free, is next: a click on a port docks it too.
    const ConnectorSide other = other_side(end);
    if (!connector_get_end_port(line, other)) connector_select_end(line, other, ConnectorActivation::Dot);
    else connector_reset_state();
    return true;
}

// Turns a press on a dot into a drag. Returns false if no press is waiting or its connector has
// been deleted meanwhile.
bool ValueStreamTool::connector_begin_dot_drag_from_pending() {
    ConnectorUi& s = connector_ui;
    if (!s.pending_dot_press) return false;
    // A copy, since the pending press is reset before the method ends.
    const PendingDotPress p = *s.pending_dot_press;
    const ConnectorData* c = model.find_connector(p.connector);
    if (!c) {
        s.pending_dot_press.reset();
        return false;
    }
    const bool start = p.end == ConnectorSide::Start;
    // Noted before undocking: the old port and the logical position are what a failed drop goes
    // back to.
    s.drag_origin = DotDragOrigin{p.connector, p.end, p.origin_port_id, start ? c->start.log_x : c->end.log_x,
                                  start ? c->start.log_y : c->end.log_y};
    // The end is free while it is dragged, so its old port no longer lists it and can be chosen
    // again like any other.
    if (const auto port = connector_get_end_port(p.connector, p.end)) {
        connector_unregister_end_from_port(p.connector, p.end, port);
        connector_clear_end_port_fields(p.connector, p.end);
    }
    s.dot_drag_active = true;
    s.pending_dot_press.reset();
    return true;
}

// Ends the drag at the drop point, in canvas pixels. True means the drop was dealt with, which
// includes sending the end back; false means there was no drag or its connector is gone.
bool ValueStreamTool::connector_finish_dot_drag(double canvas_x, double canvas_y) {
    ConnectorUi& s = connector_ui;
    if (!s.dot_drag_active) return false;
    if (!s.connection_id || !s.selected_end || !model.contains(*s.connection_id)) {
        s.dot_drag_active = false;
        s.drag_origin.reset();
        return false;
    }
    const ConnectorId line = *s.connection_id;
    const ConnectorSide end = *s.selected_end;
    const auto port = find_nearest_port(canvas_x, canvas_y, SNAP_PICK_RADIUS);
    // An empty result fails this test too, so the port has a value when it is dereferenced below.
    if (connector_is_valid_drop_port(line, port)) {
        s.dot_drag_active = false;
        return connector_snap_selected_end_to_port(*port);
    }

    // A free end is never left where it was dropped: back to its old port or
    // its old position.
    if (s.drag_origin && s.drag_origin->old_port_id) {
        // The undocking at the start of the drag is reversed in full: list, fields, position and
        // the port's colour.
        const ItemId old_port = *s.drag_origin->old_port_id;
        connector_register_end_at_port(line, end, old_port);
        connector_set_end_port_fields(line, end, old_port);
        move_connection_end_to_port(line, end, old_port);
        connector_paint_port_used(old_port);
    } else if (s.drag_origin) {
        // The end was free before the drag, so there is no port to restore and its old logical
        // position is enough.
        editor.set_connector_end(line, end, s.drag_origin->old_log_x, s.drag_origin->old_log_y);
        redraw_moved();
    }
    s.dot_drag_active = false;
    s.drag_origin.reset();
    // The end stays selected after a failed drop, so another attempt can follow at once.
    connector_select_end(line, end, ConnectorActivation::Dot);
    ensure_layering_order();
    return true;
}

// Selects the next of the ends docked at one port, so that ends lying on top of each other can all
// be reached. A port with no living connector changes nothing.
void ValueStreamTool::connector_cycle_port(ItemId port_id) {
    const PortLink* link = docked_at(port_id);
    if (!link) return;
    // Pairs whose connector is no longer in the document are left out, so the indices below count
    // living ends only.
    std::vector<std::pair<ConnectorId, std::string>> alive;
    for (const auto& pair : link->connections)
        if (model.contains(pair.first)) alive.push_back(pair);
    if (alive.empty()) return;

    ConnectorUi& s = connector_ui;
    // Stays -1 if the selected end is not docked at this port.
    int current = -1;
    if (s.connection_id && s.selected_end) {
        const std::pair<ConnectorId, std::string> selected{*s.connection_id, connector_side_name(*s.selected_end)};
        const auto it = std::find(alive.begin(), alive.end(), selected);
        if (it != alive.end()) current = static_cast<int>(it - alive.begin());
    }
    const int n = static_cast<int>(alive.size());
    int next = 0;
    // The selected end decides first: with three ends and the last one selected, (2 + 1) % 3 = 0
    // starts over. Otherwise a port not stepped through last begins at 0, and the same port goes
    // on after cycle_index.
    if (current >= 0) next = (current + 1) % n;
    else if (s.cycle_port_id != port_id) next = 0;
    else next = (s.cycle_index + 1) % n;
    // A negative remainder cannot happen: cycle_index is at least -1.

    const auto [line, end] = alive[static_cast<std::size_t>(next)];
    connector_activate_connection(line, ConnectorActivation::PortCycle);
    connector_select_end(line, side_named(end), ConnectorActivation::PortCycle);
    // Remembered for the next call, which continues from here if the selection has moved away from
    // this port.
    s.cycle_port_id = port_id;
    s.cycle_index = next;
}

}  // namespace quom
