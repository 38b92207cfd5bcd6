#include "app/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quom {

void place_dialog(QWidget& dialog, int x, int y) {
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        x = std::clamp(x, avail.left(), std::max(avail.left(), avail.right() - dialog.width()));
        y = std::clamp(y, avail.top(), std::max(avail.top(), avail.bottom() - dialog.height()));
    }
    dialog.move(x, y);
}

}  // namespace quom
