#pragma once

#include "document/Metrics.h"
#include "export/TextfieldTable.h"

#include <optional>
#include <string>
#include <vector>

namespace quom {

class ValueStreamTool;

// The table of one box type (one row per box of that type, in file
// order) or, for MARKER_OVERVIEW_KEY, the five rows of the marker overview.
TextfieldTable build_table_rows_for_box_type(const ValueStreamTool& tool, const std::string& box_type);

// Every table kind in report order: the rectangular box types of the merged
// field definitions, then the marker overview.
std::vector<std::string> textfield_table_kinds(const ValueStreamTool& tool);

// The tables of every kind whose row list is not empty, in report order.
std::vector<TextfieldTable> build_textfield_tables(const ValueStreamTool& tool);

// Writes the text-field tables of the open diagram as a workbook, one sheet
// per non-empty table, without any dialog. The file is replaced only after
// the whole workbook was written. On failure returns false with the reason.
bool write_textfields_workbook(ValueStreamTool& tool, const std::string& path, std::string& error);

// The figures the workbook carries: only a diagram with a basis has them.
std::optional<Metrics> workbook_figures(ValueStreamTool& tool);

}  // namespace quom
