#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The text-field report's tables as the window and the workbook show them;
// session/TextfieldTables.h builds them from the open diagram.
namespace quom {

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
