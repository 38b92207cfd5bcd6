#include "session/ExportView.h"
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quom;

namespace {

struct Fixation : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    BoxId box{};

    Fixation() {
        tool.canvas.set_viewport_size(1600, 1000);
        // One shown field keeps the box at 200 x 100.
        auto defs = get_box_field_definitions(tool.fields, "produktion");
        for (size_t i = 1; i < defs.size(); ++i)
            tool.fields.field_visibility_rules["produktion"][defs[i].field_id] = "editieren";
        tool.create_box("produktion", 100, 100);
        box = BoxId{tool.model.boxes.back().id};
    }
    const BoxData& rec(BoxId rect) { return *tool.model.find_box(rect); }
    const BoxView& shown(BoxId rect) { return *tool.box_view(rect); }
    const FixationPoint* point(const std::string& type, long long id, const std::string& key) {
        return tool.fixation.find(FixationKey{type, id, key});
    }
    // Drags a marker by its centre: press, a motion per point, release.
    void drag_marker(BoxId marker, std::vector<std::pair<double, double>> to) {
        const double z = tool.world.zoom_level;
        tool.on_canvas_button_press({.x = rec(marker).log_x * z, .y = rec(marker).log_y * z});
        for (auto [x, y] : to) tool.on_canvas_motion({.x = x, .y = y});
        tool.on_canvas_button_release({.x = to.back().first, .y = to.back().second});
    }
    std::string ring(BoxId marker) { return tool.canvas.options(*shown(marker).circle_ring)->outline; }
};

}  // namespace

TEST_F(Fixation, PointsBesideBoxesRhombsAndTheirPositions) {
    ASSERT_EQ(rec(box).log_height, 100);
    struct Case { const char* key; double x, y; };
    for (Case c : {Case{"NW", 86, 86}, Case{"NE", 314, 86}, Case{"SW", 86, 214}, Case{"SE", 314, 214}}) {
        const FixationPoint* p = point("box", 1, c.key);
        ASSERT_NE(p, nullptr) << c.key;
        EXPECT_EQ(*p->marker_log_x, c.x) << c.key;
        EXPECT_EQ(*p->marker_log_y, c.y) << c.key;
    }
    int r = tool.create_rhomb("raute_material", 200, 200);
    EXPECT_EQ(*point("rhomb", r, "NW")->marker_log_x, 166);
    EXPECT_EQ(*point("rhomb", r, "SE")->marker_log_y, 234);
}

// A redraw writes through the entries its target kept from the last one;
// after the points were cleared and rebuilt, or the target's own points
// removed, those entries are gone and the redraw must find the new ones.
TEST_F(Fixation, RedrawsFindPointsAgainAfterTheyWereRebuiltOrRemoved) {
    auto move_to = [&](double x, double y) {
        BoxData& b = *tool.editor.box(box);
        b.log_x = x;
        b.log_y = y;
        tool.update_box_canvas_geometry(box);
    };
    move_to(300, 300);
    EXPECT_EQ(*point("box", 1, "NW")->marker_log_x, 286);
    tool.rebuild_all_fixation_points();
    move_to(500, 300);
    EXPECT_EQ(*point("box", 1, "NW")->marker_log_x, 486);
    tool.remove_fixation_points_for_target("box", 1);
    EXPECT_EQ(point("box", 1, "NW"), nullptr);
    move_to(700, 300);
    EXPECT_EQ(*point("box", 1, "NW")->marker_log_x, 686);
    EXPECT_EQ(*point("box", 1, "SE")->marker_log_y, 414);
}

TEST_F(Fixation, AMarkerSnapsWithinReachIsFixedFollowsTheBoxAndIsFreedByADrag) {
    BoxId m = *tool.create_circlebox("engpass", 600, 600);
    // To the snapped position (140, 100): 55.8 from NW (86, 86), so it snaps.
    drag_marker(m, {{620, 580}, {140, 100}});
    EXPECT_EQ(rec(m).log_x, 86);
    EXPECT_EQ(rec(m).log_y, 86);
    EXPECT_TRUE(rec(m).is_marker_fixated);
    EXPECT_EQ(rec(m).fixpoint_key, "NW");
    EXPECT_EQ(ring(m), COLOR_MARKER_RING_FIXED_ON_SCREEN);
    EXPECT_TRUE(point("box", 1, "NW")->is_occupied);
    EXPECT_TRUE(tool.fixation.fixation_debug_item_ids.empty());

    // The box moves, the marker follows; a zoom keeps it on its point.
    tool.on_canvas_button_press({.x = 200, .y = 150});
    tool.on_canvas_motion({.x = 300, .y = 250});
    tool.on_canvas_button_release({.x = 300, .y = 250});
    EXPECT_EQ(rec(box).log_x, 200);
    EXPECT_EQ(rec(m).log_x, 186);
    EXPECT_EQ(rec(m).log_y, 186);
    tool.zoom(-0.5);
    tool.zoom(0.5);
    EXPECT_EQ(rec(m).log_x, 186);
    EXPECT_EQ(ring(m), COLOR_MARKER_RING_FIXED_ON_SCREEN);

    // A plain click leaves it fixed where it is.
    tool.on_canvas_button_press({.x = 186, .y = 186});
    tool.on_canvas_button_release({.x = 186, .y = 186});
    EXPECT_TRUE(rec(m).is_marker_fixated);
    EXPECT_EQ(rec(m).log_x, 186);
    EXPECT_TRUE(tool.fixation.fixation_debug_item_ids.empty());

    // Dragged far away it is free again, with a black ring, and the point too.
    drag_marker(m, {{220, 220}, {700, 700}});
    EXPECT_FALSE(rec(m).is_marker_fixated);
    EXPECT_EQ(rec(m).log_x, 700);
    EXPECT_EQ(ring(m), COLOR_CIRCLEBOX_RING);
    EXPECT_FALSE(point("box", 1, "NW")->is_occupied);
}

