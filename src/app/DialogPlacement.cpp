#include "app/DialogPlacement.h"

#include "platform/Platform.h"

#include <QLayout>
#include <QWidget>

namespace quom {

void place_dialog(QWidget& dialog, int x, int y, const Platform& platform) {
    // A window is shown at least as large as its layout's minimum; placed
    // with a smaller size, its far edge would end up off the screen.
    dialog.ensurePolished();
    if (QLayout* layout = dialog.layout()) layout->activate();
    dialog.resize(dialog.size().expandedTo(dialog.minimumSizeHint()).expandedTo(dialog.minimumSize()));
    // Before it is shown a window has no frame yet: its parent's frame is
    // the best guess at what the window manager adds.
    QMargins frame;
    if (const QWidget* parent = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr) {
        const QRect outer = parent->frameGeometry(), inner = parent->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    // A window larger than the screen (the tables window on a small one)
    // shrinks to it where its layout allows.
    if (const std::optional<ScreenRect> area = platform.pointer_screen_area()) {
        const QSize room(area->width - frame.left() - frame.right(), area->height - frame.top() - frame.bottom());
        dialog.resize(dialog.size().boundedTo(room).expandedTo(dialog.minimumSizeHint()).expandedTo(dialog.minimumSize()));
    }
    const ScreenRect placed =
        place_window(platform, ScreenRect{x, y, dialog.width() + frame.left() + frame.right(),
                                          dialog.height() + frame.top() + frame.bottom()});
    dialog.move(placed.x, placed.y);
}

void place_dialog_over(QWidget& dialog, const QWidget* over, const Platform& platform) {
    const QWidget* window = over ? over->window() : nullptr;
    if (!window) return;
    const QRect g = window->frameGeometry();
    place_dialog(dialog, g.x() + (g.width() - dialog.width()) / 2, g.y() + (g.height() - dialog.height()) / 2,
                 platform);
}

}  // namespace quom
