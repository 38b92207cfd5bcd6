/*
 * Exercises the session object headlessly: a scripted platform stands in for dialogs and the
 * desktop, so the tests call event handlers directly and read back the canvas, world, model and
 * shell labels. World sizes and model positions are logical units, and canvas coordinates are
 * those units multiplied by the zoom level, which is why many expectations scale by it. Some tests
 * assign the zoom level directly, which changes the number alone, while others go through the zoom
 * methods that also update label, scroll region and view. Later tests cover paths, help documents
 * and the close prompt by queuing platform answers before the call that consumes them.
 */
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cmath>

using namespace quom;

namespace {

// Members are built in declaration order and destroyed in reverse, so the platform must stay above
// the tool that is constructed from it. GoogleTest creates a new fixture for each test, so zoom,
// scroll position and model changes do not carry over.
struct ToolFixture : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
};

// Asks for the whole grid area and sorts lines by their end points: equal x at both ends (coords 0
// and 2) means vertical. The order returned by the canvas is kept, and callers depend on it when
// they take the first two lines or the last one.
std::vector<Item> grid_lines(const ValueStreamTool& t, bool vertical) {
    std::vector<Item> out;
    const BackgroundGrid& grid = t.canvas.background_grid();
    for (Item& line : t.canvas.grid_lines_in_area({0, 0, grid.width, grid.height}))
        if ((line.coords[0] == line.coords[2]) == vertical) out.push_back(std::move(line));
    return out;
}

}  // namespace

// Nothing is drawn or opened first, so these values must already hold after construction. At 100%
// the scroll region equals the logical world, 4400 by 3100.
TEST_F(ToolFixture, StartsWithDefaultWorldLabelsAndTitle) {
    EXPECT_EQ(tool.window_title(), "QUOM-Wertstrom-Tool (Version 2.40)");
    EXPECT_EQ(tool.shell.label_file, "unbenannt.quom");
    EXPECT_EQ(tool.shell.zoom_label, "100%");
    EXPECT_EQ(tool.canvas.scroll_region(), (Rect{0, 0, 4400, 3100}));
}

// The canvas value is divided by the zoom, then rounded to a multiple of 20, with ties going to
// the even multiple. So 50 is 2.5 steps and falls to 40, while 30 is 1.5 steps and rises to 40. At
// zoom 1.5, canvas 45 is logical 30, again 1.5 steps, hence 40.
TEST_F(ToolFixture, GridSnappingRoundsHalvesToEven) {
    struct Case { double zoom, canvas, logical; };
    const Case cases[] = {
        {1.0, 10, 0},  {1.0, 50, 40},  {1.0, 30, 40},   {1.0, 70, 80},  {1.0, 130, 120},
        {1.0, 7, 0},   {1.0, 9.99, 0}, {1.0, 10.01, 20}, {0.5, 130, 260}, {0.5, 300, 600},
        {1.5, 45, 40}, {1.0, -10, 0},  {1.0, -30, -40},
    };
    for (const auto& c : cases) {
        tool.world.zoom_level = c.zoom;
        EXPECT_DOUBLE_EQ(tool.snap_to_grid(c.canvas), c.logical) << "zoom " << c.zoom << " canvas " << c.canvas;
    }
}

