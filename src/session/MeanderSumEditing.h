#pragma once

#include <optional>
#include <string>
#include <vector>

// Lead-time numbers of the meander sums and the contract between the core and
// the non-modal sum window. Everything here is independent of the process
// locale: users type decimal commas and points, and a German locale must not
// change how a figure is read or printed.
namespace quom {

class ValueStreamTool;

// Recomputes every sum box's automatic sums and fields, for a change that
// touches how all of them convert (the diagram's basis).
void refresh_all_meander_sums(ValueStreamTool& tool);

// A lead time as typed: blanks around it are ignored, a comma counts as a
// decimal point; empty, "???", anything with a unit or a second separator,
// and results that are not finite (an overflowing exponent) are no number.
std::optional<double> parse_lead_time(const std::string& text);

// A lead time as the sums count it: a bare number as before, or a time with
// its unit read by the quantity reader ("5 Tage", "1,5 min", "1.000 s").
enum class LeadTimeKind { Number, Seconds, Days };
struct LeadTime {
    LeadTimeKind kind = LeadTimeKind::Number;
    double value = 0;  // the number, or seconds, or working days
    double unit = 1;   // seconds or days per unit it is shown in (60 for "min", 5 for "Wochen")

    bool operator==(const LeadTime&) const = default;
};

// Nothing for a text that is no lead time: empty, "???", words, or a
// quantity of another kind ("5 Stk").
std::optional<LeadTime> read_lead_time(const std::string& text);

// The sum of lead times in one unit: bare numbers alone add as numbers;
// times are converted to the unit of the parts when they share one, else
// to seconds, or to days once a part is in days. Nothing when the parts
// cannot be added: numbers with times, or days with seconds without the
// working seconds of a day to convert them.
std::optional<LeadTime> add_lead_times(const std::vector<LeadTime>& parts, std::optional<double> seconds_per_day);

// A part in the unit of `like` (its kind and unit); nothing where days and
// seconds meet without the working seconds of a day.
std::optional<double> lead_time_in(const LeadTime& part, const LeadTime& like, std::optional<double> seconds_per_day);

// The unit word a time is shown with ("s", "min", "h", "Tage", "Wochen"); empty for a bare number.
std::string lead_time_unit_word(const LeadTime& t);

// An automatic sum with its unit: "5,5", "205,0 s", "9,5 Tage".
std::string format_lead_time_sum(const LeadTime& t);

// Automatic sums: one decimal, ties to the even digit, decimal comma ("7,5").
std::string format_auto_sum(double value);
// Total in "mid": up to six significant digits, no trailing zeros, decimal
// point, exponent for very small or large values ("7.5", "1.23457e+06").
std::string format_total(double value);
// Shares: one decimal with a decimal comma and "%" ("73,3%").
std::string format_share(double percent);

// The values the sum window shows and hands back.
struct MeanderSumEntries {
    std::string title;
    std::string auto_top, auto_bottom;
    std::string manual_top, manual_bottom;
    std::string display_top_mode = "auto", display_bottom_mode = "auto";
};

// The open sum window as the core sees it; the Qt shell implements it, tests
// use a fake. The core calls close_popup() after it has finished "OK" or
// "Abbrechen"; the window then goes away without calling back.
class MeanderSumPopup {
public:
    virtual ~MeanderSumPopup() = default;
    virtual void set_auto_entries(const std::string& top, const std::string& bottom) = 0;
    // "auto_top" or "auto_bottom": the entry that gets the red ring.
    virtual void show_active_target(const std::string& target_field) = 0;
    virtual void close_popup() = 0;
};

// `active_meander_sum_*` of the open window, plus what "Abbrechen" restores.
struct MeanderSumWindowState {
    MeanderSumPopup* active_meander_sum_popup = nullptr;
    std::optional<int> active_meander_sum_id;
    std::optional<std::string> active_meander_sum_target_field;
    MeanderSumEntries opened_values;
    std::vector<int> opened_top_ids, opened_bottom_ids;
};

}  // namespace quom
