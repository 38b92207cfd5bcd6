/*
 * Checks how connectors are styled, drawn, docked to ports and kept there while boxes move, the
 * zoom changes or a map is saved and opened. The document holds each end's logical position and
 * the port it is docked at; the view holds the canvas items drawn from it, and the tests compare
 * the two, dividing or multiplying by the zoom. A docked end follows its port, and since flows
 * have ports of their own, one move can run through chains and even cycles of flows. Changes made
 * through the editor need redraw_moved() before the canvas is read, while records written directly
 * need a geometry update or a zoom.
 */
#include "canvas/CanvasRenderer.h"
#include "document/DocumentParts.h"
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "view/ConnectorLabels.h"
#include "session/ValueStreamTool.h"
#include "support/DiagramBuilders.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

using namespace quom;

namespace {

struct Connectors : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    // Members are built in this order and destroyed in reverse, so the temporary app data and the
    // platform exist for the tool's whole life.
    ValueStreamTool tool{platform};

    Connectors() {
        tool.canvas.set_viewport_size(1600, 1000);
        // Only the first field is shown, so boxes are 100 units high.
        for (const char* type : {"produktion", "problem", "hinweis", "steuerung"}) {
            auto defs = get_box_field_definitions(tool.fields, type);
            // The loop starts at 1 to leave the first field visible. Expected positions rely on
            // the resulting height: a box at y 100 has its bottom port at 200.
            for (size_t i = 1; i < defs.size(); ++i) tool.fields.field_visibility_rules[type][defs[i].field_id] = "editieren";
        }
    }

    // A connector in logical units at the current zoom, nothing selected.
    ConnectorId connector(const std::string& type, double x1, double y1, double x2, double y2) {
        // add_connector() takes canvas coordinates, so the logical ones are scaled first: 100 at
        // 30 % is passed as 30 and recorded as 100 again.
        const double z = tool.world.zoom_level;
        return test::add_connector(tool, type, x1 * z, y1 * z, x2 * z, y2 * z);
    }
    BoxId box(const std::string& type, double x, double y) { return test::add_box(tool, type, x, y); }
    // Gives the record for writing. A change made through it neither moves docked ends nor redraws
    // anything until the test asks for that.
    ConnectorData& rec(ConnectorId line) { return *tool.editor.connector(line); }
    const ConnectorView& view(ConnectorId line) { return *tool.connector_view(line); }
    const ItemOptions& opt(ItemId item) { return *tool.canvas.options(item); }
    std::pair<double, double> centre(ItemId item) {
        auto bb = tool.canvas.bbox(item);
        return {(bb->x1 + bb->x2) / 2, (bb->y1 + bb->y2) / 2};
    }
    // Docks an end at a port the way a user click on the port does.
    void dock(ConnectorId line, const std::string& end, ItemId port) {
        // Snapping acts on the selected end, so the selection has to come first. The reset
        // afterwards leaves no end selected, so the next docking starts afresh.
        tool.connector_select_end(line, side_named(end), ConnectorActivation::Dot);
        ASSERT_TRUE(tool.connector_snap_selected_end_to_port(port));
        tool.connector_reset_state();
    }
    // Sets the level directly, redraws the elements at it and then puts docked ends back on their
    // ports. The last step also catches up with boxes whose position was changed without telling
    // the ends.
    void zoom_to(double z) {
        tool.world.zoom_level = z;
        tool.update_all_element_geometry();
        tool.reconnect_all_connections_to_ports();
    }
};

}  // namespace

