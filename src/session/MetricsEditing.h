#pragma once

#include "document/MetricsBasis.h"

#include <optional>
#include <string>

// What the figures' windows ask of the editor: the basis as the dialog shows
// and reads it, the basis set as one undo step, a process's box shown.
namespace quom {

class ValueStreamTool;

// The four entries of "Kennzahlen-Grundlagen" as the user sees and types them.
struct BasisEntries {
    std::string demand_pieces;       // "9600", also "9.600 Stk"
    std::string demand_period_days;  // "20", also "4 Wochen"
    std::string shifts_per_day;
    std::string seconds_per_shift;   // "25200", also "7 h"

    bool operator==(const BasisEntries&) const = default;
};

// Empty entries without a basis.
BasisEntries basis_entries(const std::optional<MetricsBasis>& basis);

// A basis, or the German sentence that says which entry is wrong. Numbers
// are read as the box fields are (decimal comma or point, thousands points);
// a unit may name what the entry is measured in.
struct BasisReading {
    std::optional<MetricsBasis> basis;
    std::string error;
};
BasisReading read_basis_entries(const BasisEntries& entries);

// The dialog's line under the entries: what the basis gives ("Tagesbedarf
// 480 Stk · 50.400 s je Tag · Kundentakt 105 s"); empty while an entry is
// not readable.
std::string basis_preview(const BasisEntries& entries);

// The basis the figures use from now on (none: no basis), one undo step
// "Kennzahlen-Grundlagen ändern"; false when it was that already.
bool set_metrics_basis(ValueStreamTool& tool, const std::optional<MetricsBasis>& basis);

// The box selected alone and scrolled into view where it is not wholly
// visible; false when there is no such box.
bool show_box(ValueStreamTool& tool, int box_id);

}  // namespace quom
