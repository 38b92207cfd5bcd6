/*
 * Turns text-field tables into an xlsx workbook with one sheet per table. Each text passes through
 * a UTF-8 decoder and a filter that drops what XML cannot hold and cuts at the cell limit, and cut
 * cells can be reported to the caller by sheet and cell name. The workbook is first built in a
 * scratch directory, then read back and written to the target path. Errors travel as a false
 * result with the reason in a string, and the target is not touched until the workbook has been
 * closed without error.
 */
#include "export/ExcelExport.h"

#include "platform/DurableFile.h"
#include "world/ValueStreamTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace quom {

namespace {

// Excel's limit for the text of one cell, counted in UTF-16 units.
constexpr std::size_t CELL_MAX_UTF16 = 32767;
// Excel's limit for the length of a sheet name.
constexpr std::size_t SHEET_NAME_MAX = 31;

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i,
// or returns -1 (and skips one byte) for a malformed sequence.
long next_code_point(const std::string& s, std::size_t& i) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass
    // for ASCII in the comparison below.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int len = 0;
    unsigned long cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        ++i;
        return -1;
    }
    // The sequence would run past the end of the text. Only its lead byte is skipped, so the bytes
    // after it are decoded on their own.
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = b(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            // For the bytes C3 41 only C3 is dropped, and the next call returns the letter A.
            ++i;
            return -1;
        }
        // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82 and ends as
        // 0x20AC, the euro sign.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are malformed.
    static const unsigned long min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF would decode to 0x2F, which is below the two-byte minimum of 0x80 and is therefore
    // refused.
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(len);
    return static_cast<long>(cp);
}

// Tab, line feed and carriage return are the control characters below 0x20 that XML 1.0 allows.
// Surrogates need no test here because the decoder has already refused them.
bool xml_char(unsigned long cp) {
    if (cp == 0x9 || cp == 0xA || cp == 0xD) return true;
    if (cp < 0x20) return false;
    if (cp == 0xFFFE || cp == 0xFFFF) return false;
    return true;
}

// Keeps whole characters and at most `max_chars` of them, counted in UTF-16
// units when `utf16` is set (a character beyond the basic plane counts twice).
// `cut` tells whether characters were left out for the limit.
std::string clean_text(const std::string& text, std::size_t max_units, bool utf16, bool* cut = nullptr) {
    std::string out;
    // A UTF-8 character takes at most four bytes, so this is enough for the longest possible
    // result.
    out.reserve(std::min(text.size(), max_units * 4));
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const long cp = next_code_point(text, i);
        // Dropped characters neither use up the limit nor count as a cut.
        if (cp < 0 || !xml_char(static_cast<unsigned long>(cp))) continue;
        const std::size_t n = (utf16 && cp > 0xFFFF) ? 2 : 1;
        // Tested before appending, so a character is never split: with 30 of 31 units used, one
        // that needs two units is left out and the result stays at 30. A text that fits exactly
        // does not set the flag. The flag is never reset here, so the caller must start it at
        // false.
        if (units + n > max_units) {
            if (cut) *cut = true;
            break;
        }
        units += n;
        out.append(text, start, i - start);
    }
    return out;
}

lxw_color_t color_value(const std::string& hex) {
    if (hex.size() == 7 && hex[0] == '#') {
        try {
            // "#808080" becomes 0x808080. When no hex digits follow the #, stoul throws and the
            // grey below is returned.
            return static_cast<lxw_color_t>(std::stoul(hex.substr(1), nullptr, 16));
        } catch (...) {
        }
    }
    return 0xD3D3D3;
}

lxw_format* header_format(lxw_workbook* wb, const std::string& fill, const char* font_color = nullptr) {
    // The workbook owns the format and frees it in workbook_close, so callers must not free it or
    // use it afterwards.
    lxw_format* f = workbook_add_format(wb);
    format_set_bold(f);
    format_set_align(f, LXW_ALIGN_LEFT);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(f);
    format_set_top(f, LXW_BORDER_THIN);
    format_set_left(f, LXW_BORDER_THIN);
    format_set_right(f, LXW_BORDER_THIN);
    format_set_bottom(f, LXW_BORDER_MEDIUM);
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, color_value(fill));
    if (font_color) format_set_font_color(f, color_value(font_color));
    return f;
}

