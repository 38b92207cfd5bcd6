/*
 * Drives the drawing tool with scripted pointer and key calls and checks the positions and the
 * selection that result. Each test gets a fresh tool from the fixture, places elements through it,
 * and sends press, motion and release in that order, often by way of the drag helper. The outcome
 * is read back from the tool's own state: coordinates from the model, selected items and gesture
 * flags from the ui, outline colours from the canvas. The selection holds canvas items, not box
 * ids, so an expected box is first turned into its rectangle.
 */
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quom;

namespace {

// Members are built in this order and destroyed in reverse, so the app data and the platform exist
// before the tool and outlive it. Googletest makes a new fixture for each test, so no box or
// selection carries over.
struct Pointer : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    Pointer() {
        tool.canvas.set_viewport_size(1600, 1000);
        // Only the first field is shown, so every box is 100 units high.
        for (const char* type : {"steuerung", "produktion"}) {
            auto defs = get_box_field_definitions(tool.fields, type);
            // Starting at index 1 leaves the first field without a rule. The tests rely on the
            // resulting height when they pick points to hit.
            for (size_t i = 1; i < defs.size(); ++i) tool.fields.field_visibility_rules[type][defs[i].field_id] = "editieren";
        }
    }

    BoxId create(const std::string& type, double x, double y) {
        tool.create_box(type, x, y);
        // The id is read from the end of the list, so this relies on create_box appending the new
        // box there.
        return BoxId{tool.model.boxes.back().id};
    }
    // The box must still be in the model, since find_box gives null for an unknown id. Looking it
    // up on each call means no reference is held while the box list changes.
    const BoxData& box(BoxId rect) { return *tool.model.find_box(rect); }
    ItemId shape(BoxId id) const { return test::rect_of(tool, id); }

    // A press at one point, motion through the others, release at the last.
    void drag(std::vector<std::pair<double, double>> path, bool shift = false, bool ctrl = false) {
        // The path needs at least one point. Ctrl goes to the press alone, while shift goes to the
        // motions and the release. A path of one point gives a press and a release with no motion
        // between.
        tool.on_canvas_button_press({.x = path[0].first, .y = path[0].second, .ctrl = ctrl});
        for (size_t i = 1; i < path.size(); ++i)
            tool.on_canvas_motion({.x = path[i].first, .y = path[i].second, .shift = shift});
        tool.on_canvas_button_release({.x = path.back().first, .y = path.back().second, .shift = shift});
    }
};

}  // namespace

TEST_F(Pointer, ABoxMovesOnlyPastTheThresholdAndSnapsWhileMoving) {
    BoxId rect = create("produktion", 100, 100);
    tool.on_canvas_button_press({.x = 150, .y = 120});
    // The pointer is 19 units from the press on both axes, which is still within the threshold.
    tool.on_canvas_motion({.x = 169, .y = 139});
    EXPECT_EQ(box(rect).log_x, 100);
    EXPECT_FALSE(tool.ui.dragging);
    struct Step { double pointer_x, expected_x; };
    // The raw position is 100 plus the distance from the press at x 150, rounded to a grid of 20.
    // Pointer 179 gives 129 and so 120. Pointer 180 gives 130, a tie that goes to 120, and 200
    // gives 150, a tie that goes to 160: ties land on the even multiple of the grid (6 and 8).
    for (Step s : {Step{179, 120}, Step{180, 120}, Step{200, 160}}) {
        tool.on_canvas_motion({.x = s.pointer_x, .y = 120});
        EXPECT_EQ(box(rect).log_x, s.expected_x) << s.pointer_x;
    }
    // Released where the last motion ended, so the box must not move again, and the gesture must
    // be gone.
    tool.on_canvas_button_release({.x = 200, .y = 120});
    EXPECT_EQ(box(rect).log_x, 160);
    EXPECT_FALSE(tool.ui.gesture);
}

