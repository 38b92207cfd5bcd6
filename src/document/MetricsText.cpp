/*
 * Turns computed figures into German display text: single numbers with units, summary lines with
 * their formulas, table rows with tooltips, and notes on boxes off the stream or unreadable input.
 * Numbers pass through german_figure, and figures with a unit through figure_text, so an unknown
 * value reads "unklar" alike in a value and inside a formula. Apart from the bases' products and
 * quotients being spelled out as text, no figure is calculated here; results come ready in
 * Metrics. The Document is needed only for names of boxes that are not among the stream's
 * processes, since Metrics holds no names for those.
 */
#include "document/MetricsText.h"

#include "document/Quantities.h"

#include <charconv>
#include <unordered_map>
#include <cmath>

namespace quom {

// Rounds to a fixed number of decimals, drops trailing zeros, then writes dots between groups of
// three digits and a decimal comma. With two decimals, 1234567.5 becomes "1234567.50", then
// "1234567.5", and finally "1.234.567,5".
std::string german_figure(double value, int decimals) {
    if (!std::isfinite(value)) return "unklar";
    // The largest double has 309 digits before the point in fixed notation, so 400 characters
    // leave room for the sign, the point and the few decimals callers ask for.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string s(buffer, r.ptr);
    // Zeros may be stripped only behind a decimal point. Without this test, 100 with no decimals
    // would shrink to "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value can round to nothing: -0.001 with two decimals gives "-0.00", which
    // the stripping above leaves as "-0".
    if (s == "-0") s = "0";
    const bool negative = !s.empty() && s[0] == '-';
    const std::size_t digits_from = negative ? 1 : 0;
    std::size_t point = s.find('.');
    if (point == std::string::npos) point = s.size();
    std::string out = negative ? "-" : "";
    for (std::size_t i = digits_from; i < point; ++i) {
        // The distance to the point decides where a dot goes, and the first digit is exempt so
        // that none leads the number. For "123456" the point is at 6, so only i = 3 gets a dot:
        // "123.456".
        if (i > digits_from && (point - i) % 3 == 0) out += '.';
        out += s[i];
    }
    if (point < s.size()) out += ',' + s.substr(point + 1);
    return out;
}

// Keeps up to six decimals. Removing dots after formatting is harmless to the value because by
// then they are only group separators and the decimal sign is a comma: 1234.5 gives "1.234,5",
// then "1234,5".
std::string plain_number_text(double value, bool grouped) {
    std::string s = german_figure(value, 6);
    if (!grouped) std::erase(s, '.');
    return s;
}

std::string figure_text(std::optional<double> value, FigureUnit unit) {
    if (!value || !std::isfinite(*value)) return "unklar";
    const double v = *value;
    switch (unit) {
    case FigureUnit::None: return german_figure(v, 2);
    case FigureUnit::Seconds: return german_figure(v, 2) + " s";
    case FigureUnit::Days: {
        const std::string n = german_figure(v, 3);
        // Compares the rounded text, not the value, so the noun agrees with what is shown: 1.0004
        // prints as "1" and takes "Tag".
        return n + (n == "1" ? " Tag" : " Tage");
    }
    case FigureUnit::Pieces: return german_figure(v, 1) + " Stk";
    case FigureUnit::Percent: {
        // Small shares keep their first digits: a value-added share is often
        // far below one per cent.
        const double percent = v * 100;
        // The number of decimals depends on the size without its sign, so negative shares are
        // treated alike. A share of 0.256 shows "25,6 %", 0.0525 shows "5,25 %" and 0.00123 shows
        // "0,123 %".
        const double magnitude = std::fabs(percent);
        return german_figure(percent, magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3) + " %";
    }
    }
    return {};
}

namespace {

std::string days(std::optional<double> v) { return figure_text(v, FigureUnit::Days); }
std::string seconds(std::optional<double> v) { return figure_text(v, FigureUnit::Seconds); }
std::string pieces(std::optional<double> v) { return figure_text(v, FigureUnit::Pieces); }
std::string percent(std::optional<double> v) { return figure_text(v, FigureUnit::Percent); }
std::string plain(std::optional<double> v) { return figure_text(v, FigureUnit::None); }

// The processes by box id: a stream has hundreds, looked up by id many times.
std::unordered_map<int, const ProcessFigures*> by_id(const Metrics& m) {
    // The pointers lead into m.processes, so the index must not outlive m or a change to that
    // vector. If an id occurred twice, emplace would keep the first process.
    std::unordered_map<int, const ProcessFigures*> index;
    index.reserve(m.processes.size());
    for (const ProcessFigures& p : m.processes) index.emplace(p.box_id, &p);
    return index;
}

// "a + b + c" over the processes of the critical path.
template <class Fn>
std::string sum_of(const Metrics& m, Fn term) {
    // A tooltip of a long stream names its first terms and how many there are.
    constexpr int SHOWN = 10;
    // Terms follow the order of critical_path; ids without a process are passed over.
    const auto index = by_id(m);
    std::string s;
    int terms = 0;
    for (int id : m.critical_path)
        if (const auto it = index.find(id); it != index.end()) {
            const std::string t = term(*it->second);
            // An empty text is how the callback leaves a process out, so it is not counted either.
            // An unknown value must come as "unklar" instead, which keeps it visible in the sum.
            if (t.empty()) continue;
            // Counting goes on past the limit because the closing note gives the total: twelve
            // terms show ten, then " + … (12 Werte)".
            if (++terms > SHOWN) continue;
            if (!s.empty()) s += " + ";
            s += t;
        }
    if (terms > SHOWN) s += " + … (" + std::to_string(terms) + " Werte)";
    return s.empty() ? "0" : s;
}

// A fragment set into the middle of a sentence by summary_lines, hence no capital or full stop.
const char* const NO_BASIS = "ohne Kennzahlen-Grundlagen (Hauptmenü „Analyse“)";

}  // namespace

// Falls back to the box number when the process has no name or the id is not in the stream, so the
// result is never empty.
std::string process_title(const Metrics& m, int box_id) {
    const ProcessFigures* p = m.process(box_id);
    if (p && !p->name.empty()) return "„" + p->name + "“";
    return "Kästchen " + std::to_string(box_id);
}

std::vector<FigureLine> summary_lines(const Metrics& m) {
    std::vector<FigureLine> lines;
    // The last member marks the line as unclear and follows from the optional being empty, so
    // callers pass the figure as it is, without a check of their own.
    auto add = [&](std::string label, std::optional<double> v, FigureUnit unit, std::string formula) {
        lines.push_back({std::move(label), figure_text(v, unit), std::move(formula), !v.has_value()});
    };
    if (m.basis) {
        const MetricsBasis& b = *m.basis;
        lines.push_back({"Grundlagen",
                         pieces(b.demand_pieces) + " in " + german_figure(b.demand_period_days, 3) +
                             (b.demand_period_days == 1 ? " Arbeitstag, " : " Arbeitstagen, ") +
                             plain(b.shifts_per_day) + " × " + seconds(b.available_seconds_per_shift),
                         "Kundenbedarf in Arbeitstagen; Schichten pro Tag × verfügbare Zeit je Schicht", false});
        add("Tagesbedarf", m.daily_demand, FigureUnit::Pieces,
            "Kundenbedarf ÷ Arbeitstage = " + pieces(b.demand_pieces) + " ÷ " + plain(b.demand_period_days));
        add("Verfügbare Zeit je Tag", m.available_seconds_per_day, FigureUnit::Seconds,
            "Schichten pro Tag × Zeit je Schicht = " + plain(b.shifts_per_day) + " × " +
                seconds(b.available_seconds_per_shift));
    } else {
        // Without a basis this one line replaces the three above. The lines below are added in
        // both cases and show "unklar" where a figure is missing.
        lines.push_back({"Grundlagen", "keine", std::string("Kundentakt und Reichweiten aus Stückzahlen bleiben ") + NO_BASIS +
                                                    " unklar.", true});
    }
    add("Kundentakt", m.takt_s, FigureUnit::Seconds,
        "verfügbare Zeit je Tag ÷ Tagesbedarf = " + seconds(m.available_seconds_per_day) + " ÷ " + pieces(m.daily_demand));
    add("Durchlaufzeit", m.lead_time_days, FigureUnit::Days,
        "Wartezeit + Prozesszeit ÷ verfügbare Zeit je Tag = " + days(m.waiting_time_days) + " + " +
            seconds(m.processing_time_s) + " ÷ " + seconds(m.available_seconds_per_day));
    // Logistics boxes are left out of the sum, while a production process without a cycle time
    // stays in as "unklar", pointing to the gap. The terms are plain cycle times, not those
    // divided by OEE.
    add("Prozesszeit", m.processing_time_s, FigureUnit::Seconds,
        "Summe der Zykluszeiten auf dem kritischen Pfad = " +
            sum_of(m, [](const ProcessFigures& p) { return p.logistics ? std::string() : seconds(p.cycle_time_s); }));
    std::string waiting = "Summe der Reichweiten auf dem kritischen Pfad = " +
                          sum_of(m, [](const ProcessFigures& p) { return days(p.reach_before_days); });
    // The stock behind the last process belongs to no process's reach_before_days, so sum_of
    // cannot pick it up and it is appended here.
    if (m.reach_after_last_days) waiting += " + " + days(m.reach_after_last_days) + " nach dem letzten Prozess";
    add("Wartezeit", m.waiting_time_days, FigureUnit::Days, waiting);
    add("Flussgrad", m.value_added_share, FigureUnit::Percent,
        "Prozesszeit ÷ (Durchlaufzeit × verfügbare Zeit je Tag) = " + seconds(m.processing_time_s) + " ÷ (" +
            days(m.lead_time_days) + " × " + seconds(m.available_seconds_per_day) + ")");
    // A logistics box counts here only if it states operators; a production process without them
    // shows as "unklar".
    add("Mitarbeiter", m.operators_total, FigureUnit::None,
        "Summe der Mitarbeiteranzahl auf dem kritischen Pfad = " +
            sum_of(m, [](const ProcessFigures& p) { return p.logistics && !p.operators ? std::string() : plain(p.operators); }));
    add("Mitarbeiterbedarf", m.operators_needed, FigureUnit::None,
        "Summe der Zykluszeiten ÷ Kundentakt = " + seconds(m.processing_time_s) + " ÷ " + seconds(m.takt_s));

    // Starts as unclear and stays so when there are processes but no bottleneck was determined. A
    // stream without processes is a known state, so it is not marked unclear.
    FigureLine bottleneck{"Engpass", "unklar", "der Prozess mit der größten effektiven Zykluszeit", true};
    if (m.bottleneck_box_id) {
        const ProcessFigures* p = m.process(*m.bottleneck_box_id);
        bottleneck.value = process_title(m, *m.bottleneck_box_id);
        if (p) bottleneck.value += " (" + seconds(p->effective_cycle_time_s) + ")";
        bottleneck.unclear = false;
    } else if (m.processes.empty()) {
        bottleneck.value = "kein Prozess";
        bottleneck.unclear = false;
    }
    // Looks at all processes of the stream, not just the critical path, so a slow side branch is
    // named too.
    std::string over;
    for (const ProcessFigures& p : m.processes)
        if (p.over_takt) over += (over.empty() ? "" : ", ") + process_title(m, p.box_id);
    if (!over.empty()) bottleneck.formula += "; über dem Kundentakt: " + over;
    lines.push_back(std::move(bottleneck));
    return lines;
}

// Gives one row per process in stream order. Cells and tips share their index: name, cycle time,
// OEE, effective cycle time, share of takt, reach. A dash means that nothing applies or was given,
// "unklar" that a value is expected but unknown.
std::vector<ProcessRow> process_rows(const Metrics& m) {
    std::vector<ProcessRow> rows;
    rows.reserve(m.processes.size());
    for (const ProcessFigures& p : m.processes) {
        ProcessRow r;
        r.box_id = p.box_id;
        r.over_takt = p.over_takt;
        r.bottleneck = p.bottleneck;
        r.on_critical_path = p.on_critical_path;
        r.cells[0] = p.name.empty() ? "Kästchen " + std::to_string(p.box_id) : p.name;
        r.tips[0] = std::string(p.logistics ? "Logistik" : "Produktion") + ", Kästchen " + std::to_string(p.box_id) +
                    (p.on_critical_path ? ", auf dem kritischen Pfad" : ", nicht auf dem kritischen Pfad") +
                    (p.bottleneck ? "; der Engpass" : "") + (p.over_takt ? "; über dem Kundentakt" : "");
        if (p.logistics) {
            r.cells[1] = r.cells[2] = r.cells[3] = r.cells[4] = "–";
            r.tips[1] = r.tips[2] = r.tips[3] = r.tips[4] = "Ein Logistik-Kästchen hat keine Zykluszeit; es zählt nur seine Reichweite.";
        } else {
            r.cells[1] = seconds(p.cycle_time_s);
            r.tips[1] = "aus dem Feld „" + p.cycle_time_field + "“";
            r.cells[2] = p.oee ? percent(p.oee) : "–";
            r.tips[2] = p.oee ? "aus dem Feld „Auslastung/OEE“" : "kein Wert in „Auslastung/OEE“: zählt als 100 %";
            r.cells[3] = seconds(p.effective_cycle_time_s);
            // A missing OEE is written as 100 %, matching how the effective time is defined. With
            // 60 s and an OEE of 0.8 the tip reads "60 s ÷ 80 %", for 75 s.
            r.tips[3] = "Zykluszeit ÷ OEE = " + seconds(p.cycle_time_s) + " ÷ " + percent(p.oee.value_or(1.0));
            r.cells[4] = percent(p.share_of_takt);
            r.tips[4] = "eff. Zykluszeit ÷ Kundentakt = " + seconds(p.effective_cycle_time_s) + " ÷ " + seconds(m.takt_s);
        }
        // The source, not the value, decides between dash and figure: stock that was recorded but
        // cannot be converted still shows "unklar" and names where it was read.
        switch (p.reach_source) {
        case StockSource::None:
            r.cells[5] = "–";
            r.tips[5] = "kein Bestand vor diesem Prozess";
            break;
        case StockSource::Rhombs: {
            r.cells[5] = days(p.reach_before_days);
            std::string ids;
            for (int id : p.reach_rhomb_ids) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
            r.tips[5] = "Bestand der Material-Rauten auf dem Fluss davor (Raute " + ids + "); eine Zeit in Arbeitstagen, Stück ÷ Tagesbedarf " +
                        pieces(m.daily_demand);
            break;
        }
        case StockSource::OwnField:
            r.cells[5] = days(p.reach_before_days);
            r.tips[5] = "aus dem Feld „" + p.reach_field + "“; eine Zeit in Arbeitstagen, Stück ÷ Tagesbedarf " + pieces(m.daily_demand);
            break;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

namespace {

// Box names by id for the boxes `ids` names that are off the stream: one
// walk over the boxes, however many names are asked for.
std::unordered_map<int, std::string> names_off_stream(const Document& d, const Metrics& m, const std::vector<int>& ids) {
    const auto index = by_id(m);
    std::unordered_map<int, std::string> names;
    // Each wanted id starts with its numbered fallback, which remains if the box has no filled
    // name field or is not in the document. Repeated ids collapse into one entry.
    for (int id : ids)
        if (!index.count(id)) names.emplace(id, "Kästchen " + std::to_string(id));
    // Saves the walk over the boxes when all ids belong to the stream.
    if (names.empty()) return names;
    for (const BoxData& b : d.boxes) {
        const auto it = names.find(b.id);
        if (it == names.end()) continue;
        for (const char* field : {"prozessname_produktion", "prozessname_logistik"})
            if (const std::string* v = b.field_values.get(field); v && !is_unfilled(*v)) {
                // The first filled field wins, so the production name takes precedence over the
                // logistics name.
                it->second = "„" + *v + "“";
                break;
            }
    }
    return names;
}

}  // namespace

std::string box_title(const Document& d, const Metrics& m, int box_id) {
    if (m.process(box_id)) return process_title(m, box_id);
    // The id is not in the stream at this point, so names_off_stream has an entry for it and at()
    // finds it. The name is copied into the result before the temporary map goes away.
    return names_off_stream(d, m, {box_id}).at(box_id);
}

// Returns an empty string when there is nothing to report. The lookup by at() relies on
// off_stream_box_ids holding no id that is also in m.processes, because names_off_stream leaves
// those out and at() would throw.
std::string off_stream_line(const Document& d, const Metrics& m) {
    if (m.off_stream_box_ids.empty()) return {};
    const auto names = names_off_stream(d, m, m.off_stream_box_ids);
    std::string s = "Nicht im Wertstrom (ohne Materialfluss):";
    for (std::size_t i = 0; i < m.off_stream_box_ids.size(); ++i) s += (i ? ", " : " ") + names.at(m.off_stream_box_ids[i]);
    return s;
}

// Works in two passes: the first gathers the box ids so that one walk over the document finds the
// names, the second writes one line per input in the order of m.unclear.
std::vector<std::string> unclear_lines(const Document& d, const Metrics& m) {
    std::vector<std::string> lines;
    std::vector<int> boxes;
    for (const UnclearInput& u : m.unclear)
        if (u.element.kind == ElementKind::Box) boxes.push_back(u.element.id);
    const auto off_stream = names_off_stream(d, m, boxes);
    for (const UnclearInput& u : m.unclear) {
        std::string where = "Raute " + std::to_string(u.element.id);
        if (u.element.kind == ElementKind::Box) {
            // A box missing from this map is in the stream, so its title comes from the process
            // figures.
            const auto it = off_stream.find(u.element.id);
            where = it != off_stream.end() ? it->second : process_title(m, u.element.id);
        }
        lines.push_back(where + ", Feld „" + u.field + "“: „" + u.text + "“ ist unklar.");
    }
    return lines;
}

}  // namespace quom