// Both edges carry a line, so the count is size / step + 1: 4400 / 20 + 1 = 221 and 3100 / 20 + 1
// = 156. At 0.3 the world is 1320 by 930 and the step 6, which gives the same counts.
TEST_F(ToolFixture, GridLineCountsFollowTheZoomWithAMinimumStep) {
    struct Case { double zoom; double step; size_t vertical, horizontal; };
    // Lines include both world edges; at 0.3 the step is 6 (not 4.0 truncated).
    const Case cases[] = {
        {1.0, 20, 221, 156},
        {0.3, 6, size_t(4400 * 0.3) / 6 + 1, size_t(3100 * 0.3) / 6 + 1},
        {1.5, 30, 221, 156},
    };
    for (const auto& c : cases) {
        tool.world.zoom_level = c.zoom;
        // The level was assigned directly, so the grid has to be rebuilt here before its lines are
        // read.
        tool.draw_grid();
        auto v = grid_lines(tool, true);
        auto h = grid_lines(tool, false);
        EXPECT_EQ(v.size(), c.vertical) << c.zoom;
        EXPECT_EQ(h.size(), c.horizontal) << c.zoom;
        EXPECT_DOUBLE_EQ(v[1].coords[0] - v[0].coords[0], c.step);
        // The last horizontal line must lie on the bottom edge: 155 steps of 20 are 3100 at 100%.
        // The next check makes it reach the right edge as well.
        EXPECT_DOUBLE_EQ(h.back().coords[1], (c.horizontal - 1) * c.step);
        EXPECT_DOUBLE_EQ(h.back().coords[2], 4400 * c.zoom);
    }
}

TEST_F(ToolFixture, GridStaysBelowEverythingAfterARedraw) {
    ItemId box = tool.canvas.create_rectangle(10, 10, 100, 100, {.fill = "#ffffff"}, {"box", "box_1"});
    tool.zoom(0.1);
    const Canvas::AreaContent drawn = tool.canvas.content_in_area({0, 0, 200, 200});
    // Without at least one grid line beside the box, the loop below would compare nothing and
    // still pass.
    ASSERT_GT(drawn.items.size(), 1u);
    EXPECT_EQ(drawn.items.back()->id, box);
    // Addresses are compared, not values: the entries before the box must be the very lines held
    // in this result's grid, in the same order. The bound leaves out the last entry, which is the
    // box.
    for (size_t i = 0; i + 1 < drawn.items.size(); ++i) EXPECT_EQ(drawn.items[i], &drawn.grid[i]);
    // The grid is no item: hit tests and tag queries never meet it.
    EXPECT_EQ(tool.canvas.find_all(), std::vector<ItemId>{box});
    EXPECT_EQ(tool.canvas.find_overlapping(150, 150, 160, 160), std::vector<ItemId>{});
}

// The last label in each list appears twice: the extra step at the limit must leave the level
// where it is.
TEST_F(ToolFixture, ZoomStepsGoByTenthsToOneHundredFiftyThenByQuartersAndClampAtBothLimits) {
    const char* out[] = {"90%", "80%", "70%", "60%", "50%", "40%", "30%", "20%", "10%", "10%"};
    for (const char* label : out) {
        tool.zoom_step(-ZOOM_STEP);
        EXPECT_EQ(tool.shell.zoom_label, label);
    }
    // Repeated tenths may leave a rounding error, so the lower limit is compared with a tolerance.
    EXPECT_NEAR(tool.world.zoom_level, 0.1, 1e-9);
    // At the limit nothing is redrawn.
    const auto before = tool.canvas.revision();
    tool.zoom_step(-ZOOM_STEP);
    EXPECT_EQ(tool.canvas.revision(), before);

    tool.zoom_to(1.0);
    const char* in[] = {"110%", "120%", "130%", "140%", "150%", "175%", "200%", "225%", "250%",
                        "275%", "300%", "325%", "350%", "375%", "400%", "400%"};
    for (const char* label : in) {
        tool.zoom_step(ZOOM_STEP);
        EXPECT_EQ(tool.shell.zoom_label, label);
    }
    EXPECT_EQ(tool.world.zoom_level, 4.0);
    EXPECT_EQ(tool.canvas.scroll_region(), (Rect{0, 0, 4400 * 4.0, 3100 * 4.0}));
    for (const char* label : {"375%", "350%"}) {
        tool.zoom_step(-ZOOM_STEP);
        EXPECT_EQ(tool.shell.zoom_label, label);
    }

    // A level off the steps (from a file) goes to the next step either way.
    tool.world.zoom_level = 0.35;
    // The step goes to the neighbouring level instead of adding a fixed amount: 0.35 plus a tenth
    // would be 0.45, but 0.4 is expected.
    tool.zoom_step(ZOOM_STEP);
    EXPECT_EQ(tool.world.zoom_level, 0.4);
    tool.world.zoom_level = 1.6;
    tool.zoom_step(-ZOOM_STEP);
    EXPECT_EQ(tool.world.zoom_level, 1.5);
}