TEST_F(Pointer, ShiftKeepsTheDominantAxisAndTiesMoveVertically) {
    BoxId rect = create("produktion", 200, 200);
    // 60 to the right against 30 down: x wins, going from 200 to 260, and y keeps its 200.
    drag({{250, 220}, {310, 250}}, /*shift=*/true);
    EXPECT_EQ(box(rect).log_x, 260);
    EXPECT_EQ(box(rect).log_y, 200);
    // 40 against 40 is a tie, so only y moves, from 200 to 240, and x keeps the 260 of the first
    // drag.
    drag({{300, 220}, {340, 260}}, true);
    EXPECT_EQ(box(rect).log_x, 260);
    EXPECT_EQ(box(rect).log_y, 240);
}

TEST_F(Pointer, BoxesStayOffTheTopLeftEdge) {
    BoxId rect = create("produktion", 100, 100);
    // The first motion leads to 40, 40 and the second would lead to -220, -320. Both coordinates
    // stop at 20.
    drag({{120, 120}, {60, 60}, {-200, -300}});
    EXPECT_EQ(box(rect).log_x, 20);
    EXPECT_EQ(box(rect).log_y, 20);
}

TEST_F(Pointer, RubberBandSelectsWhollyCoveredBoxesAndAClickClears) {
    BoxId a = create("steuerung", 100, 100);
    BoxId b = create("steuerung", 400, 100);
    BoxId c = create("steuerung", 100, 600);
    // The band ends at y 400, so c, which starts at y 600, lies outside it.
    drag({{60, 60}, {700, 400}});
    EXPECT_EQ(tool.ui.selected_items, (std::set<ItemId>{shape(a), shape(b)}));
    EXPECT_EQ(tool.canvas.options(test::rect_of(tool, a))->outline, COLOR_SELECTION);
    EXPECT_FALSE(tool.ui.selection_rect_id.has_value());

    drag({{60, 560}, {200, 700}});  // only part of c
    // A band that covers no whole box replaces the old selection with an empty one, and the frame
    // colour of a must come back with it.
    EXPECT_TRUE(tool.ui.selected_items.empty());
    EXPECT_EQ(tool.canvas.options(test::rect_of(tool, a))->outline, COLOR_BOX_FRAME);
    (void)c;

    // Selects again so that the click below has something to clear.
    drag({{60, 60}, {700, 400}});
    drag({{1000, 900}, {1001, 901}});  // a click on empty space
    EXPECT_TRUE(tool.ui.selected_items.empty());
}

TEST_F(Pointer, CtrlClickTogglesAndPortsCountAsTheBox) {
    BoxId a = create("steuerung", 100, 100);
    tool.on_canvas_button_press({.x = 150, .y = 150, .ctrl = true});
    // The release carries no ctrl, so the flag given with the press has to be enough for the
    // toggle.
    tool.on_canvas_button_release({.x = 150, .y = 150});
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{shape(a)});
    // The left port's centre lies at (100, 180).
    tool.on_canvas_button_press({.x = 100, .y = 180, .ctrl = true});
    tool.on_canvas_button_release({.x = 100, .y = 180});
    // The second hit took the box's rectangle out again, so the port was resolved to its box and
    // not selected as an item of its own.
    EXPECT_TRUE(tool.ui.selected_items.empty());
}

