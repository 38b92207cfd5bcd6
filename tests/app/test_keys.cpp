#include "app/CanvasWidget.h"
#include "app/MainWindow.h"
#include "app/Palette.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace quom;

namespace {

void key(QWidget& w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(&w, &down);
}

// button is the one that caused the event and held the buttons down after it: a move passes
// NoButton as button, and a release no longer lists its own button in held.
void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// The window's own shortcut for a key, as the key would trigger it.
void shortcut(MainWindow& w, const char* sequence) {
    // Shortcuts are found by their key sequence as object name. Emitting the signal passes by Qt's
    // own key handling, so leaving a key to a text entry must be decided in the connected code.
    auto* s = w.findChild<QShortcut*>(QString::fromLatin1(sequence));
    ASSERT_NE(s, nullptr) << sequence;
    emit s->activated();
}

struct Keys : ::testing::Test {
    test::TempAppData appdata;
    MainWindow w;
    ValueStreamTool& tool = w.tool();
    CanvasWidget& canvas = *w.canvas_widget();
    QLineEdit& search = *w.findChild<QLineEdit*>("search_entry");

    Keys() {
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        tool.create_box("produktion", 100, 100);
    }
    BoxId first_box() { return box_ids(tool.model).front(); }
};

}  // namespace

TEST_F(Keys, MenuShowsTheKeysBesideItsEntries) {
    std::map<QString, QKeySequence> shown;
    for (QAction* a : w.main_menu()->actions()) shown[menu_entry_text(a)] = a->shortcut();
    EXPECT_EQ(shown["Datei öffnen"], QKeySequence("Ctrl+O"));
    EXPECT_EQ(shown["Darstellung speichern"], QKeySequence("Ctrl+S"));
    EXPECT_EQ(shown["Darstellung speichern unter"], QKeySequence("Ctrl+Shift+S"));
    EXPECT_EQ(shown["Darstellung schließen (neu beginnen)"], QKeySequence("Ctrl+N"));
    EXPECT_EQ(shown["Ganze Darstellung anzeigen"], QKeySequence(MainWindow::FIT_KEY));
    EXPECT_EQ(shown["Kopieren"], QKeySequence("Ctrl+C"));
    EXPECT_EQ(shown["Ausschneiden"], QKeySequence("Ctrl+X"));
    EXPECT_EQ(shown["Einfügen"], QKeySequence("Ctrl+V"));
    EXPECT_EQ(shown["Duplizieren"], QKeySequence("Ctrl+D"));
    EXPECT_EQ(shown["Löschen"], QKeySequence("Del"));
    EXPECT_EQ(shown["Alles auswählen"], QKeySequence("Ctrl+A"));
    EXPECT_EQ(shown["Suchen …"], QKeySequence("Ctrl+F"));
    EXPECT_EQ(shown["Drucken …"], QKeySequence("Ctrl+P"));
    EXPECT_EQ(shown["Originalgröße (100 %)"], QKeySequence("Ctrl+0"));
    EXPECT_EQ(shown["Bedienungshinweise-PDF öffnen"], QKeySequence("F1"));
    EXPECT_EQ(shown["Beenden"], QKeySequence("Ctrl+Q"));
    EXPECT_TRUE(shown.count("Über QUOM-Wertstrom-Tool"));
    // Every entry has a mnemonic; only "Zuletzt geöffnet" and the terms of
    // use share theirs, and "Kopieren" and "Ausschneiden" theirs with
    // "Drucken …" and "Alles auswählen" (the entries' letters allow no
    // menu of unique ones).
    std::map<QChar, int> letters;
    for (QAction* a : w.main_menu()->actions()) {
        if (a->isSeparator()) continue;
        const qsizetype at = a->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(at, 0) << a->text().toStdString();
        ++letters[a->text().at(at + 1).toLower()];
    }
    const std::set<QChar> shared = {QChar('z'), QChar('k'), QChar('a')};
    for (auto [letter, count] : letters) EXPECT_EQ(count, shared.count(letter) ? 2 : 1) << QString(letter).toStdString();
}