// The logical point under the pointer is under it again after each step,
// across the change from tenths to quarters.
TEST_F(ToolFixture, CtrlWheelZoomsAboutThePointer) {
    tool.canvas.set_viewport_size(1000, 600);
    // Starting away from the top left corner leaves the view room to scroll both ways while it
    // follows the pointer.
    tool.canvas.xview_moveto(0.2);
    tool.canvas.yview_moveto(0.2);
    const std::pair<double, double> pointer{313, 217};
    // Turns the pointer's place in the view into a canvas coordinate, which includes the scroll
    // offset, and then into a logical one by dividing by the current zoom.
    auto under_pointer = [&] {
        const double z = tool.world.zoom_level;
        return std::pair{tool.canvas.canvasx(pointer.first) / z, tool.canvas.canvasy(pointer.second) / z};
    };
    const auto held = under_pointer();
    // Up to 200 %, down to 30 % (the lowest level whose region still
    // exceeds the view, so the view can hold the point), one up again.
    const int deltas[] = {120,  120,  120,  120,  120,  120,  120,  -120, -120, -120, -120,
                          -120, -120, -120, -120, -120, -120, -120, -120, -120, -120, 120};
    // Seven steps up pass 150% and reach 200%, fourteen down reach 30%, and the last one ends at
    // 40%.
    for (int delta : deltas) {
        tool.on_ctrl_mousewheel_zoom({.delta = delta, .ctrl = true, .at = pointer});
        const auto now = under_pointer();
        const double z = tool.world.zoom_level;
        // Multiplying by the zoom makes the tolerance one canvas pixel at each level; at 200% that
        // is half a logical unit. Comparing with the starting point, not the previous step, keeps
        // small errors from adding up unnoticed.
        EXPECT_NEAR(now.first * z, held.first * z, 1.0) << tool.shell.zoom_label;
        EXPECT_NEAR(now.second * z, held.second * z, 1.0) << tool.shell.zoom_label;
    }
    EXPECT_EQ(tool.shell.zoom_label, "40%");
}

TEST_F(ToolFixture, CtrlWheelZoomsOneStepPerEventAndPlainWheelScrolls) {
    tool.canvas.set_viewport_size(1000, 500);
    // A delta of 480 is four wheel notches in one event, yet it counts as a single step.
    tool.on_ctrl_mousewheel_zoom({.delta = 480, .ctrl = true});
    EXPECT_EQ(tool.shell.zoom_label, "110%");
    tool.on_ctrl_mousewheel_zoom({.delta = -120, .ctrl = false});  // no Ctrl: ignored
    EXPECT_EQ(tool.shell.zoom_label, "110%");
    // Events may carry a button number instead of a delta: 5 is wheel down and 4 is wheel up, as
    // on X11.
    tool.on_ctrl_mousewheel_zoom({.num = 5, .ctrl = true});
    EXPECT_EQ(tool.shell.zoom_label, "100%");

    tool.on_mousewheel_vertical({.delta = -120});
    EXPECT_DOUBLE_EQ(tool.canvas.view_y(), 50);  // a tenth of the visible height
    tool.on_mousewheel_vertical({.num = 4});
    EXPECT_DOUBLE_EQ(tool.canvas.view_y(), 0);
    tool.on_mousewheel_horizontal({.delta = -120});
    EXPECT_DOUBLE_EQ(tool.canvas.view_x(), 100);
    EXPECT_DOUBLE_EQ(tool.canvas.view_y(), 0);
}

