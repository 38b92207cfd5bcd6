#pragma once

#include <optional>
#include <string_view>
#include <vector>

// Numbers and quantities as users type them into box fields and labels
// ("45 s", "1,5 min", "1.440 Stk", "90 %"), read the same way under every
// process locale. A text that cannot be read is reported as unclear, never
// turned into a nearby number.
namespace quom {

// What a quantity measures, with its value in the unit named here.
enum class QuantityUnit {
    None,         // a bare number
    Seconds,      // seconds, minutes and hours, in seconds
    WorkingDays,  // working days and weeks (5 days), in days
    Pieces,       // pieces
    Percent,      // a share: "90 %" is 0.9
    Persons,      // "2 MA", "2 Mitarbeiter"
    Label,        // a number followed by a short name ("800 A"): counted as pieces where stock is read
    Other,        // a measure of its own ("5 kg", "3 Paletten"): nothing here converts it
};

struct Quantity {
    double value = 0;
    QuantityUnit unit = QuantityUnit::None;

    bool operator==(const Quantity&) const = default;
};

enum class ReadStatus {
    Empty,    // blank or "???": nothing was entered
    Read,
    Unclear,  // something was entered that is not one readable quantity
};

struct QuantityReading {
    ReadStatus status = ReadStatus::Empty;
    Quantity quantity;
};

// A number alone: sign, digits, a decimal comma or point, and points or
// spaces before groups of exactly three digits as thousands separators
// ("1.000" = 1000, "1.234,5" = 1234.5, "7 000" = 7000; "1.5" and "0,85" are
// decimals). Nothing for any other text.
std::optional<double> read_number(std::string_view text);

// The whole text as one quantity: a number with an optional unit ("45 s",
// "45 Sek.", "2 Std.", "3 Tg", "1 Woche", "1 440 Stück", "85 %"); a time
// may name the piece it is for ("45 s/Stk"). Other words make it unclear.
QuantityReading read_quantity(std::string_view text);

// Every quantity in a free text such as a stock label ("800 A / 640 B"),
// in text order. Unclear when a number in it cannot be read ("1.23.4").
// Digits that are part of a name ("A1", "KW12") are no quantity.
struct QuantityList {
    ReadStatus status = ReadStatus::Empty;
    std::vector<Quantity> quantities;
};
QuantityList read_quantities(std::string_view text);

// A unit word alone ("Sekunden", "min", "Tage"), as the information box
// names the unit of every time without one. Seconds or working days per
// one of that unit; nothing when it is no time unit.
std::optional<Quantity> time_unit_of(std::string_view word);

// True for blank texts and the placeholder "???".
bool is_unfilled(std::string_view text);

}  // namespace quom
