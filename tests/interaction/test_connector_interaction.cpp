/*
 * Drives a ValueStreamTool through its canvas press, motion and release handlers, then checks
 * where connector ends dock, what is selected and how the items are coloured. GoogleTest builds a
 * new fixture for each test, so a test starts with one box and adds its own connectors. Gestures
 * within a test share the tool's state: docking one end leaves the other selected, and that
 * selection changes what the next press does. For this reason many tests call
 * connector_reset_state between gestures. Pointer positions and stored coordinates use the same
 * numbers, so the figures can be compared directly.
 */
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"
#include "support/DiagramBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quom;

namespace {

struct ConnectorGestures : ::testing::Test {
    // Members are built in declaration order and destroyed in reverse. The temporary app data and
    // the platform must stay above the tool, which is constructed with them already in place.
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    BoxId rect{};  // a "produktion" box at (100, 100), 200 x 100

    ConnectorGestures() {
        tool.canvas.set_viewport_size(1600, 1000);
        auto defs = get_box_field_definitions(tool.fields, "produktion");
        // The loop starts at 1, so the first field definition keeps the rule it has; the later
        // ones become "editieren" before the box is created.
        for (size_t i = 1; i < defs.size(); ++i)
            tool.fields.field_visibility_rules["produktion"][defs[i].field_id] = "editieren";
        rect = box(100, 100);
    }

    BoxId box(double x, double y) {
        tool.create_box("produktion", x, y);
        // The id is read from the back of the model's list, so this relies on create_box having
        // just appended the new box there.
        return BoxId{tool.model.boxes.back().id};
    }
    // With the box at (100, 100), index 0 is the top port at (200, 100), 1 the right one at (300,
    // 180) and 2 the bottom one at (200, 200). Once a test moves the box, those pointer positions
    // no longer hit the ports.
    ItemId port(int index) { return tool.box_view(rect)->ports[index]; }
    ConnectorId connector(const std::string& type, double x1, double y1, double x2, double y2) {
        return test::add_connector(tool, type, x1, y1, x2, y2);
    }
    // Returns the live record, so a test that keeps the reference sees the effect of later
    // gestures. The id must belong to an existing connector, because the lookup result is
    // dereferenced unchecked.
    ConnectorData& rec(ConnectorId line) { return *tool.editor.connector(line); }
    const ConnectorView& view(ConnectorId line) { return *tool.connector_view(line); }
    const ItemOptions& opt(ItemId item) { return *tool.canvas.options(item); }

    void press(double x, double y) { tool.on_canvas_button_press({.x = x, .y = y}); }
    void move(double x, double y) { tool.on_canvas_motion({.x = x, .y = y}); }
    void release(double x, double y) { tool.on_canvas_button_release({.x = x, .y = y}); }
    void click(double x, double y) {
        press(x, y);
        release(x, y);
    }
    // Sends two motions, one half way and one at the target, so that a gesture handles a step in
    // between before the release. From (560, 340) to (202, 101) the first motion is at (381,
    // 220.5).
    void drag(std::pair<double, double> from, std::pair<double, double> to) {
        press(from.first, from.second);
        move((from.first + to.first) / 2, (from.second + to.second) / 2);
        move(to.first, to.second);
        release(to.first, to.second);
    }

    // An end is docked exactly when its port field is set, and then its pair
    // is listed at that port and at no other.
    void expect_docking_invariant() {
        for (ConnectorId line : connector_ids(tool.model)) {
            for (const char* end : {"start", "end"}) {
                const auto field = tool.connector_get_end_port(line, side_named(end));
                // Two counts are needed: an entry left behind at an old port gives listed 2 with
                // listed_at_field 1, while an end listed only at a wrong port gives 1 and 0.
                // Counting instead of searching also exposes duplicates within one port's list.
                int listed = 0, listed_at_field = 0;
                for (const auto& [port, link] : tool.reg.port_links) {
                    const auto n = std::count(link.connections.begin(), link.connections.end(),
                                              std::pair<ConnectorId, std::string>{line, end});
                    listed += static_cast<int>(n);
                    if (field && tool.views.port_item(port) == field) listed_at_field += static_cast<int>(n);
                }
                SCOPED_TRACE(std::to_string(raw(line)) + " " + end);
                EXPECT_EQ(listed, field ? 1 : 0);
                EXPECT_EQ(listed_at_field, field ? 1 : 0);
            }
        }
    }
};

}  // namespace