TEST_F(Keys, WindowKeysActUnlessATextEntryHasTheFocus) {
    tool.zoom(-0.5);
    canvas.setFocus();
    shortcut(w, "Ctrl+0");
    EXPECT_EQ(tool.world.zoom_level, 1.0);
    EXPECT_EQ(w.zoom_label()->text(), "100%");

    shortcut(w, "Ctrl+A");
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{test::rect_of(tool, first_box())});

    search.setText("abc");
    shortcut(w, "Ctrl+F");
    EXPECT_TRUE(search.hasFocus());
    EXPECT_EQ(search.selectedText(), "abc");

    // In the search field the keys are the field's.
    tool.clear_selection();
    tool.zoom(-0.5);
    shortcut(w, "Ctrl+0");
    shortcut(w, "Ctrl+A");
    shortcut(w, MainWindow::FIT_KEY);
    EXPECT_EQ(tool.world.zoom_level, 0.5);
    EXPECT_TRUE(tool.ui.selected_items.empty());

    canvas.setFocus();
    shortcut(w, MainWindow::FIT_KEY);
    EXPECT_GT(tool.world.zoom_level, 1.0);  // one box: larger than 100 %
}

TEST_F(Keys, CanvasKeysMoveTheSelectionAndEscapeClearsIt) {
    tool.set_selection({test::rect_of(tool, first_box())});
    key(canvas, Qt::Key_Right);
    key(canvas, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, 120);
    EXPECT_EQ(tool.model.find_box(first_box())->log_y, 200);
    key(canvas, Qt::Key_Escape);
    EXPECT_TRUE(tool.ui.selected_items.empty());
}

TEST_F(Keys, RightPressDuringADragDoesNothingAndLosingTheFocusCancels) {
    int menus = 0;
    tool.hooks.popup_context_menu = [&](const std::string&, double, double) { ++menus; };
    mouse(canvas, QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {250, 220}, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(tool.model.find_box(first_box())->log_x, 200);
    mouse(canvas, QEvent::MouseButtonPress, {250, 220}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(tool.gesture_in_progress());

    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&canvas, &out);
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, 100);
    EXPECT_FALSE(tool.gesture_in_progress());

    // A release that went elsewhere: the next move without a button cancels,
    // and so does the next press.
    mouse(canvas, QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {250, 220}, Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {260, 230}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, 100);
    EXPECT_FALSE(tool.gesture_in_progress());
    mouse(canvas, QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {250, 220}, Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonPress, {1000, 800}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, 100);
    mouse(canvas, QEvent::MouseButtonRelease, {1000, 800}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(tool.gesture_in_progress());
    mouse(canvas, QEvent::MouseButtonPress, {150, 120}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(menus, 1);
}

// Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) walk the history, the menu's first two
// entries name the steps, and the file label's mark follows; while a text
// entry has the focus the keys are left to its text.
TEST_F(Keys, UndoAndRedoKeysMenuEntriesAndTheUnsavedMark) {
    w.start_recovery();
    tool.reset_history();
    QLabel& label = *w.findChild<QLabel*>("label_file");
    QAction* undo = w.main_menu()->actions().at(0);
    QAction* redo = w.main_menu()->actions().at(1);
    EXPECT_TRUE(w.main_menu()->actions().at(2)->isSeparator());
    EXPECT_EQ(menu_entry_text(undo), "Rückgängig");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(redo->shortcut(), QKeySequence("Ctrl+Y"));

    const double x = tool.model.find_box(first_box())->log_x;
    tool.set_selection({test::rect_of(tool, first_box())});
    canvas.setFocus();
    key(canvas, Qt::Key_Right);
    key(canvas, Qt::Key_Right);  // presses in a row are one step
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, x + 40);
    EXPECT_EQ(menu_entry_text(undo), "Rückgängig: Verschieben");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(label.text().endsWith(" *")) << label.text().toStdString();

    shortcut(w, "Ctrl+Z");
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, x);
    EXPECT_FALSE(label.text().endsWith(" *")) << label.text().toStdString();
    EXPECT_EQ(menu_entry_text(undo), "Rückgängig");
    EXPECT_EQ(menu_entry_text(redo), "Wiederholen: Verschieben");
    shortcut(w, "Ctrl+Y");
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, x + 40);
    shortcut(w, "Ctrl+Z");
    shortcut(w, "Ctrl+Shift+Z");
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, x + 40);

    search.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.hasFocus(); }));
    shortcut(w, "Ctrl+Z");
    EXPECT_EQ(tool.model.find_box(first_box())->log_x, x + 40);
}

