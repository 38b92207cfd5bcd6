#pragma once

class QWidget;

namespace quom {

class ValueStreamTool;

// "Drucken …": the export options (paper, orientation, fitted or 1:1), then
// the print preview with the printer's dialogs behind it. The drawing is
// scaled to fit the paper, or printed at its natural size across as many
// pages as it needs, overlapping with crop marks.
void print_diagram(ValueStreamTool& tool, QWidget* parent);

}  // namespace quom
