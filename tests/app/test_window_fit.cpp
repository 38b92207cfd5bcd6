// Dialogs and windows are placed with their final size, wholly on the screen
// that holds the pointer; the windows that used to grow or overflow keep the
// size they were designed for.

#include "app/DialogPlacement.h"
#include "app/MainWindow.h"
#include "app/MeanderSumWindow.h"
#include "app/TextfieldTablesWindow.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <tuple>

using namespace quom;

namespace {

constexpr ScreenRect kLaptop{0, 0, 1366, 728};  // 1366 x 768 less a task bar

bool wholly_on(const QWidget& w, const ScreenRect& s) {
    return w.x() >= s.x && w.y() >= s.y && w.x() + w.width() <= s.x + s.width &&
           w.y() + w.height() <= s.y + s.height;
}

}  // namespace

TEST(WindowPlacement, TheRuleMovesAWindowWhollyOntoTheScreenUnderThePointer) {
    ScriptedPlatform platform;
    struct Case {
        const char* what;
        ScreenRect window, expected;
    };
    const Case cases[] = {
        {"fits where asked", {100, 100, 430, 350}, {100, 100, 430, 350}},
        {"past the right edge", {1200, 100, 496, 353}, {870, 100, 496, 353}},
        {"past the bottom", {10, 600, 430, 350}, {10, 378, 430, 350}},
        {"left of and above the screen", {-300, -20, 430, 350}, {0, 0, 430, 350}},
        {"larger than the screen", {500, 50, 1500, 900}, {0, 0, 1500, 900}},
    };
    platform.screen_area = kLaptop;
    for (const Case& c : cases) {
        const ScreenRect r = place_window(platform, c.window);
        EXPECT_EQ(std::tie(r.x, r.y, r.width, r.height),
                  std::tie(c.expected.x, c.expected.y, c.expected.width, c.expected.height))
            << c.what;
    }
    // A second screen right of the first, holding the pointer.
    platform.screen_area = ScreenRect{1366, 0, 1024, 700};
    const ScreenRect r = place_window(platform, {2300, 600, 430, 350});
    EXPECT_EQ(r.x, 1366 + 1024 - 430);
    EXPECT_EQ(r.y, 700 - 350);
    // No screen known: the requested corner stands.
    platform.screen_area.reset();
    EXPECT_EQ(place_window(platform, {5000, 5000, 430, 350}).x, 5000);
}

TEST(WindowPlacement, ADialogIsPlacedWithTheSizeItsLayoutGivesIt) {
    ScriptedPlatform platform;
    platform.screen_area = kLaptop;
    // Asked for 430 x 350, but its content needs 600 x 400.
    QWidget dialog(nullptr, Qt::Dialog);
    auto* layout = new QVBoxLayout(&dialog);
    auto* content = new QLabel(QStringLiteral("Inhalt"));
    content->setMinimumSize(600, 400);
    layout->addWidget(content);
    dialog.resize(430, 350);
    place_dialog(dialog, 1366 - 100, 500, platform);
    EXPECT_GE(dialog.width(), 600);
    EXPECT_TRUE(wholly_on(dialog, kLaptop)) << dialog.x() << "," << dialog.y();
    dialog.show();
    EXPECT_TRUE(wholly_on(dialog, kLaptop));  // showing does not grow it any more

    // A window larger than a small screen shrinks to it where it can.
    const ScreenRect small{0, 0, 1024, 700};
    platform.screen_area = small;
    QWidget tables(nullptr, Qt::Window);
    tables.resize(1200, 700);
    place_dialog(tables, 40, 40, platform);
    EXPECT_EQ(tables.geometry(), QRect(0, 0, 1024, 700));
}

TEST(WindowPlacement, TheMeanderSumWindowKeepsItsSizeAndOpensWhollyOnScreenAtTheRightEdge) {
    test::TempAppData appdata;
    MainWindow main_window;
    ScriptedPlatform platform;
    platform.screen_area = kLaptop;
    auto* sum = new MeanderSumWindow(&main_window, main_window.tool(), 1);
    // 180 pixels right of a pointer near the right edge.
    place_dialog(*sum, 1300 + 180, 400, platform);
    EXPECT_EQ(sum->size(), QSize(430, 350));  // the long group titles wrap
    EXPECT_TRUE(wholly_on(*sum, kLaptop)) << sum->x() << "," << sum->y();
    for (QLabel* title : sum->findChildren<QLabel*>("group_title")) EXPECT_TRUE(title->wordWrap());
    delete sum;
}

TEST(WindowKeys, EscapeClosesTheTablesWindowAsItsFrameDoes) {
    QPointer<TextfieldTablesWindow> window = new TextfieldTablesWindow(nullptr, {});
    window->show();
    QTest::keyClick(window, Qt::Key_A);
    ASSERT_TRUE(window && window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(!window || !window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());  // closed for good, as by the frame
}
