/*
 * Compares an altered copy of the example diagram with the example itself and follows the result
 * through the window. The fixture opens the copy, panel.start() names the file to compare with,
 * and the panel's list then describes the differences. The marks are checked on the painted
 * pixels, and ending the comparison must leave no trace in drawing, document or history.
 */
#include "app/CanvasWidget.h"
#include "app/ComparisonPanel.h"
#include "app/MainWindow.h"
#include "support/ChangedExample.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// The references are taken from the window once and stay valid because w is declared before them
// and outlives them.
struct ComparisonWindow : ::testing::Test {
    test::TempAppData appdata;
    MainWindow w;
    ValueStreamTool& tool = w.tool();
    ComparisonPanel& panel = *w.comparison_panel();
    CanvasWidget& canvas = *w.canvas_widget();

    ComparisonWindow() {
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(test::open_changed_example_copy(tool, QUOM_EXAMPLE_FILE, appdata.file("Kopie.quom")));
    }

    // Searches the top level only; the details of a changed element are children of its entry.
    // Returns null if nothing matches, which the tests also use to show that an entry is gone.
    QTreeWidgetItem* item_starting(const QString& text) {
        for (int i = 0; i < panel.list()->topLevelItemCount(); ++i)
            if (panel.list()->topLevelItem(i)->text(0).startsWith(text)) return panel.list()->topLevelItem(i);
        return nullptr;
    }
    // The drawing area's pixel at a canvas point, as the widget paints it.
    QColor pixel_at(double canvas_x, double canvas_y) {
        // Grabs the widget afresh on each call, so the marks are seen in their current state. With
        // the view starting at x 120, canvas point 500 is read at pixel 380.
        const QImage image = canvas.grab().toImage();
        return image.pixelColor(int(canvas_x - tool.canvas.view_x()), int(canvas_y - tool.canvas.view_y()));
    }
};

// Accepts a range, as blending may shift the exact shade: (40, 160, 70) passes, while white fails
// through its red and blue parts.
bool greenish(const QColor& c) { return c.green() > 120 && c.red() < 90 && c.blue() < 110; }

TEST_F(ComparisonWindow, TheListShowsAnElementOnClickAndItsMarkIsPaintedOverTheDrawingUntilTheEnd) {
    QStringList entries;
    for (QAction* a : w.analysis_menu()->actions()) entries << menu_entry_text(a);
    EXPECT_TRUE(entries.contains("Vergleichen mit …"));
    EXPECT_TRUE(entries.contains("Vergleich beenden"));
    EXPECT_TRUE(panel.isHidden());

    // Kept to show at the end that comparing only looks at the document.
    const Document before = tool.document();
    ASSERT_TRUE(panel.start(QUOM_EXAMPLE_FILE));
    EXPECT_TRUE(panel.isVisible());
    QTreeWidgetItem* added = item_starting("Neu: Produktion 12");
    ASSERT_NE(added, nullptr);
    ASSERT_NE(item_starting("Entfernt: Wertstrom-Überschrift 1"), nullptr);
    QTreeWidgetItem* changed = item_starting("Geändert: Produktion 7");
    ASSERT_NE(changed, nullptr);
    ASSERT_EQ(changed->childCount(), 1);
    EXPECT_EQ(changed->child(0)->text(0), "Feld „mittlere Zykluszeit“: „55 s“ → „45 s“");
    // The example has no basis: a note stands where the figures would.
    EXPECT_TRUE(panel.figures()->isHidden());

    // A click on the entry selects the box and scrolls it into view.
    tool.canvas.yview_moveto(0);
    const QRect row = panel.list()->visualItemRect(added);
    QTest::mouseClick(panel.list()->viewport(), Qt::LeftButton, {}, row.center());
    // Looked up by box id 12, the number in the entry's text, so the click is tied to the right
    // box.
    const ItemId rect = tool.box_view(BoxId{12})->rect;
    EXPECT_TRUE(tool.ui.selected_items.count(rect));
    const Rect box = *tool.canvas.bbox(rect);
    // The box must be fully in view before a pixel beside it is read, since the grabbed image
    // holds only the visible part. The view was moved to the top beforehand, so a leftover
    // position cannot satisfy this.
    ASSERT_GE(box.y1, tool.canvas.view_y());
    ASSERT_LE(box.y2, tool.canvas.view_y() + tool.canvas.viewport_height());

    // Green four pixels left of the box, where nothing of the drawing is.
    const double mid_y = (box.y1 + box.y2) / 2;
    EXPECT_TRUE(greenish(pixel_at(box.x1 - 4, mid_y))) << pixel_at(box.x1 - 4, mid_y).name().toStdString();

    // Escape in the drawing area ends the comparison: no mark, no panel,
    // and the diagram and its history as they were.
    canvas.setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &escape);
    EXPECT_FALSE(panel.active());
    EXPECT_TRUE(panel.isHidden());
    // The same point as before, so the only expected difference is the missing mark.
    EXPECT_FALSE(greenish(pixel_at(box.x1 - 4, mid_y)));
    EXPECT_TRUE(tool.document().same_content(before));
    EXPECT_FALSE(tool.history.can_undo());
    // The star marks unsaved changes; a comparison must not cause one.
    EXPECT_FALSE(w.file_label()->text().endsWith(" *"));
}

TEST_F(ComparisonWindow, AnEditIsComparedAnewAndTheButtonEndsTheComparison) {
    ASSERT_TRUE(panel.start(QUOM_EXAMPLE_FILE));
    ASSERT_NE(item_starting("Neu: Produktion 12"), nullptr);
    {
        // The block closes the edit before the list is read. Box 12 exists only in the copy, so
        // deleting it removes that difference.
        EditScope edit(tool);
        tool.delete_element({ElementKind::Box, 12});
    }
    EXPECT_EQ(item_starting("Neu: Produktion 12"), nullptr);
    tool.undo();
    // Undo does not go through the edit above, yet it must refresh the list as well.
    EXPECT_NE(item_starting("Neu: Produktion 12"), nullptr);

    panel.end_button()->click();
    EXPECT_FALSE(panel.active());
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.list()->topLevelItemCount(), 0);
}

}  // namespace
