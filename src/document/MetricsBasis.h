#pragma once

// What the figures of a map are measured against: the customer's demand and
// the working time that serves it. A diagram has one or none.
namespace quom {

struct MetricsBasis {
    double demand_pieces = 0;                // customer demand over the period
    double demand_period_days = 0;           // working days of that period
    double shifts_per_day = 0;
    double available_seconds_per_shift = 0;  // working seconds of one shift

    bool operator==(const MetricsBasis&) const = default;
};

}  // namespace quom
