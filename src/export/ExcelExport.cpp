/*
 * Exports tables to an xlsx workbook through libxlsxwriter, one sheet per table, with an optional
 * last sheet of key figures and a chart. The workbook is first built completely in a scratch
 * directory, then read back and written durably to the target path. Table and figure texts are
 * stripped of what XML cannot hold and cut to Excel's length limit, and cuts in table cells can be
 * reported to the caller. Library errors while filling sheets do not stop the work: the first one
 * is remembered and reported after the workbook is closed, because closing also frees it.
 */
#include "export/ExcelExport.h"

#include "document/Kinds.h"
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <locale>
#include <sstream>

namespace quom {

namespace {

// Excel's limits for the text of a cell and for a sheet name, both applied here in UTF-16 units.
constexpr std::size_t CELL_MAX_UTF16 = 32767;
constexpr std::size_t SHEET_NAME_MAX = 31;

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i,
// or returns -1 (and skips one byte) for a malformed sequence.
long next_code_point(const std::string& s, std::size_t& i) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
    // fail the comparisons and masks below.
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
        // A continuation byte without a lead byte, or a byte from 0xF8 up, starts no sequence.
        ++i;
        return -1;
    }
    // The sequence would run past the end of the text. This check must come before the loop, which
    // reads the following bytes.
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = b(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so a good character right after it survives: from the
            // bytes C3 41 the C3 is lost and the A is kept.
            ++i;
            return -1;
        }
        // Each continuation byte adds six bits. For the euro sign, E2 82 AC, the value goes from
        // 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are malformed.
    static const unsigned long min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by sequence length. The bytes C0 80 decode to 0, which is below the
    // 0x80 that two bytes must reach, so they are rejected.
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(len);
    return static_cast<long>(cp);
}

// Of the control characters below 0x20, XML 1.0 allows only tab, line feed and carriage return,
// and a workbook stores its text as XML. Surrogates need no test here because next_code_point has
// already refused them.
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
    // A character takes at most four bytes in UTF-8, which bounds the result whatever the length
    // of the input.
    out.reserve(std::min(text.size(), max_units * 4));
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const long cp = next_code_point(text, i);
        // Dropped bytes and characters do not count towards the limit and do not set the cut flag.
        if (cp < 0 || !xml_char(static_cast<unsigned long>(cp))) continue;
        const std::size_t n = (utf16 && cp > 0xFFFF) ? 2 : 1;
        // With 30 of 31 units used, a character that needs two is left out whole, so no surrogate
        // pair is split. Copying ends there, even if a later character would still fit.
        if (units + n > max_units) {
            if (cut) *cut = true;
            break;
        }
        units += n;
        // Copies the original bytes, so nothing has to be encoded again.
        out.append(text, start, i - start);
    }
    return out;
}

// Turns "#FF8000" into 0xFF8000. A string of another shape, or one whose digits cannot be
// converted, gives light grey; the exception is caught so that a bad colour does not end the
// export.
lxw_color_t color_value(const std::string& hex) {
    if (hex.size() == 7 && hex[0] == '#') {
        try {
            return static_cast<lxw_color_t>(std::stoul(hex.substr(1), nullptr, 16));
        } catch (...) {
        }
    }
    return 0xD3D3D3;
}

