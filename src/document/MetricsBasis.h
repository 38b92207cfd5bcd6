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

// Each value lies in (0, max]. A period beyond a century of working days or
// a shift beyond a day is a typing error, not a plan; the bounds also keep
// every quotient finite. Files and the basis dialog use the same bounds.
inline constexpr double MAX_DEMAND_PIECES = 1.0e12;
inline constexpr double MAX_DEMAND_PERIOD_DAYS = 36500;
inline constexpr double MAX_SHIFTS_PER_DAY = 24;
inline constexpr double MAX_SECONDS_PER_SHIFT = 86400;

}  // namespace quom
