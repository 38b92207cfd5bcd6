/*
 * Connects the editor to the desktop: the recent files, the window's placement between runs, and
 * files dropped on the window. Recent files and placement live in QSettings, opened afresh on each
 * use, so nothing is cached here. Work that may open dialogs is put off with a zero timer until
 * the menu or the drag that started it has finished.
 */
#include "app/DesktopIntegration.h"

#include "session/RecentFiles.h"
#include "platform/WindowPlacement.h"
#include "session/ValueStreamTool.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace quom {

QMenu* add_recent_files_menu(QMenu& menu, ValueStreamTool& tool) {
    QMenu* recent = menu.addMenu(QStringLiteral("&Zuletzt geöffnet"));
    recent->setObjectName("recent_files_menu");
    // Refilled at each opening, so files recorded since the last one appear. clear() also deletes
    // the old actions, which the menu owns.
    QObject::connect(recent, &QMenu::aboutToShow, recent, [recent, &tool] {
        recent->clear();
        QSettings settings;
        const std::vector<std::string> paths = RecentFiles(settings).paths();
        if (paths.empty()) recent->addAction(QStringLiteral("(keine)"))->setEnabled(false);
        for (const std::string& path : paths) {
            const QString p = QString::fromStdString(path);
            // A menu takes a single & as a mnemonic mark: "A&B.quom" must be passed as "A&&B.quom"
            // to read correctly. The entry's data keeps the plain path.
            QAction* entry = recent->addAction(QString(p).replace(QLatin1Char('&'), QStringLiteral("&&")));
            entry->setData(p);
            // Opening may ask questions and replace the menu's entries; run it
            // once the menu is closed.
            QObject::connect(entry, &QAction::triggered, recent, [recent, &tool, path] {
                // The path is copied once more, because refilling the menu deletes the action and
                // the lambda holding the first copy.
                QTimer::singleShot(0, recent, [&tool, path] {
                    QSettings s;
                    RecentFiles list(s);
                    open_recent_file(tool, list, path);
                });
            });
        }
    });
    tool.hooks.file_used = [](const std::string& path) {
        QSettings settings;
        RecentFiles(settings).add(path);
    };
    return recent;
}

void restore_window_placement(QWidget& window) {
    QSettings settings;
    const QRect saved(settings.value("window/position").toPoint(), settings.value("window/size").toSize());
    // A missing size setting reads as an invalid size, which makes the rectangle empty; the window
    // then keeps its default placement.
    if (saved.isEmpty()) return;
    std::vector<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen()) screens.push_back(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) screens.push_back(screen->availableGeometry());
    const QRect placed = clamp_to_screens(saved, screens);
    window.resize(placed.size());
    window.move(placed.topLeft());
    // Set after the normal size and position, so leaving the maximized state returns to them.
    if (settings.value("window/maximized").toBool()) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

// Asks for the same key that restore_window_placement() depends on, so both agree on what counts
// as a first run.
bool has_saved_window_placement() { return !QSettings().value("window/size").toSize().isEmpty(); }

void save_window_placement(const QWidget& window) {
    QSettings settings;
    const bool maximized = window.isMaximized();
    // A maximized window keeps the size it returns to.
    const QRect normal = window.normalGeometry();
    settings.setValue("window/position", maximized && normal.isValid() ? normal.topLeft() : window.pos());
    settings.setValue("window/size", maximized && normal.isValid() ? normal.size() : window.size());
    settings.setValue("window/maximized", maximized);
}

void accept_file_drag(QDragEnterEvent& event) {
    if (event.mimeData()->hasUrls()) event.acceptProposedAction();
}

void drop_files(ValueStreamTool& tool, QDropEvent& event, QObject& context) {
    // The paths are copied out now, since the event and its data are gone when the timer fires.
    std::vector<std::string> local;
    int non_local = 0;
    for (const QUrl& url : event.mimeData()->urls()) {
        if (url.isLocalFile()) local.push_back(url.toLocalFile().toStdString());
        else ++non_local;
    }
    event.acceptProposedAction();
    // The source of the drag waits until the drop returns; the save prompt
    // and the messages come after that.
    QTimer::singleShot(0, &context, [&tool, local, non_local] { open_dropped_files(tool, local, non_local); });
}

}  // namespace quom
