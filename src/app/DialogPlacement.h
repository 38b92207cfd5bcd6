#pragma once

class QWidget;

namespace quom {

// Moves a dialog's top-left corner to a requested screen position, kept
// inside the available geometry of the screen it lands on.
void place_dialog(QWidget& dialog, int x, int y);

}  // namespace quom