TEST_F(Fixation, BeyondReachNoSnapAndOccupiedPointsRepelOthers) {
    BoxId m = *tool.create_circlebox("wartezeit", 600, 600);
    drag_marker(m, {{620, 580}, {140, 120}});  // 63.8 from NW
    EXPECT_FALSE(rec(m).is_marker_fixated);
    EXPECT_EQ(rec(m).log_x, 140);
    EXPECT_EQ(rec(m).log_y, 120);

    drag_marker(m, {{160, 120}, {80, 80}});
    ASSERT_EQ(rec(m).fixpoint_key, "NW");
    BoxId other = *tool.create_circlebox("prioritaet", 600, 600);
    drag_marker(other, {{620, 580}, {80, 80}});
    EXPECT_FALSE(rec(other).is_marker_fixated);
    EXPECT_EQ(rec(other).log_x, 80);
}

TEST_F(Fixation, ANodeNeverFixes) {
    BoxId n = *tool.create_circlebox("knotenpunkt", 600, 600);
    EXPECT_FALSE(tool.is_fixatable_marker_circlebox(n));
    drag_marker(n, {{620, 580}, {80, 80}});
    EXPECT_FALSE(rec(n).is_marker_fixated);
    EXPECT_EQ(rec(n).log_x, 80);
}

TEST_F(Fixation, OverlayShowsEveryPointWhileAMarkerIsHeld) {
    BoxId m = *tool.create_circlebox("engpass", 600, 600);
    tool.on_canvas_button_press({.x = 600, .y = 600});
    ASSERT_EQ(tool.fixation.fixation_debug_item_ids.size(), 4u);
    auto bb = tool.canvas.coords(tool.fixation.fixation_debug_item_ids[0]);
    EXPECT_EQ(bb[2] - bb[0], 40);
    tool.on_canvas_button_release({.x = 600, .y = 600});
    EXPECT_TRUE(tool.fixation.fixation_debug_item_ids.empty());

    tool.zoom(-0.7);
    tool.on_canvas_button_press({.x = 600 * 0.3, .y = 600 * 0.3});
    ASSERT_FALSE(tool.fixation.fixation_debug_item_ids.empty());
    bb = tool.canvas.coords(tool.fixation.fixation_debug_item_ids[0]);
    EXPECT_EQ(bb[2] - bb[0], 12);
    tool.on_canvas_button_release({.x = 900, .y = 900});  // nothing under the pointer
    EXPECT_TRUE(tool.fixation.fixation_debug_item_ids.empty());
    (void)m;
}

TEST_F(Fixation, AMarkerOnAFlowFollowsWhenTheBoxTheFlowIsDockedToMoves) {
    tool.create_connector("pushmaterialconnector", 300, 180, 600, 180);
    tool.connector_reset_state();
    const ConnectorId line = ConnectorId{tool.model.connectors.back().id};
    tool.connector_select_end(line, ConnectorSide::Start, ConnectorActivation::Dot);
    ASSERT_TRUE(tool.connector_snap_selected_end_to_port(shown(box).ports[1]));  // right port (300, 180)
    tool.connector_reset_state();
    const FixationPoint* west = point("connection", raw(line), "W");
    ASSERT_NE(west, nullptr);
    BoxId m = *tool.create_circlebox("zeitspreizung", 900, 900);
    drag_marker(m, {{920, 880}, {*west->marker_log_x, *west->marker_log_y}});
    ASSERT_TRUE(rec(m).is_marker_fixated);
    ASSERT_EQ(rec(m).fixated_target_type, "connection");

    // The box moves 100 down; the docked start follows, and so does the marker.
    const double before_y = rec(m).log_y;
    tool.on_canvas_button_press({.x = 150, .y = 150});
    tool.on_canvas_motion({.x = 150, .y = 250});
    tool.on_canvas_button_release({.x = 150, .y = 250});
    ASSERT_EQ(rec(box).log_y, 200);
    const ConnectorData& c = *tool.model.find_connector(line);
    const FixationPoint* moved = point("connection", raw(line), "W");
    EXPECT_EQ(rec(m).log_x, *moved->marker_log_x);
    EXPECT_EQ(rec(m).log_y, *moved->marker_log_y);
    EXPECT_EQ(rec(m).log_y, (c.start.log_y + c.end.log_y) / 2);
    EXPECT_NE(rec(m).log_y, before_y);
    EXPECT_EQ(ring(m), COLOR_MARKER_RING_FIXED_ON_SCREEN);
}

