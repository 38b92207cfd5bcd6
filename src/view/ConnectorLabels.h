#pragma once

#include "canvas/Canvas.h"
#include "view/ElementViews.h"

#include <array>
#include <optional>
#include <string>

namespace quom {

// A flow's label never filled in shows what belongs there as a grey hint
// while editing; exports, prints and the search leave it out.
inline constexpr const char* COLOR_LABEL_HINT = "#b4b4b4";

struct ConnectorLabelSlot {
    std::optional<ItemId> item;
    const std::string* text;
    const char* placeholder;
};

// The four labels of a connector (its ConnectorData, or anything holding the
// four texts), in dialog order; `item` is empty
// where the type has no such label.
template <class Connector>
std::array<ConnectorLabelSlot, 4> connector_label_slots(const ConnectorView& view, const Connector& connector) {
    return {{{view.top_label, &connector.top_text, "Bedingung"},
             {view.fifo_label, &connector.fifo_text, "mit/ohne FIFO"},
             {view.menge_label, &connector.menge_text, "T&B-Mengen"},
             {view.haeufigkeit_label, &connector.haeufigkeit_text, "Häufigkeit"}}};
}

// Empty, or the placeholder itself (what new flows carried before, and
// what files written then hold).
inline bool connector_label_unfilled(const std::string& text, const char* placeholder) {
    return text.empty() || text == placeholder;
}

}  // namespace quom