TEST_F(Connectors, EveryTypeHasItsStyleAtZoomOneAndAtThirtyPercent) {
    // One row per type and zoom level. The fields from width to symbol_px are what must be on the
    // canvas or in the record; labels, ports and arrow say which optional parts the type has.
    struct Case {
        const char* type;
        double zoom;
        // The width does not fall below 1: the thin line would be 2 * 0.3 = 0.6 at 30 % and is
        // drawn as 1.
        double width;
        std::vector<int> dash;
        const char* line_colour;
        // The radius is scaled without rounding, unlike the line width: 25 * 0.3 = 7.5 and 15 *
        // 0.3 = 4.5.
        double radius;
        const char* circle_fill;
        const char* symbol_key;
        // Symbols come in stepped sizes, not exact ones. A flow's symbol would be 45 at zoom 1 and
        // 13.5 at 30 %; it is shown as 44 and 12, the next step down.
        int symbol_px;
        int labels;
        size_t ports;
        bool arrow;
    };
    const Case cases[] = {
        {"pushmaterialconnector", 1, 5, {5, 5}, "#969696", 25, "#cfe8ff", "unklar_blau", 44, 4, 2, true},
        {"pullmaterialconnector", 1, 5, {}, "#969696", 25, "#cfe8ff", "unklar_blau", 44, 4, 2, true},
        {"pushinfoconnector", 1, 2, {5, 5}, "#969696", 25, "#fff7c7", "unklar_gelb", 44, 2, 0, true},
        {"pullinfoconnector", 1, 2, {}, "#969696", 25, "#fff7c7", "unklar_gelb", 44, 2, 0, true},
        // The box connector is dotted (square dots), though its record has no dash.
        {"boxconnector", 1, 2, {2, 3}, "#aaaaaa", 15, "#e6e6e6", "verbinder", 24, 0, 0, false},
        // At 30 % the thick line is trunc(1.5) = 1 wide, the dashes 1 on 1 off.
        {"pushmaterialconnector", 0.3, 1, {1, 1}, "#969696", 7.5, "#cfe8ff", "unklar_blau", 12, 4, 2, true},
        {"pullmaterialconnector", 0.3, 1, {}, "#969696", 7.5, "#cfe8ff", "unklar_blau", 12, 4, 2, true},
        {"pushinfoconnector", 0.3, 1, {1, 1}, "#969696", 7.5, "#fff7c7", "unklar_gelb", 12, 2, 0, true},
        {"pullinfoconnector", 0.3, 1, {}, "#969696", 7.5, "#fff7c7", "unklar_gelb", 12, 2, 0, true},
        {"boxconnector", 0.3, 1, {1, 2}, "#aaaaaa", 4.5, "#e6e6e6", "verbinder", 8, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.zoom));
        // The level is set before the connector is created, so its first drawing is already at
        // that level. Connectors from earlier rows keep their old drawing and are not looked at
        // again.
        tool.world.zoom_level = c.zoom;
        const ConnectorId line = connector(c.type, 100, 100, 300, 200);
        const ConnectorData& r = rec(line);
        EXPECT_EQ(opt(view(line).line).width, c.width);
        EXPECT_EQ(opt(view(line).line).dash, c.dash);
        EXPECT_EQ(opt(view(line).line).fill, c.line_colour);
        EXPECT_EQ(tool.canvas.coords(view(line).line), (std::vector<double>{100 * c.zoom, 100 * c.zoom, 300 * c.zoom, 200 * c.zoom}));
        auto circle = tool.canvas.coords(tool.views.connector(ConnectorId{r.id})->mid_circle);
        // The canvas gives the circle as its bounding box, so half the width is the radius.
        EXPECT_DOUBLE_EQ((circle[2] - circle[0]) / 2, c.radius);
        EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->mid_circle).fill, c.circle_fill);
        EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->mid_circle).outline, "#969696");
        EXPECT_EQ(r.symbol_key, c.symbol_key);
        ASSERT_TRUE(tool.views.connector(ConnectorId{r.id})->symbol);
        EXPECT_EQ(shown_image(opt(*tool.views.connector(ConnectorId{r.id})->symbol)).width(), c.symbol_px);
        int labels = 0;
        // The labels are optional items, and a type leaves out those it has no use for; counting
        // the ones present checks the set without naming them per type.
        for (auto t : {tool.views.connector(ConnectorId{r.id})->top_label, tool.views.connector(ConnectorId{r.id})->fifo_label, tool.views.connector(ConnectorId{r.id})->menge_label, tool.views.connector(ConnectorId{r.id})->haeufigkeit_label}) labels += t.has_value();
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(tool.views.connector(ConnectorId{r.id})->conn_ports.size(), c.ports);
        EXPECT_EQ(tool.views.connector(ConnectorId{r.id})->arrow.has_value(), c.arrow);
        // Tags: kind, element tag, role tags; the line also names its type.
        const auto& tags = tool.canvas.tags(view(line).line);
        EXPECT_EQ(tags, (std::vector<std::string>{"connection", "conn_" + std::to_string(r.id), "connection_line", c.type}));
    }
}

TEST_F(Connectors, PushMaterialFlowLabelsAndPortsSitAroundTheCircle) {
    const ConnectorId line = connector("pushmaterialconnector", 100, 100, 300, 100);
    const ConnectorData& r = rec(line);
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(opt(view(line).line).width, 5);
    EXPECT_EQ(opt(view(line).line).dash, (std::vector<int>{5, 5}));
    EXPECT_EQ(tool.canvas.text(*tool.views.connector(ConnectorId{r.id})->top_label), "Bedingung");
    EXPECT_EQ(tool.canvas.text(*tool.views.connector(ConnectorId{r.id})->fifo_label), "mit/ohne FIFO");
    EXPECT_EQ(tool.canvas.text(*tool.views.connector(ConnectorId{r.id})->menge_label), "T&B-Mengen");
    EXPECT_EQ(tool.canvas.text(*tool.views.connector(ConnectorId{r.id})->haeufigkeit_label), "Häufigkeit");
    // Never filled: the texts are empty and the labels show their hints.
    EXPECT_EQ(r.top_text, "");
    EXPECT_EQ(opt(*tool.views.connector(ConnectorId{r.id})->top_label).fill, COLOR_LABEL_HINT);
    // Midpoint (200, 100), R 25, N 10: labels at 65, 135, 149, 163.
    EXPECT_EQ(tool.canvas.coords(*tool.views.connector(ConnectorId{r.id})->top_label), (std::vector<double>{200, 65}));
    EXPECT_EQ(tool.canvas.coords(*tool.views.connector(ConnectorId{r.id})->fifo_label), (std::vector<double>{200, 135}));
    EXPECT_EQ(tool.canvas.coords(*tool.views.connector(ConnectorId{r.id})->menge_label), (std::vector<double>{200, 149}));
    EXPECT_EQ(tool.canvas.coords(*tool.views.connector(ConnectorId{r.id})->haeufigkeit_label), (std::vector<double>{200, 163}));
    // Ports 45 above and 75 below the midpoint, black, known as the connector's.
    EXPECT_EQ(*test::drawn_port_centre(tool, tool.views.connector(ConnectorId{r.id})->conn_ports[0]), std::make_pair(200.0, 55.0));
    // The lower port is further from the circle than the upper one because three labels stand
    // between: the last is at 163, the port at 175.
    EXPECT_EQ(*test::drawn_port_centre(tool, tool.views.connector(ConnectorId{r.id})->conn_ports[1]), std::make_pair(200.0, 175.0));
    for (int i = 0; i < 2; ++i) {
        const ItemId port = tool.views.connector(ConnectorId{r.id})->conn_ports[static_cast<std::size_t>(i)];
        EXPECT_EQ(opt(port).fill, "#000000");
        // The canvas item leads back to its owner and index, 0 for the upper port and 1 for the
        // lower. Docking records this pair rather than the item.
        EXPECT_EQ(tool.views.port_of(port), (PortRef{element_ref(line), i}));
    }
    // The information flow's only lower label sits right below the circle.
    const ConnectorId info = connector("pullinfoconnector", 100, 300, 300, 300);
    // With no labels before it, this one moves up to the first place, 300 + 25 + 10 = 335, instead
    // of leaving gaps.
    EXPECT_EQ(tool.canvas.coords(*view(info).haeufigkeit_label), (std::vector<double>{200, 335}));
    EXPECT_FALSE(view(info).fifo_label);
}