// A plain click selects what it hits alone, as in every editor; the keys
// then act on it.
TEST_F(Pointer, AClickSelectsTheElementAloneAndTheKeysActOnIt) {
    BoxId a = create("steuerung", 100, 100);
    BoxId b = create("steuerung", 400, 100);
    // The release lies 3 right and 2 down of the press, inside the drag threshold, so a slightly
    // unsteady hand still makes a click.
    auto click = [&](double x, double y, bool ctrl = false) { drag({{x, y}, {x + 3, y + 2}}, false, ctrl); };

    click(150, 150);
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{shape(a)});
    EXPECT_EQ(tool.canvas.options(shape(a))->outline, COLOR_SELECTION);
    EXPECT_EQ(box(a).log_x, 100);  // a click moves nothing
    click(450, 150);
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{shape(b)});
    EXPECT_EQ(tool.canvas.options(shape(a))->outline, COLOR_BOX_FRAME);

    // Ctrl+click adds; a plain click on one of the group picks it alone.
    click(150, 150, true);
    EXPECT_EQ(tool.ui.selected_items, (std::set<ItemId>{shape(a), shape(b)}));
    click(150, 150);
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{shape(a)});

    // One grid step is 20 units. Only a is selected, so b must stay at 400.
    tool.move_selection_by_grid(1, 0);
    EXPECT_EQ(box(a).log_x, 120);
    EXPECT_EQ(box(b).log_x, 400);
    tool.duplicate_context_or_selection();
    ASSERT_EQ(tool.model.boxes.size(), 3u);
    // The copy is appended to the model, so the last id is the new one.
    const BoxId copy = box_ids(tool.model).back();
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{shape(copy)});
    // Box a starts at 120, 100 and the copy at 140, 120, so the point 130, 110 hits a alone. The
    // deletion must then take a and leave the copy.
    click(box(a).log_x + 10, 110);  // beside the copy, which lies 20 lower right
    tool.delete_selection();
    EXPECT_FALSE(tool.model.contains(a));
    EXPECT_TRUE(tool.model.contains(b) && tool.model.contains(copy));

    // A drag moves without selecting; a click on empty space clears.
    drag({{450, 150}, {500, 150}, {530, 150}});
    // The pointer went 80 to the right, from 450 to 530, so the box goes from 400 to 480. The next
    // click adds the same 80 to hit it there.
    EXPECT_EQ(box(b).log_x, 480);
    EXPECT_TRUE(tool.ui.selected_items.empty());
    click(450 + 80, 150);
    EXPECT_FALSE(tool.ui.selected_items.empty());
    click(1500, 900);
    EXPECT_TRUE(tool.ui.selected_items.empty());
}

TEST_F(Pointer, AClickSelectsEachKindByTheItemARubberBandWouldPick) {
    const int rhomb = tool.create_rhomb("raute_material", 700, 700);
    tool.create_frame(1000, 100);
    const FrameId frame = typed_ids(tool.model.frames).back();
    const int meander = tool.create_meander("meander_up", 100, 500);
    struct Case {
        const char* kind;
        std::function<ItemId()> hit;  // an item of the element to click on
        std::function<std::vector<ItemId>()> picked;
    };
    // The functions run inside the loop, so the item ids are read from the views when a case is
    // clicked, not when this table is built.
    const Case cases[] = {
        {"rhomb", [&] { return tool.views.rhomb(rhomb)->poly; }, [&] { return std::vector{tool.views.rhomb(rhomb)->poly}; }},
        {"frame", [&] { return tool.views.frame(frame)->rect; }, [&] { return std::vector{tool.views.frame(frame)->rect}; }},
        {"meander", [&] { return tool.views.meander(meander)->horizontal_line; },
         [&] { return tool.get_element_core_items(tool.views.meander(meander)->horizontal_line); }},
    };
    for (const Case& c : cases) {
        const Rect r = *tool.canvas.bbox(c.hit());
        // A frame is hit along its outline, a line along itself.
        const double x = c.kind == std::string("frame") ? r.x1 + 1 : (r.x1 + r.x2) / 2;
        // Building a std::string makes this compare characters; two plain char pointers would
        // compare addresses.
        const double y = c.kind == std::string("rhomb") ? (r.y1 + r.y2) / 2 : r.y1 + 1;
        // Each plain click replaces the selection, so nothing needs clearing between the cases.
        drag({{x, y}, {x, y}});
        const std::vector<ItemId> want = c.picked();
        EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>(want.begin(), want.end())) << c.kind;
    }
}

