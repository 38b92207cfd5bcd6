/*
 * Drives a whole ValueStreamTool on a scripted platform to check how meanders and their sum box
 * are drawn, dragged, zoomed and selected. The tests create elements at raw canvas points, send
 * mouse events, zoom or change a record, then compare the record with the coordinates, options and
 * tags of its canvas items, found through tool.views. A record changed by hand reaches the canvas
 * after update_meander_canvas_geometry, while drags and zooms move the items themselves. The
 * expected numbers rest on a grid of 20 units to which positions snap.
 */
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

using namespace quom;

namespace {

using CoordVec = std::vector<double>;

// Members are built in this order and destroyed in reverse, so appdata and platform exist before
// tool is constructed from platform and are still there when it is torn down.
struct Meanders : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    Meanders() {
        tool.canvas.set_viewport_size(1600, 1000);
        // Only the first field shows, so every box is 100 high.
        auto defs = get_box_field_definitions(tool.fields, "produktion");
        // Index 0 is skipped, so the first definition gets no rule here. The guide test depends on
        // the resulting height: a box created at y 100 ends at y 200, where its guides start.
        for (size_t i = 1; i < defs.size(); ++i)
            tool.fields.field_visibility_rules["produktion"][defs[i].field_id] = "editieren";
    }

    // Dereferences the lookup unchecked, so the id must belong to an existing meander.
    const MeanderData& meander(int id) { return *tool.model.find_meander(id); }
    CoordVec coords(ItemId item) { return tool.canvas.coords(item); }
    // Looks the record up anew on each call, so an expectation after a drag reads the current base
    // points, in the order start x, start y, end x, end y.
    CoordVec base_points(int id) {
        const MeanderData& m = meander(id);
        return {m.dict_meander_log_x1, m.dict_meander_log_y1, m.dict_meander_log_x2, m.dict_meander_log_y2};
    }
    // Presses at the first point, moves through the others and releases at the last, which
    // therefore gets both a motion and the release. The path must hold at least one point, since
    // path[0] is read unchecked.
    void drag(std::vector<std::pair<double, double>> path) {
        tool.on_canvas_button_press({.x = path[0].first, .y = path[0].second});
        for (size_t i = 1; i < path.size(); ++i) tool.on_canvas_motion({.x = path[i].first, .y = path[i].second});
        tool.on_canvas_button_release({.x = path.back().first, .y = path.back().second});
    }
    std::size_t guides() { return tool.canvas.find_withtag("meander_alignment_guide").size(); }
};

}  // namespace

// Both types are created at (105, 203), which snaps to (100, 200), and span 200 units. The line
// lies 20 above the base points for meander_up, at 180, and 20 below for meander_down, at 220,
// while the text sits 15 above the line in both cases.
TEST_F(Meanders, UpperAndLowerArcsFollowTheShapeTable) {
    struct Case {
        const char* type;
        double level, text_y;
        CoordVec left_leg, arc_left, arc_right;
        // Given for the left arc alone, as the right arc is expected to have the same extent with
        // the opposite sign.
        double arc_left_start, arc_left_extent;
    };
    const Case cases[] = {
        {"meander_up", 180, 165, {100, 200, 100, 190}, {100, 180, 120, 200}, {280, 180, 300, 200}, 90, 90},
        {"meander_down", 220, 205, {100, 200, 100, 210}, {100, 200, 120, 220}, {280, 200, 300, 220}, 270, -90},
    };
    for (const Case& c : cases) {
        const int id = tool.create_meander(c.type, 105, 203);
        const MeanderData& m = meander(id);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(base_points(id), (CoordVec{100, 200, 300, 200}));
        // The line starts and ends at the middle of the 20 wide arc boxes, so it runs from 110 to
        // 290. The legs stop at half the arc height, at y 190 or 210, so that each quarter arc
        // joins a leg to the line.
        EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->horizontal_line), (CoordVec{110, c.level, 290, c.level}));
        EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->vertical_line_left), c.left_leg);
        EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->arc_left), c.arc_left);
        EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->arc_right), c.arc_right);
        EXPECT_EQ(tool.canvas.options(tool.views.meander(m.dict_meander_id)->arc_left)->start, c.arc_left_start);
        EXPECT_EQ(tool.canvas.options(tool.views.meander(m.dict_meander_id)->arc_left)->extent, c.arc_left_extent);
        EXPECT_EQ(tool.canvas.options(tool.views.meander(m.dict_meander_id)->arc_right)->extent, -c.arc_left_extent);
        EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->text), (CoordVec{200, c.text_y}));
        EXPECT_EQ(tool.canvas.text(tool.views.meander(m.dict_meander_id)->text), "Durchlaufzeit");
        // A handle is a square of 8 units centred on its base point, here (300, 200).
        EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->handle_end), (CoordVec{296, 196, 304, 204}));
        EXPECT_EQ(tool.canvas.tags(tool.views.meander(m.dict_meander_id)->handle_start),
                  (std::vector<std::string>{"meander", "meander_" + std::to_string(id), "meander_handle_start"}));
    }
    // The two creations took ids 1 and 2, so the counter now stands at 3.
    EXPECT_EQ(tool.reg.next_meander_id, 3);
}