TEST_F(Connectors, UnknownTypeIsDrawnRedWithAnArrowhead) {
    // A type without a style still gives a complete connector: it falls back to red and to the
    // radius 15 that the box connector has, not the 25 of the flows.
    const ConnectorId line = connector("wurmloch", 100, 100, 200, 100);
    EXPECT_EQ(opt(view(line).line).fill, "#FF0000");
    EXPECT_EQ(opt(view(line).mid_circle).fill, "#FF0000");
    EXPECT_TRUE(view(line).arrow);
    EXPECT_EQ(rec(line).circle_radius_log, 15);
}

TEST_F(Connectors, ArrowheadPointsAtTheEndAndScalesWithZoom) {
    const ConnectorId line = connector("pullmaterialconnector", 100, 100, 300, 100);
    const ItemId arrow = *view(line).arrow;
    // The tip comes first, then the two base corners: 14 back from the tip, at x 286, and 7 to
    // either side of the line. At 50 % these distances become 7 and 3.5.
    EXPECT_EQ(tool.canvas.coords(arrow), (std::vector<double>{300, 100, 286, 107, 286, 93}));
    zoom_to(0.5);
    EXPECT_EQ(tool.canvas.coords(arrow), (std::vector<double>{150, 50, 143, 53.5, 143, 46.5}));

    // Diagonal: tip on the end, base 14 back along the line, 14 wide.
    zoom_to(1);
    // The record is written directly, so the geometry update below is what brings line and
    // arrowhead to the new end.
    rec(line).end.log_x = 400;
    rec(line).end.log_y = 400;
    tool.update_connector_canvas_geometry(line);
    auto p = tool.canvas.coords(arrow);
    EXPECT_EQ(p[0], 400);
    EXPECT_EQ(p[1], 400);
    // The middle of the two base corners lies on the line. On this diagonal it is about 9.9 before
    // the tip on each axis, which makes 14 along the line.
    const double base_x = (p[2] + p[4]) / 2, base_y = (p[3] + p[5]) / 2;
    EXPECT_NEAR(std::hypot(400 - base_x, 400 - base_y), 14, 1e-9);
    EXPECT_NEAR(std::hypot(p[2] - p[4], p[3] - p[5]), 14, 1e-9);

    // Coinciding ends: the arrowhead keeps its last shape.
    rec(line).start.log_x = rec(line).end.log_x;
    // With start and end in one place the line has no direction, so no new arrowhead can be worked
    // out from it.
    rec(line).start.log_y = rec(line).end.log_y;
    tool.update_connector_canvas_geometry(line);
    EXPECT_EQ(tool.canvas.coords(arrow), p);
}

TEST_F(Connectors, DockedEndsFollowMovedPortsThroughChains) {
    const BoxId rect = box("produktion", 100, 100);
    const ConnectorId a = connector("pushmaterialconnector", 400, 400, 600, 400);
    const ConnectorId b = connector("pullmaterialconnector", 700, 600, 900, 600);
    const ConnectorId c = connector("pullinfoconnector", 700, 800, 900, 800);
    // The chain runs from the box to a, from a to b and from b to c. Following only the ends
    // docked at the box itself would leave b and c behind.
    dock(a, "start", tool.box_view(rect)->ports[1]);  // the box's right port
    dock(b, "end", view(a).conn_ports[1]);                    // a's bottom port
    dock(c, "start", view(b).conn_ports[0]);                  // b's top port

    // The editor changes the document, moving the box to 140, 120 and the docked ends with it;
    // redraw_moved() then brings the canvas up to date.
    tool.editor.translate(element_ref(rect), 40, 20);
    tool.redraw_moved();

    EXPECT_EQ(rec(a).start.log_x, 340);  // the box's right edge 140 + 200
    EXPECT_EQ(rec(a).start.log_y, 200);  // its top 120 + 80
    const double z = tool.world.zoom_level;
    // Turns the drawn port back into logical units before comparing, so the check does not depend
    // on the zoom level.
    auto on_port = [&](ItemId port, double x, double y) {
        auto p = *test::drawn_port_centre(tool, port);
        EXPECT_NEAR(p.first / z, x, 1e-9);
        EXPECT_NEAR(p.second / z, y, 1e-9);
    };
    on_port(*test::docked_port(tool, rec(b).end.port), rec(b).end.log_x, rec(b).end.log_y);
    on_port(*test::docked_port(tool, rec(c).start.port), rec(c).start.log_x, rec(c).start.log_y);
    // Position 0 of the line's coordinates is the x of its start. It can be compared with the
    // record unscaled because the zoom is 1 here.
    EXPECT_EQ(tool.canvas.coords(view(c).line)[0], rec(c).start.log_x);  // redrawn, not only recorded
}

