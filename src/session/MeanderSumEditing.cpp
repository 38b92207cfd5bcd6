/*
 * Turns the lead time texts of meander arcs into the sums, total and shares shown in a sum box,
 * and runs the window in which arcs are picked for them. Texts are read into `LeadTime` values,
 * added by `add_lead_times` and formatted with a decimal comma. A change then passes through three
 * steps in order: `recalculate_meander_sum_auto_value` stores the sum,
 * `refresh_meander_sum_display_fields` copies the automatic or manual value into the left fields,
 * and `update_meander_sum_fields` reads those left fields to derive total and shares. While a
 * window is open, `sums` holds the active box, the target list and a snapshot of the values at
 * opening. Cancelling writes that snapshot back; confirming makes the changes one edit step.
 */
#include "platform/Logging.h"
#include "session/MeanderSumEditing.h"

#include "document/Quantities.h"
#include "view/BoxTypes.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace quom {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Optional sign, digits with an optional point (digits may be missing on one
// side, not both), optional exponent; nothing else.
bool is_decimal_number(const std::string& s) {
    // One cursor passes over the text once; each part moves it on only if present, and the digit
    // counts decide whether the whole is a number.
    std::size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++int_digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++frac_digits;
    }
    // "5." and ".5" pass with one digit each, while "", "+" and "." have none and fail here.
    if (int_digits + frac_digits == 0) return false;
    // After an exponent letter at least one digit must follow, so "1e3" and "1e-3" pass but "1e"
    // and "1e+" do not.
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    // Text left over after the number makes it invalid: "1.5x" stops at the x with i = 3 and n =
    // 4.
    return i == n;
}

std::string to_fixed1(double value) {
    // The largest double has 309 digits before the point in fixed notation, so 400 characters also
    // hold the sign, the point and the decimals.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    if (ec != std::errc()) return {};
    return std::string(buf, end);
}

std::string comma(std::string s) {
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

}  // namespace

std::optional<double> parse_lead_time(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    std::string s = text.substr(b, e - b);
    if (s.empty() || s == "???") return std::nullopt;
    // Both separators become a point, so grouping is not understood: "1,5" reads as 1.5, but
    // "1.234,5" becomes "1.234.5" and is refused by the next check.
    std::replace(s.begin(), s.end(), ',', '.');
    // Needed before `from_chars`, which by itself would also accept words such as "inf" and "nan".
    if (!is_decimal_number(s)) return std::nullopt;
    // from_chars reads the C format whatever the locale, but takes no '+'.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
    // A number outside the range of double, such as "1e999", passes the form check but is reported
    // as an error by `from_chars`, and so gives no value.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string format_auto_sum(double value) { return comma(to_fixed1(value)); }

namespace {

// Seconds or days per unit of the first time word in a text ("min" in "1,5 min").
double unit_of_text(const std::string& text, double fallback) {
    // ASCII letters only: the time words are, and the locale must not matter.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Only the first run of letters is looked up. If it is no time word the fallback is returned
    // at once, and later words are not tried.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!letter(text[i])) continue;
        std::size_t j = i;
        while (j < text.size() && letter(text[j])) ++j;
        if (auto u = time_unit_of(std::string_view(text).substr(i, j - i))) return u->value;
        return fallback;
    }
    return fallback;
}

// Exact match apart from surrounding blanks; upper and lower case are distinguished, so "Unklar"
// is not the mark.
bool is_unclear_mark(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    return text.compare(b, e - b, "unklar") == 0;
}

double seconds_per(const LeadTime& t, double seconds_per_day) {
    return t.kind == LeadTimeKind::Days ? seconds_per_day : 1;
}

}  // namespace

