/*
 * Turns the metrics settings into JSON and back, and the computed figures into JSON for output.
 * One table of names, struct fields and upper bounds drives writing, checking and reading the
 * settings, so the three agree on names and ranges. Reading runs the check first and fetches
 * values only once it has passed. Figures go one way: they are written, with null for what is
 * unknown, and not read back here.
 */
#include "persistence/MetricsJson.h"

#include <cmath>

namespace quom {

namespace {

// `value` points to a field of MetricsBasis and is applied as basis.*m.value, so one loop can read
// or write whichever field a row names.
struct BasisMember {
    const char* name;
    double MetricsBasis::*value;
    double max;  // values lie in (0, max]
};

// Row order is the member order in the written file. A setting without a row would be neither
// written, checked nor read.
const BasisMember BASIS_MEMBERS[] = {
    {"demand_pieces", &MetricsBasis::demand_pieces, MAX_DEMAND_PIECES},
    {"demand_period_days", &MetricsBasis::demand_period_days, MAX_DEMAND_PERIOD_DAYS},
    {"shifts_per_day", &MetricsBasis::shifts_per_day, MAX_SHIFTS_PER_DAY},
    {"available_seconds_per_shift", &MetricsBasis::available_seconds_per_shift, MAX_SECONDS_PER_SHIFT},
};

// Whole values are written as integers: 450.0 becomes 450, while 7.5 stays a float. The bound lies
// below 2^53, where a double still holds each whole number exactly, and keeps infinity away from
// the cast.
ordered_json number(double v) {
    if (std::floor(v) == v && std::fabs(v) < 9.0e15) return ordered_json(static_cast<long long>(v));
    return ordered_json(v);
}

ordered_json optional_number(const std::optional<double>& v) {
    return v && std::isfinite(*v) ? number(*v) : ordered_json(nullptr);
}

}  // namespace

ordered_json metrics_basis_to_json(const MetricsBasis& basis) {
    ordered_json o = ordered_json::object();
    for (const BasisMember& m : BASIS_MEMBERS) o[m.name] = number(basis.*m.value);
    return o;
}

std::optional<std::string> metrics_basis_refusal(const ordered_json& state) {
    const auto it = state.find("metrics_basis");
    if (it == state.end() || it->is_null()) return std::nullopt;
    std::string text = "Die Datei kann nicht geöffnet werden.\nKennzahlen-Grundlagen: ";
    if (!it->is_object()) return text + "Das Feld \"metrics_basis\" hat einen ungültigen Wert.";
    for (const BasisMember& m : BASIS_MEMBERS) {
        const auto v = it->find(m.name);
        // is_number() must come first, because get<double>() throws on other types. Zero is
        // refused, the row's maximum itself is accepted.
        const bool sound = v != it->end() && v->is_number() && std::isfinite(v->get<double>()) &&
                           v->get<double>() > 0 && v->get<double>() <= m.max;
        if (!sound) return text + "Das Feld \"" + m.name + "\" fehlt oder hat einen ungültigen Wert.";
    }
    return std::nullopt;
}

std::optional<MetricsBasis> metrics_basis_from_json(const ordered_json& state) {
    if (!state.is_object() || metrics_basis_refusal(state)) return std::nullopt;
    const auto it = state.find("metrics_basis");
    if (it == state.end() || it->is_null()) return std::nullopt;
    MetricsBasis basis;
    // The lookup on a const object needs the member to exist; the refusal check above has made
    // sure of that.
    for (const BasisMember& m : BASIS_MEMBERS) basis.*m.value = (*it)[m.name].get<double>();
    return basis;
}

ordered_json metrics_to_json(const Metrics& m) {
    ordered_json o = ordered_json::object();
    o["takt_s"] = optional_number(m.takt_s);
    o["daily_demand"] = optional_number(m.daily_demand);
    o["available_seconds_per_day"] = optional_number(m.available_seconds_per_day);
    o["processing_time_s"] = optional_number(m.processing_time_s);
    o["waiting_time_days"] = optional_number(m.waiting_time_days);
    o["lead_time_days"] = optional_number(m.lead_time_days);
    o["value_added_share"] = optional_number(m.value_added_share);
    o["operators_total"] = optional_number(m.operators_total);
    o["operators_needed"] = optional_number(m.operators_needed);
    o["bottleneck_box_id"] = m.bottleneck_box_id ? ordered_json(*m.bottleneck_box_id) : ordered_json(nullptr);
    o["critical_path"] = m.critical_path;
    ordered_json processes = ordered_json::array();
    for (const ProcessFigures& p : m.processes) {
        ordered_json r = ordered_json::object();
        r["box_id"] = p.box_id;
        r["name"] = p.name;
        r["cycle_time_s"] = optional_number(p.cycle_time_s);
        r["oee"] = optional_number(p.oee);
        r["effective_cycle_time_s"] = optional_number(p.effective_cycle_time_s);
        r["operators"] = optional_number(p.operators);
        r["share_of_takt"] = optional_number(p.share_of_takt);
        r["reach_before_days"] = optional_number(p.reach_before_days);
        processes.push_back(std::move(r));
    }
    o["processes"] = std::move(processes);
    ordered_json unclear = ordered_json::array();
    for (const UnclearInput& u : m.unclear) {
        ordered_json r = ordered_json::object();
        // A stock symbol is no box: its label is named in `field`.
        if (u.element.kind == ElementKind::Box) {
            r["box_id"] = u.element.id;
            r["field"] = u.field;
        } else {
            r["box_id"] = nullptr;
            // Rhomb 12 with field "Menge" gives "Raute 12: Menge" and a null box_id, so its id
            // cannot be taken for a box's.
            r["field"] = "Raute " + std::to_string(u.element.id) + ": " + u.field;
        }
        r["text"] = u.text;
        unclear.push_back(std::move(r));
    }
    o["unclear"] = std::move(unclear);
    return o;
}

}  // namespace quom
