/*
 * Checks how an open map is compared with another file. The fixture opens a changed copy of the
 * example in a tool; a test then starts the comparison against the example itself and reads the
 * entries, marks and summary it yields. Selecting an entry, ending the comparison, refreshing it
 * after an edit and refusing a file are run against the same pair. The last test opens the example
 * unchanged and compares it with itself.
 */
#include "platform/ScriptedPlatform.h"
#include "support/ChangedExample.h"
#include "support/TestSupport.h"
#include "session/MapComparison.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quom;

namespace {

// The id must be in d. The reference points into d, so d has to outlive it.
const BoxData& box_in(const Document& d, int id) {
    const auto it = std::find_if(d.boxes.begin(), d.boxes.end(), [&](const BoxData& b) { return b.id == id; });
    EXPECT_NE(it, d.boxes.end()) << "box " << id;
    return *it;
}

// The example as the other file, and its changed copy as the open map.
struct MapComparisonTest : ::testing::Test {
    // Members are built in this order: the temporary user data must be in place before the tool
    // starts, and the tool needs the platform. The comparison starts out idle, and each test
    // starts it itself.
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    MapComparison comparison;
    const std::string example = QUOM_EXAMPLE_FILE;

    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow. The fixed viewport size gives the scrolling checks a known height.
    MapComparisonTest() {
        tool.canvas.set_viewport_size(1200, 800);
        EXPECT_TRUE(test::open_changed_example_copy(tool, example, appdata.file("Kopie.quom")));
    }

    // Looks for the kind of difference and the element together, and gives null if there is no
    // such entry. The pointer leads into the comparison's own list, so look it up again after a
    // refresh.
    const ComparisonEntry* entry(ComparisonEntry::What what, ElementRef ref) const {
        for (const ComparisonEntry& e : comparison.entries())
            if (e.what == what && e.element == ref) return &e;
        return nullptr;
    }
    // Turns an entry into its position by pointer distance, so e must come from entry() and the
    // list must be unchanged since.
    std::size_t index_of(const ComparisonEntry* e) const { return static_cast<std::size_t>(e - comparison.entries().data()); }
    // The kind is needed besides the element, since a moved box has two marks: MovedFrom and
    // Changed.
    const ComparisonMark* mark(MarkKind kind, ElementRef ref) const {
        for (const ComparisonMark& m : comparison.marks())
            if (m.kind == kind && m.ref == ref) return &m;
        return nullptr;
    }
};

constexpr ElementRef box(int id) { return {ElementKind::Box, id}; }

TEST_F(MapComparisonTest, NewChangedMovedAndRemovedBoxesAreListedAndMarkedWhereTheyStand) {
    ASSERT_TRUE(comparison.start(tool, example));
    EXPECT_TRUE(comparison.active());
    EXPECT_EQ(comparison.other_path(), example);

    const ComparisonEntry* added = entry(ComparisonEntry::What::Added, box(12));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text, "Neu: Produktion 12 „Lackieren“");
    const ComparisonEntry* removed = entry(ComparisonEntry::What::Removed, box(1));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->text, "Entfernt: Wertstrom-Überschrift 1 „Wertstrom Schaltschrankgehäuse“");
    const ComparisonEntry* moved = entry(ComparisonEntry::What::Moved, box(6));
    ASSERT_NE(moved, nullptr);
    // The shift in the text is the new place minus the old one, the same 40 by which the two marks
    // of box 6 differ below.
    EXPECT_EQ(moved->text, "Verschoben: Produktion 6 „Schweißen“ um (+40, 0)");
    const ComparisonEntry* changed = entry(ComparisonEntry::What::Changed, box(7));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->text, "Geändert: Produktion 7 „Montage“");
    // Comparing the whole vector also proves that no other field of box 7 is reported.
    EXPECT_EQ(changed->details, std::vector<std::string>{"Feld „mittlere Zykluszeit“: „55 s“ → „45 s“"});
    // The marker fixed to box 6 went along with it, and the flows docked on it changed.
    EXPECT_NE(entry(ComparisonEntry::What::Moved, box(10)), nullptr);
    EXPECT_NE(entry(ComparisonEntry::What::Changed, {ElementKind::Connection, 2}), nullptr);

    // Marks stand where the element is in the open map; a removed one and a
    // moved one's former place where they stood in the other file.
    const Document open = tool.document();
    const ComparisonMark* green = mark(MarkKind::Added, box(12));
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->y1, 1100);
    // The mark spans the box exactly, from its top at 1100 down by its logical height.
    EXPECT_EQ(green->y2, 1100 + box_in(open, 12).log_height);
    const ComparisonMark* red = mark(MarkKind::Removed, box(1));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->x1, 140);
    EXPECT_EQ(red->y1, 40);
    const ComparisonMark* was = mark(MarkKind::MovedFrom, box(6));
    const ComparisonMark* now = mark(MarkKind::Changed, box(6));
    ASSERT_TRUE(was && now);
    // Both marks are in logical coordinates, so the difference is 40 at any zoom.
    EXPECT_EQ(now->x1 - was->x1, 40);
    ASSERT_NE(mark(MarkKind::Changed, box(7)), nullptr);
    EXPECT_EQ(mark(MarkKind::MovedFrom, box(7)), nullptr);  // retexted, not moved
    // The marks of what is there now come last, so they are painted on top.
    EXPECT_EQ(comparison.marks().back().kind, MarkKind::Added);
    // Box 7 and the two flows docked on box 6 changed; box 6 and its marker moved.
    EXPECT_EQ(comparison.summary(), "1 neu, 1 entfernt, 3 geändert, 2 verschoben");
}

