#pragma once

#include <optional>
#include <string>
#include <vector>

// "Werte übernehmen": the figures of the value stream written into the
// information box, so that the printed map carries them.
namespace quom {

class ValueStreamTool;

// The information box's fields the command fills, by field id.
struct TakenOverField {
    const char* field_id;
    const char* field_name;
};
inline constexpr TakenOverField TAKEN_OVER_FIELDS[] = {
    {"summe_aller_mitarbeiter", "Summe aller Mitarbeiter"},
    {"summe_prozesszeiten", "Summe Prozesszeiten"},
    {"summe_wartezeiten", "Summe Wartezeiten"},
    {"Summe durchlaufzeit", "Durchlaufzeit (DLZ)"},
};

// Fills the fields of the "Wertstrom-Information" box (the selected one,
// else the first) with the computed figures, as one undo step. A field that
// holds another value already is replaced only when the user says so; the
// empty ones are filled either way. Returns the box's id, nothing when
// there is no box or no stream to take values from (a message says which).
std::optional<int> take_over_figures(ValueStreamTool& tool);

}  // namespace quom