std::string describe(lxw_error e) { return lxw_strerror(e); }

// "A1" style name of a cell, both counted from 0.
std::string cell_name(std::size_t row, std::size_t col) {
    std::string letters;
    // Column letters have no zero digit, hence the minus one in each round. Column 25 gives Z;
    // column 27 starts with c = 28, yields B, then A, and so AB.
    for (std::size_t c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Writes the workbook into `path` (a fresh file); false with a reason on failure.
bool write_workbook_file(const std::vector<TextfieldTable>& tables, const std::string& path, std::string& error,
                         std::vector<ShortenedCell>* shortened) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) {
        error = "Die Arbeitsmappe konnte nicht angelegt werden.";
        return false;
    }

    const std::string problem_color = box_type_color("problem").value_or("#D3D3D3");
    const std::string hint_color = box_type_color("hinweis").value_or("#D3D3D3");
    lxw_format* problem_header = header_format(wb, problem_color);
    lxw_format* hint_header = header_format(wb, hint_color);
    lxw_format* marker_header = header_format(wb, "#808080", "#FFFFFF");
    lxw_format* data = workbook_add_format(wb);
    format_set_border(data, LXW_BORDER_THIN);
    format_set_align(data, LXW_ALIGN_LEFT);
    format_set_align(data, LXW_ALIGN_VERTICAL_TOP);
    format_set_text_wrap(data);

    lxw_error failure = LXW_NO_ERROR;
    // Keeps the first error and lets the writing go on, so the reported reason is the one that
    // came first.
    auto keep = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = e;
    };

    for (const TextfieldTable& table : tables) {
        const bool overview = table.type_key == MARKER_OVERVIEW_KEY;
        const std::string name = overview ? "marker" : clean_text(table.type_key, SHEET_NAME_MAX, true);
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
        if (!ws) {
            error = "Das Tabellenblatt \"" + name + "\" konnte nicht angelegt werden.";
            // Closing also frees the workbook, so this early exit needs it as well.
            workbook_close(wb);
            return false;
        }
        const std::optional<std::string> type_color = box_type_color(table.type_key);
        if (overview) worksheet_set_tab_color(ws, color_value("#808080"));
        else if (type_color) worksheet_set_tab_color(ws, color_value(*type_color));
        // The fill depends on the table's type, so this format is made per sheet, while the others
        // are shared by all sheets.
        lxw_format* box_header = overview ? marker_header : header_format(wb, type_color.value_or("#D3D3D3"));

        auto cell_text = [&](const std::string& text, std::size_t r, std::size_t c) {
            bool cut = false;
            std::string out = clean_text(text, CELL_MAX_UTF16, true, &cut);
            if (cut && shortened) shortened->push_back({name, cell_name(r, c)});
            return out;
        };
        const std::size_t ncols = table.columns.size();
        const bool note_type = table.type_key == "problem" || table.type_key == "hinweis";
        // The last column gets the marker colours. In tables other than the two note types, the
        // two before it get the hint and problem colours: with 8 columns, column 5 is problem, 6
        // is hint and 7 is marker.
        for (std::size_t c = 0; c < ncols; ++c) {
            lxw_format* f = box_header;
            if (overview || c + 1 == ncols) f = marker_header;
            else if (!note_type && c + 2 == ncols) f = hint_header;
            else if (!note_type && c + 3 == ncols) f = problem_header;
            const auto col = static_cast<lxw_col_t>(c);
            keep(worksheet_write_string(ws, 0, col, cell_text(table.columns[c], 0, c).c_str(), f));
            double width = 20;
            if (overview) width = c == 0 ? 20 : 35;
            else if (c == 0) width = 8;
            else if (c == 2) width = 40;
            keep(worksheet_set_column(ws, col, col, width, nullptr));
        }
        // The header row stays visible while scrolling; outside the overview the first two columns
        // do too.
        if (overview) worksheet_freeze_panes(ws, 1, 0);
        else worksheet_freeze_panes(ws, 1, 2);

        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            // Row 0 holds the headers, so the first data row is sheet row 1, which cell_name
            // reports as 2.
            const auto row = static_cast<lxw_row_t>(r + 1);
            const std::vector<TableCell>& cells = table.rows[r];
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const auto col = static_cast<lxw_col_t>(c);
                if (const long long* n = std::get_if<long long>(&cells[c])) {
                    // Workbook numbers are doubles, so integers beyond 2^53 may lose their last
                    // digits.
                    keep(worksheet_write_number(ws, row, col, static_cast<double>(*n), data));
                    continue;
                }
                const std::string text = cell_text(std::get<std::string>(cells[c]), r + 1, c);
                // Always a text cell: a value such as "=SUMME(A1)" is no formula here.
                if (text.empty()) keep(worksheet_write_blank(ws, row, col, data));
                else keep(worksheet_write_string(ws, row, col, text.c_str(), data));
            }
        }
        // Without columns, ncols - 1 would wrap around to a huge value. The filter covers the
        // header row and all data rows.
        if (ncols > 0)
            keep(worksheet_autofilter(ws, 0, 0, static_cast<lxw_row_t>(table.rows.size()),
                                      static_cast<lxw_col_t>(ncols - 1)));
    }

    // This call writes the file and frees the workbook with its formats, so it must run even after
    // a failed cell. Its own error takes precedence over a kept one.
    const lxw_error closed = workbook_close(wb);
    if (closed != LXW_NO_ERROR) {
        error = describe(closed);
        return false;
    }
    if (failure != LXW_NO_ERROR) {
        error = describe(failure);
        return false;
    }
    return true;
}

}  // namespace

