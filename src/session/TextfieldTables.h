#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quom {

class ValueStreamTool;

// Pseudo box type of the overview of fixed markers, always the last table.
inline constexpr const char* MARKER_OVERVIEW_KEY = "marker_uebersicht";

// A cell: the box id as a number, every other value as text.
using TableCell = std::variant<long long, std::string>;

// One table of the text-field report: the window and the workbook both show
// exactly these columns and rows.
struct TextfieldTable {
    std::string type_key;  // box type key or MARKER_OVERVIEW_KEY
    std::vector<std::string> columns;
    std::vector<std::vector<TableCell>> rows;
};

// The table of one box type (one row per box of that type, in file
// order) or, for MARKER_OVERVIEW_KEY, the five rows of the marker overview.
TextfieldTable _build_table_rows_for_box_type(const ValueStreamTool& tool, const std::string& box_type);

// Every table kind in report order: the rectangular box types of the merged
// field definitions, then the marker overview.
std::vector<std::string> textfield_table_kinds(const ValueStreamTool& tool);

// The tables of every kind whose row list is not empty, in report order.
std::vector<TextfieldTable> build_textfield_tables(const ValueStreamTool& tool);

// Whether any table of a rectangular box type has a row; the marker overview
// always has its five rows, so it does not count.
bool has_box_rows(const std::vector<TextfieldTable>& tables);

// The fill colour of a box type ("#rrggbb"); none for unknown types.
std::optional<std::string> box_type_color(const std::string& box_type);

std::string table_cell_text(const TableCell& cell);

// The band above a table in the window: the box type by its display name
// and the number of rows ("Kästchentyp: Kunde/Lieferant  (2 Kästchen)").
std::string textfield_table_heading(const TextfieldTable& table);

// A cell value as the window shows it: lines of at most `width` characters,
// joined by "\n". Lines break at blanks and after hyphens, a longer word is
// split, line breaks and tabs count as blanks, and blanks at both ends of a
// line are dropped; a value of blanks only gives an empty text.
std::string wrap_table_cell(const std::string& text, int width = 35);

}  // namespace quom
