/*
 * Turns a comparison of two diagrams into what a reader sees: marks laid over the drawing, and
 * rows of figures with their values before and after. For the marks, each element is looked up in
 * the document that still holds it, its outline is measured, and the result is sorted into
 * painting order. For the figures, two sets of metrics are put side by side and written as German
 * text. The two paths are independent, and nothing is kept between calls.
 */
#include "document/ComparisonMarks.h"

#include "document/DocumentParts.h"

#include <algorithm>
#include <cmath>

namespace quom {

namespace {

// Takes the corners in either order and stores them sorted, so a meander whose x1 lies right of
// its x2 still yields x1 <= x2. The kind is left for comparison_marks to set.
ComparisonMark box_mark(ElementRef ref, double x1, double y1, double x2, double y2, MarkShape shape = MarkShape::Rect) {
    ComparisonMark m;
    m.ref = ref;
    m.shape = shape;
    m.x1 = std::min(x1, x2);
    m.y1 = std::min(y1, y2);
    m.x2 = std::max(x1, x2);
    m.y2 = std::max(y1, y2);
    return m;
}

// The marks are laid in this order, the last on top.
int paint_rank(MarkKind k) {
    switch (k) {
    case MarkKind::MovedFrom: return 0;
    case MarkKind::Removed: return 1;
    case MarkKind::Changed: return 2;
    case MarkKind::Added: return 3;
    }
    return 0;
}

}  // namespace

// Gives nullopt when this document has no element with that kind and id. Only swimlanes use
// world_width.
std::optional<ComparisonMark> element_outline(const Document& d, ElementRef ref, double world_width) {
    switch (ref.kind) {
    case ElementKind::Box:
        for (const BoxData& b : d.boxes) {
            if (b.id != ref.id) continue;
            if (is_circlebox_type_key(b.type)) {
                // For a circle box log_x and log_y are the centre, for other boxes the top left
                // corner. Without a stored radius 20 is used, so a centre at 100 spans 80 to 120.
                const double r = b.log_radius_circlebox.value_or(20);
                return box_mark(ref, b.log_x - r, b.log_y - r, b.log_x + r, b.log_y + r, MarkShape::Ellipse);
            }
            return box_mark(ref, b.log_x, b.log_y, b.log_x + b.log_width, b.log_y + b.log_height);
        }
        return std::nullopt;
    case ElementKind::Rhomb:
        if (const RhombData* r = d.find_rhomb(ref.id)) {
            // The size is the distance from the centre to a tip: 30 around x 100 spans 70 to 130.
            const double s = r->dict_rhomb_log_size;
            return box_mark(ref, r->dict_rhomb_log_x - s, r->dict_rhomb_log_y - s, r->dict_rhomb_log_x + s,
                            r->dict_rhomb_log_y + s, MarkShape::Diamond);
        }
        return std::nullopt;
    case ElementKind::Connection:
        for (const ConnectorData& c : d.connectors) {
            if (c.id != ref.id) continue;
            // A line keeps its direction: the mark runs along it.
            ComparisonMark m;
            m.ref = ref;
            m.shape = MarkShape::Line;
            m.x1 = c.start.log_x, m.y1 = c.start.log_y, m.x2 = c.end.log_x, m.y2 = c.end.log_y;
            return m;
        }
        return std::nullopt;
    case ElementKind::Frame:
        if (const FrameData* f = d.find_frame(FrameId{ref.id}))
            return box_mark(ref, f->log_x, f->log_y, f->log_x + f->log_width, f->log_y + f->log_height);
        return std::nullopt;
    // A margin of 20 is kept on both sides. The right edge never falls below 40, so a world width
    // of 30 gives 20 to 40 and not an inverted 20 to 10.
    case ElementKind::Swimlane:
        // The lane runs across the world from its top line down.
        if (const SwimlaneData* s = d.find_swimlane(SwimlaneId{ref.id}))
            return box_mark(ref, 20, s->dict_swimlane_log_y, std::max(40.0, world_width - 20),
                            s->dict_swimlane_log_y + s->dict_swimlane_log_height);
        return std::nullopt;
    case ElementKind::Meander:
        if (const MeanderData* m = d.find_meander(ref.id)) {
            // Legs, the level line 20 above or below them, and the text above it.
            const double x1 = m->dict_meander_log_x1, x2 = m->dict_meander_log_x2;
            const double lo = std::min(m->dict_meander_log_y1, m->dict_meander_log_y2);
            const double hi = std::max(m->dict_meander_log_y1, m->dict_meander_log_y2);
            // With y values 100 and 120, Up spans 55 to 120: 20 for the level line and 25 more for
            // the text. The other case spans 95 to 140, with the line below.
            if (meander_kind(m->dict_meander_type) == MeanderKind::Up) return box_mark(ref, x1, lo - 45, x2, hi);
            return box_mark(ref, x1, lo - 5, x2, hi + 20);
        }
        return std::nullopt;
    case ElementKind::MeanderSum:
        if (const MeanderSumData* m = d.find_meander_sum(ref.id))
            return box_mark(ref, m->log_x, m->log_y, m->log_x + m->log_width, m->log_y + m->log_height);
        return std::nullopt;
    }
    return std::nullopt;
}

// The documents must be the two the comparison was made from, in the same order, because removed
// elements are looked up in before and added ones in after.
std::vector<ComparisonMark> comparison_marks(const Comparison& c, const Document& before, const Document& after,
                                             double world_width) {
    std::vector<ComparisonMark> marks;
    // An upper bound: a changed element yields two marks if it has a shift, otherwise one.
    marks.reserve(c.added.size() + c.removed.size() + 2 * c.changed.size());
    auto add = [&](const Document& d, ElementRef ref, MarkKind kind) {
        // An element that can't be found is skipped without a mark.
        if (std::optional<ComparisonMark> m = element_outline(d, ref, world_width)) {
            m->kind = kind;
            marks.push_back(*m);
        }
    };
    for (const ElementEntry& e : c.removed) add(before, e.ref, MarkKind::Removed);
    for (const ElementDifference& d : c.changed) {
        // Where it stood, for anything that moved as a whole.
        if (d.shift) add(before, d.ref, MarkKind::MovedFrom);
        add(after, d.ref, MarkKind::Changed);
    }
    for (const ElementEntry& e : c.added) add(after, e.ref, MarkKind::Added);
    // Stable, so marks of one kind keep the order of the comparison's lists.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const ComparisonMark& a, const ComparisonMark& b) { return paint_rank(a.kind) < paint_rank(b.kind); });
    return marks;
}

// Rounds once to a scaled integer, then splits it: 1234.5 with 2 decimals becomes 123450, then
// 1234 and 50, written "1.234,5". Needs decimals >= 0 and a scaled value that fits a long long.
std::string german_number(double v, int decimals) {
    if (!std::isfinite(v)) return "unklar";
    const double scale = std::pow(10.0, decimals);
    const long long scaled = std::llround(std::fabs(v) * scale);
    const long long whole = scaled / static_cast<long long>(scale);
    long long fraction = scaled % static_cast<long long>(scale);
    std::string digits = std::to_string(whole);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in wherever the digits left are a multiple of three: 1234567 becomes
        // 1.234.567.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
        grouped += digits[i];
    }
    // The sign depends on the rounded value, so -0.04 with one decimal gives "0", not "-0".
    std::string s = (scaled != 0 && v < 0 ? "-" : "") + grouped;
    if (fraction != 0) {
        std::string f = std::to_string(fraction);
        // Restores leading zeros lost in the integer: 1.05 with 2 decimals leaves 5, which must
        // become "05".
        f.insert(0, static_cast<std::size_t>(decimals) - f.size(), '0');
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += "," + f;
    }
    return s;
}