TEST_F(Meanders, UnevenBasePointsGiveTheLowerPointTheLongerLeg) {
    const int id = tool.create_meander("meander_up", 100, 200);
    MeanderData& m = *tool.editor.meander(id);
    m.dict_meander_log_y2 = 160;
    // Writing to the record leaves the canvas items as they were, so the geometry has to be
    // refreshed before the coordinates are compared.
    tool.update_meander_canvas_geometry(id);
    // The higher point sets the level of an upper arc: min(200, 160) - 20 = 140. Both legs end at
    // 150, which makes the left one 50 long and the right one 10.
    EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->horizontal_line)[1], 140);
    EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->vertical_line_left), (CoordVec{100, 200, 100, 150}));
    EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->vertical_line_right), (CoordVec{300, 160, 300, 150}));
    // A lower arc hangs below the lower point.
    m.dict_meander_type = "meander_down";
    tool.update_meander_canvas_geometry(id);
    // Here the lower point decides: max(200, 160) + 20 = 220. The right leg now runs down from 160
    // to 210.
    EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->horizontal_line)[1], 220);
    EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->vertical_line_right), (CoordVec{300, 160, 300, 210}));
}

TEST_F(Meanders, TextSizeFollowsZoomAndRedrawKeepsHighlightColours) {
    const int id = tool.create_meander("meander_up", 100, 200);
    const MeanderData& m = meander(id);
    // Sets the highlight straight on the canvas items, without a selection, to show that the
    // redraw on zoom takes over the colours it finds there.
    tool.canvas.set_fill(tool.views.meander(m.dict_meander_id)->horizontal_line, COLOR_SELECTION);
    tool.canvas.configure(tool.views.meander(m.dict_meander_id)->text, [](ItemOptions& o) {
        o.fill = COLOR_SELECTION;
        o.font.bold = true;
    });
    // zoom adds its argument to the level, so seven steps lead from 1.0 to 0.3 and the later 1.2
    // leads to 1.5. The font sizes 3 and 15 are ten times these levels.
    for (int i = 0; i < 7; ++i) tool.zoom(-0.1);
    EXPECT_EQ(tool.canvas.options(tool.views.meander(m.dict_meander_id)->text)->font.size, 3);
    tool.zoom(1.2);
    const ItemOptions& text = *tool.canvas.options(tool.views.meander(m.dict_meander_id)->text);
    EXPECT_EQ(text.font.size, 15);
    // The redraw sets the font anew, which drops the bold face, but keeps the fill.
    EXPECT_FALSE(text.font.bold);
    EXPECT_EQ(text.fill, COLOR_SELECTION);
    EXPECT_EQ(tool.canvas.options(tool.views.meander(m.dict_meander_id)->horizontal_line)->fill, COLOR_SELECTION);
    // The unzoomed line (110, 180) to (290, 180) times 1.5.
    EXPECT_EQ(coords(tool.views.meander(m.dict_meander_id)->horizontal_line), (CoordVec{165, 270, 435, 270}));
}

TEST_F(Meanders, DraggingAWholeMeanderStopsWhenTheHigherPointReachesForty) {
    const int id = tool.create_meander("meander_up", 100, 300);  // line at y 280
    MeanderData& m = *tool.editor.meander(id);
    m.dict_meander_log_y2 = 260;  // the end point is the higher one
    tool.update_meander_canvas_geometry(id);
    // The press hits the line at 260 - 20 = 240. The last motion goes far past the top left
    // corner, where x stops at 20 and the higher point at 40, which keeps the line at y 20. The
    // lower point stays 40 below, at 80.
    drag({{200, 240}, {200, 210}, {-300, -900}});
    EXPECT_EQ(base_points(id), (CoordVec{20, 80, 220, 40}));
    // A plain drag keeps the offset between the points and snaps at the end.
    drag({{120, 20}, {150, 60}, {161, 79}});
    // The pointer moved by (41, 59), so the start goes from (20, 80) to (61, 139) and snaps to
    // (60, 140), and the end goes from (220, 40) to (261, 99) and snaps to (260, 100).
    EXPECT_EQ(base_points(id), (CoordVec{60, 140, 260, 100}));
}