TEST_F(Pointer, TheSelectionMovesTogetherUnsnappedThenSnapsEachAndClears) {
    BoxId a = create("steuerung", 100, 100);
    BoxId b = create("steuerung", 400, 200);
    drag({{60, 60}, {700, 500}});
    ASSERT_EQ(tool.ui.selected_items.size(), 2u);
    // A plain press on a member keeps the group and starts the group drag at once, before any
    // motion.
    tool.on_canvas_button_press({.x = 150, .y = 150});
    EXPECT_TRUE(tool.ui.group_drag_active);
    // The offset of 33 right and 7 down is applied to both boxes as it is, without the grid.
    tool.on_canvas_motion({.x = 183, .y = 157});
    EXPECT_EQ(box(a).log_x, 133);
    EXPECT_EQ(box(b).log_x, 433);
    EXPECT_EQ(box(b).log_y, 207);
    tool.on_canvas_button_release({.x = 183, .y = 157});
    // On release each box rounds by itself to a multiple of 20: 133 becomes 140, 433 becomes 440,
    // and the heights 107 and 207 fall back to 100 and 200.
    EXPECT_EQ(box(a).log_x, 140);
    EXPECT_EQ(box(a).log_y, 100);
    EXPECT_EQ(box(b).log_x, 440);
    EXPECT_EQ(box(b).log_y, 200);
    EXPECT_TRUE(tool.ui.selected_items.empty());
    EXPECT_FALSE(tool.ui.group_drag_active);
}

TEST_F(Pointer, ShiftDuringAGroupMoveReturnsToTheDominantAxis) {
    BoxId a = create("steuerung", 100, 100);
    create("steuerung", 400, 100);
    drag({{60, 60}, {700, 400}});
    tool.on_canvas_button_press({.x = 150, .y = 150});
    tool.on_canvas_motion({.x = 200, .y = 180});  // free: 50 right, 30 down
    EXPECT_EQ(box(a).log_y, 130);
    // The pointer has not moved, only shift is new. The offset counts from the press, so y returns
    // from 130 to 100 instead of merely stopping, and x keeps its 50.
    tool.on_canvas_motion({.x = 200, .y = 180, .shift = true});
    EXPECT_EQ(box(a).log_x, 150);
    EXPECT_EQ(box(a).log_y, 100);
    tool.on_canvas_button_release({.x = 200, .y = 180});
}

TEST_F(Pointer, AlignTopMovesRectangularBoxesToTheHighest) {
    BoxId a = create("produktion", 100, 100);
    BoxId b = create("produktion", 400, 160);
    tool.set_selection({shape(a), shape(b)});
    tool.align_selected_boxes_top();
    EXPECT_EQ(box(b).log_y, 100);
    // Aligning clears the selection, which is why b is selected anew below.
    EXPECT_TRUE(tool.ui.selected_items.empty());

    tool.set_selection({shape(b)});
    tool.align_selected_boxes_top();  // one box: nothing to align
    EXPECT_EQ(box(b).log_y, 100);
}

TEST_F(Pointer, ArrowKeysAndEscape) {
    BoxId a = create("produktion", 100, 100);
    tool.set_selection({shape(a)});
    // The second argument counts downwards, so -1 goes up one step, from 100 to 80. Unlike a group
    // drag, this move keeps the selection.
    tool.move_selection_by_grid(1, -1);
    EXPECT_EQ(box(a).log_x, 120);
    EXPECT_EQ(box(a).log_y, 80);
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{shape(a)});

    tool.on_canvas_button_press({.x = 900, .y = 900});
    tool.on_canvas_motion({.x = 950, .y = 950});
    ASSERT_TRUE(tool.ui.selection_rect_id.has_value());
    tool.on_escape();
    EXPECT_FALSE(tool.ui.selection_rect_id.has_value());
    // This release comes after the gesture was ended by escape, so it must neither select nor
    // clear.
    tool.on_canvas_button_release({.x = 950, .y = 950});
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{shape(a)});  // an escaped band selects nothing new
}