// Converts reach in days to pieces: 2 and 3 days before processes, 1.5 after the last and a demand
// of 100 give 650.
std::optional<double> total_stock_pieces(const Metrics& m) {
    if (!m.daily_demand) return std::nullopt;
    double days = 0;
    for (const ProcessFigures& p : m.processes) {
        if (p.reach_source == StockSource::None) continue;
        // One stock of unknown reach makes the whole total unknown, since a partial sum would look
        // like a real one.
        if (!p.reach_before_days) return std::nullopt;
        days += *p.reach_before_days;
    }
    if (m.reach_after_last_days) days += *m.reach_after_last_days;
    return days * *m.daily_demand;
}

// Without a basis on both sides there are no rows at all. Otherwise every row appears, with
// "unklar" for a missing value.
std::vector<FigureComparison> compare_figures(const Metrics& before, const Metrics& after) {
    if (!before.basis || !after.basis) return {};
    struct Row {
        const char* name;
        std::optional<double> a, b;
        int decimals;
        const char* unit;         // after the value
        const char* change_unit;  // after a change
    };
    // Scales a share to percent, 0.25 to 25, and keeps a missing one missing.
    auto percent = [](const std::optional<double>& share) {
        return share ? std::optional<double>(*share * 100) : std::nullopt;
    };
    const Row rows[] = {
        {"Kundentakt", before.takt_s, after.takt_s, 1, " s", " s"},
        {"Durchlaufzeit", before.lead_time_days, after.lead_time_days, 2, " Tage", " Tage"},
        {"Prozesszeit", before.processing_time_s, after.processing_time_s, 1, " s", " s"},
        {"Wartezeit", before.waiting_time_days, after.waiting_time_days, 2, " Tage", " Tage"},
        {"Wertschöpfungsanteil", percent(before.value_added_share), percent(after.value_added_share), 3, " %",
         " %-Pkt."},
        {"Mitarbeiter", before.operators_total, after.operators_total, 1, "", ""},
        {"Gesamtbestand", total_stock_pieces(before), total_stock_pieces(after), 0, " Stk", " Stk"},
    };
    auto with_unit = [](double v, int decimals, const char* unit) {
        // Tests the formatted text, so 0.999 with 2 decimals also reads "1 Tag".
        const std::string n = german_number(v, decimals);
        // One day, not "1 Tage".
        if (std::string(unit) == " Tage" && n == "1") return n + " Tag";
        return n + unit;
    };
    std::vector<FigureComparison> out;
    for (const Row& r : rows) {
        FigureComparison f;
        f.name = r.name;
        f.before = r.a ? with_unit(*r.a, r.decimals, r.unit) : "unklar";
        f.after = r.b ? with_unit(*r.b, r.decimals, r.unit) : "unklar";
        if (!r.a || !r.b) {
            f.change = "–";
        } else {
            // Taken from the unrounded values, so it need not match the shown ones: 1.04 and 1.06
            // with one decimal show "1" and "1,1", yet the change reads "geringfügig mehr".
            const double d = *r.b - *r.a;
            const std::string size = german_number(std::fabs(d), r.decimals);
            // A change smaller than the places shown is still told.
            if (size == "0" && std::fabs(d) <= 1e-9 * std::max(1.0, std::fabs(*r.a))) f.change = "unverändert";
            else if (size == "0") f.change = d > 0 ? "geringfügig mehr" : "geringfügig weniger";
            else f.change = (d > 0 ? "+" : "−") + with_unit(std::fabs(d), r.decimals, r.change_unit);
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace quom
