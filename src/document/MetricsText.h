#pragma once

#include "document/Metrics.h"

#include <optional>
#include <string>
#include <vector>

// The figures as the "Kennzahlen" panel and the line-balance chart word them:
// German numbers (decimal comma, thousands points) with their units, and for
// every figure the formula with the inputs it was computed from.
namespace quom {

enum class FigureUnit { None, Seconds, Days, Pieces, Percent };

// A number as German text writes it, with at most `decimals` decimals and
// no trailing zeros: 50.400, 118,75, -0,5.
std::string german_figure(double value, int decimals);
// A number that reads back as the same value (no thousands points unless
// `grouped`): what an entry shows.
std::string plain_number_text(double value, bool grouped = false);
// "105 s", "9,504 Tage", "1 Tag", "1.440 Stk", "0,043 %" (a fraction given
// as 0.00043); "unklar" for an unknown figure.
std::string figure_text(std::optional<double> value, FigureUnit unit);

// One line of the panel's summary.
struct FigureLine {
    std::string label;    // "Kundentakt"
    std::string value;    // "105 s"
    std::string formula;  // shown on hover: the formula and its inputs
    bool unclear = false;  // the figure cannot be computed
};
std::vector<FigureLine> summary_lines(const Metrics& m);

// The per-process table: these columns, one row per process of the stream.
inline constexpr const char* PROCESS_COLUMNS[] = {"Prozess",          "Zykluszeit", "OEE", "eff. Zykluszeit",
                                                  "Anteil am Takt", "Reichweite davor"};
inline constexpr int PROCESS_COLUMN_COUNT = 6;
struct ProcessRow {
    int box_id = 0;
    std::string cells[PROCESS_COLUMN_COUNT];
    std::string tips[PROCESS_COLUMN_COUNT];
    bool over_takt = false, bottleneck = false, on_critical_path = false;
};
std::vector<ProcessRow> process_rows(const Metrics& m);

// The name a process goes by in texts: „Fräsen“, else "Kästchen 7".
std::string process_title(const Metrics& m, int box_id);
// The same for any box of the document (one off the stream too).
std::string box_title(const Document& d, const Metrics& m, int box_id);

// What cannot be read, one sentence each: „Fräsen“, Feld „mittlere
// Zykluszeit“: „schnell“ ist unklar.
std::vector<std::string> unclear_lines(const Document& d, const Metrics& m);
// The production and logistics boxes on no material flow, in one sentence;
// empty when there are none.
std::string off_stream_line(const Document& d, const Metrics& m);

}  // namespace quom
