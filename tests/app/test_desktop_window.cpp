/*
 * Exercises what the main window shares with the desktop: files dropped on the drawing area, the
 * menu of recent files, and window geometry kept between runs. Drops are sent as synthetic events,
 * and their effects are awaited because they may come after the event has returned. The geometry
 * test closes and reopens windows around a shared settings store.
 */
#include "app/CanvasWidget.h"
#include "app/MainWindow.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// Writes a diagram with a single box and returns its full path, the form in which the recent files
// menu lists it.
std::string diagram_file(const test::TempAppData& appdata, const std::string& name) {
    const std::string path = appdata.file(name);
    EXPECT_TRUE(test::write_one_box_diagram(path));
    return path;
}

// Drags files onto the drawing area, as a file manager would.
void drop_on(MainWindow& w, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data.setUrls(urls);
    QWidget* target = w.canvas_widget();
    const QPointF at(200, 200);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A drop follows only an accepted enter event, as in a real drag. Even a file of the wrong
    // type is accepted here; its rejection comes later as a message.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
}

// The submenu is found by position, as the entry right after "Datei öffnen". The loop stops one
// short of the end so that a next entry exists; null means the opening entry is missing or last,
// or its neighbour has no submenu.
QMenu* recent_menu(MainWindow& w) {
    const QList<QAction*> actions = w.main_menu()->actions();
    for (int i = 0; i + 1 < actions.size(); ++i)
        if (menu_entry_text(actions[i]) == "Datei öffnen") return actions[i + 1]->menu();
    return nullptr;
}

QStringList entries(QMenu& menu) {
    // Acts as if the menu were being opened, so its entries are brought up to date before they are
    // read.
    emit menu.aboutToShow();
    QStringList out;
    for (QAction* a : menu.actions()) out << a->text();
    return out;
}

}  // namespace

TEST(DesktopWindow, DroppedDiagramOpensAndJoinsRecentFilesOtherFilesGetAMessage) {
    test::TempAppData appdata;
    const std::string file = diagram_file(appdata, "abgelegt.quom");
    MainWindow w;
    w.show();
    QMenu* recent = recent_menu(w);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->title().remove(QLatin1Char('&')), "Zuletzt geöffnet");
    EXPECT_EQ(entries(*recent), QStringList{"(keine)"});

    drop_on(w, {file});
    QTRY_COMPARE(w.file_label()->text(), QString("abgelegt.quom"));
    EXPECT_EQ(w.tool().model.boxes.size(), 1u);
    EXPECT_EQ(entries(*recent), QStringList{QString::fromStdString(file)});

    // The answer comes after the drop has returned, in a message box.
    QString shown;
    drop_on(w, {appdata.file("bild.png")});
    // The timer fires while the wait below runs the event loop. It closes the message box itself,
    // since nobody is there to press its button.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->windowTitle() + ": " + box->text();
        box->accept();
    });
    QTRY_VERIFY(!shown.isEmpty());
    EXPECT_TRUE(shown.startsWith("Hinweis: Nur QUOM-Wertstrom-Dateien (*.quom)")) << shown.toStdString();
    // The rejected file must leave the open diagram as it was.
    EXPECT_EQ(w.file_label()->text(), "abgelegt.quom");

    // Choosing the entry opens it again; the diagram has a box, so the save
    // prompt of "Datei öffnen" comes first ("Nein").
    QTimer::singleShot(50, [] {
        // Arranged before the entry is triggered, because a modal prompt may hold up the code that
        // follows until it is answered.
        auto* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        d->findChild<QPushButton*>("Nein")->click();
    });
    // The label already reads "abgelegt.quom". Another name is set first, so that its return
    // proves the file was opened again.
    w.tool().set_current_filename("unbenannt.quom");
    recent->actions().front()->trigger();
    QTRY_COMPARE(w.file_label()->text(), QString("abgelegt.quom"));
    w.tool().hooks.destroy_window();
}

TEST(DesktopWindow, SizeAndPositionAreKeptOnCloseAndComeBackOnTheScreen) {
    test::TempAppData appdata;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect closed_at;
    {
        MainWindow w;
        w.show();
        w.move(screen.left() + 10, screen.top() + 20);
        QApplication::processEvents();
        // Read after the events were processed, when the window system has had a chance to apply
        // the move.
        closed_at = QRect(w.pos(), w.size());
        w.tool().hooks.destroy_window();  // closed after "Nein"
    }
    QSettings settings;
    EXPECT_EQ(QRect(settings.value("window/position").toPoint(), settings.value("window/size").toSize()), closed_at);

    // Leaves 10 free on the left and 30 on the right, 20 above and 60 below, so the window fits
    // and needs no correction.
    const QRect fits(screen.left() + 10, screen.top() + 20, screen.width() - 40, screen.height() - 80);
    settings.setValue("window/position", fits.topLeft());
    settings.setValue("window/size", fits.size());
    {
        MainWindow w;
        // Read without show(): the constructor alone has restored the geometry.
        EXPECT_EQ(QRect(w.pos(), w.size()), fits);
    }
    // The screen it was on is gone.
    settings.setValue("window/position", QPoint(screen.right() + 4000, screen.top() + 10));
    // The stored position lies 4000 beyond the right edge, while the stored size still fits. The
    // window must be brought back completely, not just with a corner.
    MainWindow w;
    EXPECT_TRUE(screen.contains(QRect(w.pos(), w.size()))) << w.pos().x() << "," << w.pos().y();
}