// Combines the quantity reader with the plain number parser. The value is kept in seconds or
// working days and the unit beside it only remembers how it was written: "90 min" gives value 5400
// with unit 60, which `format_lead_time_sum` turns back into 90,0 min.
std::optional<LeadTime> read_lead_time(const std::string& text) {
    const QuantityReading r = read_quantity(text);
    switch (r.status) {
    case ReadStatus::Empty:
        return std::nullopt;
    case ReadStatus::Unclear:
        // Forms the reader leaves to plain numbers (".5", "1e3") count as before.
        if (auto v = parse_lead_time(text)) return LeadTime{LeadTimeKind::Number, *v, 1};
        return std::nullopt;
    case ReadStatus::Read:
        break;
    }
    // An infinite or undefined value would spread through every sum it enters, so it is dropped
    // before a `LeadTime` is made.
    if (!std::isfinite(r.quantity.value)) return std::nullopt;
    switch (r.quantity.unit) {
    case QuantityUnit::None:
        return LeadTime{LeadTimeKind::Number, r.quantity.value, 1};
    case QuantityUnit::Seconds:
        return LeadTime{LeadTimeKind::Seconds, r.quantity.value, unit_of_text(text, 1)};
    case QuantityUnit::WorkingDays:
        return LeadTime{LeadTimeKind::Days, r.quantity.value, unit_of_text(text, 1)};
    // Quantities in other units are no lead times and are treated like unreadable text.
    default:
        return std::nullopt;
    }
}

// Expresses the value of `part` in the kind of `like`. The `unit` of both is ignored, because
// values are held in whole seconds, days or plain numbers regardless of how they were written.
std::optional<double> lead_time_in(const LeadTime& part, const LeadTime& like, std::optional<double> seconds_per_day) {
    // A plain number has no known relation to a time, so the two never mix.
    if ((part.kind == LeadTimeKind::Number) != (like.kind == LeadTimeKind::Number)) return std::nullopt;
    // Equal kinds need no basis; this comes before the check of the day length so that diagrams
    // without one can still add like to like.
    if (part.kind == like.kind) return part.value;
    if (!seconds_per_day || !(*seconds_per_day > 0)) return std::nullopt;
    // Goes through seconds: with 28800 working seconds a day, 7200 s are 7200 * 1 / 28800 = 0.25
    // days, and 0.25 days are 0.25 * 28800 / 1 = 7200 s.
    return part.value * seconds_per(part, *seconds_per_day) / seconds_per(like, *seconds_per_day);
}

// Settles the kind and unit of the result first, then converts and adds. One part that cannot be
// converted makes the whole sum fail, so no partial sum gets out. Example with 28800 seconds a
// day: 2 days and 1 h give 2 + 3600 / 28800 = 2.125 days, shown as days because the units differ.
std::optional<LeadTime> add_lead_times(const std::vector<LeadTime>& parts, std::optional<double> seconds_per_day) {
    if (parts.empty()) return std::nullopt;
    LeadTime sum{parts.front().kind, 0, parts.front().unit};
    for (const LeadTime& p : parts) {
        // A single part in days puts the whole sum in days, wherever it stands in the list.
        if (p.kind == LeadTimeKind::Days) sum.kind = LeadTimeKind::Days;
        // The written unit survives only if all parts share it: two times in minutes stay in
        // minutes, while minutes and hours fall back to unit 1, that is seconds.
        if (p.unit != sum.unit) sum.unit = 1;
    }
    // Days and seconds: the sum is in days, and in a unit both share only by chance.
    for (const LeadTime& p : parts)
        if (p.kind != sum.kind) sum.unit = 1;
    for (const LeadTime& p : parts) {
        const std::optional<double> v = lead_time_in(p, sum, seconds_per_day);
        if (!v) return std::nullopt;
        sum.value += *v;
    }
    // Finite parts can still overflow when added.
    if (!std::isfinite(sum.value)) return std::nullopt;
    return sum;
}

