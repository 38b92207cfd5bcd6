#pragma once

class QWidget;

namespace quom {

class ValueStreamTool;

// Builds the eight context menus of the drawing area as children of `parent`
// (object names "box_menu", "circlebox_menu", ...) and lets the core pop them
// up through its shell hook. Every entry only calls the core's operation.
void install_context_menus(ValueStreamTool& tool, QWidget* parent);

}  // namespace quom
