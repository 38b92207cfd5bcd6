#include "persistence/DocumentJson.h"
#include "persistence/FileFormat.h"
#include "session/Recovery.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/MapGenerator.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quom;

namespace {

// The diagram as saved, except the zoom level, which a zoom step may change.
std::string saved_without_zoom(const ValueStreamTool& tool) {
    ordered_json state = to_json(tool.document(), {});
    state.erase("zoom_level");
    return state.dump(1);
}

// A production box whose texts wrap over many lines: its height depends on
// the text layout, which differs from level to level in whole-point fonts.
struct LongTextBox : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    BoxId box{};

    LongTextBox() {
        tool.canvas.set_viewport_size(1600, 1000);
        box = test::add_box(tool, "produktion", 200, 100);
        tool.hooks.ask_box_fields = [](const BoxFieldsDialogRequest& r) {
            BoxFieldsDialogAnswer a;
            for (std::size_t i = 0; i < r.rows.size(); ++i)
                a.texts.push_back("Ein langer Text für Feld " + std::to_string(i) +
                                  ", der über mehrere Zeilen umbricht und die Höhe des Kästchens bestimmt");
            return std::optional(a);
        };
        tool.edit_box_fields(box, 0, 0);
        tool.reset_history();
    }
    double x() const { return tool.document().boxes.front().log_x; }
    void select() { tool.set_selection({test::rect_of(tool, box)}); }
};

}  // namespace

// Zooming changes only the zoom level: the example, a generated map and a
// box with long texts keep every other member at every level.
TEST(ZoomKeepsDocument, EveryLevelLeavesTheDiagramAsItIs) {
    ScriptedPlatform platform;
    for (const std::string source : {"example", "generated"}) {
        SCOPED_TRACE(source);
        ValueStreamTool tool(platform);
        tool.canvas.set_viewport_size(1600, 1000);
        if (source == "example") ASSERT_TRUE(tool.open_path(QUOM_EXAMPLE_FILE));
        else bench::generate_map(tool, 200, 7);
        const std::string before = saved_without_zoom(tool);
        // Nor does the drawing take the elements for writing: the recovery
        // poll would look at the whole map after every step.
        const auto revision = tool.model.revision;
        for (double step : {-0.1, -0.1, -0.1, -0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, -0.1, -0.1, -0.1}) {
            tool.zoom_via_button(step);
            ASSERT_EQ(saved_without_zoom(tool), before) << "at " << tool.world.zoom_level;
            EXPECT_EQ(tool.model.revision, revision) << "at " << tool.world.zoom_level;
        }
    }
}

// A step undone, then a zoom: redo moves the box again, and the zoom left no
// step of its own.
TEST_F(LongTextBox, RedoAfterZoomingMovesTheBoxAgain) {
    const double start = x();
    select();
    for (int i = 0; i < 3; ++i) tool.move_selection_by_grid(1, 0);
    const double moved = x();
    ASSERT_GT(moved, start);
    tool.undo();
    EXPECT_EQ(x(), start);
    EXPECT_EQ(tool.redo_menu_text(), "Wiederholen: Verschieben");
    tool.zoom_via_button(-0.1);
    tool.zoom_via_button(-0.1);
    EXPECT_EQ(tool.redo_menu_text(), "Wiederholen: Verschieben");
    ASSERT_TRUE(tool.history.can_redo());
    tool.redo();
    EXPECT_EQ(x(), moved);
}

// A move, then a zoom: one undo puts the box back.
TEST_F(LongTextBox, OneUndoAfterZoomingPutsTheBoxBack) {
    const double start = x();
    select();
    tool.move_selection_by_grid(1, 0);
    tool.zoom_via_button(-0.1);
    tool.zoom_via_button(-0.1);
    EXPECT_EQ(tool.history.undo_count(), 1u);
    tool.undo();
    EXPECT_EQ(x(), start);
    EXPECT_FALSE(tool.history.can_undo());
}

