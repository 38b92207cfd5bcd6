/*
 * Exercises the element palette inside a main window. Pressing a button turns its border red, and
 * the element is then placed either by dragging onto the drawing area or by releasing on the
 * button and clicking into the area afterwards. Both ways end with one box in the model, snapped
 * to the grid, and a grey border. The remaining tests check that the column scrolls in a low
 * window and that a button's height follows its text and font.
 */
#include "app/CanvasWidget.h"
#include "app/MainWindow.h"
#include "app/Palette.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// Qt keeps delivering motion and release to the widget that got the press,
// so every event goes to the button, with the pointer's screen position.
void send_mouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button,
                Qt::MouseButtons buttons) {
    // button is the one that caused the event and buttons are those held after it: a move has no
    // causing button but the left one held, a release has the left one as cause and none held. The
    // local position may lie far outside the target.
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

TEST(Palette, DragFromAButtonOntoTheDrawingAreaCreatesABoxAndClearsTheRedBorder) {
    test::TempAppData appdata;
    MainWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ElementPalette* palette = w.palette();
    ASSERT_NE(palette, nullptr);
    // Must hold before going on, since the buttons are addressed by index and 26 is the last.
    ASSERT_EQ(palette->button_count(), 27);
    EXPECT_EQ(palette->button(0)->text(), "Wertstrom-Überschrift");
    EXPECT_EQ(palette->button(26)->text(), "DLZ-Summen-Box");

    PaletteButton* produktion = palette->button(2);
    ASSERT_EQ(produktion->text(), "Produktion");
    EXPECT_EQ(palette->border_color(2), QColor("#555555"));
    // The border frame shows as a 1-pixel line around the button.
    ASSERT_EQ(produktion->parentWidget(), produktion->border());
    // The button leaves one pixel free on each side of its frame, and that strip is the coloured
    // line.
    EXPECT_EQ(produktion->geometry(), produktion->border()->rect().adjusted(1, 1, -1, -1));

    const QPoint press = produktion->mapToGlobal(produktion->rect().center());
    send_mouse(produktion, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(palette->border_color(2), QColor("#FF0000"));
    EXPECT_EQ(palette->border_color(3), QColor("#555555"));

    const QPoint drop = w.canvas_widget()->mapToGlobal(QPoint(130, 7));
    send_mouse(produktion, QEvent::MouseMove, drop, Qt::NoButton, Qt::LeftButton);
    // While the pointer is over the drawing area a preview is shown; the release must replace it
    // with the real box and leave no preview ids behind.
    EXPECT_FALSE(w.tool().ui.element_preview_ids.empty());
    send_mouse(produktion, QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);

    auto& boxes = w.tool().model.boxes;
    ASSERT_EQ(boxes.size(), 1u);
    const BoxData& box = boxes.front();
    EXPECT_EQ(box.type, "produktion");
    // The grid step is 20: 130 / 20 = 6.5 rounds to the even 6, so x is 120. For y, 7 / 20 rounds
    // to 0, yet 20 is expected: the box keeps one step away from the top.
    EXPECT_DOUBLE_EQ(box.log_x, 120);
    EXPECT_DOUBLE_EQ(box.log_y, 20);
    EXPECT_TRUE(w.tool().ui.element_preview_ids.empty());
    EXPECT_EQ(palette->border_color(2), QColor("#555555"));
}

TEST(Palette, ScrollsWithItsScrollbarWhenTheWindowIsLow) {
    test::TempAppData appdata;
    MainWindow w;
    w.resize(1600, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QScrollBar* bar = w.palette_column()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Measured relative to the window, because the button's position within its own parent need
    // not change when the column scrolls.
    const int top_before = w.palette()->button(26)->mapTo(&w, QPoint(0, 0)).y();
    bar->setValue(bar->maximum());
    EXPECT_LT(w.palette()->button(26)->mapTo(&w, QPoint(0, 0)).y(), top_before);
    // The last button is reachable: it lies inside the column once scrolled down.
    const QRect shown = w.palette_column()->viewport()->rect();
    // Mapped to the viewport, whose rectangle is the visible part of the column; the check is on
    // the button's top left corner.
    const QPoint last = w.palette()->button(26)->mapTo(w.palette_column()->viewport(), QPoint(0, 0));
    EXPECT_TRUE(shown.contains(last));
}

TEST(Palette, ClickArmsTheButtonAndAClickIntoTheDrawingAreaPlacesTheElement) {
    test::TempAppData appdata;
    MainWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ElementPalette* palette = w.palette();
    PaletteButton* logistik = palette->button(3);
    const QPoint at = logistik->mapToGlobal(logistik->rect().center());
    send_mouse(logistik, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Released where it was pressed, this is a click and not a drop: no box appears, and the red
    // border stays to show the button is armed.
    send_mouse(logistik, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(palette->border_color(3), QColor("#FF0000"));
    EXPECT_EQ(w.tool().model.boxes.size(), 0u);

    QTest::mouseClick(w.canvas_widget(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    auto& boxes = w.tool().model.boxes;
    ASSERT_EQ(boxes.size(), 1u);
    const BoxData& box = boxes.front();
    EXPECT_EQ(box.type, "logistik");
    EXPECT_DOUBLE_EQ(box.log_x, 240);  // 12.5 grid steps round to the even 12
    EXPECT_DOUBLE_EQ(box.log_y, 160);  // 7.5 round to 8
    EXPECT_EQ(palette->border_color(3), QColor("#555555"));
}

// The heights a button keeps per width belong to its text and font: a new
// text or a larger font is measured again.
TEST(Palette, ButtonHeightFollowsItsTextAndFont) {
    test::TempAppData appdata;
    MainWindow w;
    PaletteButton* button = w.palette()->button(2);
    const int one_line = button->heightForWidth(120);
    // Asks again for the same width, where a kept height may answer, and expects no difference.
    EXPECT_EQ(button->heightForWidth(120), one_line);
    button->setText(QStringLiteral("Produktion mit einem Namen, der über mehrere Zeilen umbricht"));
    const int wrapped = button->heightForWidth(120);
    EXPECT_GT(wrapped, one_line);
    QFont larger = button->font();
    // pointSize() is -1 for a font set in pixels, so the doubling relies on a font set in points.
    larger.setPointSize(larger.pointSize() * 2);
    button->setFont(larger);
    EXPECT_GT(button->heightForWidth(120), wrapped);
    button->setText(QStringLiteral("Produktion"));
    // Button 3 still has the untouched font. With the short text and that font back, the first
    // height must return, so a height kept from the larger font would show up here.
    button->setFont(w.palette()->button(3)->font());
    EXPECT_EQ(button->heightForWidth(120), one_line);
}