TEST_F(ConnectorGestures, DraggingAFreeEndOntoABoxPortDocksItAndSelectsTheOtherEnd) {
    const ConnectorId line = connector("pushmaterialconnector", 400, 300, 560, 340);
    // The release is 2 units right of and 1 below the port's centre; the end must still take the
    // exact centre (200, 100).
    drag({560, 340}, {202, 101});  // released within the top port at (200, 100)
    const ConnectorData& r = rec(line);
    EXPECT_EQ(test::docked_port(tool, r.end.port), port(0));
    EXPECT_EQ(r.end_box_id, raw(rect));
    EXPECT_EQ(r.end_port_index, 0);
    EXPECT_EQ(std::make_pair(r.end.log_x, r.end.log_y), std::make_pair(200.0, 100.0));
    EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->end_dot).fill, "#00aa00");
    EXPECT_EQ(opt(port(0)).fill, "#00aa00");
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::EndSelected);
    // Docking the end passes the selection to the start, which is still free and therefore shown
    // in plain red.
    EXPECT_EQ(tool.connector_ui.selected_end, ConnectorSide::Start);
    EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->start_dot).fill, "#FF0000");
    EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->mid_circle).outline, "#FF0000");
    expect_docking_invariant();

    // A click on another port docks the selected start too; nothing stays selected.
    click(300, 180);
    // The selected start was docked by a press and release on the port alone, with no drag of its
    // dot.
    EXPECT_EQ(test::docked_port(tool, r.start.port), port(1));
    EXPECT_EQ(r.start_port_index, 1);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
    EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->start_dot).fill, "#00aa00");
    EXPECT_EQ(opt(tool.views.connector(ConnectorId{r.id})->start_dot).width, 1);
    expect_docking_invariant();

    // Moving the box drags both ends along.
    drag({150, 140}, {190, 160});
    // The box moves by (40, 20), so the end goes from (200, 100) to (240, 120) and the start from
    // (300, 180) to (340, 200).
    EXPECT_EQ(std::make_pair(r.end.log_x, r.end.log_y), std::make_pair(240.0, 120.0));
    EXPECT_EQ(std::make_pair(r.start.log_x, r.start.log_y), std::make_pair(340.0, 200.0));
}

TEST_F(ConnectorGestures, ADotDragsFromSixUnitsAndLeavesItsPortAtOnce) {
    const ConnectorId line = connector("pullinfoconnector", 400, 300, 560, 340);
    drag({560, 340}, {200, 100});
    // Without the reset the start would still be selected, and the next press on a port would act
    // on that selection.
    tool.connector_reset_state();
    ASSERT_EQ(test::docked_port(tool, rec(line).end.port), port(0));

    press(200, 100);
    // The offset (3, 4) has length 5, one short of the threshold, so the end stays docked and the
    // port stays green.
    move(203, 104);  // 5 units
    EXPECT_EQ(test::docked_port(tool, rec(line).end.port), port(0));
    EXPECT_EQ(opt(port(0)).fill, "#00aa00");
    move(200, 106);  // 6 units
    // The port is given up during the motion that reaches the threshold, not at the release.
    EXPECT_FALSE(rec(line).end.port);
    EXPECT_EQ(opt(port(0)).fill, "#000000");
    EXPECT_EQ(rec(line).end.log_y, 106);
    expect_docking_invariant();
    // Dropped on empty space: back onto the old port, which turns green again.
    move(700, 700);
    release(700, 700);
    EXPECT_EQ(test::docked_port(tool, rec(line).end.port), port(0));
    EXPECT_EQ(std::make_pair(rec(line).end.log_x, rec(line).end.log_y), std::make_pair(200.0, 100.0));
    EXPECT_EQ(opt(port(0)).fill, "#00aa00");
    // After a failed drop the dragged end itself stays selected; only a successful docking hands
    // the selection to the other end.
    EXPECT_EQ(tool.connector_ui.selected_end, ConnectorSide::End);
    expect_docking_invariant();
}

