/*
 * Turns text-field tables into the strings to be shown: a heading with its row count, the text of
 * a cell, and cell text broken into lines. The functions share no state and can be called in any
 * order. Wrapping does most of the work, in two passes: it first cuts the text into chunks at its
 * possible break points, then fills lines with them greedily.
 */
#include "export/TextfieldTable.h"

#include "view/BoxTypes.h"

#include <QString>

namespace quom {

std::optional<std::string> box_type_color(const std::string& box_type) {
    if (const BoxTypeInfo* t = find_box_type(box_type)) return std::string(t->color);
    return std::nullopt;
}

std::string textfield_table_heading(const TextfieldTable& table) {
    const std::string n = std::to_string(table.rows.size());
    if (table.type_key == MARKER_OVERVIEW_KEY) return "Übersicht fixierter Marker  (" + n + " Marker-Typen)";
    return "Kästchentyp: " + box_type_display_name(table.type_key) + "  (" + n + " Kästchen)";
}

std::string table_cell_text(const TableCell& cell) {
    if (const long long* n = std::get_if<long long>(&cell)) return std::to_string(*n);
    return std::get<std::string>(cell);
}

bool has_box_rows(const std::vector<TextfieldTable>& tables) {
    for (const TextfieldTable& t : tables)
        if (t.type_key != MARKER_OVERVIEW_KEY && !t.rows.empty()) return true;
    return false;
}

std::string wrap_table_cell(const std::string& text, int width) {
    // A width of zero or less counts as one, so the splitting of long words below takes at least
    // one character a turn and ends.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
    // UTF-32 makes `width` count code points, and a split cannot cut the UTF-8 bytes of an umlaut
    // apart.
    std::u32string s = QString::fromStdString(text).toStdU32String();
    for (char32_t& c : s)
        if (c == U'\n' || c == U'\r' || c == U'\t' || c == U'\v' || c == U'\f') c = U' ';

    // Chunks: runs of blanks, and words cut after each hyphen that follows a
    // letter of the same word.
    std::vector<std::u32string> chunks;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        if (s[i] == U' ') {
            while (j < s.size() && s[j] == U' ') ++j;
        } else {
            while (j < s.size() && s[j] != U' ') {
                ++j;
                // "Kunden-Nr" is cut into "Kunden-" and "Nr", while "-5" and "a--b" stay whole.
                if (s[j - 1] == U'-' && j - 1 > i && s[j - 2] != U'-' && j < s.size() && s[j] != U' ' &&
                    s[j] != U'-')
                    break;
            }
        }
        chunks.push_back(s.substr(i, j - i));
        i = j;
    }

    std::vector<std::u32string> lines;
    std::u32string line;
    auto flush = [&] {
        while (!line.empty() && line.back() == U' ') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    for (std::u32string chunk : chunks) {
        const bool blank = chunk.front() == U' ';
        if (blank && line.empty()) continue;  // no blanks at the start of a line
        if (line.size() + chunk.size() <= w) {
            line += chunk;
            continue;
        }
        // A run of blanks that does not fit ends the line and is dropped.
        if (blank) {
            flush();
            continue;
        }
        if (chunk.size() > w) {
            // A word longer than a line fills the current line, then whole lines.
            std::size_t room = w - line.size();
            if (room == 0) {
                flush();
                room = w;
            }
            // With width 5, "ab cdefghij" gives "ab cd", "efghi" and "j"; the last piece stays in
            // `line`, so what follows may still join it.
            line += chunk.substr(0, room);
            chunk.erase(0, room);
            while (!chunk.empty()) {
                flush();
                line = chunk.substr(0, w);
                chunk.erase(0, std::min(w, chunk.size()));
            }
            continue;
        }
        flush();
        line = chunk;
    }
    flush();

    std::string out;
    for (const std::u32string& l : lines) {
        if (!out.empty()) out += '\n';
        out += QString::fromStdU32String(l).toStdString();
    }
    return out;
}

}  // namespace quom
