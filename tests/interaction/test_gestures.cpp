#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/GestureMap.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quom;

namespace {

using test::Map;

// A base class rather than a member: bases are built in the order listed and before any member of
// Gestures, so the data folder is in place when Map is constructed.
struct WithAppData {
    test::TempAppData appdata;
};
// The user data file is set aside before the map's tool reads it.
struct Gestures : ::testing::Test, WithAppData, Map {};

// The press point is a function of the map, not a fixed pair, because each run below builds its
// own map and has to read the position from that map's items.
struct GestureCase {
    const char* name;
    bool group;  // the two boxes c and d selected first
    std::function<std::pair<double, double>(Map&)> press;
};

}  // namespace

// Every gesture, cut off, leaves the saved diagram exactly as it
// was before the press; a right press while it runs does nothing; and the
// same gesture done again right after works at once.
TEST_F(Gestures, InterruptedGesturesLeaveNothingBehind) {
    const GestureCase cases[] = {
        {"box", false, [](Map& t) { return t.centre(t.shape(t.single)); }},
        {"group", true, [](Map& t) { return t.centre(t.shape(t.c)); }},
        {"fixed marker", false, [](Map& t) { return t.centre(t.shape(t.fixed_marker)); }},
        {"free marker", false, [](Map& t) { return t.centre(t.shape(t.free_marker)); }},
        {"docked end", false, [](Map& t) { return t.centre(t.conn_view(t.docked_flow).end_dot); }},
        {"free end", false, [](Map& t) { return t.centre(t.conn_view(t.free_flow).end_dot); }},
        {"middle circle", false, [](Map& t) { return t.centre(t.conn_view(t.free_flow).mid_circle); }},
        {"frame resize", false, [](Map& t) { return t.centre(t.tool.views.frame(t.frame)->handles[3]); }},
        {"swimlane resize", false,
         [](Map& t) { return t.centre(t.tool.views.swimlane(t.lane)->handle); }},
        {"meander resize", false,
         [](Map& t) { return t.centre(t.tool.views.meander(t.meander)->handle_end); }},
    };
    // Escape, and what the shell does when the focus, the pointer grab or the
    // release went elsewhere.
    const std::pair<const char*, std::function<void(Map&)>> interruptions[] = {
        {"escape", [](Map& t) { t.tool.on_escape(); }},
        {"focus lost", [](Map& t) { t.tool.cancel_gesture(); }},
    };
    for (const GestureCase& g : cases) {
        for (const auto& [how, interrupt] : interruptions) {
            const std::string what = std::string(g.name) + ", " + how;
            auto fresh = std::make_unique<Map>();
            Map& t = *fresh;
            ASSERT_TRUE(t.box(t.fixed_marker).is_marker_fixated);
            ASSERT_TRUE(t.conn(t.docked_flow).start.port && t.conn(t.docked_flow).end.port);
            if (g.group) t.tool.set_selection({t.shape(t.c), t.shape(t.d)});
            const std::string before = t.saved();
            const auto [x, y] = g.press(t);
            t.tool.on_canvas_button_press({.x = x, .y = y});
            t.tool.on_canvas_motion({.x = x + 50, .y = y + 10});
            t.tool.on_canvas_motion({.x = x + 110, .y = y + 70});
            ASSERT_NE(t.changed_since(before), "") << what << ": the gesture moved nothing";
            t.tool.on_canvas_right_click({.x = x + 110, .y = y + 70});
            EXPECT_EQ(t.menus, 0) << what;
            EXPECT_TRUE(t.tool.gesture_in_progress()) << what;
            interrupt(t);
            // The button may still be held: further motion and the release change nothing.
            if (std::string(how) == "escape") {
                t.tool.on_canvas_motion({.x = x + 150, .y = y + 90});
                t.tool.on_canvas_button_release({.x = x + 150, .y = y + 90});
            }
            EXPECT_EQ(t.changed_since(before), "") << what;
            t.expect_idle(what);
            EXPECT_EQ(t.tool.canvas.options(*t.box_shown(t.fixed_marker).circle_ring)->outline, COLOR_MARKER_RING_FIXED_ON_SCREEN)
                << what;

            if (g.group) t.tool.set_selection({t.shape(t.c), t.shape(t.d)});
            t.tool.on_canvas_button_press({.x = x, .y = y});
            t.tool.on_canvas_motion({.x = x + 50, .y = y + 10});
            t.tool.on_canvas_motion({.x = x + 110, .y = y + 70});
            EXPECT_NE(t.changed_since(before), "") << what << ": the next gesture did nothing";
            t.tool.on_canvas_button_release({.x = x + 110, .y = y + 70});
            t.expect_idle(what);
        }
    }
}