// While a marker is dragged the point it would be fixed to is ringed in
// green, up to the snapping distance; beyond it nothing is. A fixed marker
// shows a thick green ring on screen and its grey one in an export.
TEST_F(Fixation, TheSnapPointIsRingedWhileDraggingAndAFixedMarkerShowsIt) {
    const BoxId m = *tool.create_circlebox("engpass", 600, 600);
    auto ringed = [&]() -> std::optional<std::pair<double, double>> {
        if (!tool.fixation.snap_highlight) return std::nullopt;
        const Rect r = *tool.canvas.bbox(*tool.fixation.snap_highlight);
        EXPECT_EQ(tool.canvas.options(*tool.fixation.snap_highlight)->outline, COLOR_SNAP_POINT);
        return std::pair{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    };
    tool.on_canvas_button_press({.x = 600, .y = 600});
    tool.on_canvas_motion({.x = 500, .y = 500});
    EXPECT_FALSE(ringed());
    struct Step {
        double x, y;
        std::optional<std::pair<double, double>> ring;
    };
    const Step steps[] = {
        {340, 100, std::pair{314.0, 86.0}},  // 29.5 from NE
        {400, 160, std::nullopt},            // 113 from NE, 101 from SE
        {360, 120, std::pair{314.0, 86.0}},  // 57.2
        {60, 240, std::pair{86.0, 214.0}},   // SW
    };
    for (const Step& s : steps) {
        tool.on_canvas_motion({.x = s.x, .y = s.y});
        EXPECT_EQ(ringed(), s.ring) << s.x << "," << s.y;
    }
    // The ring sits around the marker, which stands on the point.
    EXPECT_EQ(rec(m).log_x, 86);
    tool.on_canvas_button_release({.x = 60, .y = 240});
    EXPECT_FALSE(ringed());
    EXPECT_TRUE(tool.fixation.fixation_debug_item_ids.empty());
    ASSERT_TRUE(rec(m).is_marker_fixated);
    EXPECT_EQ(ring(m), COLOR_MARKER_RING_FIXED_ON_SCREEN);
    EXPECT_EQ(tool.canvas.options(*shown(m).circle_ring)->width, MARKER_RING_FIXED_WIDTH);
    {
        const ExportView exported(tool);
        const Item& r = exported.resolve(*tool.canvas.item(*shown(m).circle_ring));
        EXPECT_EQ(r.options.outline, COLOR_CIRCLEBOX_RING_FIX);
        EXPECT_EQ(r.options.width, 1);
    }
    // Dragged off, it is free and thin and black again.
    drag_marker(m, {{700, 700}, {800, 800}});
    EXPECT_EQ(ring(m), COLOR_CIRCLEBOX_RING);
    EXPECT_EQ(tool.canvas.options(*shown(m).circle_ring)->width, 1);
}

// A marker placed from the palette near a box is fixed as a drag would fix it.
TEST_F(Fixation, APaletteMarkerPlacedNearAPointIsFixedToIt) {
    struct Case {
        double x, y;
        std::optional<const char*> key;
    };
    for (const Case& c : {Case{340, 100, "NE"}, Case{600, 600, std::nullopt}}) {
        tool.ui.armed_element_type = "wartezeit";
        tool.on_canvas_button_press({.x = c.x, .y = c.y});
        tool.on_canvas_button_release({.x = c.x, .y = c.y});
        const BoxId m = box_ids(tool.model).back();
        ASSERT_TRUE(tool.is_fixatable_marker_circlebox(m));
        EXPECT_EQ(rec(m).is_marker_fixated, c.key.has_value()) << c.x;
        if (c.key) {
            EXPECT_EQ(rec(m).fixpoint_key, std::string(*c.key));
            EXPECT_EQ(rec(m).log_x, 314);
            EXPECT_EQ(rec(m).log_y, 86);
        }
    }
}
