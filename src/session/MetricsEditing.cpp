/*
 * Turns the basis of the figures into dialog texts and back, previews what it yields, stores it in
 * the model, and brings a process's box into view. One table ties each dialog entry to its basis
 * value, limit and unit, and both directions of the conversion loop over it. The preview goes
 * through the same reading as the final input, so it stays empty for entries that would be
 * refused.
 */
#include "session/MetricsEditing.h"

#include "document/MetricsText.h"
#include "document/Quantities.h"
#include "session/MeanderSumEditing.h"
#include "session/ValueStreamTool.h"

#include <cmath>

namespace quom {

namespace {

// The member pointers let one loop handle fields of two different structs; a further entry needs a
// row in the table, not another branch.
struct BasisEntry {
    const char* label;  // as the dialog names the entry
    std::string BasisEntries::*text;
    double MetricsBasis::*value;
    // The largest accepted value, itself included.
    double max;
    QuantityUnit unit;  // the unit a value may carry besides a bare number
};

// Entries are checked in this order, so with several wrong ones the message names the first. A row
// with QuantityUnit::None accepts a bare number and nothing else.
const BasisEntry BASIS_ENTRIES[] = {
    {"Kundenbedarf", &BasisEntries::demand_pieces, &MetricsBasis::demand_pieces, MAX_DEMAND_PIECES,
     QuantityUnit::Pieces},
    {"Zeitraum", &BasisEntries::demand_period_days, &MetricsBasis::demand_period_days, MAX_DEMAND_PERIOD_DAYS,
     QuantityUnit::WorkingDays},
    {"Schichten pro Tag", &BasisEntries::shifts_per_day, &MetricsBasis::shifts_per_day, MAX_SHIFTS_PER_DAY,
     QuantityUnit::None},
    {"Verfügbare Zeit je Schicht", &BasisEntries::seconds_per_shift, &MetricsBasis::available_seconds_per_shift,
     MAX_SECONDS_PER_SHIFT, QuantityUnit::Seconds},
};

}  // namespace

BasisEntries basis_entries(const std::optional<MetricsBasis>& basis) {
    BasisEntries e;
    if (!basis) return e;
    // Plain numbers, so that the entry reads back as the same value.
    for (const BasisEntry& b : BASIS_ENTRIES) e.*b.text = plain_number_text((*basis).*b.value);
    return e;
}

// Stops at the first entry that fails and drops the values read so far, so a caller gets a
// complete basis or none.
BasisReading read_basis_entries(const BasisEntries& entries) {
    MetricsBasis basis;
    for (const BasisEntry& b : BASIS_ENTRIES) {
        const QuantityReading r = read_quantity(entries.*b.text);
        const bool unit_fits = r.quantity.unit == QuantityUnit::None || r.quantity.unit == b.unit;
        const double v = r.quantity.value;
        // The finite test is needed for a NaN, which would pass both comparisons because each is
        // false for it.
        if (r.status != ReadStatus::Read || !unit_fits || !std::isfinite(v) || v <= 0 || v > b.max)
            return {std::nullopt, std::string("Bitte geben Sie bei „") + b.label + "“ eine Zahl größer als 0 und höchstens " +
                                      plain_number_text(b.max, true) + " ein."};
        basis.*b.value = v;
    }
    return {basis, {}};
}

// With 9600 pieces in 20 days, daily is 480; 2 shifts of 25200 s make 50400 s available, and 50400
// / 480 gives 105 s per piece. Entries of 0 are refused by the reading and do not reach the
// divisions.
std::string basis_preview(const BasisEntries& entries) {
    const BasisReading r = read_basis_entries(entries);
    if (!r.basis) return {};
    const MetricsBasis& b = *r.basis;
    const double daily = b.demand_pieces / b.demand_period_days;
    const double available = b.shifts_per_day * b.available_seconds_per_shift;
    return "Tagesbedarf " + figure_text(daily, FigureUnit::Pieces) + " · verfügbar " +
           figure_text(available, FigureUnit::Seconds) + " je Tag · Kundentakt " +
           figure_text(available / daily, FigureUnit::Seconds);
}

bool set_metrics_basis(ValueStreamTool& tool, const std::optional<MetricsBasis>& basis) {
    // An unchanged basis returns before the edit begins, so it opens no undo step.
    if (tool.model.metrics_basis == basis) return false;
    // Opened before the change and alive until the return, so the refreshed sums fall within the
    // same edit as the basis.
    EditScope edit(tool, "Kennzahlen-Grundlagen ändern");
    tool.editor.set_metrics_basis(basis);
    // Sums that add days and seconds convert them through the basis.
    refresh_all_meander_sums(tool);
    return true;
}

bool show_box(ValueStreamTool& tool, int box_id) {
    const BoxView* view = tool.views.box(BoxId{box_id});
    if (!view) return false;
    Canvas& canvas = tool.canvas;
    // Without a bounding box the scrolling is skipped, but the box is still selected.
    if (const std::optional<Rect> b = canvas.bbox(view->rect)) {
        const double vx = canvas.view_x(), vy = canvas.view_y();
        const double vw = canvas.viewport_width(), vh = canvas.viewport_height();
        const Rect& region = canvas.scroll_region();
        // Centred where it is not wholly visible already, as a search hit is.
        if ((b->x1 < vx || b->x2 > vx + vw) && region.width() > 0) {
            // The view is moved to a fraction of the scroll region. A box from 900 to 1100 in a
            // view 400 wide and a region from 0 to 2000 gives (1000 - 200 - 0) / 2000 = 0.4. The
            // width test above keeps an empty region from dividing by zero.
            canvas.xview_moveto(((b->x1 + b->x2) / 2 - vw / 2 - region.x1) / region.width());
            tool.keep_swimlane_labels_in_view();
        }
        // Judged apart from the horizontal direction, so a box hidden in one direction does not
        // shift the view in the other. A box taller than the view is centred on every call.
        if ((b->y1 < vy || b->y2 > vy + vh) && region.height() > 0)
            canvas.yview_moveto(((b->y1 + b->y2) / 2 - vh / 2 - region.y1) / region.height());
    }
    tool.set_selection(tool.get_element_core_items(view->rect));
    return true;
}

}  // namespace quom