TEST_F(Gestures, CancelledDockedEndIsDockedAgainOnItsPort) {
    const auto [x, y] = centre(conn_view(docked_flow).end_dot);
    tool.on_canvas_button_press({.x = x, .y = y});
    tool.on_canvas_motion({.x = x + 40, .y = y + 230});
    ASSERT_FALSE(conn(docked_flow).end.port.has_value());
    tool.on_escape();
    EXPECT_EQ(test::docked_port(tool, conn(docked_flow).end.port), box_shown(b).ports[3]);
    EXPECT_EQ(tool.canvas.options(conn_view(docked_flow).end_dot)->fill, COLOR_DOTS_GREEN);
    EXPECT_EQ(tool.canvas.options(box_shown(b).ports[3])->fill, COLOR_DOTS_GREEN);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
}

// A cancel takes back the gesture and nothing before it: an element its
// press inserted stays where it was placed, and a change made outside any
// step before the press is kept and becomes part of the press's step.
TEST_F(Gestures, CancelKeepsWhatCameBeforeTheGesture) {
    tool.on_element_drag_start(13, 10, 10);  // "Push-Infofluss"
    tool.on_global_drag_end(10, 10);
    const std::size_t flows = tool.model.connectors.size();
    const std::size_t steps = tool.history.undo_count();
    tool.on_canvas_button_press({.x = 1000, .y = 150});
    ASSERT_EQ(tool.model.connectors.size(), flows + 1);
    const ConnectorId added{tool.model.connectors.back().id};
    const ConnectorData placed = conn(added);
    tool.on_canvas_motion({.x = 1100, .y = 300});
    ASSERT_NE(conn(added).end.log_x, placed.end.log_x);
    tool.on_escape();
    tool.on_canvas_button_release({.x = 1100, .y = 300});
    ASSERT_TRUE(tool.model.contains(added));
    EXPECT_EQ(conn(added), placed);
    EXPECT_EQ(tool.history.undo_count(), steps + 1);
    tool.undo();
    EXPECT_FALSE(tool.model.contains(added));

    tool.editor.move_to(element_ref(single), 140, 400);
    tool.update_box_canvas_geometry(single);
    const auto [x, y] = centre(shape(d));
    tool.on_canvas_button_press({.x = x, .y = y});
    tool.on_canvas_motion({.x = x + 100, .y = y + 60});
    tool.cancel_gesture();
    EXPECT_EQ(box(single).log_x, 140);
    EXPECT_EQ(box(d).log_x, 1200);
    ASSERT_EQ(tool.history.undo_count(), steps + 1);
    tool.undo();
    EXPECT_EQ(box(single).log_x, 100);
}

// The ends at a port are stepped through in the order they are listed: a
// cancelled drag of one of them off the port lists it where it was.
TEST_F(Gestures, CancelledEndDragKeepsTheOrderOfThePortsEnds) {
    for (int i = 0; i < 2; ++i) {
        tool.create_connector("pushinfoconnector", 300, 600 + 100 * i, 460, 640 + 100 * i);
        tool.connector_snap_selected_end_to_port(box_shown(b).ports[3]);
        tool.connector_reset_state();
    }
    const ItemId port = box_shown(b).ports[3];
    const auto listed = tool.docked_at(port)->connections;
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_EQ(listed.front().first, docked_flow);
    // The first click on the port selects its first end, the next press grabs that end.
    const auto [px, py] = centre(port);
    tool.on_canvas_button_press({.x = px, .y = py});
    tool.on_canvas_button_release({.x = px, .y = py});
    ASSERT_EQ(tool.connector_ui.connection_id, docked_flow);
    const auto [x, y] = centre(conn_view(docked_flow).end_dot);
    tool.on_canvas_button_press({.x = x, .y = y});
    tool.on_canvas_motion({.x = x + 40, .y = y + 230});
    ASSERT_FALSE(conn(docked_flow).end.port.has_value());
    tool.on_escape();
    EXPECT_EQ(tool.docked_at(port)->connections, listed);
}

