/*
 * Writes four computed figures of the value stream (operators, processing time, waiting time, lead
 * time) into one information box and returns that box's id. take_over_figures copies the document,
 * lets target_box pick the box and compute_metrics deliver the numbers, then compares the text of
 * each figure with what field_text finds in the box. Blank fields are queued for writing at once,
 * differing ones only after a yes, and the queue goes out in a single edit.
 */
#include "session/TakeOverFigures.h"

#include "document/Metrics.h"
#include "document/MetricsText.h"
#include "document/Quantities.h"
#include "session/ValueStreamTool.h"

#include <algorithm>

namespace quom {

namespace {

// An entry under the field id wins, even a blank one; box.data, keyed by the display name, counts
// only when there is no such entry. Null means the box has neither.
const std::string* field_text(const BoxData& box, const TakenOverField& f) {
    if (const std::string* v = box.field_values.get(f.field_id)) return v;
    return box.data.get(f.field_name);
}

// The information box the values go to: the one selected, else the first.
const BoxData* target_box(ValueStreamTool& tool, const Document& d) {
    const BoxData* first = nullptr;
    std::vector<int> selected;
    for (const ElementKey& e : tool.selected_elements())
        if (e.kind == ElementKind::Box) selected.push_back(static_cast<int>(e.key));
    for (const BoxData& b : d.boxes) {
        if (box_kind(b.type) != BoxKind::Information) continue;
        // With several information boxes selected, the earliest in the document's box list is
        // taken, not the one selected first.
        if (std::find(selected.begin(), selected.end(), b.id) != selected.end()) return &b;
        if (!first) first = &b;
    }
    return first;
}

}  // namespace

std::optional<int> take_over_figures(ValueStreamTool& tool) {
    // info points into this copy, so d has to outlive its last use at the return.
    const Document d = tool.document();
    const BoxData* info = target_box(tool, d);
    if (!info) {
        tool.platform.show_info("Hinweis", "Die Darstellung hat kein Kästchen „Wertstrom-Information“, in das die "
                                           "Werte übernommen werden können.");
        return std::nullopt;
    }
    const Metrics m = compute_metrics(d);
    if (m.critical_path.empty()) {
        tool.platform.show_info("Hinweis",
                                "Es gibt keinen Wertstrom, aus dem Werte übernommen werden können:\n"
                                "Kein Produktions- oder Logistik-Kästchen liegt an einem Materialfluss.");
        return std::nullopt;
    }
    // Paired by position with TAKEN_OVER_FIELDS: the loop below takes values[i] for field i, so
    // both lists must grow and be reordered together.
    const std::string values[] = {
        figure_text(m.operators_total, FigureUnit::None),
        figure_text(m.processing_time_s, FigureUnit::Seconds),
        figure_text(m.waiting_time_days, FigureUnit::Days),
        figure_text(m.lead_time_days, FigureUnit::Days),
    };

    std::vector<std::pair<std::string, std::string>> empty_ones, typed_ones;
    std::string listed;
    for (std::size_t i = 0; i < std::size(TAKEN_OVER_FIELDS); ++i) {
        const TakenOverField& f = TAKEN_OVER_FIELDS[i];
        const std::string* now = field_text(*info, f);
        if (!now || is_unfilled(*now)) {
            empty_ones.emplace_back(f.field_id, values[i]);
        } else if (*now != values[i]) {
            // Text that already equals the figure reaches neither branch, so it is neither asked
            // about nor written.
            typed_ones.emplace_back(f.field_id, values[i]);
            listed += std::string("\n„") + f.field_name + "“: " + *now + " (berechnet: " + values[i] + ")";
        }
    }
    // What the user typed goes only when the user says so.
    if (!typed_ones.empty() &&
        tool.platform.ask_yes_no("Werte übernehmen",
                                 "Im Kästchen „Wertstrom-Information“ stehen schon andere Werte:\n" + listed +
                                     "\n\nSollen sie durch die berechneten Werte ersetzt werden?\n"
                                     "(Nein: Nur die leeren Felder werden gefüllt.)"))
        empty_ones.insert(empty_ones.end(), typed_ones.begin(), typed_ones.end());
    if (!empty_ones.empty()) {
        EditScope edit(tool, "Werte übernehmen");
        tool.set_box_field_texts(BoxId{info->id}, empty_ones);
    }
    return info->id;
}

}  // namespace quom