TEST_F(MapComparisonTest, ComparingSelectingAndEndingLeaveTheDiagramAndItsHistoryAlone) {
    // Content and revision are taken before the comparison starts, so the checks at the end cover
    // starting, selecting and ending together.
    const Document before = tool.document();
    const std::uint64_t revision = tool.model.revision;
    // The answer must be queued before the call, because the file dialog is asked during it.
    platform.file_answers.push_back(example);
    ASSERT_TRUE(comparison.choose_and_start(tool));
    EXPECT_EQ(platform.file_dialogs.back().title, "Vergleichen mit …");

    // An entry of an element in the map selects it and brings it into view.
    const ComparisonEntry* added = entry(ComparisonEntry::What::Added, box(12));
    ASSERT_NE(added, nullptr);
    // Scrolls to the top first, so that a view left from opening the map cannot make the checks
    // below pass by itself.
    tool.canvas.yview_moveto(0);
    comparison.show_entry(tool, index_of(added));
    const ItemId rect = tool.box_view(BoxId{12})->rect;
    EXPECT_TRUE(tool.ui.selected_items.count(rect));
    const Rect shown = *tool.canvas.bbox(rect);
    // Top and bottom edge both have to lie in the view, so a box cut off at either side fails.
    EXPECT_GE(shown.y1, tool.canvas.view_y());
    EXPECT_LE(shown.y2, tool.canvas.view_y() + tool.canvas.viewport_height());
    // A removed one: nothing selected, its former place in view.
    const ComparisonEntry* removed = entry(ComparisonEntry::What::Removed, box(1));
    ASSERT_NE(removed, nullptr);
    comparison.show_entry(tool, index_of(removed));
    // The selection of box 12 from the step before must be gone too.
    EXPECT_TRUE(tool.ui.selected_items.empty());
    // 40 is the logical top of the removed box; times the zoom it is a canvas position, for
    // instance 20 at zoom 0.5. The view has to begin at or above it.
    EXPECT_LE(tool.canvas.view_y(), 40 * tool.world.zoom_level);

    comparison.end();
    EXPECT_FALSE(comparison.active());
    EXPECT_TRUE(comparison.marks().empty());
    EXPECT_TRUE(comparison.entries().empty());
    EXPECT_TRUE(tool.document().same_content(before));
    EXPECT_EQ(tool.model.revision, revision);
    EXPECT_FALSE(tool.history.can_undo());
    // Messages other than errors are allowed.
    EXPECT_TRUE(platform.shown.empty() || platform.count("error") == 0);
}

TEST_F(MapComparisonTest, AnEditAndItsUndoAreComparedAnew) {
    ASSERT_TRUE(comparison.start(tool, example));
    ASSERT_NE(entry(ComparisonEntry::What::Added, box(12)), nullptr);
    {
        // The braces end the edit scope before the history is asked and the comparison refreshed.
        EditScope edit(tool);
        tool.delete_element({ElementKind::Box, 12});
    }
    ASSERT_TRUE(tool.history.can_undo());
    // The test refreshes by hand after the edit and again after the undo, and looks up entry and
    // mark anew each time.
    comparison.refresh(tool);
    EXPECT_EQ(entry(ComparisonEntry::What::Added, box(12)), nullptr);
    EXPECT_EQ(mark(MarkKind::Added, box(12)), nullptr);
    tool.undo();
    comparison.refresh(tool);
    EXPECT_NE(entry(ComparisonEntry::What::Added, box(12)), nullptr);
    EXPECT_NE(mark(MarkKind::Added, box(12)), nullptr);
}

TEST_F(MapComparisonTest, ACancelledChoiceOrARefusedFileStartsNothing) {
    EXPECT_FALSE(comparison.choose_and_start(tool));  // the dialog answered with nothing
    // Cancelling is no error, unlike the missing file that follows.
    EXPECT_EQ(platform.count("error"), 0);
    EXPECT_FALSE(comparison.start(tool, appdata.file("fehlt.quom")));
    EXPECT_FALSE(comparison.active());
    // An ASSERT, because the next line dereferences the last error.
    ASSERT_EQ(platform.count("error"), 1);
    EXPECT_NE(platform.last("error")->text.find("Die Datei konnte nicht geöffnet werden"), std::string::npos);
    // A refusal while comparing keeps the comparison that runs.
    ASSERT_TRUE(comparison.start(tool, example));
    EXPECT_FALSE(comparison.start(tool, appdata.file("fehlt.quom")));
    EXPECT_TRUE(comparison.active());
    EXPECT_EQ(comparison.other_path(), example);
}

// Stands outside the fixture, whose map already differs from the example.
TEST(MapComparison, TheOpenFileComparedWithItselfShowsNoDifference) {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    ASSERT_TRUE(tool.open_path(QUOM_EXAMPLE_FILE));
    MapComparison comparison;
    ASSERT_TRUE(comparison.start(tool, QUOM_EXAMPLE_FILE));
    EXPECT_TRUE(comparison.entries().empty());
    EXPECT_TRUE(comparison.marks().empty());
    EXPECT_EQ(comparison.summary(), "Keine Unterschiede");
}

}  // namespace