TEST_F(Gestures, EscapeWithoutAGestureDisarmsAndDeselects) {
    tool.on_element_drag_start(0, 10, 10);
    tool.on_global_drag_end(10, 10);
    tool.set_selection({shape(a), shape(b)});
    tool.connector_activate_connection(free_flow, ConnectorActivation::MidCircle);
    ASSERT_TRUE(tool.ui.armed_element_type.has_value());
    tool.on_escape();
    EXPECT_FALSE(tool.ui.armed_element_type.has_value());
    EXPECT_TRUE(tool.ui.selected_items.empty());
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
    EXPECT_EQ(tool.canvas.options(conn_view(free_flow).mid_circle)->outline, COLOR_CONNECTOR_CIRCLES);
}

TEST_F(Gestures, ArrowsMoveTheSelectionWithDockedEndsAndFixedMarkers) {
    tool.set_selection({shape(a)});
    const double marker_x = box(fixed_marker).log_x, end_x = conn(docked_flow).start.log_x;
    tool.move_selection_by_grid(1, 0);
    EXPECT_EQ(box(a).log_x, 120);
    EXPECT_EQ(conn(docked_flow).start.log_x, end_x + 20);
    EXPECT_EQ(box(fixed_marker).log_x, marker_x + 20);
    EXPECT_TRUE(box(fixed_marker).is_marker_fixated);
    tool.move_selection_by_grid(0, 5);  // Shift: five steps
    EXPECT_EQ(box(a).log_y, 200);
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{shape(a)});
    // Never past the bounds of a single drag.
    tool.move_selection_by_grid(-5, -5);
    tool.move_selection_by_grid(-5, -5);
    EXPECT_EQ(box(a).log_x, 20);
    EXPECT_EQ(box(a).log_y, 20);
    EXPECT_EQ(conn(docked_flow).start.log_x, end_x - 80);
}

TEST_F(Gestures, GroupMovesStopWhereTheirFirstElementMeetsItsBound) {
    // Two boxes dragged 480 px left end with the left one at the bound.
    tool.set_selection({shape(a), shape(b)});
    const double gap = box(b).log_x - box(a).log_x;
    const auto [x, y] = centre(shape(a));
    drag({{x, y}, {x - 240, y}, {x - 480, y}});
    EXPECT_EQ(box(a).log_x, 20);
    EXPECT_EQ(box(b).log_x, 20 + gap);
    EXPECT_EQ(conn(docked_flow).start.log_x, centre(box_shown(a).ports[1]).first);
    EXPECT_TRUE(tool.ui.selected_items.empty());

    // A rhomb's centre stays at 60 or more: it stops the boxes with it.
    const int rhomb = tool.create_rhomb("raute_material", 140, 1400);
    tool.set_selection({shape(c), shape(d), tool.views.rhomb(rhomb)->poly});
    tool.move_selection_by_grid(-1, 0);
    EXPECT_EQ(tool.model.find_rhomb(rhomb)->dict_rhomb_log_x, 120);
    EXPECT_EQ(box(c).log_x, 880);
    tool.move_selection_by_grid(-5, 0);
    EXPECT_EQ(tool.model.find_rhomb(rhomb)->dict_rhomb_log_x, 60);
    EXPECT_EQ(box(c).log_x, 820);
}

TEST_F(Gestures, ZoomStaysOnTenths) {
    for (int i = 0; i < 4; ++i) tool.zoom(-ZOOM_STEP);
    EXPECT_EQ(tool.world.zoom_level, 0.6);
    for (int i = 0; i < 4; ++i) tool.zoom(ZOOM_STEP);
    EXPECT_EQ(tool.world.zoom_level, 1.0);
    EXPECT_EQ(tool.get_state()["zoom_level"], 1.0);
    EXPECT_EQ(tool.canvas.background_grid().step, 20);
    EXPECT_EQ(tool.canvas.options(box_shown(a).title)->font.size, 7);  // small text: 7 at 100 %

    auto state = tool.get_state();
    state["zoom_level"] = 0.7000000000000001;
    ASSERT_TRUE(tool.load_state(state));
    EXPECT_EQ(tool.world.zoom_level, 0.7);

    tool.ui.armed_element_type = "produktion";
    tool.on_ctrl_mousewheel_zoom({.delta = 120, .ctrl = true});
    EXPECT_EQ(tool.world.zoom_level, 0.8);
    EXPECT_FALSE(tool.ui.armed_element_type.has_value());
    tool.zoom_to(1.0);
    EXPECT_EQ(tool.world.zoom_level, 1.0);
}