TEST_F(Meanders, DraggingABasePointKeepsEightyUnitsOfWidth) {
    const int id = tool.create_meander("meander_down", 100, 300);
    struct Step { double x, y; CoordVec expected; };
    tool.on_canvas_button_press({.x = 300, .y = 300});
    // Base points snap during the motion already. 250 is 12.5 grid steps and goes to the even 12,
    // giving 240; 0 is held at 100 + 80 = 180; (512, 333) becomes (520, 340).
    for (const Step& s : {Step{250, 300, {100, 300, 240, 300}}, Step{0, 300, {100, 300, 180, 300}},
                          Step{512, 333, {100, 300, 520, 340}}}) {
        tool.on_canvas_motion({.x = s.x, .y = s.y});
        EXPECT_EQ(base_points(id), s.expected) << s.x;
    }
    tool.on_canvas_button_release({.x = 512, .y = 333});
    // The start handle past the end: the start gives way.
    drag({{100, 300}, {150, 300}, {700, 280}});
    // The end stays at 520, so the start is held at 520 - 80 = 440, although the pointer went on
    // to 700. Its y still follows the pointer.
    EXPECT_EQ(base_points(id), (CoordVec{440, 280, 520, 340}));
}

TEST_F(Meanders, GuidesRunFromBoxCornersDuringAMeanderDragOnly) {
    tool.create_box("produktion", 100, 100);
    tool.create_box("produktion", 300, 100);  // shares the edge at x 300
    tool.create_box("produktion", 600, 3000);  // lower edge too close to the world's end
    tool.create_meander("meander_up", 100, 400);
    tool.on_canvas_button_press({.x = 200, .y = 380});
    tool.on_canvas_motion({.x = 200, .y = 420});
    // The first two boxes have four lower corners at x 100, 300, 300 and 500; the shared one gives
    // a single guide. An ASSERT ends the test here if the count is wrong.
    ASSERT_EQ(guides(), 3u);
    std::vector<CoordVec> lines;
    for (ItemId g : tool.canvas.find_withtag("meander_alignment_guide")) {
        lines.push_back(coords(g));
        EXPECT_EQ(tool.canvas.options(g)->fill, COLOR_VERTICAL_LINES);
        EXPECT_EQ(tool.canvas.options(g)->dash, (std::vector<int>{1, 3}));
    }
    EXPECT_EQ(lines, (std::vector<CoordVec>{{100, 200, 100, 3080}, {300, 200, 300, 3080}, {500, 200, 500, 3080}}));
    tool.on_canvas_motion({.x = 200, .y = 460});
    EXPECT_EQ(guides(), 3u);  // redrawn, not added
    tool.on_canvas_button_release({.x = 200, .y = 460});
    EXPECT_EQ(guides(), 0u);
    // A box drag shows none.
    tool.on_canvas_button_press({.x = 150, .y = 150});
    tool.on_canvas_motion({.x = 150, .y = 190});
    EXPECT_EQ(guides(), 0u);
    tool.on_canvas_button_release({.x = 150, .y = 190});
}

TEST_F(Meanders, RhombsGiveGuidesFromTheirLeftAndRightCorners) {
    tool.create_rhomb("raute_material", 400, 300);
    tool.create_meander("meander_up", 100, 600);
    tool.on_canvas_button_press({.x = 200, .y = 580});
    tool.on_canvas_motion({.x = 200, .y = 620});
    std::vector<CoordVec> lines;
    for (ItemId g : tool.canvas.find_withtag("meander_alignment_guide")) lines.push_back(coords(g));
    // The corners lie 40 to either side of the centre (400, 300), and the guides start at their
    // height, y 300.
    EXPECT_EQ(lines, (std::vector<CoordVec>{{360, 300, 360, 3080}, {440, 300, 440, 3080}}));
    tool.on_canvas_button_release({.x = 200, .y = 620});
}