// The word must fit the division by `unit` done by the callers: 3600 gives hours, 60 minutes, 5
// weeks of five working days. Plain numbers have no word, and callers test for that.
std::string lead_time_unit_word(const LeadTime& t) {
    if (t.kind == LeadTimeKind::Seconds) return t.unit == 3600 ? "h" : t.unit == 60 ? "min" : "s";
    if (t.kind == LeadTimeKind::Days) return t.unit == 5 ? "Wochen" : "Tage";
    return {};
}

// Divides by the unit to return to the scale the parts were written in: 1800 s with unit 60
// becomes "30,0 min".
std::string format_lead_time_sum(const LeadTime& t) {
    if (t.kind == LeadTimeKind::Number) return format_auto_sum(t.value);
    return format_auto_sum(t.value / t.unit) + " " + lead_time_unit_word(t);
}

std::string format_total(double value) {
    // Six significant digits as before, but never an exponent, and with the
    // decimal comma the sums beside it use; no trailing zeros.
    if (!std::isfinite(value)) return {};
    const double magnitude = std::fabs(value);
    // Counts the digits before the point, at least one: for 1234.5 the loop passes 10, 100 and
    // 1000 and ends at 4, which leaves 6 - 4 = 2 decimals. From six digits on there are no
    // decimals, but the integer part is never shortened.
    int before_point = 1;
    for (double m = 10; m <= magnitude && before_point < 308; m *= 10) ++before_point;
    const int decimals = std::max(0, 6 - before_point);
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return {};
    std::string s(buf, end);
    // Zeros are cut only after a point, since those of a whole number such as "1200000" count.
    // "1234.50" becomes "1234.5", and "40.0000" loses its zeros and then the point.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative value rounds to "-0.00000", which the trimming above reduces to "-0".
    if (s == "-0") s = "0";
    return comma(s);
}

std::string format_share(double percent) { return comma(to_fixed1(percent)) + "%"; }

// --- sum box fields ----------------------------------------------------------

namespace {

// The returned pointer leads into `rec` itself, so changes through it edit the record, and it must
// not outlive the record. An unknown target gives null, which callers check.
std::vector<int>* id_list(MeanderSumData& rec, const std::string& target) {
    if (target == "auto_top") return &rec.auto_top_meander_ids;
    if (target == "auto_bottom") return &rec.auto_bottom_meander_ids;
    return nullptr;
}

// Anything but exactly "manual" becomes "auto", so the window only ever deals with these two
// values.
std::string normalised_mode(const std::string& mode) { return mode == "manual" ? "manual" : "auto"; }

// What converts days and seconds in the sums: the working seconds of a day
// of the diagram's basis, when it has one.
std::optional<double> seconds_per_day(const ValueStreamTool& tool) {
    if (!tool.model.metrics_basis) return std::nullopt;
    // Two shifts of 27000 s give 54000 s a day. A product that is zero, negative or not finite
    // counts as no basis, and days and seconds then cannot be added.
    const double s = tool.model.metrics_basis->shifts_per_day * tool.model.metrics_basis->available_seconds_per_shift;
    return s > 0 && std::isfinite(s) ? std::optional(s) : std::nullopt;
}

// The automatic value of a list: the sum of the meander texts that are lead
// times, or empty when none is; "unklar" when they cannot be added.
std::string auto_value_of(const ValueStreamTool& tool, const std::vector<int>& ids) {
    // Texts "10 min", "" and "20 min" give two parts, 600 s and 1200 s, and so "30,0 min":
    // unreadable texts and ids without a meander are passed over.
    std::vector<LeadTime> parts;
    for (int id : ids) {
        const MeanderData* m = tool.model.find_meander(id);
        if (!m) continue;
        if (auto v = read_lead_time(m->dict_meander_text)) parts.push_back(*v);
        // An arc that says its time is unknown makes the sum unknown, rather
        // than a smaller sum that looks complete.
        else if (is_unclear_mark(m->dict_meander_text)) return "unklar";
    }
    // Without parts the result is empty rather than "unklar"; that word is kept for times that are
    // marked unknown or cannot be added.
    if (parts.empty()) return {};
    const std::optional<LeadTime> sum = add_lead_times(parts, seconds_per_day(tool));
    return sum ? format_lead_time_sum(*sum) : std::string("unklar");
}

}  // namespace