// Each call adds a new format to the workbook, which owns it and frees it on closing. Without a
// font colour the default one stays.
lxw_format* header_format(lxw_workbook* wb, const std::string& fill, const char* font_color = nullptr) {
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
    // Column letters have no zero digit, hence the c - 1 in both places. Column 27 starts with c =
    // 28, giving B, then c = 1, giving A in front: "AB". With row 4 the cell is "AB5".
    for (std::size_t c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Where the figures sheet puts things, counted from 0.
constexpr lxw_col_t FIG_NAME = 0, FIG_ID = 1, FIG_CYCLE = 2, FIG_OEE = 3, FIG_EFFECTIVE = 4, FIG_OPERATORS = 5,
                    FIG_SHARE = 6, FIG_REACH = 7, FIG_TAKT = 8, FIG_NOTE = 9, FIG_COLUMNS = 10;
constexpr const char* FIGURES_SHEET = "Kennzahlen";

// A process without a name is still recognisable by its box id, in the table, the path and the
// chart's categories alike.
std::string process_label(const ProcessFigures& p) {
    return p.name.empty() ? "Kästchen-ID " + std::to_string(p.box_id) : p.name;
}

std::string number_text(double v) {
    std::ostringstream o;
    // The classic locale gives a decimal point whatever the program's locale is. The stream's
    // default precision keeps six significant digits, so 62.60869 becomes "62.6087".
    o.imbue(std::locale::classic());
    o << v;
    return o.str();
}

// The sheet "Kennzahlen": the stream's processes, the totals of its critical
// path, what could not be read, and the processes' cycle times as columns
// against the takt line.
lxw_error write_figures_sheet(lxw_workbook* wb, const Metrics& m) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, FIGURES_SHEET);
    // The early returns leave the workbook open; write_workbook_file closes it in either case.
    if (!ws) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_format* header = header_format(wb, "#D3D3D3");
    auto data_format = [&](const char* num_format) {
        lxw_format* f = workbook_add_format(wb);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_align(f, LXW_ALIGN_LEFT);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        format_set_text_wrap(f);
        if (num_format) format_set_num_format(f, num_format);
        return f;
    };
    lxw_format* text = data_format(nullptr);
    lxw_format* whole = data_format("0");
    lxw_format* seconds = data_format("0.0");
    lxw_format* days = data_format("0.00");
    // Percent formats show a hundred times the stored value, so shares are written as fractions:
    // 0.85 reads 85.0%.
    lxw_format* percent = data_format("0.0%");
    lxw_format* fine_percent = data_format("0.000%");
    lxw_format* fine_days = data_format("0.00000");
    lxw_format* heading = workbook_add_format(wb);
    format_set_bold(heading);

    lxw_error failure = LXW_NO_ERROR;
    // Keeps the first error only, as later ones may just follow from it, and lets the remaining
    // cells be written.
    auto keep = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = e;
    };
    auto put_text = [&](lxw_row_t r, lxw_col_t c, const std::string& t, lxw_format* f) {
        // The cleaned copy lives until the end of this call, so the pointer stays valid for it. A
        // cut made here is not reported.
        keep(worksheet_write_string(ws, r, c, workbook_cell_text(t).c_str(), f));
    };
    // A figure that cannot be computed reads "unklar", never 0.
    auto put = [&](lxw_row_t r, lxw_col_t c, const std::optional<double>& v, lxw_format* f) {
        if (v) keep(worksheet_write_number(ws, r, c, *v, f));
        else put_text(r, c, "unklar", text);
    };

    const char* columns[FIG_COLUMNS] = {"Prozess", "Box-ID", "Zykluszeit [s]", "OEE", "effektive Zykluszeit [s]",
                                        "Mitarbeiter", "Anteil am Kundentakt", "Reichweite davor [Tage]",
                                        "Kundentakt [s]", "Bemerkung"};
    const double widths[FIG_COLUMNS] = {34, 10, 14, 10, 14, 12, 14, 14, 14, 22};
    for (lxw_col_t c = 0; c < FIG_COLUMNS; ++c) {
        put_text(0, c, columns[c], header);
        keep(worksheet_set_column(ws, c, c, widths[c], nullptr));
    }
    // Keeps the header row and the process names in view while scrolling.
    worksheet_freeze_panes(ws, 1, 1);

    lxw_row_t row = 1;
    for (const ProcessFigures& p : m.processes) {
        put_text(row, FIG_NAME, process_label(p), text);
        keep(worksheet_write_number(ws, row, FIG_ID, p.box_id, whole));
        // A logistics box has no cycle time: its cells stay empty, not unclear.
        if (p.logistics) {
            for (lxw_col_t c : {FIG_CYCLE, FIG_OEE, FIG_EFFECTIVE, FIG_SHARE})
                keep(worksheet_write_blank(ws, row, c, text));
        } else {
            put(row, FIG_CYCLE, p.cycle_time_s, seconds);
            // A missing OEE leaves the cell empty, whereas a missing cycle time or share goes
            // through put and reads "unklar".
            if (p.oee) keep(worksheet_write_number(ws, row, FIG_OEE, *p.oee, percent));
            else keep(worksheet_write_blank(ws, row, FIG_OEE, text));
            put(row, FIG_EFFECTIVE, p.effective_cycle_time_s, seconds);
            put(row, FIG_SHARE, p.share_of_takt, percent);
        }
        if (p.operators) keep(worksheet_write_number(ws, row, FIG_OPERATORS, *p.operators, text));
        else keep(worksheet_write_blank(ws, row, FIG_OPERATORS, text));
        // With no stock source there is nothing to state and the cell stays empty. With a source
        // but no value, the reach is unclear and says so.
        if (p.reach_source == StockSource::None) keep(worksheet_write_blank(ws, row, FIG_REACH, text));
        else put(row, FIG_REACH, p.reach_before_days, days);
        // The same takt is repeated in each process row because the chart needs one value per
        // category to draw it as a series.
        put(row, FIG_TAKT, m.takt_s, seconds);
        std::string note;
        if (p.bottleneck) note = "Engpass";
        // Remarks are joined by commas, as in "Engpass, über Kundentakt". The remark about the
        // critical path appears only in a branched stream.
        if (p.over_takt) note += std::string(note.empty() ? "" : ", ") + "über Kundentakt";
        if (!p.on_critical_path && m.branched) note += std::string(note.empty() ? "" : ", ") + "nicht auf dem kritischen Pfad";
        put_text(row, FIG_NOTE, note, text);
        ++row;
    }
    // The row counter already stands one past the last process: three processes fill rows 1 to 3.
    // Without processes this would be the header row, so the chart, which uses it, is left out
    // then.
    const lxw_row_t last_process_row = row - 1;

    // An id on the path or at the bottleneck that has no process entry is still named, by its
    // number.
    auto name_of = [&](int box_id) {
        const ProcessFigures* p = m.process(box_id);
        return p ? process_label(*p) : "Kästchen-ID " + std::to_string(box_id);
    };
    std::string path;
    for (int id : m.critical_path) path += (path.empty() ? "" : " → ") + name_of(id);

    row += 1;
    // The lists below the processes reuse the first three columns, so FIG_ID and FIG_CYCLE serve
    // here merely as positions for the value and the unit.
    put_text(row, FIG_NAME, "Kennzahl", header);
    put_text(row, FIG_ID, "Wert", header);
    put_text(row, FIG_CYCLE, "Einheit", header);
    ++row;
    // Without a basis the first four totals would read "unklar"; the caller writes this sheet only
    // when there is one.
    const MetricsBasis* basis = m.basis ? &*m.basis : nullptr;
    struct Total {
        const char* label;
        std::optional<double> value;
        lxw_format* format;
        const char* unit;
    };
    // The order here is the order of the rows, and each entry brings its own number format. Values
    // that are not set become "unklar" through put.
    const Total totals[] = {
        {"Kundenbedarf", basis ? std::optional(basis->demand_pieces) : std::nullopt, whole, "Stück"},
        {"Bedarfszeitraum", basis ? std::optional(basis->demand_period_days) : std::nullopt, text, "Arbeitstage"},
        {"Schichten pro Tag", basis ? std::optional(basis->shifts_per_day) : std::nullopt, text, ""},
        {"Verfügbare Zeit je Schicht", basis ? std::optional(basis->available_seconds_per_shift) : std::nullopt,
         whole, "s"},
        {"Tagesbedarf", m.daily_demand, days, "Stück/Tag"},
        {"Verfügbare Zeit pro Tag", m.available_seconds_per_day, whole, "s"},
        {"Kundentakt", m.takt_s, seconds, "s"},
        {"Prozesszeit", m.processing_time_s, seconds, "s"},
        {"Wartezeit", m.waiting_time_days, days, "Tage"},
        {"Reichweite vor dem Kunden", m.reach_after_last_days, days, "Tage"},
        {"Durchlaufzeit", m.lead_time_days, fine_days, "Tage"},
        {"Flussgrad (Wertschöpfungsanteil)", m.value_added_share, fine_percent, ""},
        {"Mitarbeiter gesamt", m.operators_total, text, ""},
        {"Benötigte Mitarbeiter", m.operators_needed, days, ""},
    };
    for (const Total& t : totals) {
        put_text(row, FIG_NAME, t.label, text);
        put(row, FIG_ID, t.value, t.format);
        put_text(row, FIG_CYCLE, t.unit, text);
        ++row;
    }
    put_text(row, FIG_NAME, "Engpass", text);
    put_text(row, FIG_ID, m.bottleneck_box_id ? name_of(*m.bottleneck_box_id) : "unklar", text);
    ++row;
    put_text(row, FIG_NAME, "Kritischer Pfad", text);
    put_text(row, FIG_ID, path, text);
    ++row;
    // The reason gets a row only when there is one, so the row counter must be advanced inside the
    // branch.
    if (!m.critical_path_reason.empty()) {
        put_text(row, FIG_NAME, "Warum dieser Pfad", text);
        put_text(row, FIG_ID, m.critical_path_reason, text);
        ++row;
    }

    if (!m.unclear.empty()) {
        row += 1;
        put_text(row, FIG_NAME, "Nicht lesbare Angaben", heading);
        ++row;
        put_text(row, FIG_NAME, "Feld", header);
        put_text(row, FIG_ID, "Box-ID", header);
        put_text(row, FIG_CYCLE, "Text", header);
        ++row;
        for (const UnclearInput& u : m.unclear) {
            // The id column is headed for boxes, so an element of another kind carries its number
            // in the field text, as in "Raute 4: ", and leaves the id cell empty.
            const bool box = u.element.kind == ElementKind::Box;
            put_text(row, FIG_NAME, box ? u.field : "Raute " + std::to_string(u.element.id) + ": " + u.field, text);
            if (box) keep(worksheet_write_number(ws, row, FIG_ID, u.element.id, whole));
            else keep(worksheet_write_blank(ws, row, FIG_ID, text));
            put_text(row, FIG_CYCLE, u.text, text);
            ++row;
        }
    }

    // Needs at least one process, otherwise the ranges below would end before they start.
    if (!m.processes.empty()) {
        lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
        if (!chart) return LXW_ERROR_MEMORY_MALLOC_FAILED;
        chart_title_set_name(chart, "Zykluszeiten und Kundentakt");
        auto series = [&](lxw_col_t col, const char* name) {
            lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
            // The series refer to cell ranges instead of holding values, so the chart follows
            // later edits of the sheet. Row 1 is the first process; the header is left out.
            chart_series_set_categories(s, FIGURES_SHEET, 1, FIG_NAME, last_process_row, FIG_NAME);
            chart_series_set_values(s, FIGURES_SHEET, 1, col, last_process_row, col);
            chart_series_set_name(s, name);
            return s;
        };
        series(FIG_CYCLE, "Zykluszeit");
        series(FIG_EFFECTIVE, "effektive Zykluszeit");
        if (m.takt_s) {
            // The chart writer has no column-and-line combination: the takt is
            // a series of its own whose columns are not drawn, and its linear
            // trend (a constant) is the takt line across the whole width.
            lxw_chart_series* takt = series(FIG_TAKT, "Kundentakt");
            lxw_chart_fill none{};
            none.none = LXW_TRUE;
            lxw_chart_line no_line{};
            no_line.none = LXW_TRUE;
            if (m.processes.size() > 1) {
                chart_series_set_fill(takt, &none);
                chart_series_set_line(takt, &no_line);
                chart_series_set_trendline(takt, LXW_CHART_TRENDLINE_TYPE_LINEAR, 0);
                // The categories are centred on 1, 2, 3 and so on, and the trend alone would stop
                // at the outer centres. Half a category more on each side takes it from 0.5 to 3.5
                // for three processes.
                chart_series_set_trendline_forecast(takt, 0.5, 0.5);
                chart_series_set_trendline_name(takt, ("Kundentakt " + number_text(*m.takt_s) + " s").c_str());
                lxw_chart_line red{};
                red.color = 0xFF0000;
                red.width = 2.25;
                chart_series_set_trendline_line(takt, &red);
                // Series count from 0 in the order they were added, so 2 is the takt, and -1 ends
                // the list. Its invisible columns lose their legend entry, and a series added
                // before it would shift this number.
                int16_t hidden[] = {2, -1};
                keep(chart_legend_delete_series(chart, hidden));
            } else {
                // One point has no trend: the takt stands as a column beside it.
                lxw_chart_fill red{};
                red.color = 0xFF0000;
                chart_series_set_fill(takt, &red);
            }
        }
        chart_axis_set_name(chart->y_axis, "Sekunden");
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
        lxw_chart_options at{};
        at.x_scale = 1.4;
        at.y_scale = 1.3;
        // Placed below the header row, with one empty column between the table and the chart.
        keep(worksheet_insert_chart_opt(ws, 1, FIG_COLUMNS + 1, chart, &at));
    }
    return failure;
}