TEST_F(ConnectorGestures, InvalidDropsPutTheEndBack) {
    const ConnectorId line = connector("pushmaterialconnector", 400, 300, 560, 300);
    // Start docked at the box's right port (300, 180).
    drag({400, 300}, {300, 180});
    tool.connector_reset_state();
    const std::vector<std::pair<std::pair<double, double>, const char*>> drops = {
        {{700, 700}, "empty space"},
        {{300, 180}, "the port of the other end"},
        // With the end at (300, 330) the midpoint is (300, 255) and the
        // connector's own bottom port lies 75 below it, under the pointer.
        {{300, 330}, "its own bottom port"},
    };
    for (const auto& [to, what] : drops) {
        SCOPED_TRACE(what);
        // Each pass grabs the end at (560, 300), so it depends on the previous pass having put it
        // back there.
        drag({560, 300}, to);
        EXPECT_FALSE(rec(line).end.port);
        EXPECT_EQ(std::make_pair(rec(line).end.log_x, rec(line).end.log_y), std::make_pair(560.0, 300.0));
        EXPECT_EQ(test::docked_port(tool, rec(line).start.port), port(1));
        tool.connector_reset_state();
        expect_docking_invariant();
    }
}

TEST_F(ConnectorGestures, RedockingMovesTheEndToTheBackOfTheNewPortsList) {
    const ConnectorId a = connector("pullmaterialconnector", 400, 300, 560, 300);
    const ConnectorId b = connector("pullinfoconnector", 400, 500, 560, 500);
    drag({560, 300}, {200, 100});
    tool.connector_reset_state();
    drag({560, 500}, {200, 100});
    tool.connector_reset_state();
    // A reference to the live list, so the comparisons below see the changes made by each
    // re-docking without fetching it again.
    auto& top = tool.reg.port_links[*tool.views.port_of(port(0))].connections;
    EXPECT_EQ(top.size(), 2u);

    // A's end: selected through its port, then a click on the bottom port re-docks it.
    tool.connector_select_end(a, ConnectorSide::End, ConnectorActivation::Dot);
    click(200, 200);
    EXPECT_EQ(test::docked_port(tool, rec(a).end.port), port(2));
    EXPECT_EQ(top, (std::vector<std::pair<ConnectorId, std::string>>{{b, "end"}}));
    EXPECT_EQ(opt(port(0)).fill, "#00aa00");  // b is still there
    expect_docking_invariant();

    // The end must be selected again: docking it at the bottom port moved the selection to the
    // free start, which the next click would otherwise dock.
    tool.connector_select_end(a, ConnectorSide::End, ConnectorActivation::Dot);
    click(200, 100);
    EXPECT_EQ(top, (std::vector<std::pair<ConnectorId, std::string>>{{b, "end"}, {a, "end"}}));
    // The bottom port held only this end, so it turns black once the end leaves.
    EXPECT_EQ(opt(port(2)).fill, "#000000");
    expect_docking_invariant();
}

TEST_F(ConnectorGestures, ClicksOnAPortWithSeveralEndsStepThroughThem) {
    std::vector<ConnectorId> lines;
    for (double y : {300.0, 400.0, 500.0}) {
        lines.push_back(connector("pushinfoconnector", 400, y, 560, y));
        drag({560, y}, {200, 100});
        tool.connector_reset_state();
    }
    expect_docking_invariant();
    for (int i = 0; i < 4; ++i) {
        click(200, 100);
        SCOPED_TRACE(i);
        EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::EndSelected);
        EXPECT_EQ(tool.connector_ui.connection_id, lines[static_cast<size_t>(i % 3)]);
        EXPECT_EQ(tool.connector_ui.selected_end, ConnectorSide::End);
        // Selected and docked: green inside, red ring.
        const ItemId dot = view(lines[static_cast<size_t>(i % 3)]).end_dot;
        EXPECT_EQ(opt(dot).fill, "#00aa00");
        EXPECT_EQ(opt(dot).outline, "#FF0000");
    }
    expect_docking_invariant();
}