// Writes only the two left fields, from values already stored in the record. Total and shares stay
// as they were until `update_meander_sum_fields` runs.
void ValueStreamTool::refresh_meander_sum_display_fields(int meander_sum_id) {
    MeanderSumData* rec = editor.meander_sum(meander_sum_id);
    if (!rec) return;
    // A missing mode counts as manual.
    set_meander_sum_field(*rec, "left_top",
                          rec->display_top_mode == "auto" ? rec->auto_top_value : rec->manual_top_value);
    set_meander_sum_field(*rec, "left_bottom",
                          rec->display_bottom_mode == "auto" ? rec->auto_bottom_value : rec->manual_bottom_value);
}

// Derives total and shares from the texts in the left fields, not from the stored values, so it
// must follow `refresh_meander_sum_display_fields`. For automatic sums it therefore works with the
// one decimal shown. Left fields "30,0 min" and "10,0 min" total 2400 s and give "40" over "min",
// "75,0%" and "25,0%".
void ValueStreamTool::update_meander_sum_fields(int meander_sum_id) {
    MeanderSumData* rec = editor.meander_sum(meander_sum_id);
    if (!rec) return;
    const auto top = read_lead_time(meander_sum_field_text(meander_sum_id, "left_top"));
    const auto bottom = read_lead_time(meander_sum_field_text(meander_sum_id, "left_bottom"));
    // The texts that remain if either side is unreadable, the two cannot be added or the total is
    // not positive.
    std::string mid = "unklar", right_top = "unklar", right_bottom = "unklar";
    const std::optional<double> per_day = seconds_per_day(*this);
    const std::optional<LeadTime> total = top && bottom ? add_lead_times({*top, *bottom}, per_day) : std::nullopt;
    // Also keeps the divisions below from dividing by zero.
    if (total && total->value > 0) {
        // The shares in the unit of the total, so days and seconds weigh alike.
        const double t = *lead_time_in(*top, *total, per_day), b = *lead_time_in(*bottom, *total, per_day);
        const std::string word = lead_time_unit_word(*total);
        // The unit on a line of its own: the middle column is a third of the box wide.
        mid = format_total(total->value / total->unit) + (word.empty() ? "" : "\n" + word);
        right_top = format_share(t / total->value * 100);
        right_bottom = format_share(b / total->value * 100);
    }
    set_meander_sum_field(*rec, "mid", mid);
    set_meander_sum_field(*rec, "right_top", right_top);
    set_meander_sum_field(*rec, "right_bottom", right_bottom);
}

// Updates the stored sum only; the caller refreshes the display fields and the window afterwards.
// An unknown target changes nothing.
void ValueStreamTool::recalculate_meander_sum_auto_value(int meander_sum_id, const std::string& target_field) {
    MeanderSumData* rec = editor.meander_sum(meander_sum_id);
    if (!rec) return;
    const std::vector<int>* ids = id_list(*rec, target_field);
    if (!ids) return;
    (target_field == "auto_top" ? rec->auto_top_value : rec->auto_bottom_value) = auto_value_of(*this, *ids);
}

// Record and view are matched by position: the field at index i of the record is drawn by the text
// item at index i of the view. If the box has no view, or the view has fewer fields, the text is
// set without an item.
void ValueStreamTool::set_meander_sum_field(MeanderSumData& rec, const std::string& name, const std::string& text) {
    const MeanderSumView* v = views.meander_sum(rec.id);
    for (std::size_t i = 0; i < rec.fields.size(); ++i)
        if (rec.fields[i].first == name) {
            const std::optional<ItemId> item =
                v && i < v->fields.size() ? std::optional<ItemId>(v->fields[i].text) : std::nullopt;
            set_shown_text(rec.fields[i].second, item, text);
        }
}

