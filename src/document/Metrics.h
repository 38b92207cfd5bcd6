#pragma once

#include "document/Document.h"
#include "document/MetricsBasis.h"

#include <optional>
#include <string>
#include <vector>

// The figures a lean engineer maps for, computed from the boxes, material
// flows and stock symbols of a document: takt, reaches, lead time,
// value-added share, operators, the bottleneck. Cheap enough to run after
// every edit; reads the document only.
namespace quom {

// A field or label whose text feeds a figure but cannot be read. The figure
// it feeds is unknown (nothing in the optionals below).
struct UnclearInput {
    ElementRef element;  // a box, or a rhomb for a stock label
    std::string field;   // the field's name ("mittlere Zykluszeit"), "Name/Menge" for a rhomb
    std::string text;    // the text as it stands

    bool operator==(const UnclearInput&) const = default;
};

// Where the stock before a process was read.
enum class StockSource {
    None,       // nothing recorded: no reach
    Rhombs,     // the material symbols on the flow from the previous process
    OwnField,   // the process's own "Material-Bestand" (or "Reichweite/Liegezeit")
};

// One "produktion" or "logistik" box of the value stream.
struct ProcessFigures {
    int box_id = 0;
    bool logistics = false;  // no cycle time: adds its reach only
    std::string name;        // the primary field's text, "" when unfilled

    std::optional<double> cycle_time_s;
    std::string cycle_time_field;  // the field it came from, for the formula shown on hover
    std::optional<double> oee;     // a fraction; nothing when not given
    std::optional<double> effective_cycle_time_s;  // cycle time ÷ OEE (÷ 1 without OEE)
    std::optional<double> operators;
    std::optional<double> share_of_takt;  // effective cycle time ÷ takt

    std::optional<double> reach_before_days;
    StockSource reach_source = StockSource::None;
    std::vector<int> reach_rhomb_ids;  // the material symbols read, for Rhombs
    std::string reach_field;           // the field read, for OwnField

    bool over_takt = false;
    bool bottleneck = false;
    bool on_critical_path = false;
};

// A place where the stream branches and the critical path took one of
// several ways into (or out to) it.
struct BranchChoice {
    ElementRef at;                 // the element the branches meet at; none (id 0) for the stream's end
    int taken_after = 0;           // the last process before it on the taken branch (box id, 0: none)
    int other_after = 0;           // the same on the longest branch not taken
    double taken_days = 0, other_days = 0;  // lead time of each up to there (known parts)
};

struct Metrics {
    std::optional<MetricsBasis> basis;
    std::optional<double> daily_demand;               // demand ÷ period days
    std::optional<double> available_seconds_per_day;  // shifts × seconds per shift
    std::optional<double> takt_s;                     // available time per day ÷ daily demand

    // The stream's processes in value-stream order, supplier's side first.
    std::vector<ProcessFigures> processes;
    // "produktion" and "logistik" boxes on no material flow.
    std::vector<int> off_stream_box_ids;

    // Totals along the critical path.
    std::vector<int> critical_path;  // box ids of its processes, in order
    std::optional<double> processing_time_s;
    std::optional<double> waiting_time_days;
    std::optional<double> reach_after_last_days;  // stock between the last process and the customer
    std::optional<double> lead_time_days;
    std::optional<double> value_added_share;  // a fraction
    std::optional<double> operators_total;
    std::optional<double> operators_needed;  // Σ cycle times ÷ takt
    std::optional<int> bottleneck_box_id;

    bool branched = false;
    std::vector<BranchChoice> branch_choices;  // along the critical path, in order
    std::string critical_path_reason;          // German, for the panel; empty without branches

    std::vector<UnclearInput> unclear;

    const ProcessFigures* process(int box_id) const;
};

Metrics compute_metrics(const Document& document);
// With another basis than the document's (a dialog's preview).
Metrics compute_metrics(const Document& document, const std::optional<MetricsBasis>& basis);

}  // namespace quom