// The view moves against the pointer so that the content follows it: 50 to the left raises the
// view's x by 50, and 20 down lowers its y by 20.
TEST_F(ToolFixture, SpacePanMovesTheViewWithThePointerAndEndsOnRelease) {
    tool.canvas.set_viewport_size(800, 600);
    tool.canvas.xview_moveto(0.1);
    tool.canvas.yview_moveto(0.1);
    const double x0 = tool.canvas.view_x(), y0 = tool.canvas.view_y();
    tool.ui.armed_element_type = "produktion";
    tool.on_space_press();
    tool.on_canvas_button_press({.x = 300, .y = 300});
    EXPECT_TRUE(tool.ui.canvas_pan_active);
    tool.on_canvas_motion({.x = 250, .y = 320});
    EXPECT_DOUBLE_EQ(tool.canvas.view_x(), x0 + 50);
    EXPECT_DOUBLE_EQ(tool.canvas.view_y(), y0 - 20);
    tool.on_canvas_button_release({.x = 250, .y = 320});
    EXPECT_FALSE(tool.ui.canvas_pan_active);
    EXPECT_EQ(tool.ui.armed_element_type, "produktion");  // the pan never inserted it
    EXPECT_TRUE(tool.model.boxes.empty());

    // Space has not been released since the first pan, so this press can start another one without
    // a new key press.
    tool.on_canvas_button_press({.x = 10, .y = 10});
    tool.on_space_release();  // releasing space ends an active pan too
    EXPECT_FALSE(tool.ui.canvas_pan_active);
    EXPECT_FALSE(tool.ui.spacebar_pressed);
}

// Each enlargement adds 400 logical units. Right and bottom only change the size; top adds 400 to
// y values (box 200 to 600) and left adds 400 to x values (box 100 to 500), so the drawing keeps
// its place relative to the old area.
TEST_F(ToolFixture, WorldEnlargementShiftsOnlyWhereSpaceIsAddedBeforeTheOrigin) {
    tool.editor.add(BoxData{.id = 1, .type = "produktion", .log_x = 100, .log_y = 200});
    tool.editor.add(ConnectorData{.id = 1, .start = {10, 20, {}}, .end = {30, 40, {}}});
    tool.editor.add(SwimlaneData{.dict_swimlane_id = 1, .dict_swimlane_log_x = 20, .dict_swimlane_log_y = 300});
    tool.editor.add(MeanderData{.dict_meander_id = 1, .dict_meander_log_x1 = 0, .dict_meander_log_y1 = 50,
                                              .dict_meander_log_x2 = 200, .dict_meander_log_y2 = 50});

    tool.expand_world_right();
    tool.expand_world_bottom();
    EXPECT_EQ(tool.model.find_box(BoxId{1})->log_x, 100);
    EXPECT_EQ(tool.world.canvas_width_log, 4800);
    EXPECT_EQ(tool.world.canvas_height_log, 3500);

    tool.expand_world_top();
    EXPECT_EQ(tool.world.canvas_height_log, 3900);
    EXPECT_EQ(tool.model.find_box(BoxId{1})->log_y, 600);
    EXPECT_EQ(tool.model.find_connector(ConnectorId{1})->start.log_y, 420);
    EXPECT_EQ(tool.model.find_connector(ConnectorId{1})->end.log_y, 440);
    EXPECT_EQ(tool.model.find_swimlane(SwimlaneId{1})->dict_swimlane_log_y, 700);
    EXPECT_EQ(tool.model.find_meander(1)->dict_meander_log_y2, 450);

    tool.expand_world_left();
    EXPECT_EQ(tool.world.canvas_width_log, 5200);
    EXPECT_EQ(tool.model.find_box(BoxId{1})->log_x, 500);
    EXPECT_EQ(tool.model.find_connector(ConnectorId{1})->end.log_x, 430);
    EXPECT_EQ(tool.model.find_swimlane(SwimlaneId{1})->dict_swimlane_log_x, 20);  // swimlanes keep their x
    EXPECT_EQ(tool.model.find_meander(1)->dict_meander_log_x1, 400);
    EXPECT_EQ(tool.canvas.scroll_region(), (Rect{0, 0, 5200, 3900}));
    // No explicit redraw comes before this: the enlargement itself must have extended the grid to
    // 5200 / 20 + 1 = 261 vertical lines.
    auto v = grid_lines(tool, true);
    EXPECT_EQ(v.size(), 5200u / 20 + 1);
}