void refresh_all_meander_sums(ValueStreamTool& tool) {
    // For each box both sums are renewed before the display fields, and those before total and
    // shares, since each step reads the result of the one before.
    for (int sum_id : ids_of(tool.model.meander_sums)) {
        tool.recalculate_meander_sum_auto_value(sum_id, "auto_top");
        tool.recalculate_meander_sum_auto_value(sum_id, "auto_bottom");
        tool.refresh_meander_sum_display_fields(sum_id);
        tool.update_meander_sum_fields(sum_id);
        if (tool.sums.active_meander_sum_id == sum_id) tool.refresh_active_meander_sum_popup_auto_entries();
    }
}

// --- highlight of picked meanders -------------------------------------------

void ValueStreamTool::clear_all_meander_sum_selection_highlights() {
    const int s = normal_text_size(world.zoom_level);
    for (int id : ids_of(model.meanders)) {
        const MeanderView* v = views.meander(id);
        if (!v) continue;
        canvas.configure(v->text, [&](ItemOptions& o) {
            o.fill = COLOR_TEXT_1;
            o.font = Font{"Segoe UI", s, false, false};
        });
        for (ItemId line : {v->horizontal_line, v->vertical_line_left, v->vertical_line_right})
            canvas.set_fill(line, COLOR_MEANDER_LINES);
        canvas.set_outline(v->arc_left, COLOR_MEANDER_LINES);
        canvas.set_outline(v->arc_right, COLOR_MEANDER_LINES);
    }
}

void ValueStreamTool::refresh_meander_sum_selection_highlights(int meander_sum_id) {
    MeanderSumData* rec = editor.meander_sum(meander_sum_id);
    if (!rec) return;
    // Everything is reset first, so an arc just taken out of the list, or belonging to the other
    // target, does not stay highlighted.
    clear_all_meander_sum_selection_highlights();
    // Only the list of the active target is highlighted; if there is none, all arcs keep their
    // normal look.
    const std::vector<int>* ids = id_list(*rec, sums.active_meander_sum_target_field.value_or(""));
    if (!ids) return;
    const int s = normal_text_size(world.zoom_level);
    for (int id : *ids) {
        const MeanderView* v = views.meander(id);
        if (!v) continue;
        canvas.configure(v->text, [&](ItemOptions& o) {
            o.fill = COLOR_SELECTION;
            o.font = Font{"Segoe UI", s, true, false};
        });
        for (ItemId line : {v->horizontal_line, v->vertical_line_left, v->vertical_line_right})
            canvas.set_fill(line, COLOR_SELECTION);
        canvas.set_outline(v->arc_left, COLOR_SELECTION);
        canvas.set_outline(v->arc_right, COLOR_SELECTION);
    }
}

// --- keeping automatic sums in line with their meanders ------------------------

void ValueStreamTool::refresh_active_meander_sum_popup_auto_entries() {
    // Does nothing unless a window is open for an active box, so callers need not check for the
    // window themselves.
    if (!sums.active_meander_sum_popup || !sums.active_meander_sum_id) return;
    const MeanderSumData* rec = model.find_meander_sum(*sums.active_meander_sum_id);
    if (!rec) return;
    sums.active_meander_sum_popup->set_auto_entries(rec->auto_top_value, rec->auto_bottom_value);
}