// Saving at 50 % and at 100 % writes the same text but the zoom level.
TEST_F(LongTextBox, SavesAtEveryLevelHoldTheSameHeights) {
    const std::string at_100 = appdata.file("100.quom"), at_50 = appdata.file("50.quom");
    ASSERT_TRUE(tool.write_diagram_file(at_100));
    for (int i = 0; i < 5; ++i) tool.zoom_via_button(-0.1);
    ASSERT_EQ(tool.world.zoom_level, 0.5);
    ASSERT_TRUE(tool.write_diagram_file(at_50));
    auto read = [](const std::string& path) {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        ordered_json state = parse_diagram_text(file.readAll().toStdString());
        state.erase("zoom_level");
        state.erase("meta_created_at");
        return state.dump(1);
    };
    EXPECT_EQ(read(at_50), read(at_100));
}

namespace {

// The header's mark as the window shows it: the recovery poll decides it.
struct UnsavedMark : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    std::unique_ptr<Recovery> recovery;
    std::int64_t now = 0;
    std::string map = appdata.file("Beispiel.quom"), other = appdata.file("Anderer.quom");

    UnsavedMark() {
        tool.canvas.set_viewport_size(1600, 1000);
        QFile::copy(QUOM_EXAMPLE_FILE, QString::fromStdString(map));
        QFile::copy(QUOM_EXAMPLE_FILE, QString::fromStdString(other));
        recovery = std::make_unique<Recovery>(tool, appdata.file("Wiederherstellung"), "ich", 30);
    }
    bool shown = false;  // the header's mark, refreshed when a poll reports a change, as the window does
    bool marked() {
        if (recovery->tick(now += 1000)) shown = recovery->unsaved();
        EXPECT_EQ(shown, recovery->unsaved()) << "the header would show a stale mark";
        return shown;
    }
};

}  // namespace

TEST_F(UnsavedMark, FollowsTheDiagramNotTheView) {
    struct Step {
        const char* what;
        std::function<void(UnsavedMark&)> act;
        bool marked;
    };
    const std::vector<Step> steps = {
        {"open", [](UnsavedMark& t) { ASSERT_TRUE(t.tool.open_path(t.map)); }, false},
        {"zoom in", [](UnsavedMark& t) { t.tool.zoom_via_button(0.1); }, false},
        {"zoom out twice", [](UnsavedMark& t) { t.tool.zoom_via_button(-0.1); t.tool.zoom_via_button(-0.1); }, false},
        {"scroll and resize", [](UnsavedMark& t) {
             t.tool.canvas.set_viewport_size(900, 700);
             t.tool.on_canvas_xscroll_moveto(0.3);
             t.tool.on_canvas_xscroll_units(3, true);
         }, false},
        {"save after zooming", [](UnsavedMark& t) { t.tool.zoom_via_button(0.1); t.tool.save_state(); }, false},
        {"edit", [](UnsavedMark& t) { test::add_box(t.tool, "produktion", 2000, 1600); t.tool.reset_history(); }, true},
        {"save", [](UnsavedMark& t) { t.tool.save_state(); }, false},
        {"move a box", [](UnsavedMark& t) {
             t.tool.set_selection({test::rect_of(t.tool, BoxId{t.tool.document().boxes.front().id})});
             t.tool.move_selection_by_grid(1, 0);
         }, true},
        {"undo back to the saved diagram", [](UnsavedMark& t) { t.tool.undo(); }, false},
        {"redo", [](UnsavedMark& t) { t.tool.redo(); }, true},
        {"save again", [](UnsavedMark& t) { t.tool.save_state(); }, false},
        {"open another file into the window", [](UnsavedMark& t) {
             t.platform.answers.push_back(Answer::No);  // should the prompt come, nothing is lost
             ASSERT_TRUE(t.tool.open_file_at(t.other));
         }, false},
        {"zoom after opening", [](UnsavedMark& t) { t.tool.zoom_via_button(-0.1); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*this);
        EXPECT_EQ(marked(), step.marked);
    }
    EXPECT_EQ(platform.count("error"), 0);
}