TEST_F(Connectors, ConnectorsDockedOnEachOtherDoNotLoop) {
    // Both ends of e hang on d, so e's circle moves as far as d's, while d's start hangs on e and
    // moves d's circle by half of that. An error thus halves with each round, and d's free end
    // holds the pair in place.
    const ConnectorId d = connector("pushmaterialconnector", 200, 200, 400, 200);
    const ConnectorId e = connector("pushmaterialconnector", 200, 600, 400, 600);
    dock(d, "start", view(e).conn_ports[0]);
    dock(e, "start", view(d).conn_ports[1]);
    dock(e, "end", view(d).conn_ports[0]);
    // Returns; each end on its port within the settling tolerance (a cycle
    // settles only that far), in the document and on screen.
    tool.editor.follow(element_ref(d));
    tool.redraw_moved();
    const auto drawn = *test::drawn_port_centre(tool, view(d).conn_ports[0]);
    EXPECT_NEAR(drawn.first, rec(e).end.log_x, 1e-6);
    EXPECT_NEAR(drawn.second, rec(e).end.log_y, 1e-6);
    // Lists the three dockings made above; the flag tells whether the start or the end of the flow
    // is the docked one.
    for (auto [line, start, port] : {std::tuple{d, true, view(e).conn_ports[0]}, std::tuple{e, true, view(d).conn_ports[1]},
                                     std::tuple{e, false, view(d).conn_ports[0]}}) {
        const auto at = *tool.port_position_of(*tool.views.port_of(port));
        const ConnectorEnd& end = start ? rec(line).start : rec(line).end;
        EXPECT_NEAR(end.log_x, at.first, 1e-6);
        EXPECT_NEAR(end.log_y, at.second, 1e-6);
    }
}

// c3's end on c4's top port, c4's start on c3's bottom port: each move of
// one moves the other's port, so one pass left an end off its port.
TEST_F(Connectors, FlowsDockedOnEachOthersPortsSettleOnTheirPorts) {
    // A flow's ports keep their distance from its midpoint, which moves half as far as one end. An
    // error that goes round both flows therefore shrinks to a quarter, and repeated passes bring
    // the ends onto their ports.
    const ConnectorId c3 = connector("pushmaterialconnector", 200, 200, 400, 200);
    const ConnectorId c4 = connector("pullmaterialconnector", 600, 500, 800, 500);
    dock(c3, "end", view(c4).conn_ports[0]);
    dock(c4, "start", view(c3).conn_ports[1]);
    // Compares each docked end with its drawn port twice: the record in logical units and the line
    // in canvas units. It is run again after every kind of change that could pull them apart.
    auto expect_settled = [&](const char* after) {
        SCOPED_TRACE(after);
        const double z = tool.world.zoom_level;
        for (auto [line, end] : {std::pair{c3, "end"}, std::pair{c4, "start"}}) {
            const ConnectorData& r = rec(line);
            const auto port = *test::drawn_port_centre(tool, end == std::string("end") ? *test::docked_port(tool, r.end.port) : *test::docked_port(tool, r.start.port));
            const bool start = end == std::string("start");
            EXPECT_NEAR(start ? r.start.log_x : r.end.log_x, port.first / z, 1e-4) << end;
            EXPECT_NEAR(start ? r.start.log_y : r.end.log_y, port.second / z, 1e-4) << end;
            // Drawn there too, not only recorded.
            const auto line_coords = tool.canvas.coords(view(line).line);
            // Line coordinates are start x, start y, end x, end y, so 0 and 2 pick the x of the
            // docked end.
            EXPECT_NEAR(line_coords[start ? 0 : 2], port.first, 1e-3) << end;
        }
    };
    expect_settled("docking");

    // The free start dragged.
    tool.editor.set_connector_end(c3, ConnectorSide::Start, rec(c3).start.log_x - 100, rec(c3).start.log_y + 60);
    tool.redraw_moved();
    expect_settled("a move");

    rec(c4).end.log_x += 80;  // moved without telling anyone, then redrawn as after opening
    // Nothing reported the changed end, so this redraw has to settle the cycle by itself.
    zoom_to(1.5);
    expect_settled("a zoom");
    zoom_to(1.0);
    expect_settled("zooming back");
}

// Both ends of a flow on its own ports drift on with every pass and never
// settle: the passes are bounded.
TEST_F(Connectors, AChainThatNeverSettlesStillEnds) {
    // The ports are 45 above and 75 below the midpoint. With both ends on them the new midpoint is
    // (75 - 45) / 2 = 15 lower, so every pass shifts the flow by another 15.
    const ConnectorId c = connector("pushmaterialconnector", 200, 200, 400, 200);
    // The end is registered at the port and moved onto it in two calls, for each side in turn,
    // without going through dock().
    tool.connector_register_end_at_port(c, ConnectorSide::Start, view(c).conn_ports[0]);
    tool.move_connection_end_to_port(c, ConnectorSide::Start, view(c).conn_ports[0]);
    tool.connector_register_end_at_port(c, ConnectorSide::End, view(c).conn_ports[1]);
    tool.move_connection_end_to_port(c, ConnectorSide::End, view(c).conn_ports[1]);
    tool.editor.follow(element_ref(c));
    tool.redraw_moved();
    zoom_to(1.5);
    EXPECT_TRUE(std::isfinite(rec(c).start.log_y));
    // At 15 units a pass the limit leaves room for more than 6000 passes. It tells a bounded drift
    // from a runaway one and does not fix the number of passes.
    EXPECT_LT(std::abs(rec(c).start.log_y), 1e5);
}

