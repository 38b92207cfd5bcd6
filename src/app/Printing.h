#pragma once

class QWidget;

namespace quom {

class ValueStreamTool;

// "Drucken …": the print preview with the printer's dialogs behind it. The
// drawing is scaled to fit the paper (A3 landscape at first), or printed at
// its natural size across as many pages as it needs.
void print_diagram(ValueStreamTool& tool, QWidget* parent);

}  // namespace quom
