#pragma once

#include <optional>
#include <string>
#include <vector>

// Lead-time numbers of the meander sums and the contract between the core and
// the non-modal sum window. Everything here is independent of the process
// locale: users type decimal commas and points, and a German locale must not
// change how a figure is read or printed.
namespace quom {

// A lead time as typed: blanks around it are ignored, a comma counts as a
// decimal point; empty, "???", anything with a unit or a second separator,
// and results that are not finite (an overflowing exponent) are no number.
std::optional<double> parse_lead_time(const std::string& text);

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