TEST_F(Connectors, ZoomKeepsDockedEndsOnTheirPorts) {
    const BoxId rect = box("produktion", 100, 100);
    const ConnectorId line = connector("pushinfoconnector", 500, 500, 600, 500);
    // The bottom port of this box is at 100 + 200 / 2 = 200 across and 100 + 100 = 200 down, so
    // both coordinates become 300 at 150 %.
    dock(line, "end", tool.box_view(rect)->ports[2]);
    EXPECT_EQ(rec(line).end.log_x, 200);
    EXPECT_EQ(rec(line).end.log_y, 200);
    zoom_to(1.5);
    EXPECT_EQ(tool.canvas.coords(view(line).line)[2], 300);
    EXPECT_EQ(tool.canvas.coords(view(line).line)[3], 300);
    EXPECT_EQ(shown_image(opt(*view(line).symbol)).width(), 64);  // 67.5 -> bucket 64
    zoom_to(0.3);
    // The logical position must survive the way through 150 % and 30 % without picking up rounding
    // from the canvas.
    EXPECT_NEAR(rec(line).end.log_x, 200, 1e-9);
    EXPECT_NEAR(rec(line).end.log_y, 200, 1e-9);
}

// A redraw keeps the list of ports with docked ends; docking, undocking and
// deleting after one must reach the next.
TEST_F(Connectors, ZoomFollowsDockingChangesMadeSinceTheLastRedraw) {
    const BoxId rect = box("produktion", 100, 100);
    const BoxId other = box("produktion", 1000, 100);
    const ConnectorId line = connector("pushinfoconnector", 500, 500, 600, 500);
    // Writes the box position straight into the record, so the next zoom_to() is the first chance
    // for docked ends to catch up.
    auto move_box = [&](BoxId r, double dx) { tool.editor.box(r)->log_x += dx; };  // ends not told

    zoom_to(1.5);  // no port has a docked end yet
    dock(line, "end", tool.box_view(rect)->ports[2]);
    move_box(rect, 40);
    zoom_to(1.0);
    // The box's bottom port was at x 200; after the move by 40 the end must be at 240.
    EXPECT_NEAR(rec(line).end.log_x, 240, 1e-9);

    // The port item is looked up from the end's record, so this call has to come before the reset
    // that clears it.
    tool.connector_unregister_end_from_port(line, ConnectorSide::End, test::docked_port(tool, rec(line).end.port));
    rec(line).end.port.reset();
    dock(line, "start", tool.box_view(other)->ports[2]);
    move_box(rect, 40);
    // The other box has its bottom port at 1000 + 100 = 1100, so the start docked there must be at
    // 1140 after this move.
    move_box(other, 40);
    zoom_to(1.5);
    EXPECT_NEAR(rec(line).end.log_x, 240, 1e-9);   // free now: stays
    EXPECT_NEAR(rec(line).start.log_x, 1140, 1e-9);  // docked since: follows

    // The connector outlives the box it was docked at: its start stays where the port last was,
    // and the next redraw must not look for that port.
    tool.delete_element({ElementKind::Box, raw(other)});
    zoom_to(1.0);  // the deleted box's port records are gone from the list
    EXPECT_NEAR(rec(line).start.log_x, 1140, 1e-9);
}

TEST_F(Connectors, ProblemBoxComesWithADockedBoxConnector) {
    const BoxId rect = box("problem", 200, 300);
    ASSERT_EQ(tool.model.connectors.size(), 1u);
    const ConnectorId line = connector_ids(tool.model).front();
    const ConnectorData& r = rec(line);
    const BoxData& b = *tool.model.find_box(rect);
    EXPECT_EQ(r.type, "boxconnector");
    // The box is 160 wide, so its top port is at 200 + 80 = 280, 300. The connector starts 80 to
    // the left of and 80 above that port.
    EXPECT_EQ(std::vector<double>({r.start.log_x, r.start.log_y, r.end.log_x, r.end.log_y}), (std::vector<double>{200, 220, 280, 300}));
    EXPECT_EQ(test::docked_port(tool, r.end.port), tool.views.box(BoxId{b.id})->ports[0]);
    // The docking is recorded a second time as box id and port index, and both forms have to name
    // the same port.
    EXPECT_EQ(r.end_box_id, b.id);
    EXPECT_EQ(r.end_port_index, 0);
    EXPECT_FALSE(r.start.port);
    EXPECT_EQ(opt(tool.views.box(BoxId{b.id})->ports[0]).fill, "#00aa00");
    EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->end_dot).fill, "#00aa00");
    // The free start is left selected, shown in red with a thicker outline, while the docked end
    // and its port are green.
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::EndSelected);
    EXPECT_EQ(tool.connector_ui.selected_end, ConnectorSide::Start);
    EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->start_dot).fill, "#FF0000");
    EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->start_dot).width, 3);

    box("hinweis", 600, 300);
    EXPECT_EQ(tool.model.connectors.size(), 2u);
    for (const char* other : {"produktion", "steuerung", "info"}) box(other, 900, 300);
    // The count is still 2, so none of the three types in the loop brought a connector along.
    EXPECT_EQ(tool.model.connectors.size(), 2u);
}

