#pragma once

#include "canvas/Canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QList>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quom {

// The family actually used for `family`: the family itself when the machine
// has it, otherwise the first installed of the open fallbacks (Roboto, then
// DejaVu Sans), so that text metrics are the same on every machine without
// the original font.
QString resolved_family(const std::string& family);

// Replaces the fallbacks; tests pin one font so their metrics never depend on
// what else a machine has. Call at start, before the first family is resolved
// (each thread keeps the families it resolved).
void set_fallback_families(std::vector<QString> families);

// For the program's windows: widgets that ask for "Segoe UI" get the same
// fallback as the drawing, and the application font is that family at 9 pt.
void use_segoe_ui_or_fallback();

// A QFont for a drawing font. The pixel size is round(points * 96 / 72), so
// text sizes do not depend on the screen's resolution.
QFont to_qfont(const Font& font);

// `text` as shown in at most `max_width` per line: each line that is wider
// is cut at its end and ends in "…". A width of 0 or less leaves it whole.
std::string elided_text(const std::string& text, const Font& font, double max_width);

// The words of `text` (split at white space, joined by single blanks), each
// word wider than `max_width` cut with "…" to fit: a label written along a
// band of that length then never runs beyond it, however it is drawn.
std::string elide_long_words(const std::string& text, const QFontMetricsF& fm, double max_width);

// What a text item shows: its text, elided when it has an elide width.
std::string shown_text(const ItemOptions& options);

// A text broken into lines as the drawing shows it. Both the bounding box and
// the painter use this, so what is drawn is what was measured.
struct TextLayout {
    std::vector<QString> lines;
    double width = 0;         // widest line
    double height = 0;        // lines.size() * line_spacing
    double line_spacing = 0;  // distance between two baselines
    double ascent = 0;        // top of a line to its baseline
};

// Breaks `text` at explicit newlines and, when wrap_width > 0, at word
// boundaries so that no line is wider than wrap_width (a word that alone is
// wider breaks between characters). An empty text is one empty line.
// The result is the cached layout: valid until the next call on the same
// thread (each thread keeps its own).
const TextLayout& layout_text(const std::string& text, const Font& font, double wrap_width);
// The same with the text's hash from text_hash() known already.
const TextLayout& layout_text(const std::string& text, std::size_t hash, const Font& font, double wrap_width);
std::size_t text_hash(std::string_view text);  // never 0

// How many line widths layouts on this thread asked for, and how many of
// them had to be shaped (the others were kept from an earlier layout of any
// text, box or wrap width in the same font).
struct TextMeasureCounts {
    std::size_t lookups = 0;
    std::size_t shapings = 0;
};
TextMeasureCounts text_measure_counts();

// A text laid out and shaped once, ready to draw: for every line of `layout`
// the glyph runs that drawing the line as a string would paint, positioned
// relative to the line's left end on its baseline.
struct PreparedText {
    TextLayout layout;
    std::vector<QList<QGlyphRun>> line_runs;  // one entry per line of layout
};

// The prepared form of a text, kept for the run like the layouts (the cache
// is bounded, one per thread). The reference stays valid until the next call
// on the same thread.
const PreparedText& prepared_text(const std::string& text, const Font& font, double wrap_width);

}  // namespace quom
