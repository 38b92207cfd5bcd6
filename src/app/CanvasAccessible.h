#pragma once

class QObject;

namespace quom {

// Lets assistive tools see the drawing area's elements as its children:
// each with a role, the name "kind: main text" and whether it is selected
// (the keyboard's selection is their focus). Installed once per program.
void install_canvas_accessibility();

}  // namespace quom