TEST(UserDataPath, FallsBackToTheHomeDirectoryAndCreatesTheFolder) {
    QTemporaryDir home;
    const QByteArray old_home = qgetenv("HOME"), old_appdata = qgetenv("APPDATA");
    // qgetenv returns an empty array for both an unset and an empty variable, so whether APPDATA
    // existed is recorded separately.
    const bool had_appdata = qEnvironmentVariableIsSet("APPDATA");
    qunsetenv("APPDATA");
    qputenv("HOME", home.path().toUtf8());
    const std::string path = get_user_data_path();
    // The environment belongs to the whole process, so it is restored before the checks, and a
    // failing one cannot affect later tests.
    qputenv("HOME", old_home);
    if (had_appdata) qputenv("APPDATA", old_appdata);
    EXPECT_EQ(path, QDir(home.path()).filePath("QUOM-Wertstrom-Tool/QUOM-Benutzerdaten.json").toStdString());
    EXPECT_TRUE(QFileInfo(QDir(home.path()).filePath("QUOM-Wertstrom-Tool")).isDir());
}

TEST_F(ToolFixture, MissingHelpDocumentIsReportedWithItsPath) {
    platform.resources = appdata.path();  // an empty resource directory
    tool.open_instructions();
    const auto* e = platform.last("error");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->title, "Fehler");
    EXPECT_EQ(e->text, "PDF nicht gefunden:\n" + appdata.path() +
                           "/Beschreibungen/PDF - Bedienungshinweise für 'QUOM-Wertstrom-Tool'.pdf");
    // The missing file must be noticed before the platform is asked to open a document.
    EXPECT_EQ(platform.count("document"), 0);
}

TEST_F(ToolFixture, HelpDocumentThatCannotBeOpenedNamesTheReason) {
    QDir(QString::fromStdString(appdata.path())).mkpath("Beschreibungen");
    QFile f(QString::fromStdString(appdata.file("Beschreibungen/PDF - Warum-Wozu-Weshalb für 'QUOM-Wertstrom-Tool'.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An empty file is enough: it only has to exist so that the call gets as far as the platform,
    // whose queued result supplies the failure text.
    f.close();
    platform.resources = appdata.path();
    platform.document_results.push_back(std::string("kein Programm"));
    tool.open_why_description();
    ASSERT_NE(platform.last("error"), nullptr);
    EXPECT_EQ(platform.last("error")->text,
              "PDF konnte nicht geöffnet werden.\nBitte stellen Sie sicher, dass ein PDF-Reader installiert ist. "
              "\nTechnischer Hinweis: kein Programm");
}

// One answer is set per attempt. Only a close that goes through returns true and calls the destroy
// hook, so the counter stays at 0 until the last attempt.
TEST_F(ToolFixture, ClosePromptAnswers) {
    int destroyed = 0;
    tool.hooks.destroy_window = [&] { ++destroyed; };
    platform.answers = {Answer::Cancel};
    EXPECT_FALSE(tool.on_close());
    EXPECT_EQ(destroyed, 0);

    // "Ja" runs save-as; when nothing was written the program keeps running.
    platform.answers = {Answer::Yes};
    EXPECT_FALSE(tool.on_close());
    EXPECT_EQ(destroyed, 0);

    platform.answers = {Answer::No};
    EXPECT_TRUE(tool.on_close());
    EXPECT_EQ(destroyed, 1);
}