// Writes the workbook into `path` (a fresh file); false with a reason on failure.
bool write_workbook_file(const std::vector<TextfieldTable>& tables, const std::string& path, std::string& error,
                         std::vector<ShortenedCell>* shortened, const Metrics* figures) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) {
        error = "Die Arbeitsmappe konnte nicht angelegt werden.";
        return false;
    }

    const std::string problem_color = box_type_color("problem").value_or("#D3D3D3");
    const std::string hint_color = box_type_color("hinweis").value_or("#D3D3D3");
    // These formats are shared by the sheets, while the header in a box type's own colour is made
    // anew for each table.
    lxw_format* problem_header = header_format(wb, problem_color);
    lxw_format* hint_header = header_format(wb, hint_color);
    lxw_format* marker_header = header_format(wb, "#808080", "#FFFFFF");
    lxw_format* data = workbook_add_format(wb);
    format_set_border(data, LXW_BORDER_THIN);
    format_set_align(data, LXW_ALIGN_LEFT);
    format_set_align(data, LXW_ALIGN_VERTICAL_TOP);
    format_set_text_wrap(data);

    lxw_error failure = LXW_NO_ERROR;
    auto keep = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = e;
    };

    for (const TextfieldTable& table : tables) {
        const bool overview = table.type_key == MARKER_OVERVIEW_KEY;
        const std::string name = overview ? "marker" : clean_text(table.type_key, SHEET_NAME_MAX, true);
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
        // The library returns null for a name it does not accept, such as one already used in the
        // workbook. Closing here frees the workbook; its result is ignored because the reason is
        // already set.
        if (!ws) {
            error = "Das Tabellenblatt \"" + name + "\" konnte nicht angelegt werden.";
            workbook_close(wb);
            return false;
        }
        const std::optional<std::string> type_color = box_type_color(table.type_key);
        if (overview) worksheet_set_tab_color(ws, color_value("#808080"));
        else if (type_color) worksheet_set_tab_color(ws, color_value(*type_color));
        lxw_format* box_header = overview ? marker_header : header_format(wb, type_color.value_or("#D3D3D3"));

        auto cell_text = [&](const std::string& text, std::size_t r, std::size_t c) {
            bool cut = false;
            std::string out = clean_text(text, CELL_MAX_UTF16, true, &cut);
            // The row and column are those of the sheet, counted from 0 with the header as row 0.
            // Entries are appended, so a list passed in keeps what it held.
            if (cut && shortened) shortened->push_back({name, cell_name(r, c)});
            return out;
        };
        const std::size_t ncols = table.columns.size();
        const bool note_type = is_note(box_kind(table.type_key));
        for (std::size_t c = 0; c < ncols; ++c) {
            lxw_format* f = box_header;
            // The last column belongs to the markers and, except for notes, the two before it to
            // hints and problems. With eight columns these are 7, 6 and 5. Adding to c instead of
            // subtracting from ncols avoids unsigned wrap-around in tables with fewer than three
            // columns.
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
        // The overview keeps only its header in view, the other tables also their first two
        // columns.
        if (overview) worksheet_freeze_panes(ws, 1, 0);
        else worksheet_freeze_panes(ws, 1, 2);

        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const auto row = static_cast<lxw_row_t>(r + 1);
            const std::vector<TableCell>& cells = table.rows[r];
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const auto col = static_cast<lxw_col_t>(c);
                if (const long long* n = std::get_if<long long>(&cells[c])) {
                    // Numbers are stored as doubles, which hold whole numbers exactly up to 2^53.
                    keep(worksheet_write_number(ws, row, col, static_cast<double>(*n), data));
                    continue;
                }
                // The row is r + 1 because the header takes row 0. Text that is empty, perhaps
                // only after cleaning, becomes a blank cell, which still shows its border.
                const std::string text = cell_text(std::get<std::string>(cells[c]), r + 1, c);
                // Always a text cell: a value such as "=SUMME(A1)" is no formula here.
                if (text.empty()) keep(worksheet_write_blank(ws, row, col, data));
                else keep(worksheet_write_string(ws, row, col, text.c_str(), data));
            }
        }
        // Without columns, ncols - 1 would wrap around. The filter spans the header and the data:
        // five rows of data give rows 0 to 5.
        if (ncols > 0)
            keep(worksheet_autofilter(ws, 0, 0, static_cast<lxw_row_t>(table.rows.size()),
                                      static_cast<lxw_col_t>(ncols - 1)));
    }

    // Added after the tables, so it becomes the last sheet. Figures without a basis give no sheet
    // at all.
    if (figures && figures->basis) keep(write_figures_sheet(wb, *figures));

    // Closing writes the file and frees the workbook with its sheets and formats, so none of them
    // may be used afterwards. It runs even when a cell has failed, and its own error is reported
    // ahead of the remembered one.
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