// Carries a changed meander text into each box that lists the meander. Only the lists that contain
// it are summed again; other boxes are left alone.
void ValueStreamTool::refresh_meander_sum_auto_values_for_meander(int meander_id) {
    for (int sum_id : ids_of(model.meander_sums)) {
        MeanderSumData* rec = editor.meander_sum(sum_id);
        auto contains = [&](const std::vector<int>& ids) {
            return std::find(ids.begin(), ids.end(), meander_id) != ids.end();
        };
        const bool top = contains(rec->auto_top_meander_ids), bottom = contains(rec->auto_bottom_meander_ids);
        if (!top && !bottom) continue;
        if (top) recalculate_meander_sum_auto_value(sum_id, "auto_top");
        if (bottom) recalculate_meander_sum_auto_value(sum_id, "auto_bottom");
        refresh_meander_sum_display_fields(sum_id);
        update_meander_sum_fields(sum_id);
        if (sums.active_meander_sum_id == sum_id) refresh_active_meander_sum_popup_auto_entries();
    }
}

void ValueStreamTool::remove_meander_from_all_meander_sum_references(int meander_id) {
    for (int sum_id : ids_of(model.meander_sums)) {
        MeanderSumData* rec = editor.meander_sum(sum_id);
        auto remove = [&](std::vector<int>& ids) {
            const auto before = ids.size();
            // The id leaves the list before the sum is formed, so the result does not depend on
            // whether the model still holds the meander.
            ids.erase(std::remove(ids.begin(), ids.end(), meander_id), ids.end());
            return ids.size() != before;
        };
        const bool top = remove(rec->auto_top_meander_ids);
        const bool bottom = remove(rec->auto_bottom_meander_ids);
        if (!top && !bottom) continue;
        recalculate_meander_sum_auto_value(sum_id, "auto_top");
        recalculate_meander_sum_auto_value(sum_id, "auto_bottom");
        refresh_meander_sum_display_fields(sum_id);
        update_meander_sum_fields(sum_id);
        if (sums.active_meander_sum_id == sum_id) refresh_active_meander_sum_popup_auto_entries();
    }
    // "Abbrechen" must not bring a deleted meander back into a list, nor
    // its time back into a sum.
    auto drop = [&](std::vector<int>& ids, std::string& value) {
        const auto before = ids.size();
        ids.erase(std::remove(ids.begin(), ids.end(), meander_id), ids.end());
        if (ids.size() != before) value = auto_value_of(*this, ids);
    };
    // Works on the snapshot of the open window. Without a window the opened lists are empty, as
    // `end_session` clears them, so the values stay untouched.
    drop(sums.opened_top_ids, sums.opened_values.auto_top);
    drop(sums.opened_bottom_ids, sums.opened_values.auto_bottom);
}

// --- the sum window ------------------------------------------------------------

void ValueStreamTool::edit_text_field_meander_sum(int meander_sum_id, double screen_x, double screen_y) {
    const MeanderSumData* rec = model.find_meander_sum(meander_sum_id);
    if (!rec) return;
    // One window at a time: an open one is cancelled first, so no two
    // windows ever write into the same or another box.
    cancel_active_meander_sum_window();
    // Looked up again because cancelling may have written to the records; the earlier pointer is
    // not carried across that call.
    rec = model.find_meander_sum(meander_sum_id);
    if (!rec) return;

    // The snapshot has to be complete before the window exists, since picks and entries change the
    // record directly from then on and cancelling relies on these values.
    MeanderSumEntries& v = sums.opened_values;
    v.title = rec->title;
    v.manual_top = rec->manual_top_value;
    v.manual_bottom = rec->manual_bottom_value;
    v.auto_top = rec->auto_top_value;
    v.auto_bottom = rec->auto_bottom_value;
    v.display_top_mode = normalised_mode(rec->display_top_mode);
    v.display_bottom_mode = normalised_mode(rec->display_bottom_mode);
    sums.opened_top_ids = rec->auto_top_meander_ids;
    sums.opened_bottom_ids = rec->auto_bottom_meander_ids;
    // Set before the hook runs, so calls from the window while it opens already find their box.
    sums.active_meander_sum_id = meander_sum_id;
    sums.active_meander_sum_target_field.reset();
    // Without a hook there is no window: the box still becomes active, but `meander_sum_pick` then
    // refuses every click.
    sums.active_meander_sum_popup =
        hooks.open_meander_sum_window ? hooks.open_meander_sum_window(meander_sum_id, screen_x + 180, screen_y) : nullptr;

    refresh_active_meander_sum_popup_auto_entries();
    // Picking starts with the upper list; this also marks its arcs on the canvas.
    set_meander_sum_target_field("auto_top");
    refresh_meander_sum_display_fields(meander_sum_id);
    update_meander_sum_fields(meander_sum_id);
}