// The keyboard alone: a palette entry places its element and the drawing
// area takes the focus; Enter, the Menu key and Shift+F10 act on the
// selection; Tab walks through the elements and then leaves the drawing area.
TEST_F(Keys, PaletteEnterTabEnterAndMenuKeysWorkWithoutAPointer) {
    std::vector<std::string> dialogs;
    std::vector<std::pair<std::string, QPoint>> menus;
    tool.hooks.ask_box_fields = [&](const BoxFieldsDialogRequest& r) {
        dialogs.push_back(r.title);
        return std::optional<BoxFieldsDialogAnswer>();
    };
    tool.hooks.popup_context_menu = [&](const std::string& name, double x, double y) {
        menus.emplace_back(name, QPoint(int(x), int(y)));
    };
    ElementPalette& palette = *w.palette();
    // One Tab stop for the palette; the arrow keys move within it.
    EXPECT_EQ(palette.button(0)->focusPolicy(), Qt::TabFocus);
    palette.button(0)->setFocus(Qt::TabFocusReason);
    key(*palette.button(0), Qt::Key_Down);
    key(*palette.button(1), Qt::Key_Down);
    ASSERT_TRUE(palette.button(2)->hasFocus());
    EXPECT_EQ(palette.button(2)->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(palette.button(0)->focusPolicy(), Qt::NoFocus);

    key(*palette.button(2), Qt::Key_Return);  // "Produktion"
    ASSERT_EQ(tool.model.boxes.size(), 2u);
    const BoxId placed = BoxId{tool.model.boxes.back().id};
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{test::rect_of(tool, placed)});
    EXPECT_TRUE(canvas.hasFocus());

    key(canvas, Qt::Key_Return);
    ASSERT_EQ(dialogs.size(), 1u);
    key(canvas, Qt::Key_Menu);
    key(canvas, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].first, "box_menu");
    // At the element: its centre on the screen.
    const Rect box = *tool.canvas.bbox(test::rect_of(tool, placed));
    const QPoint centre = canvas.mapToGlobal(QPoint(int((box.x1 + box.x2) / 2 - tool.canvas.view_x()),
                                                    int((box.y1 + box.y2) / 2 - tool.canvas.view_y())));
    EXPECT_EQ(menus[0].second, centre);
    EXPECT_EQ(menus[1], menus[0]);

    // Tab: the first box, the placed one, then out of the drawing area.
    tool.clear_selection();
    key(canvas, Qt::Key_Tab);
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{test::rect_of(tool, first_box())});
    key(canvas, Qt::Key_Tab);
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{test::rect_of(tool, placed)});
    EXPECT_TRUE(canvas.hasFocus());
    key(canvas, Qt::Key_Tab);
    EXPECT_FALSE(canvas.hasFocus());
    EXPECT_TRUE(tool.ui.selected_items.empty());
    canvas.setFocus();
    key(canvas, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tool.ui.selected_items, std::set<ItemId>{test::rect_of(tool, placed)});
    // Ctrl+Tab leaves at once.
    key(canvas, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(canvas.hasFocus());
}

