#pragma once

class QWidget;

namespace quom {

class Platform;

// Gives a dialog or window its final size (what its layout needs, at least
// the size it asked for) and then moves its top-left corner to the
// requested screen position, moved as little as needed for the whole window,
// frame included, to lie on the screen that holds the pointer.
void place_dialog(QWidget& dialog, int x, int y, const Platform& platform);

// The same, centred on the window that holds `over` (as it is sized now).
void place_dialog_over(QWidget& dialog, const QWidget* over, const Platform& platform);

}  // namespace quom