TEST_F(Meanders, RubberBandOverTheHorizontalLineSelectsTheMeanderAndAGroupMovesIt) {
    const int id = tool.create_meander("meander_up", 100, 400);  // line y 380, legs to 400
    tool.create_frame(500, 300);
    const MeanderData& m = meander(id);
    // The band ends at y 390 and so leaves out the base points at 400. Covering the line at 380 is
    // enough to select the meander, whose handles stay out of the selection.
    drag({{90, 340}, {310, 390}});
    EXPECT_TRUE(tool.ui.selected_items.count(tool.views.meander(m.dict_meander_id)->horizontal_line));
    EXPECT_TRUE(tool.ui.selected_items.count(tool.views.meander(m.dict_meander_id)->text));
    EXPECT_FALSE(tool.ui.selected_items.count(tool.views.meander(m.dict_meander_id)->handle_start));
    EXPECT_EQ(tool.canvas.options(tool.views.meander(m.dict_meander_id)->arc_left)->outline, COLOR_SELECTION);
    // Ctrl adds the frame; dragging the meander moves both, snapped at the end.
    tool.on_canvas_button_press({.x = 500, .y = 370, .ctrl = true});
    ASSERT_EQ(tool.ui.selected_items.count(tool.views.frame(typed_ids(tool.model.frames).back())->rect), 1u);
    drag({{200, 380}, {233, 411}});
    // The group moved by (33, 31): the meander start (133, 431) snaps to (140, 440) and the frame
    // corner (533, 331) to (540, 340). The release also clears the selection and restores the
    // colours.
    EXPECT_EQ(base_points(id), (CoordVec{140, 440, 340, 440}));
    const FrameData& f = *tool.model.find_frame(typed_ids(tool.model.frames).back());
    EXPECT_EQ(f.log_x, 540);
    EXPECT_EQ(f.log_y, 340);
    EXPECT_TRUE(tool.ui.selected_items.empty());
    EXPECT_EQ(tool.canvas.options(tool.views.meander(m.dict_meander_id)->horizontal_line)->fill, COLOR_MEANDER_LINES);
}

TEST_F(Meanders, NewSumBoxIsLaidOutInThreeColumnsAndMovesWithTheGrid) {
    tool.ui.armed_element_type = "meandersum";
    ASSERT_TRUE(tool.create_armed_element_at_canvas(95, 205));
    const MeanderSumData& s = *tool.model.find_meander_sum(1);
    const MeanderSumView& v = *tool.views.meander_sum(1);
    EXPECT_EQ((CoordVec{s.log_x, s.log_y, s.log_width, s.log_height}), (CoordVec{100, 200, 200, 80}));
    EXPECT_EQ(tool.canvas.text(v.title), "DLZ-Meander Summen");
    EXPECT_TRUE(tool.canvas.options(v.title)->font.bold);
    EXPECT_EQ(coords(v.title), (CoordVec{200, 205}));
    std::vector<std::string> names, texts;
    // The record and the view hold the fields in the same order, so one index serves both.
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
        names.push_back(s.fields[i].first);
        texts.push_back(tool.canvas.text(v.fields[i].text));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"left_top", "left_bottom", "mid", "right_top", "right_bottom"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"", "", "unklar", "unklar", "unklar"}));
    // Inner area from y 227 to 280; columns 66.7 wide.
    const CoordVec mid = coords(v.fields[2].border);
    // The middle field takes the full 53 units of height, while the left and right columns are
    // split into two fields of 26.5 each.
    EXPECT_NEAR(mid[0], 100 + 200.0 / 3, 1e-9);
    EXPECT_NEAR(mid[1], 227, 1e-9);
    EXPECT_NEAR(mid[3], 280, 1e-9);
    EXPECT_NEAR(coords(v.fields[0].border)[3] - coords(v.fields[0].border)[1], 26.5, 1e-9);
    EXPECT_TRUE(tool.canvas.has_tag(v.fields[4].text, "field_name=right_bottom"));
    // Stacking inside the box: background, field borders, title, texts, border.
    auto stack = tool.canvas.find_withtag("meander_sum_1");
    EXPECT_EQ(stack.front(), v.fill_rect);
    EXPECT_EQ(stack.back(), v.frame_rect);
    EXPECT_EQ(stack[1], v.fields[0].border);
    // Any item moves the whole box, at least 20 from the edges.
    drag({{200, 270}, {230, 270}, {-200, 271}});
    EXPECT_EQ((CoordVec{s.log_x, s.log_y}), (CoordVec{20, 200}));
    EXPECT_EQ(coords(v.frame_rect), (CoordVec{20, 200, 220, 280}));
}

TEST_F(Meanders, SumBoxTitleStaysInsideItsBoxAtEveryLevel) {
    tool.ui.armed_element_type = "meandersum";
    ASSERT_TRUE(tool.create_armed_element_at_canvas(95, 205));
    const MeanderSumView& v = *tool.views.meander_sum(1);
    // The title's left and right edges must stay within the frame at each level, down to the
    // smallest; its height is not compared.
    for (double level : {1.0, 0.5, ZOOM_MIN}) {
        tool.zoom_to(level);
        const auto frame = *tool.canvas.bbox(v.frame_rect);
        const auto title = *tool.canvas.bbox(v.title);
        EXPECT_GE(title.x1, frame.x1) << level;
        EXPECT_LE(title.x2, frame.x2) << level;
        EXPECT_EQ(tool.model.find_meander_sum(1)->title, "DLZ-Meander Summen");  // the record keeps the whole title
    }
}