TEST_F(Connectors, AutoConnectorStartStaysOneGridStepInsideTheWorld) {
    const BoxId rect = box("hinweis", 20, 20);
    const ConnectorData& r = rec(connector_ids(tool.model).front());
    // The usual start 80 above the box would be at 20 - 80 = -60, outside the world; it is held at
    // 20, level with the box's top edge.
    EXPECT_EQ(r.start.log_x, 20);
    EXPECT_EQ(r.start.log_y, 20);
    EXPECT_EQ(test::docked_port(tool, r.end.port), tool.box_view(rect)->ports[0]);
}

TEST_F(Connectors, ConnectionLineIsFoundFromAnyOfItsItems) {
    const ConnectorId line = connector("pushmaterialconnector", 100, 100, 300, 100);
    const ConnectorData& r = rec(line);
    // Covers both dots, circle, symbol, a label, a port and the arrowhead. Whichever of them is
    // hit, the same connector is found and its line stands for it.
    for (ItemId item : {tool.views.connector(ConnectorId{r.id})->start_dot, tool.views.connector(ConnectorId{r.id})->end_dot, tool.views.connector(ConnectorId{r.id})->mid_circle, *tool.views.connector(ConnectorId{r.id})->symbol, *tool.views.connector(ConnectorId{r.id})->top_label, tool.views.connector(ConnectorId{r.id})->conn_ports[1], *tool.views.connector(ConnectorId{r.id})->arrow}) {
        EXPECT_EQ(tool.connector_of_item(item), line) << item;
        EXPECT_EQ(tool.get_element_core_items(item), std::vector<ItemId>{view(line).line}) << item;
    }
    // An item of a box belongs to no connector, so the lookup comes back empty.
    EXPECT_FALSE(tool.connector_of_item(test::rect_of(tool, box("produktion", 500, 500))));
}

// Flows between the same two boxes share the boxes' ports: they are drawn
// apart (ends spread along the side, circles staggered along the lines),
// each with its own room for symbol and labels, and stay so through undo,
// moves, a save and an open; the file keeps the ports' centres.
TEST_F(Connectors, ParallelFlowsAreDrawnApartThroughUndoMovesSaveAndOpen) {
    const BoxId a = box("produktion", 100, 100), b = box("produktion", 700, 100);
    auto flow = [&](const char* type) {
        // Each flow is created away from the boxes and then docked at the same two ports: the
        // right one of a and the left one of b.
        const ConnectorId f = connector(type, 300, 500, 500, 500);
        dock(f, "start", tool.box_view(a)->ports[1]);
        dock(f, "end", tool.box_view(b)->ports[3]);
        return f;
    };
    // The comparisons are strict, so two rectangles that merely share an edge do not count as
    // overlapping.
    auto overlap = [](const Rect& p, const Rect& q) { return p.x1 < q.x2 && q.x1 < p.x2 && p.y1 < q.y2 && q.y1 < p.y2; };
    auto check_apart = [&](const std::string& when) {
        SCOPED_TRACE(when);
        // Ids and views are read anew on each call, because undo, redo, opening and deleting
        // change which flows exist.
        const std::vector<ConnectorId> flows = connector_ids(tool.model);
        const Rect box_a = *tool.canvas.bbox(tool.box_view(box_ids(tool.model)[0])->rect);
        const Rect box_b = *tool.canvas.bbox(tool.box_view(box_ids(tool.model)[1])->rect);
        auto parts = [&](ConnectorId f) {
            const ConnectorView& v = view(f);
            // Takes the circle and whichever labels the flow has. These rectangles must stay clear
            // of those of every other flow.
            std::vector<Rect> out{*tool.canvas.bbox(v.mid_circle)};
            for (const auto& label : {v.top_label, v.fifo_label, v.menge_label, v.haeufigkeit_label})
                if (label) out.push_back(*tool.canvas.bbox(*label));
            return out;
        };
        for (std::size_t i = 0; i < flows.size(); ++i) {
            const std::vector<double> li = tool.canvas.coords(view(flows[i]).line);
            // Each end on its box's side, off the corners.
            EXPECT_GT(li[1], box_a.y1);
            EXPECT_LT(li[1], box_a.y2);
            EXPECT_GT(li[3], box_b.y1);
            EXPECT_LT(li[3], box_b.y2);
            for (std::size_t j = i + 1; j < flows.size(); ++j) {
                const std::vector<double> lj = tool.canvas.coords(view(flows[j]).line);
                // Positions 1 and 3 are the heights of the two line ends. Both are checked, since
                // flows could be apart at one box and meet at the other.
                EXPECT_GE(std::fabs(li[1] - lj[1]), 20) << i << " " << j;
                EXPECT_GE(std::fabs(li[3] - lj[3]), 20) << i << " " << j;
                for (const Rect& p : parts(flows[i]))
                    for (const Rect& q : parts(flows[j])) EXPECT_FALSE(overlap(p, q)) << i << " " << j;
            }
        }
    };

    flow("pushinfoconnector");
    flow("pullinfoconnector");
    check_apart("two");
    {
        // The scope gathers creation and both dockings into one undo step. It has to be closed
        // before undo() is called, hence the block.
        EditScope edit(tool, "Verbinder");
        flow("pushinfoconnector");
    }
    check_apart("three");
    tool.undo();
    ASSERT_EQ(tool.model.connectors.size(), 2u);
    check_apart("three undone");
    tool.redo();
    ASSERT_EQ(tool.model.connectors.size(), 3u);
    check_apart("three redone");

    // Only b is selected, so one end of each flow moves with it while the other stays on a.
    tool.set_selection({tool.box_view(b)->rect});
    tool.move_selection_by_grid(0, 3);
    check_apart("moved");

    // The file holds the ports' centres; opened, it is drawn the same and
    // saves to the same text.
    const std::string saved = tool.get_state().dump();
    for (ConnectorId f : connector_ids(tool.model)) {
        const auto centre = test::drawn_port_centre(tool, tool.box_view(b)->ports[3]);
        // The drawn ends are spread along the side, but the record keeps the centre of the shared
        // port. Spreading belongs to the drawing alone and must not leak into the file.
        EXPECT_DOUBLE_EQ(rec(f).end.log_y, centre->second / tool.world.zoom_level);
    }
    std::vector<std::vector<double>> drawn;
    for (ConnectorId f : connector_ids(tool.model)) drawn.push_back(tool.canvas.coords(view(f).mid_circle));
    // The state goes through its text form, as it would through a file, rather than being handed
    // back as an object.
    ASSERT_TRUE(tool.load_state(nlohmann::ordered_json::parse(saved)));
    check_apart("opened");
    std::vector<std::vector<double>> reopened;
    for (ConnectorId f : connector_ids(tool.model)) reopened.push_back(tool.canvas.coords(view(f).mid_circle));
    // Compared without a tolerance: the placement is worked out again from the document and has to
    // give exactly the same circles.
    EXPECT_EQ(reopened, drawn);
    EXPECT_EQ(tool.get_state().dump(), saved);

    // One flow deleted: the others close up as two.
    tool.set_context_element({ElementKind::Connection, raw(connector_ids(tool.model)[1])});
    tool.conn_delete();
    check_apart("one deleted");
    const std::vector<double> first = tool.canvas.coords(view(connector_ids(tool.model)[0]).line);
    const std::vector<double> second = tool.canvas.coords(view(connector_ids(tool.model)[1]).line);
    // Left where they were, the remaining two would stand 40 or 80 apart, so a gap of 60 shows
    // that they were spread anew.
    EXPECT_DOUBLE_EQ(std::fabs(first[1] - second[1]), 60);  // three stood 40 apart on the 100 high side
}