// Chooses which list the next clicks on arcs change, tells the window, and moves the highlight to
// that list.
void ValueStreamTool::set_meander_sum_target_field(const std::string& target_field) {
    if (!sums.active_meander_sum_id) return;
    sums.active_meander_sum_target_field = target_field;
    if (sums.active_meander_sum_popup) sums.active_meander_sum_popup->show_active_target(target_field);
    refresh_meander_sum_selection_highlights(*sums.active_meander_sum_id);
}

// Handles a click on the canvas while the window is open: an arc not in the target list is added,
// one already there is removed. True means the click was used; false leaves it to the caller and
// changes nothing.
bool ValueStreamTool::meander_sum_pick(ItemId top_item) {
    if (!sums.active_meander_sum_popup || !sums.active_meander_sum_target_field || !sums.active_meander_sum_id)
        return false;
    // Handles and sum boxes must be ruled out here because their tags begin with "meander_" too,
    // and the search below would take them for the tag of an arc.
    if (!canvas.has_tag(top_item, "meander") || canvas.has_tag(top_item, "meander_handle_start") ||
        canvas.has_tag(top_item, "meander_handle_end") || canvas.has_tag(top_item, "meander_sum")) {
        qCDebug(lcInteraction) << "Kein Meanderbogen angeklickt";
        return false;
    }
    std::optional<int> meander;
    // The plain tag "meander" lacks the underscore and is skipped; the first tag with the prefix
    // decides, even if no meander belongs to it.
    for (const auto& t : canvas.tags(top_item))
        if (t.rfind("meander_", 0) == 0) {
            meander = meander_for_element_tag(t);
            break;
        }
    const int sum_id = *sums.active_meander_sum_id;
    MeanderSumData* rec = editor.meander_sum(sum_id);
    const std::string target = *sums.active_meander_sum_target_field;
    std::vector<int>* ids = rec ? id_list(*rec, target) : nullptr;
    if (!meander || !ids) return false;
    // With the list 3, 5 a click on 5 leaves 3, and another click appends it again. An id is thus
    // never entered twice by picking, which would count its time double.
    auto it = std::find(ids->begin(), ids->end(), *meander);
    if (it != ids->end()) ids->erase(it);
    else ids->push_back(*meander);
    recalculate_meander_sum_auto_value(sum_id, target);
    refresh_active_meander_sum_popup_auto_entries();
    refresh_meander_sum_display_fields(sum_id);
    refresh_meander_sum_selection_highlights(sum_id);
    update_meander_sum_fields(sum_id);
    return true;
}

// Takes over all values and modes from the window as they are, including the automatic sums, which
// are not formed again here. The title is left out; `meander_sum_window_ok` sets it.
void ValueStreamTool::meander_sum_window_display_changed(const MeanderSumEntries& entries) {
    if (!sums.active_meander_sum_id) return;
    MeanderSumData* rec = editor.meander_sum(*sums.active_meander_sum_id);
    if (!rec) return;
    rec->auto_top_value = entries.auto_top;
    rec->auto_bottom_value = entries.auto_bottom;
    rec->manual_top_value = entries.manual_top;
    rec->manual_bottom_value = entries.manual_bottom;
    rec->display_top_mode = normalised_mode(entries.display_top_mode);
    rec->display_bottom_mode = normalised_mode(entries.display_bottom_mode);
    refresh_meander_sum_display_fields(rec->id);
    update_meander_sum_fields(rec->id);
}