TEST_F(ConnectorGestures, TheMiddleCircleDragsAFreeConnectorAfterTwentyUnits) {
    const ConnectorId line = connector("pullmaterialconnector", 400, 300, 600, 300);
    press(500, 300);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::ConnectorSelected);
    EXPECT_EQ(opt(view(line).mid_circle).outline, "#FF0000");
    EXPECT_EQ(opt(view(line).mid_circle).width, 2);
    move(519, 319);
    // The pointer is about 26.9 units from the press, yet nothing moves: the threshold applies to
    // each axis separately, and both offsets are 19.
    EXPECT_EQ(rec(line).start.log_x, 400);
    move(520, 300);
    // Once the drag starts, the whole offset from the press counts, not just the part beyond the
    // threshold: 400 + 20 = 420.
    EXPECT_EQ(rec(line).start.log_x, 420);
    move(533, 311);  // unsnapped while moving
    EXPECT_EQ(std::make_pair(rec(line).start.log_x, rec(line).start.log_y), std::make_pair(433.0, 311.0));
    release(533, 311);
    // The release snaps to the 20-unit grid: 433 becomes 440, 633 becomes 640 and 311 becomes 320.
    EXPECT_EQ(std::vector<double>({rec(line).start.log_x, rec(line).start.log_y, rec(line).end.log_x, rec(line).end.log_y}),
              (std::vector<double>{440, 320, 640, 320}));
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
    EXPECT_EQ(opt(view(line).mid_circle).outline, "#969696");
}

TEST_F(ConnectorGestures, ADockedConnectorNeverMovesAsAWhole) {
    const ConnectorId line = connector("pullmaterialconnector", 400, 300, 600, 300);
    drag({600, 300}, {300, 180});
    tool.connector_reset_state();
    const double x1 = rec(line).start.log_x;
    // With the end docked at (300, 180) the midpoint is (350, 240). The drag of (50, 60) is well
    // past the twenty-unit threshold, so only the docking holds the connector still.
    drag({350, 240}, {400, 300});  // middle circle
    EXPECT_EQ(rec(line).start.log_x, x1);
    tool.connector_reset_state();
    // (390, 288) lies nine tenths of the way from (300, 180) to (400, 300), on the line but away
    // from the circle and the end dot.
    drag({390, 288}, {430, 330});  // line
    EXPECT_EQ(rec(line).start.log_x, x1);
    EXPECT_FALSE(tool.ui.gesture);
}

TEST_F(ConnectorGestures, ClicksOnCircleAndLineSelectAndDeselect) {
    const ConnectorId free_line = connector("pullinfoconnector", 400, 600, 600, 600);
    click(500, 600);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::ConnectorSelected);
    click(500, 600);  // again: still selected
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::ConnectorSelected);
    EXPECT_EQ(tool.connector_ui.connection_id, free_line);

    const ConnectorId docked = connector("pullinfoconnector", 400, 300, 600, 300);
    drag({600, 300}, {300, 180});
    EXPECT_EQ(tool.connector_ui.selected_end, ConnectorSide::Start);
    // With an end selected a click on the line keeps only the connector selected...
    click(390, 288);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::ConnectorSelected);
    EXPECT_EQ(tool.connector_ui.connection_id, docked);
    // The start dot was red while that end was selected; it is free, so it goes back to black, not
    // green.
    EXPECT_EQ(opt(view(docked).start_dot).fill, "#000000");
    // ...and a second click deselects the docked connector.
    click(390, 288);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
    // A free connector's line grabbed and clicked is selected.
    click(420, 600);
    // (420, 600) is on the line but clear of the middle circle at (500, 600), so this selects
    // through the line itself.
    EXPECT_EQ(tool.connector_ui.connection_id, free_line);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::ConnectorSelected);
}