// For callers that need the same cleaning and limit without being told about a cut.
std::string workbook_cell_text(const std::string& text) { return clean_text(text, CELL_MAX_UTF16, true); }

// Names at most ten cells and counts the rest: twelve cells give ten places and " und 2 weitere
// Zellen". No cells give an empty text, and a single one gets its own singular wording.
std::string shortened_cells_note(const std::vector<ShortenedCell>& cells) {
    if (cells.empty()) return {};
    constexpr std::size_t listed = 10;
    std::string where;
    for (std::size_t i = 0; i < cells.size() && i < listed; ++i) {
        if (i > 0) where += "; ";
        where += "Blatt \"" + cells[i].sheet + "\", Zelle " + cells[i].cell;
    }
    if (cells.size() > listed) where += " und " + std::to_string(cells.size() - listed) + " weitere Zellen";
    return cells.size() == 1
               ? "Hinweis: Der Text in " + where + " wurde auf die in EXCEL höchstens möglichen 32767 Zeichen gekürzt."
               : "Hinweis: Die Texte in " + where +
                     " wurden auf die in EXCEL höchstens möglichen 32767 Zeichen gekürzt.";
}

bool write_tables_workbook(const std::vector<TextfieldTable>& tables, const std::string& path, std::string& error,
                           std::vector<ShortenedCell>* shortened, const Metrics* figures) {
    // The workbook is built in a scratch directory and then replaces the
    // target in one step, so a failed export never leaves half a file.
    QTemporaryDir scratch;
    // The directory is removed with everything in it when scratch goes out of scope, on the
    // failing paths too.
    if (!scratch.isValid()) {
        error = "Kein temporäres Verzeichnis verfügbar: " + scratch.errorString().toStdString();
        return false;
    }
    const QString built = scratch.filePath(QStringLiteral("workbook.xlsx"));
    // The workbook is closed once this returns, so the file read below is complete. On failure the
    // error text is already set and the target has not been touched.
    if (!write_workbook_file(tables, built.toStdString(), error, shortened, figures)) return false;

    QFile in(built);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString().toStdString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    // A returned value is the reason for a failure; an empty result means the bytes were written.
    if (auto failed = write_file_durably(path, bytes.toStdString())) {
        error = *failed;
        return false;
    }
    return true;
}

}  // namespace quom