// Stores the manual values without touching the modes, so a side showing its automatic sum looks
// the same until it is switched.
void ValueStreamTool::meander_sum_window_manual_changed(const std::string& manual_top, const std::string& manual_bottom) {
    if (!sums.active_meander_sum_id) return;
    MeanderSumData* rec = editor.meander_sum(*sums.active_meander_sum_id);
    if (!rec) return;
    rec->manual_top_value = manual_top;
    rec->manual_bottom_value = manual_bottom;
    refresh_meander_sum_display_fields(rec->id);
    update_meander_sum_fields(rec->id);
}

namespace {

// Ends the window's state and lets the window go; the window itself never
// calls back once it is told to close.
void end_session(MeanderSumWindowState& sums) {
    // The state is cleared before the window is told to close, so anything that runs during
    // closing already finds no active box. `opened_values` may stay, as the next opening
    // overwrites it.
    MeanderSumPopup* popup = sums.active_meander_sum_popup;
    sums.active_meander_sum_popup = nullptr;
    sums.active_meander_sum_id.reset();
    sums.active_meander_sum_target_field.reset();
    sums.opened_top_ids.clear();
    sums.opened_bottom_ids.clear();
    if (popup) popup->close_popup();
}

}  // namespace

// Writes the title and the final entries, then ends the session. The snapshot is dropped without
// being used, which makes the picks permanent.
void ValueStreamTool::meander_sum_window_ok(const MeanderSumEntries& entries) {
    if (!sums.active_meander_sum_id) return;
    // Picks and entries changed the box while the window was open; all of it is one step.
    EditScope edit(*this, "DLZ-Summen bearbeiten");
    if (MeanderSumData* rec = editor.meander_sum(*sums.active_meander_sum_id)) {
        set_shown_text(rec->title, views.meander_sum(rec->id)->title, entries.title);
        meander_sum_window_display_changed(entries);
    }
    clear_all_meander_sum_selection_highlights();
    end_session(sums);
}

// Puts the box back to the snapshot taken at opening and ends the session; with nothing open it
// does nothing. The title needs no restoring, since it is written only on confirmation.
void ValueStreamTool::meander_sum_window_cancel() {
    if (!sums.active_meander_sum_id && !sums.active_meander_sum_popup) return;
    // If the box no longer exists there is nothing to restore, but highlights and window still
    // have to go.
    if (MeanderSumData* rec = sums.active_meander_sum_id ? editor.meander_sum(*sums.active_meander_sum_id) : nullptr) {
        const MeanderSumEntries& v = sums.opened_values;
        rec->manual_top_value = v.manual_top;
        rec->manual_bottom_value = v.manual_bottom;
        rec->auto_top_value = v.auto_top;
        rec->auto_bottom_value = v.auto_bottom;
        rec->display_top_mode = v.display_top_mode;
        rec->display_bottom_mode = v.display_bottom_mode;
        // The lists go back with the values, so shown sums and lists agree.
        rec->auto_top_meander_ids = sums.opened_top_ids;
        rec->auto_bottom_meander_ids = sums.opened_bottom_ids;
        // The restored values are only in the record so far; the fields are rebuilt from them in
        // the usual order.
        refresh_meander_sum_display_fields(rec->id);
        update_meander_sum_fields(rec->id);
    }
    clear_all_meander_sum_selection_highlights();
    end_session(sums);
}

void ValueStreamTool::cancel_active_meander_sum_window() { meander_sum_window_cancel(); }

void ValueStreamTool::on_meander_sum_deleted(int meander_sum_id) {
    // Only the window of the deleted box is closed; a window open for another box stays.
    if (sums.active_meander_sum_id == meander_sum_id) meander_sum_window_cancel();
}

}  // namespace quom
