/*
 * Drives the main window, the platform's progress dialog and the close prompt through real widgets
 * and synthetic events. The prompt blocks its caller, so a test queues the answer first and then
 * makes the blocking call, whose nested event loop delivers it. Tests that build a main window
 * create the temporary app data before it, so the data also outlives the window.
 */
#include "app/ClosePrompt.h"
#include "app/MainWindow.h"
#include "app/QtPlatform.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QScreen>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// Acts on the modal dialog once it is shown; the nested loop of exec() runs it.
void when_dialog_shows(std::function<void(QDialog&)> act) {
    // The zero timer fires only once an event loop runs, so this must be called before the code
    // that opens the dialog. act is captured by copy because this function has returned by then.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(*d);
    });
}

// The event goes synchronously to w itself, whatever widget holds the focus, so the dialog's own
// key handling is what gets tested.
void press(QWidget& w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &down);
}

}  // namespace

TEST(MainWindow, ShowsTitleLabelsPaletteColumnAndMenu) {
    test::TempAppData appdata;
    MainWindow w;
    EXPECT_EQ(w.windowTitle(), "QUOM-Wertstrom-Tool (Version 2.40)");
    EXPECT_EQ(w.size(), QSize(1600, 1000));
    EXPECT_EQ(w.file_label()->text(), "unbenannt.quom");
    EXPECT_EQ(w.zoom_label()->text(), "100%");
    EXPECT_EQ(w.palette_column()->width(), 240);
    QStringList entries;
    for (QAction* a : w.main_menu()->actions())
        if (!a->isSeparator()) entries << menu_entry_text(a);
    EXPECT_TRUE(entries.contains("Bereich nach links erweitern"));
    EXPECT_TRUE(entries.contains("Nutzung/Datenschutz-PDF öffnen"));
    // The drawing's other exports and print, right after the PNG export.
    const qsizetype png = entries.indexOf("Darstellung als PNG speichern");
    // indexOf gives -1 for a missing entry, and mid(png + 1, 3) would then compare the first three
    // entries of the menu.
    ASSERT_GE(png, 0);
    EXPECT_EQ(entries.mid(png + 1, 3),
              (QStringList{"Darstellung als PDF speichern", "Darstellung als SVG speichern", "Drucken …"}));
    w.tool().zoom(0.1);
    EXPECT_EQ(w.zoom_label()->text(), "110%");
}

TEST(QtPlatform, ProgressShowsADialogOnlyAfterASecondAndAbbrechenStops) {
    QtPlatform platform;
    QWidget window;
    // Half off the bottom right of the screen: the dialog still lies wholly on it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window.setGeometry(screen.right() - 250, screen.bottom() - 200, 500, 400);
    window.show();
    platform.set_parent(&window);
    auto dialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
        // The cast gives both returns the type QProgressDialog*; a bare nullptr would break the
        // deduction of the lambda's return type.
        return static_cast<QProgressDialog*>(nullptr);
    };
    const std::string text = "Die Darstellung wird als PDF gespeichert …";
    EXPECT_TRUE(platform.report_progress(text, 0.5));  // not busy: nothing to show
    platform.begin_busy();
    EXPECT_TRUE(platform.report_progress(text, 0.1));
    EXPECT_EQ(dialog(), nullptr);  // a short export keeps the wait cursor alone
    // Passes the one-second delay with 100 ms to spare; the next report must then find or bring up
    // the dialog.
    QTest::qWait(1100);
    EXPECT_TRUE(platform.report_progress(text, 0.4));
    QProgressDialog* shown = dialog();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->labelText().toStdString(), text);
    // The bar counts in thousandths, so a fraction of 0.4 reads as 400.
    EXPECT_EQ(shown->value(), 400);
    EXPECT_EQ(shown->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(screen.contains(shown->frameGeometry())) << shown->frameGeometry().x() << "," << shown->frameGeometry().y();
    QPushButton* cancel = shown->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Abbrechen");
    cancel->click();
    // The caller learns of the cancel through the false result of its next report.
    EXPECT_FALSE(platform.report_progress(text, 0.5));
    platform.end_busy();
    EXPECT_EQ(dialog(), nullptr);
}

TEST(ClosePrompt, ReturnMeansYesEscapeMeansCancelButtonsAnswerThemselves) {
    when_dialog_shows([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Wertstrom speichern?");
        press(d, Qt::Key_Return);
    });
    EXPECT_EQ(run_close_prompt(nullptr), Answer::Yes);

    when_dialog_shows([](QDialog& d) { press(d, Qt::Key_Escape); });
    EXPECT_EQ(run_close_prompt(nullptr), Answer::Cancel);

    // findChild searches by object name, so the button needs "Nein" as its name and not just as
    // its text.
    when_dialog_shows([](QDialog& d) { d.findChild<QPushButton*>("Nein")->click(); });
    EXPECT_EQ(run_close_prompt(nullptr), Answer::No);

    when_dialog_shows([](QDialog& d) { d.reject(); });  // the title bar's close
    EXPECT_EQ(run_close_prompt(nullptr), Answer::Cancel);
}

TEST(MainWindow, CloseRequestAnsweredNoClosesCancelKeepsRunning) {
    test::TempAppData appdata;
    MainWindow w;
    w.show();
    // A queued answer serves one prompt only, so each close() gets its own. Cancel leaves the
    // window open, which lets the same window be closed again below.
    when_dialog_shows([](QDialog& d) { press(d, Qt::Key_Escape); });
    w.close();
    EXPECT_TRUE(w.isVisible());
    when_dialog_shows([](QDialog& d) { d.findChild<QPushButton*>("Nein")->click(); });
    w.close();
    EXPECT_FALSE(w.isVisible());
}