TEST_F(Gestures, FitShowsEveryElementAtTheLargestTenth) {
    // The map spans about 1400 x 1170 units: 0.8 fits 1560 x 960 pixels, 0.9 does not.
    tool.zoom_to_fit();
    EXPECT_EQ(tool.world.zoom_level, 0.8);
    const Canvas& cv = tool.canvas;
    auto visible = [&](ItemId item) {
        const Rect r = *cv.bbox(item);
        return r.x1 >= cv.view_x() && r.x2 <= cv.view_x() + cv.viewport_width() && r.y1 >= cv.view_y() &&
               r.y2 <= cv.view_y() + cv.viewport_height();
    };
    for (BoxId rect : box_ids(tool.model)) EXPECT_TRUE(visible(shape(rect))) << raw(rect);
    EXPECT_TRUE(visible(tool.views.swimlane(lane)->rect));

    // A small drawing far off is shown at 150 %, scrolled to it.
    tool.clear_diagram();
    test::add_box(tool, "produktion", 2000, 2000);
    tool.zoom_to_fit();
    EXPECT_EQ(tool.world.zoom_level, 1.5);
    EXPECT_TRUE(visible(shape(BoxId{tool.model.boxes.back().id})));
}

TEST_F(Gestures, SelectAllPicksEveryElementLikeABandOverEverything) {
    tool.connector_activate_connection(free_flow, ConnectorActivation::MidCircle);
    tool.select_all();
    EXPECT_TRUE(tool.ui.selected_items.count(shape(a)) && tool.ui.selected_items.count(shape(free_marker)));
    EXPECT_TRUE(tool.ui.selected_items.count(conn_view(docked_flow).line) && tool.ui.selected_items.count(tool.views.frame(frame)->rect));
    EXPECT_EQ(tool.canvas.options(shape(a))->outline, COLOR_SELECTION);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
}

TEST_F(Gestures, PaletteEndsTheConnectorSelectionAndDeleteTakesWhatIsShown) {
    // A selected end would otherwise dock at the next port pressed.
    tool.connector_select_end(free_flow, ConnectorSide::End, ConnectorActivation::Dot);
    tool.on_element_drag_start(0, 10, 10);
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
    tool.reset_armed_element_insert();

    // A connector selected by its middle circle is what Delete removes.
    const auto [x, y] = centre(conn_view(free_flow).mid_circle);
    tool.on_canvas_button_press({.x = x, .y = y});
    tool.on_canvas_button_release({.x = x, .y = y});
    ASSERT_EQ(tool.connector_ui.connection_id, free_flow);
    tool.delete_selection();
    EXPECT_FALSE(tool.model.contains(free_flow));
    EXPECT_EQ(tool.connector_ui.mode, ConnectorMode::Idle);
}

TEST_F(Gestures, SwimlaneLabelsFollowEveryHorizontalViewChange) {
    const SwimlaneData& sl = *tool.model.find_swimlane(lane);
    auto label_left = [&] { return tool.canvas.bbox(tool.views.swimlane(typed_id(sl))->rect)->x1; };
    const double offset = label_left() - tool.canvas.view_x();
    tool.on_mousewheel_horizontal({.delta = -120, .shift = true});
    ASSERT_GT(tool.canvas.view_x(), 0);
    EXPECT_EQ(label_left() - tool.canvas.view_x(), offset);

    tool.on_space_press();
    tool.on_canvas_button_press({.x = 800, .y = 500});
    tool.on_canvas_motion({.x = 600, .y = 500});
    tool.on_canvas_button_release({.x = 600, .y = 500});
    tool.on_space_release();
    EXPECT_EQ(label_left() - tool.canvas.view_x(), offset);
}

TEST_F(Gestures, QuickClicksOnAPortEachStepToTheNextEnd) {
    // Three ends at b's left port: the docked flow and two more.
    for (int i = 0; i < 2; ++i) {
        tool.create_connector("pushinfoconnector", 300, 600 + 100 * i, 460, 640 + 100 * i);
        tool.connector_snap_selected_end_to_port(box_shown(b).ports[3]);
        tool.connector_reset_state();
    }
    const auto [x, y] = centre(box_shown(b).ports[3]);
    std::vector<std::pair<ConnectorId, ConnectorSide>> seen;
    // click, double click, click, double click: four steps.
    for (int i = 0; i < 4; ++i) {
        if (i % 2 == 0) tool.on_canvas_button_press({.x = x, .y = y});
        else tool.on_canvas_double_click({.x = x, .y = y});
        tool.on_canvas_button_release({.x = x, .y = y});
        ASSERT_EQ(tool.connector_ui.mode, ConnectorMode::EndSelected);
        seen.emplace_back(*tool.connector_ui.connection_id, *tool.connector_ui.selected_end);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_EQ(seen[0], seen[3]);
}