TEST_F(ConnectorGestures, WithAConnectorSelectedAPressOnABoxPortChangesNothing) {
    const ConnectorId line = connector("pullinfoconnector", 400, 300, 600, 300);
    click(500, 300);
    ASSERT_EQ(tool.connector_ui.mode, ConnectorMode::ConnectorSelected);
    // The press lands on the box's top port. It must neither drag the box by (60, 60) nor dock an
    // end, since no single end is selected.
    drag({200, 100}, {260, 160});
    EXPECT_EQ(tool.model.find_box(rect)->log_x, 100);
    EXPECT_EQ(tool.connector_ui.connection_id, line);
    EXPECT_FALSE(rec(line).start.port);
    EXPECT_FALSE(rec(line).end.port);
}

TEST_F(ConnectorGestures, AFreeConnectorMovesByItsLineAndSnapsEachEnd) {
    const ConnectorId line = connector("pullinfoconnector", 100, 400, 320, 400);  // 11 steps wide
    press(150, 400);
    move(171, 400);
    // Midpoint 210 + 21 snaps to 240: both ends shift by 30.
    EXPECT_EQ(std::make_pair(rec(line).start.log_x, rec(line).end.log_x), std::make_pair(130.0, 350.0));
    release(171, 400);
    // 130 and 350 lie exactly between two grid lines and go to the even step: 6 x 20 = 120 and 18
    // x 20 = 360. The connector therefore grows from 220 to 240 units.
    EXPECT_EQ(std::make_pair(rec(line).start.log_x, rec(line).end.log_x), std::make_pair(120.0, 360.0));
}

TEST_F(ConnectorGestures, APaletteConnectorFollowsThePointerWithItsEnd) {
    tool.ui.armed_element_type = "pushmaterialconnector";
    press(400, 300);
    // Has to stop the test on failure, because the next line takes the front of the id list.
    ASSERT_EQ(tool.model.connectors.size(), 1u);
    const ConnectorId line = connector_ids(tool.model).front();
    EXPECT_EQ(std::vector<double>({rec(line).start.log_x, rec(line).start.log_y, rec(line).end.log_x, rec(line).end.log_y}),
              (std::vector<double>{400, 300, 560, 340}));
    EXPECT_EQ(tool.connector_ui.selected_end, ConnectorSide::End);
    EXPECT_EQ(opt(view(line).end_dot).fill, "#FF0000");
    move(300, 200);
    // The end jumps to the pointer although the press was at the start. Adding the pointer's
    // offset to the end would have given (460, 240) instead.
    EXPECT_EQ(std::make_pair(rec(line).end.log_x, rec(line).end.log_y), std::make_pair(300.0, 200.0));
    move(201, 99);
    release(201, 99);
    EXPECT_EQ(test::docked_port(tool, rec(line).end.port), port(0));
    expect_docking_invariant();
}

TEST_F(ConnectorGestures, GroupMovesCarryFreeConnectorsAndDockedEndsFollowPorts) {
    const ConnectorId free_line = connector("pullinfoconnector", 400, 500, 600, 500);
    const ConnectorId docked = connector("pullinfoconnector", 500, 300, 700, 300);
    drag({500, 300}, {300, 180});
    tool.connector_reset_state();
    // Rubber band around the box and both connectors.
    drag({60, 40}, {760, 560});
    // A connector counts as selected in a group through its line item, not through its dots or
    // circle.
    ASSERT_EQ(tool.ui.selected_items.count(view(free_line).line), 1u);
    ASSERT_EQ(tool.ui.selected_items.count(view(docked).line), 1u);
    EXPECT_EQ(opt(view(free_line).line).fill, "#FF0000");

    drag({150, 150}, {183, 150});
    // The pointer moves 33 units and the box would stand at 133, which snaps to 140; the free
    // connector takes the same shift of 40.
    EXPECT_EQ(std::make_pair(rec(free_line).start.log_x, rec(free_line).end.log_x), std::make_pair(440.0, 640.0));
    // The docked connector moved only its docked end, with the box.
    EXPECT_EQ(rec(docked).start.log_x, 340);
    EXPECT_EQ(rec(docked).end.log_x, 700);
    // Dropping the group also ends its selection, so the line returns to its normal colour.
    EXPECT_TRUE(tool.ui.selected_items.empty());
    EXPECT_EQ(opt(view(free_line).line).fill, "#969696");
}