std::string workbook_cell_text(const std::string& text) { return clean_text(text, CELL_MAX_UTF16, true); }

std::string shortened_cells_note(const std::vector<ShortenedCell>& cells) {
    if (cells.empty()) return {};
    constexpr std::size_t listed = 10;
    std::string where;
    for (std::size_t i = 0; i < cells.size() && i < listed; ++i) {
        if (i > 0) where += "; ";
        where += "Blatt \"" + cells[i].sheet + "\", Zelle " + cells[i].cell;
    }
    // For 12 cells the first ten are named and "und 2 weitere Zellen" follows.
    if (cells.size() > listed) where += " und " + std::to_string(cells.size() - listed) + " weitere Zellen";
    return cells.size() == 1
               ? "Hinweis: Der Text in " + where + " wurde auf die in EXCEL höchstens möglichen 32767 Zeichen gekürzt."
               : "Hinweis: Die Texte in " + where +
                     " wurden auf die in EXCEL höchstens möglichen 32767 Zeichen gekürzt.";
}

bool write_tables_workbook(const std::vector<TextfieldTable>& tables, const std::string& path, std::string& error,
                           std::vector<ShortenedCell>* shortened) {
    // The workbook is built in a scratch directory and then replaces the
    // target in one step, so a failed export never leaves half a file.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        error = "Kein temporäres Verzeichnis verfügbar: " + scratch.errorString().toStdString();
        return false;
    }
    const QString built = scratch.filePath(QStringLiteral("workbook.xlsx"));
    if (!write_workbook_file(tables, built.toStdString(), error, shortened)) return false;

    // Declared after the scratch directory and so destroyed before it: the file is closed by the
    // time the directory is removed.
    QFile in(built);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString().toStdString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (auto failed = write_file_durably(path, bytes.toStdString())) {
        error = *failed;
        return false;
    }
    return true;
}

bool write_textfields_workbook(ValueStreamTool& tool, const std::string& path, std::string& error) {
    // No list is passed for shortened cells, so cuts go unreported on this path.
    return write_tables_workbook(build_textfield_tables(tool), path, error);
}

}  // namespace quom
