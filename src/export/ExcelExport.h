#pragma once

#include "document/Metrics.h"
#include "export/TextfieldTable.h"

#include <optional>
#include <string>
#include <vector>

namespace quom {

// A cell whose text was cut to the workbook's limit, e.g. {"produktion", "C2"}.
struct ShortenedCell {
    std::string sheet;
    std::string cell;
};

// Writes text-field tables as a workbook, one sheet per non-empty table,
// without any dialog. The file is replaced only after the whole workbook was
// written. On failure returns false with the reason. `shortened` receives
// every cell whose text was cut to fit. With `figures` measured against a
// basis, the sheet "Kennzahlen" follows the marker sheet.
bool write_tables_workbook(const std::vector<TextfieldTable>& tables, const std::string& path, std::string& error,
                           std::vector<ShortenedCell>* shortened = nullptr, const Metrics* figures = nullptr);

// The line that names the shortened cells for the success message ("Hinweis:
// … gekürzt."); empty when none was shortened.
std::string shortened_cells_note(const std::vector<ShortenedCell>& cells);

// A text as a workbook cell can hold it: invalid UTF-8 and characters that
// the workbook's XML cannot carry are dropped, and the text is cut to the
// 32767 characters of a cell.
std::string workbook_cell_text(const std::string& text);

}  // namespace quom