// Opening a map and zooming it decode no symbol; painting decodes those
// drawn, and each symbol's box is that of the image it shows.
TEST_F(Connectors, SymbolsAreDecodedWhenFirstPainted) {
    ASSERT_TRUE(tool.open_path(QUOM_EXAMPLE_FILE));
    // The zoom makes the elements be laid out again, which needs the symbols' sizes but must not
    // need their pixels.
    tool.zoom_via_button(0.1);
    EXPECT_EQ(tool.symbols.decode_count(), 0u);
    QImage target(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    {
        // The painter lives in its own block so that painting on the image has ended before the
        // checks go on.
        QPainter painter(&target);
        render_canvas(tool.canvas, painter, {0, 0, 1600, 1000});
    }
    EXPECT_GT(tool.symbols.decode_count(), 0u);
    std::size_t symbols = 0;
    for (const ConnectorId line : connector_ids(tool.model)) {
        const ConnectorData& c = rec(line);
        const ConnectorView& v = view(line);
        // Connectors without a symbol, or whose symbol item has no image, have nothing to compare
        // and are skipped.
        if (!v.symbol || !has_image(opt(*v.symbol))) continue;
        ++symbols;
        const QImage shown = shown_image(opt(*v.symbol));
        ASSERT_FALSE(shown.isNull()) << c.symbol_key;
        // The box is known without decoding, so it could differ from the real image; width and
        // height must match what is finally shown.
        const Rect bbox = *tool.canvas.bbox(*v.symbol);
        EXPECT_DOUBLE_EQ(bbox.width(), shown.width()) << c.symbol_key;
        EXPECT_DOUBLE_EQ(bbox.height(), shown.height()) << c.symbol_key;
    }
    // Guards against a loop that skipped everything and so checked nothing.
    EXPECT_GT(symbols, 0u);
}

// The document alone says where ports and fixation points are; the drawing
// must put the port diamonds there at every level, or docked ends (placed
// from the document) stand off their ports on screen. The example map has
// boxes, circles, rhombs, flows docked on flows and fixed markers; three
// material flows between two boxes stagger their circles and ports, and a
// marker is fixed to the middle one.
TEST_F(Connectors, PortsAndFixationPointsAreDrawnWhereTheDocumentPutsThemAtEveryLevel) {
    ASSERT_TRUE(tool.open_path(test::fixture_path("../../examples/Beispiel-Wertstrom.quom")));
    {
        EditScope edit(tool, "Flüsse");
        const BoxId a = box("produktion", 100, 2000), b = box("produktion", 700, 2000);
        for (const char* type : {"pushmaterialconnector", "pullmaterialconnector", "pushmaterialconnector"}) {
            const ConnectorId f = connector(type, 300, 2400, 500, 2400);
            dock(f, "start", tool.box_view(a)->ports[1]);
            dock(f, "end", tool.box_view(b)->ports[3]);
        }
        tool.create_circlebox("engpass", 0, 0);
        const BoxId marker{tool.model.boxes.back().id};
        // The three flows were added last, so the second to last is the middle one.
        const ConnectorId middle = connector_ids(tool.model)[connector_ids(tool.model).size() - 2];
        const ConnectorPlacement placed = tool.connector_placement(rec(middle));
        // If the circle sat at the plain midpoint, the checks below would pass without the
        // staggering being taken into account.
        ASSERT_NE(placed.my, (rec(middle).start.log_y + rec(middle).end.log_y) / 2);  // staggered
        const auto west = *flow_fixation_point(rec(middle), placed.mx, placed.my, "W");
        // The marker is put 3 to the right of and 2 above the point, so fixing it has to move it
        // onto the point.
        tool.editor.move_to(element_ref(marker), west.first + 3, west.second - 2);
        tool.fix_marker_to_nearest_point(marker);
        ASSERT_TRUE(tool.model.find_box(marker)->is_marker_fixated);
    }
    // The levels go down, up and back to 1, so anything left over from one level would show at a
    // later one.
    for (double level : {1.0, 0.7, 0.1, 1.1, 2.5, 4.0, 1.0}) {
        tool.zoom_to(level);
        // The level is read back from the tool, so the checks use the one in force rather than the
        // one asked for.
        const double z = tool.world.zoom_level;
        SCOPED_TRACE("zoom " + std::to_string(z));
        std::size_t ports = 0;
        // Compares one port in the document with its diamond on the canvas. A failed ASSERT leaves
        // only this lambda, so the remaining ports are still checked.
        auto check_port = [&](ElementRef owner, int index, ItemId item) {
            const auto logical = tool.port_position_of(PortRef{owner, index});
            const auto drawn = test::drawn_port_centre(tool, item);
            ASSERT_TRUE(logical && drawn);
            // The tolerance grows with the coordinate, as rounding does: 1e-9 up to 1, but 8e-6
            // for a port drawn at 8000.
            EXPECT_NEAR(drawn->first, logical->first * z, 1e-9 * std::max(1.0, drawn->first));
            EXPECT_NEAR(drawn->second, logical->second * z, 1e-9 * std::max(1.0, drawn->second));
            ++ports;
        };
        for (const BoxData& b : tool.model.boxes)
            for (int i = 0; i < 4; ++i) check_port(element_ref(BoxId{b.id}), i, tool.box_view(BoxId{b.id})->ports[static_cast<std::size_t>(i)]);
        for (const RhombData& r : tool.model.rhombs)
            for (int i = 0; i < 4; ++i)
                check_port({ElementKind::Rhomb, r.dict_rhomb_id}, i, tool.views.rhomb(r.dict_rhomb_id)->ports[static_cast<std::size_t>(i)]);
        for (const ConnectorData& c : tool.model.connectors) {
            const ConnectorView& v = view(ConnectorId{c.id});
            // The number of ports depends on the type, two for material flows and none for others,
            // so it is taken from the view.
            for (int i = 0; i < static_cast<int>(v.conn_ports.size()); ++i)
                check_port(element_ref(ConnectorId{c.id}), i, v.conn_ports[static_cast<std::size_t>(i)]);
            // Every docked end on its port, in the document and on screen.
            for (const ConnectorEnd* end : {&c.start, &c.end}) {
                // A free end belongs on no port, so there is nothing to compare.
                if (!end->port) continue;
                const auto at = *tool.port_position_of(*end->port);
                EXPECT_NEAR(end->log_x, at.first, 1e-6);
                EXPECT_NEAR(end->log_y, at.second, 1e-6);
            }
        }
        // Guards against a map that opened with few elements, where the loops above would check
        // next to nothing.
        EXPECT_GT(ports, 70u);
        // Fixed markers on their targets' points.
        std::size_t fixed = 0;
        // Markers are kept in the list of boxes; those not fixed to anything are passed over.
        for (const BoxData& m : tool.model.boxes) {
            if (!m.is_marker_fixated) continue;
            std::optional<std::pair<double, double>> point;
            // The id alone is not enough: boxes and connectors are numbered separately, so the
            // same number can occur in both. The target type below decides where to look it up.
            const long long target = *fixed_target_id(m);
            if (*m.fixated_target_type == "box") point = fixation_point(*tool.model.find_box(BoxId{static_cast<int>(target)}), *m.fixpoint_key);
            else if (*m.fixated_target_type == "rhomb") point = fixation_point(*tool.model.find_rhomb(static_cast<int>(target)), *m.fixpoint_key);
            else {
                const ConnectorData& c = *tool.model.find_connector(ConnectorId{static_cast<int>(target)});
                // A flow's fixation points go with its circle as placed, which for staggered flows
                // is not the midpoint of the ends, so the placement has to be worked out first.
                const ConnectorPlacement placed = tool.connector_placement(c);
                point = flow_fixation_point(c, placed.mx, placed.my, *m.fixpoint_key);
            }
            ASSERT_TRUE(point);
            EXPECT_NEAR(m.log_x, point->first, 1e-9);
            EXPECT_NEAR(m.log_y, point->second, 1e-9);
            ++fixed;
        }
        // One of these is the marker fixed above; the others come from the example map.
        EXPECT_GE(fixed, 4u);
    }
}
