/*
 * Drives the selecting, dragging and docking of connectors through a state machine held in
 * connector_ui. A press runs a hit test, selects a connector or one of its ends, and stores a
 * pending press. Motion turns the pending press into a drag once the pointer has gone far enough,
 * and release either ends the drag or treats the press as a click. The three entry points return
 * true when they have used the event, so the caller can pass it on otherwise. Positions arrive in
 * canvas coordinates and are divided by the zoom level before they reach the editor.
 */
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <cmath>
#include <set>

namespace quom {

namespace {

bool has(const std::vector<std::string>& tags, const char* tag) {
    for (const auto& t : tags)
        if (t == tag) return true;
    return false;
}


}  // namespace

// --- lookups -------------------------------------------------------------------

std::optional<ItemId> ValueStreamTool::connector_get_dot_id(ConnectorId conn_id, ConnectorSide end) const {
    const ConnectorView* v = connector_view(conn_id);
    if (!v) return std::nullopt;
    return end == ConnectorSide::Start ? v->start_dot : v->end_dot;
}

// The result is empty when the connector is gone, when the end is free, or when no canvas item is
// known for its port. The painting methods use it as their test for a docked end.
std::optional<ItemId> ValueStreamTool::connector_get_end_port(ConnectorId conn_id, ConnectorSide end) const {
    const ConnectorData* c = model.find_connector(conn_id);
    if (!c) return std::nullopt;
    const std::optional<PortRef>& port = end == ConnectorSide::Start ? c->start.port : c->end.port;
    return port ? views.port_item(*port) : std::nullopt;
}

std::optional<ConnectorId> ValueStreamTool::connector_of_item(ItemId item) const {
    const std::optional<ConnectorId> id = views.connector_of(item);
    // The views may still map an item to a connector that the model no longer has; such an id is
    // filtered out here.
    return id && model.contains(*id) ? id : std::nullopt;
}

// Free means that neither end is docked. One connector can be reached through several selected
// items, so seen keeps it to a single entry, and the list follows the order of first discovery.
std::vector<ConnectorId> ValueStreamTool::selected_free_connectors() const {
    std::vector<ConnectorId> lines;
    std::set<ConnectorId> seen;
    for (ItemId selected : ui.selected_items)
        for (ItemId core : get_element_core_items(selected)) {
            const std::optional<ConnectorId> id = connector_of_item(core);
            const ConnectorData* c = id ? model.find_connector(*id) : nullptr;
            if (c && !c->start.port && !c->end.port && seen.insert(*id).second) lines.push_back(*id);
        }
    return lines;
}

// Tags of the middle circle or the line carry no end, which gives an empty result. Callers need
// both a connector and an end before they treat a hit as a dot.
std::optional<ConnectorSide> ValueStreamTool::connector_resolve_end_from_tags(const std::vector<std::string>& tags) {
    if (has(tags, "connection_start")) return ConnectorSide::Start;
    if (has(tags, "connection_end")) return ConnectorSide::End;
    return std::nullopt;
}

// --- looks ---------------------------------------------------------------------

void ValueStreamTool::connector_paint_connection_active(ConnectorId conn_id) {
    const ConnectorView* v = connector_view(conn_id);
    if (!v || !canvas.exists(v->mid_circle)) return;
    canvas.configure(v->mid_circle, [](ItemOptions& o) {
        o.outline = COLOR_DOTS_RED;
        o.width = 2;
    });
}

void ValueStreamTool::connector_paint_connection_idle(ConnectorId conn_id) {
    const ConnectorView* v = connector_view(conn_id);
    if (!v || !canvas.exists(v->mid_circle)) return;
    canvas.configure(v->mid_circle, [](ItemOptions& o) {
        o.outline = COLOR_CONNECTOR_CIRCLES;
        o.width = 1;
    });
}

void ValueStreamTool::connector_paint_dot_active(ConnectorId conn_id, ConnectorSide end) {
    const auto dot = connector_get_dot_id(conn_id, end);
    if (!dot || !canvas.exists(*dot)) return;
    const bool docked = connector_get_end_port(conn_id, end).has_value();
    canvas.configure(*dot, [&](ItemOptions& o) {
        // The fill shows whether the end is docked, while the red, thicker outline marks it as
        // selected; connector_paint_dot_idle takes back both outline changes.
        o.fill = docked ? COLOR_DOTS_GREEN : COLOR_DOTS_RED;
        o.outline = COLOR_DOTS_RED;
        o.width = 3;
    });
}

void ValueStreamTool::connector_paint_dot_idle(ConnectorId conn_id, ConnectorSide end) {
    const auto dot = connector_get_dot_id(conn_id, end);
    if (!dot || !canvas.exists(*dot)) return;
    const char* colour = connector_get_end_port(conn_id, end) ? COLOR_DOTS_GREEN : COLOR_PORTS;
    canvas.configure(*dot, [&](ItemOptions& o) {
        o.fill = colour;
        o.outline = colour;
        o.width = 1;
    });
}

// --- state operations ----------------------------------------------------------

void ValueStreamTool::connector_reset_state() {
    ConnectorUi& s = connector_ui;
    if (s.connection_id && model.contains(*s.connection_id)) {
        connector_paint_connection_idle(*s.connection_id);
        if (s.selected_end) connector_paint_dot_idle(*s.connection_id, *s.selected_end);
    }
    s = ConnectorUi{};
}

void ValueStreamTool::connector_activate_connection(ConnectorId conn_id, ConnectorActivation source) {
    if (!model.contains(conn_id)) return;
    ConnectorUi& s = connector_ui;
    // The old highlight is removed while the state still names it. If the same connector is
    // activated again, just its end dot goes idle, since the circle is painted active below.
    if (s.connection_id && s.selected_end) connector_paint_dot_idle(*s.connection_id, *s.selected_end);
    if (s.connection_id && *s.connection_id != conn_id) connector_paint_connection_idle(*s.connection_id);
    s.mode = ConnectorMode::ConnectorSelected;
    s.connection_id = conn_id;
    s.selected_end.reset();
    s.activation_source = source;
    // A pending dot press is dropped here, so callers have to record a new one after this call.
    // The fields for a press on the middle circle are left alone.
    s.pending_dot_press.reset();
    s.drag_origin.reset();
    s.dot_drag_active = false;
    connector_paint_connection_active(conn_id);
    ensure_layering_order();
}

void ValueStreamTool::connector_select_end(ConnectorId conn_id, ConnectorSide end,
                                            std::optional<ConnectorActivation> source) {
    if (!model.contains(conn_id)) return;
    ConnectorUi& s = connector_ui;
    if (s.connection_id && s.selected_end) connector_paint_dot_idle(*s.connection_id, *s.selected_end);
    if (s.connection_id && *s.connection_id != conn_id) connector_paint_connection_idle(*s.connection_id);
    s.mode = ConnectorMode::EndSelected;
    s.connection_id = conn_id;
    s.selected_end = end;
    // Without a source the one from the earlier activation stays in force.
    if (source) s.activation_source = source;
    s.pending_dot_press.reset();
    s.dot_drag_active = false;
    s.drag_origin.reset();
    connector_paint_connection_active(conn_id);
    connector_paint_dot_active(conn_id, end);
    ensure_layering_order();
    // The selected dot, the circle and the symbol stay visible above
    // whatever overlaps them until the next restoration of the order.
    const ConnectorView* v = connector_view(conn_id);
    // These raises have to follow ensure_layering_order, which would otherwise put the items back
    // into their normal order.
    if (auto dot = connector_get_dot_id(conn_id, end)) canvas.raise(*dot);
    canvas.raise(v->mid_circle);
    if (v->symbol) canvas.raise(*v->symbol);
}

// Reads the connector and end from the state, so connector_select_end has to run first; without a
// selected end nothing is recorded.
void ValueStreamTool::connector_begin_pending_dot_press(double canvas_x, double canvas_y) {
    ConnectorUi& s = connector_ui;
    if (!s.connection_id || !s.selected_end || !model.contains(*s.connection_id)) return;
    // The port is noted at press time, so that a later click can tell whether several connectors
    // share it.
    s.pending_dot_press = PendingDotPress{*s.connection_id, *s.selected_end, canvas_x, canvas_y,
                                          connector_get_end_port(*s.connection_id, *s.selected_end)};
}

void ValueStreamTool::connector_begin_pending_mid_press(double canvas_x, double canvas_y, ConnectorId conn_id) {
    const ConnectorData* c = model.find_connector(conn_id);
    if (!c) return;
    // Both end points are stored as they were at the press, so that a drag can compute each
    // position from this origin.
    connector_ui.pending_mid_press =
        PendingMidPress{conn_id, canvas_x, canvas_y, c->start.log_x, c->start.log_y, c->end.log_x, c->end.log_y};
    connector_ui.mid_drag_active = false;
    connector_ui.mid_drag_origin.reset();
}

bool ValueStreamTool::connector_begin_mid_drag_from_pending() {
    ConnectorUi& s = connector_ui;
    if (!s.pending_mid_press) return false;
    const ConnectorData* c = model.find_connector(s.pending_mid_press->connector);
    // A docked connector never moves as a whole.
    if (!c || c->start.port || c->end.port) {
        s.pending_mid_press.reset();
        return false;
    }
    // The pending press becomes the origin of the drag before it is cleared; from then on the two
    // flags for pressing and dragging exclude each other.
    s.mid_drag_origin = s.pending_mid_press;
    s.mid_drag_active = true;
    s.pending_mid_press.reset();
    ui.dragging = true;
    return true;
}

void ValueStreamTool::connector_move_dragged_end_to_canvas(double canvas_x, double canvas_y) {
    ConnectorUi& s = connector_ui;
    if (!s.dot_drag_active || !s.connection_id || !s.selected_end) return;
    if (!model.contains(*s.connection_id)) return;
    // A zoom level of zero is replaced by 1 to avoid a division by zero. At zoom 2 a pointer at x
    // 300 puts the end at logical x 150.
    const double z = world.zoom_level == 0 ? 1 : world.zoom_level;
    editor.set_connector_end(*s.connection_id, *s.selected_end, canvas_x / z, canvas_y / z);
    redraw_moved();
    ensure_layering_order();
}

void ValueStreamTool::connector_move_dragged_connection_to_canvas(double canvas_x, double canvas_y) {
    ConnectorUi& s = connector_ui;
    if (!s.mid_drag_active || !s.mid_drag_origin) return;
    const PendingMidPress o = *s.mid_drag_origin;
    if (!model.contains(o.connector)) return;
    const double z = world.zoom_level == 0 ? 1 : world.zoom_level;
    // The shift is measured from the press, not from the last event, so rounding does not add up
    // over a long drag. At zoom 2, a press at x 100 and a pointer at x 160 give dx 30, and a start
    // point at 50 moves to 80.
    const double dx = (canvas_x - o.press_canvas_x) / z, dy = (canvas_y - o.press_canvas_y) / z;
    editor.set_points(element_ref(o.connector), o.start_log_x1 + dx, o.start_log_y1 + dy, o.start_log_x2 + dx,
                      o.start_log_y2 + dy);
    redraw_moved();
    ensure_layering_order();
}

void ValueStreamTool::connector_finalize_pending_dot_click() {
    ConnectorUi& s = connector_ui;
    if (!s.pending_dot_press) return;
    // A copy is taken before the field is cleared, because the values are needed for the rest of
    // the click.
    const PendingDotPress p = *s.pending_dot_press;
    s.pending_dot_press.reset();
    if (p.origin_port_id) {
        // Links whose connector has left the model are not counted. With two or more live ones the
        // click steps through the connectors at the port; with fewer it selects the pressed end.
        int alive = 0;
        if (const PortLink* link = docked_at(*p.origin_port_id))
            for (const auto& pair : link->connections)
                if (model.contains(pair.first)) ++alive;
        if (alive >= 2) {
            connector_cycle_port(*p.origin_port_id);
            return;
        }
    }
    connector_activate_connection(p.connector, ConnectorActivation::Dot);
    connector_select_end(p.connector, p.end, ConnectorActivation::Dot);
}

// --- hit test ------------------------------------------------------------------

ConnectorHit ValueStreamTool::connector_build_hit(double canvas_x, double canvas_y) const {
    ConnectorHit hit;
    hit.canvas_x = canvas_x;
    hit.canvas_y = canvas_y;
    const double r = SNAP_PICK_RADIUS;
    hit.items = canvas.find_overlapping(canvas_x - r, canvas_y - r, canvas_x + r, canvas_y + r);
    // Walks the hits from the back, where the topmost item is, and stops at the first one with the
    // tag.
    auto topmost_with = [&](const char* tag) -> std::optional<ItemId> {
        for (auto it = hit.items.rbegin(); it != hit.items.rend(); ++it)
            if (canvas.has_tag(*it, tag)) return *it;
        return std::nullopt;
    };
    if (!hit.items.empty()) {
        // Dots come first, then middle circles, then whatever is on top. A dot under a line can
        // therefore still be grabbed.
        hit.top_item = topmost_with("connection_dot");
        if (!hit.top_item) hit.top_item = topmost_with("connection_mid");
        if (!hit.top_item) hit.top_item = hit.items.back();
        hit.tags = canvas.tags(*hit.top_item);
    }
    // The port is searched for separately from the items, so it can be set even when a dot or a
    // line was hit.
    hit.nearest_port = find_nearest_port(canvas_x, canvas_y, SNAP_PICK_RADIUS);
    if (hit.nearest_port)
        if (const PortLink* link = docked_at(*hit.nearest_port)) hit.port_connections = link->connections;
    if (hit.top_item) hit.clicked_connector = connector_of_item(*hit.top_item);
    hit.clicked_end = connector_resolve_end_from_tags(hit.tags);

    // The order of the tests matters: a port is chosen only when the top item carries none of the
    // connector tags.
    if (has(hit.tags, "connection_dot")) hit.clicked_part = ConnectorPart::Dot;
    else if (has(hit.tags, "connection_mid") || has(hit.tags, "connection_circle")) hit.clicked_part = ConnectorPart::MidCircle;
    else if (has(hit.tags, "connection_line")) hit.clicked_part = ConnectorPart::Line;
    else if (has(hit.tags, "connection_symbol")) hit.clicked_part = ConnectorPart::Symbol;
    else if (hit.nearest_port) hit.clicked_part = ConnectorPart::Port;

    const ConnectorUi& s = connector_ui;
    // Only the connector is compared, so both dots of the selected connector count as its own, not
    // just the selected one.
    const bool own_active_dot = hit.clicked_part == ConnectorPart::Dot && hit.clicked_connector && hit.clicked_end &&
                                s.connection_id && *hit.clicked_connector == *s.connection_id;
    // A port wins over the parts lying on it: with several ends at the port
    // a press steps through them, and with an end selected it docks there.
    if (hit.nearest_port) {
        const bool many = hit.port_connections.size() >= 2;
        // In Idle mode a dot at a port with one connector stays a dot, and with two it becomes the
        // port. With an end selected, another connector's dot at a port gives way to the port, so
        // the end can dock there. With a whole connector selected, neither case applies.
        const bool to_port = (s.mode == ConnectorMode::Idle && many) || (s.mode == ConnectorMode::EndSelected && !own_active_dot);
        if (to_port) {
            hit.clicked_part = ConnectorPart::Port;
            // Clearing these makes the dot and on_selected tests in the press handler fail, so the
            // port branch is reached.
            hit.clicked_connector.reset();
            hit.clicked_end.reset();
        }
    }
    return hit;
}

// --- the three entry points ----------------------------------------------------

bool ValueStreamTool::process_connector_interaction_on_press(double canvas_x, double canvas_y) {
    const ConnectorHit hit = connector_build_hit(canvas_x, canvas_y);
    ConnectorUi& s = connector_ui;
    const ConnectorPart part = hit.clicked_part;
    const bool dot = part == ConnectorPart::Dot && hit.clicked_connector && hit.clicked_end;
    const bool on_selected = hit.clicked_connector && s.connection_id && *hit.clicked_connector == *s.connection_id;
    // The order is fixed: activation clears the selected end and the pending press, selection sets
    // the end, and the pending press is built from that end.
    auto grab_dot = [&] {
        connector_activate_connection(*hit.clicked_connector, ConnectorActivation::Dot);
        connector_select_end(*hit.clicked_connector, *hit.clicked_end, ConnectorActivation::Dot);
        connector_begin_pending_dot_press(canvas_x, canvas_y);
    };
    auto undocked = [&](ConnectorId line) {
        const ConnectorData* c = model.find_connector(line);
        return c && !c->start.port && !c->end.port;
    };

    // Pressing a dot of the connector whose end is selected moves the selection to that dot and
    // prepares a drag, even when a port lies beneath.
    if (s.mode == ConnectorMode::EndSelected && dot && on_selected) {
        connector_select_end(*hit.clicked_connector, *hit.clicked_end, ConnectorActivation::Dot);
        connector_begin_pending_dot_press(canvas_x, canvas_y);
        return true;
    }
    // Lines and symbols are left to the caller, and the current connector selection stays as it
    // is.
    if (part == ConnectorPart::Line || part == ConnectorPart::Symbol) return false;

    if (s.mode == ConnectorMode::Idle) {
        if (part == ConnectorPart::MidCircle && hit.clicked_connector) {
            connector_activate_connection(*hit.clicked_connector, ConnectorActivation::MidCircle);
            // A docked connector is recorded here as well; connector_begin_mid_drag_from_pending
            // refuses it once the pointer has moved far enough, so a plain click still works.
            connector_begin_pending_mid_press(canvas_x, canvas_y, *hit.clicked_connector);
            return true;
        }
        if (part == ConnectorPart::Port && hit.nearest_port && hit.port_connections.size() >= 2) {
            connector_cycle_port(*hit.nearest_port);
            return true;
        }
        if (dot) {
            grab_dot();
            return true;
        }
        return false;
    }
    if (s.mode == ConnectorMode::ConnectorSelected) {
        if (part == ConnectorPart::MidCircle && on_selected) {
            // For a docked connector the press is used up without preparing a drag, and the
            // selection stays.
            if (undocked(*hit.clicked_connector)) connector_begin_pending_mid_press(canvas_x, canvas_y, *hit.clicked_connector);
            return true;
        }
        if (dot) {
            grab_dot();
            return true;
        }
        // The press is used up without any change: docking needs a selected end, and here a whole
        // connector is selected.
        if (part == ConnectorPart::Port) return true;
        // A press elsewhere ends the selection but returns false, so the same press can still act
        // on what lies there.
        connector_reset_state();
        return false;
    }
    // end_selected; the selected connector's own dots were handled above.
    if (dot) {
        grab_dot();
        return true;
    }
    if (part == ConnectorPart::Port && hit.nearest_port) {
        const ItemId port = *hit.nearest_port;
        const bool own_port = s.connection_id && s.selected_end &&
                              connector_get_end_port(*s.connection_id, *s.selected_end) == port;
        // At its own port the selected end steps to the next connector if several are docked
        // there. At another port, or as the sole connector at its own, it is docked to the port.
        if (own_port && hit.port_connections.size() >= 2) connector_cycle_port(port);
        else connector_snap_selected_end_to_port(port);
        return true;
    }
    if (part == ConnectorPart::MidCircle && on_selected) {
        const ConnectorId line = *hit.clicked_connector;
        // Pressing the circle goes from the selected end back to the whole connector.
        connector_activate_connection(line, ConnectorActivation::MidCircle);
        if (undocked(line)) connector_begin_pending_mid_press(canvas_x, canvas_y, line);
        return true;
    }
    connector_reset_state();
    return false;
}

// Tests a pending press before the running drag of the same kind. Below the threshold the event is
// not used, so small movements of the hand still count as a click.
bool ValueStreamTool::process_connector_interaction_on_motion(double canvas_x, double canvas_y) {
    ConnectorUi& s = connector_ui;
    if (s.pending_dot_press) {
        const double d = std::hypot(canvas_x - s.pending_dot_press->press_x, canvas_y - s.pending_dot_press->press_y);
        if (d >= ui.connector_drag_threshold) {
            // The first move is made in the same event that starts the drag, so the end does not
            // lag behind. The event counts as used even if the drag is refused.
            if (connector_begin_dot_drag_from_pending()) connector_move_dragged_end_to_canvas(canvas_x, canvas_y);
            return true;
        }
    }
    if (s.dot_drag_active) {
        connector_move_dragged_end_to_canvas(canvas_x, canvas_y);
        return true;
    }
    if (s.pending_mid_press) {
        // The limit applies to each axis on its own, unlike the straight distance used for dots. A
        // move of 15 by 15 covers about 21 units but starts no drag, while 20 by 0 does.
        if (std::fabs(canvas_x - s.pending_mid_press->press_canvas_x) >= 20 ||
            std::fabs(canvas_y - s.pending_mid_press->press_canvas_y) >= 20) {
            if (connector_begin_mid_drag_from_pending()) connector_move_dragged_connection_to_canvas(canvas_x, canvas_y);
            return true;
        }
    }
    if (s.mid_drag_active) {
        connector_move_dragged_connection_to_canvas(canvas_x, canvas_y);
        return true;
    }
    return false;
}

bool ValueStreamTool::process_connector_interaction_on_release(double canvas_x, double canvas_y) {
    ConnectorUi& s = connector_ui;
    // Running drags are tested before pending presses, so a release after a drag is not taken for
    // a click.
    if (s.mid_drag_active) {
        if (s.mid_drag_origin) {
            const ConnectorId line = s.mid_drag_origin->connector;
            if (model.contains(line)) {
                // The line follows the pointer freely during the drag and is put on the grid only
                // here. Its connector may have been deleted meanwhile, hence the test before it.
                editor.snap_to_grid(element_ref(line));
                redraw_moved();
            }
        }
        s.mid_drag_active = false;
        s.mid_drag_origin.reset();
        // After a move the connector is no longer selected, unlike after a click on its circle,
        // which leaves it active.
        connector_reset_state();
        return true;
    }
    if (s.dot_drag_active) return connector_finish_dot_drag(canvas_x, canvas_y);
    if (s.pending_mid_press) {
        const ConnectorId line = s.pending_mid_press->connector;
        s.pending_mid_press.reset();
        // If the connector is gone, the event falls through to the test for a pending dot press
        // instead of being used up.
        if (model.contains(line)) {
            connector_activate_connection(line, ConnectorActivation::MidCircle);
            return true;
        }
    }
    if (s.pending_dot_press) {
        connector_finalize_pending_dot_click();
        return true;
    }
    return false;
}

}  // namespace quom