// While no recovery snapshot can be written the header says so, after one
// "Warnung" that names the folder.
TEST(RecoveryMark, TheHeaderShowsThatRecoveryIsOff) {
    test::TempAppData appdata;
    const QString folder = QString::fromStdString(appdata.file("QUOM-Wertstrom-Tool/Wiederherstellung"));
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MainWindow w;
    w.show();
    QStringList told;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told << box->windowTitle() + ": " + box->text();
            box->accept();
        }
    });
    closer.start(50);
    w.start_recovery();
    QLabel& mark = *w.recovery_off_label();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(mark.isVisible());
    EXPECT_EQ(mark.text(), "Wiederherstellung aus");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Warnung: Die Wiederherstellung ist ausgeschaltet")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(folder)) << told[0].toStdString();
}

// Tab goes through the header, then the palette (one stop), then the
// drawing area, in the order they stand on the screen.
TEST_F(Keys, TabOrderRunsHeaderPaletteDrawingArea) {
    QStringList order;
    search.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.hasFocus(); }));
    for (int i = 0; i < 12 && order.size() < 10; ++i) {
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        order << now->objectName();
        if (now == &canvas) break;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(now, &tab);
    }
    EXPECT_EQ(order, (QStringList{"search_entry", "play_button", "menu_button", "save_button", "align_top_button",
                                  "zoom_out_button", "zoom_in_button", "palette_button_0", "canvas"}));
}

TEST_F(Keys, F10OpensTheMainMenuWithItsFirstEntryChosen) {
    canvas.setFocus();
    shortcut(w, "F10");
    QMenu* menu = w.main_menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_TRUE(menu->activeAction()->isEnabled());
    menu->hide();
}

// The help document is made from its source at build time; what it says of
// the menu and the keys is checked against the window: every entry of the
// main menu (and of its "Analyse" menu) and every key shown beside one.
TEST_F(Keys, TheHelpDocumentNamesEveryMenuEntryAndItsKey) {
    const QString pdf = QDir(QString::fromStdString(tool.platform.resource_dir()))
                            .filePath(QStringLiteral(u"Beschreibungen/PDF - Bedienungshinweise für 'QUOM-Wertstrom-Tool'.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Compared without blanks and hyphens: lines of the PDF break at either,
    // and pdftotext joins words broken at a hyphen. NFKC undoes the "ff"
    // ligature of the PDF's font.
    auto squashed = [](QString t) {
        t = t.normalized(QString::NormalizationForm_KC);
        t.remove(QLatin1Char('-'));
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        return t;
    };
    const QString text = squashed(QString::fromUtf8(p.readAllStandardOutput()));
    ASSERT_FALSE(text.isEmpty());
    auto german = [](QString keys) {
        return keys.replace(QStringLiteral("Ctrl"), QStringLiteral("Strg"))
            .replace(QStringLiteral("Shift"), QStringLiteral("Umschalt"))
            .replace(QStringLiteral("Del"), QStringLiteral("Entf"));
    };
    std::vector<QMenu*> menus{w.main_menu(), w.analysis_menu()};
    int checked = 0;
    for (QMenu* menu : menus)
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const QString entry = menu_entry_text(a);
            EXPECT_TRUE(text.contains(squashed(entry))) << entry.toStdString();
            if (!a->shortcut().isEmpty()) {
                const QString keys = german(a->shortcut().toString(QKeySequence::PortableText));
                EXPECT_TRUE(text.contains(squashed(entry + QStringLiteral(" (") + keys + QStringLiteral(")"))))
                    << entry.toStdString() << " " << keys.toStdString();
            }
            ++checked;
        }
    EXPECT_GT(checked, 30);
    // The program as it is: no outside program for the PNG, and this round's keys.
    EXPECT_FALSE(text.contains(QStringLiteral("gswin64c")));
    for (const char* also : {"Umschalt+F3", "Strg+Umschalt+Z", "10 bis 400 Prozent", "Linux", "Wiederherstellung"})
        EXPECT_TRUE(text.contains(squashed(QString::fromUtf8(also)))) << also;
}
