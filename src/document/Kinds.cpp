/*
 * Translates type, side, field and mode names into enum values by searching small constant tables,
 * and turns some of the values back into names. An unrecognised name is no error: it becomes
 * Unknown, None, an empty optional or, for the sum display, Auto, so callers have to expect these
 * results. The name functions are written out separately from the tables, so a changed spelling
 * must be changed in both places.
 */
#include "document/Kinds.h"

#include <utility>

namespace quom {

namespace {

// Compares whole names with case, so "Problem" does not find "problem" and yields `otherwise`. The
// array is taken by reference to let N follow the table's length.
template <class Kind, std::size_t N>
Kind lookup(const std::pair<std::string_view, Kind> (&table)[N], std::string_view name, Kind otherwise) {
    for (const auto& [key, kind] : table)
        if (key == name) return kind;
    return otherwise;
}

// A box kind without a row here can never come out of box_kind().
constexpr std::pair<std::string_view, BoxKind> BOX_KINDS[] = {
    {"ueberschrift", BoxKind::Headline},   {"kundelieferant", BoxKind::CustomerSupplier},
    {"produktion", BoxKind::Production},   {"logistik", BoxKind::Logistics},
    {"steuerung", BoxKind::Steering},      {"verwaltung", BoxKind::Administration},
    {"problem", BoxKind::Problem},         {"hinweis", BoxKind::Hint},
    {"info", BoxKind::Information},        {"knotenpunkt", BoxKind::Node},
    {"schrittmacher", BoxKind::Pacemaker}, {"zeitspreizung", BoxKind::TimeSpread},
    {"wartezeit", BoxKind::WaitingTime},   {"engpass", BoxKind::Bottleneck},
    {"prioritaet", BoxKind::Priority},
};

constexpr std::pair<std::string_view, ConnectorKind> CONNECTOR_KINDS[] = {
    {"pushmaterialconnector", ConnectorKind::PushMaterial},
    {"pullmaterialconnector", ConnectorKind::PullMaterial},
    {"pushinfoconnector", ConnectorKind::PushInfo},
    {"pullinfoconnector", ConnectorKind::PullInfo},
    {"boxconnector", ConnectorKind::BoxConnector},
};

constexpr std::pair<std::string_view, RhombKind> RHOMB_KINDS[] = {
    {"raute_material", RhombKind::Material},
    {"raute_information", RhombKind::Information},
};

constexpr std::pair<std::string_view, MeanderKind> MEANDER_KINDS[] = {
    {"meander_up", MeanderKind::Up},
    {"meander_down", MeanderKind::Down},
};

constexpr std::pair<std::string_view, FixationTarget> FIXATION_TARGETS[] = {
    {"box", FixationTarget::Box},
    {"rhomb", FixationTarget::Rhomb},
    {"connection", FixationTarget::Connection},
};

constexpr std::pair<std::string_view, ConnectorSide> SIDES[] = {
    {"start", ConnectorSide::Start},
    {"end", ConnectorSide::End},
};

constexpr std::pair<std::string_view, SumField> SUM_FIELDS[] = {
    {"left_top", SumField::LeftTop},   {"left_bottom", SumField::LeftBottom},   {"mid", SumField::Mid},
    {"right_top", SumField::RightTop}, {"right_bottom", SumField::RightBottom},
};

}  // namespace

BoxKind box_kind(std::string_view type) { return lookup(BOX_KINDS, type, BoxKind::Unknown); }

// Kinds not listed are no markers, Node included. A new marker kind added here becomes a circle
// box as well, since is_circlebox() builds on this function.
bool is_marker(BoxKind kind) {
    switch (kind) {
    case BoxKind::Pacemaker:
    case BoxKind::TimeSpread:
    case BoxKind::WaitingTime:
    case BoxKind::Bottleneck:
    case BoxKind::Priority: return true;
    default: return false;
    }
}

bool is_circlebox(BoxKind kind) { return kind == BoxKind::Node || is_marker(kind); }

ConnectorKind connector_kind(std::string_view type) {
    return lookup(CONNECTOR_KINDS, type, ConnectorKind::Unknown);
}

RhombKind rhomb_kind(std::string_view type) { return lookup(RHOMB_KINDS, type, RhombKind::Unknown); }

MeanderKind meander_kind(std::string_view type) { return lookup(MEANDER_KINDS, type, MeanderKind::Unknown); }

FixationTarget fixation_target(const std::string& type) {
    return lookup(FIXATION_TARGETS, std::string_view(type), FixationTarget::None);
}
// A missing type is treated like an unknown name. Dereferencing selects the string overload above,
// so this does not call itself.
FixationTarget fixation_target(const std::optional<std::string>& type) {
    return type ? fixation_target(*type) : FixationTarget::None;
}
// Returns string literals, which stay valid for the whole run; None gives an empty string and not
// a null pointer.
const char* fixation_target_name(FixationTarget target) {
    switch (target) {
    case FixationTarget::Box: return "box";
    case FixationTarget::Rhomb: return "rhomb";
    case FixationTarget::Connection: return "connection";
    case FixationTarget::None: break;
    }
    return "";
}

// An empty optional lets the caller tell an unknown name from a real side, where a fallback value
// would hide it.
std::optional<ConnectorSide> connector_side(std::string_view name) {
    for (const auto& [key, side] : SIDES)
        if (key == name) return side;
    return std::nullopt;
}
const char* connector_side_name(ConnectorSide side) { return side == ConnectorSide::Start ? "start" : "end"; }

std::optional<SumField> sum_field(std::string_view name) {
    for (const auto& [key, field] : SUM_FIELDS)
        if (key == name) return field;
    return std::nullopt;
}

// Only the exact text "manual" selects Manual; "Manual" or an unknown mode gives Auto.
SumDisplay sum_display(std::string_view mode) {
    return mode == std::string_view("manual") ? SumDisplay::Manual : SumDisplay::Auto;
}
const char* sum_display_name(SumDisplay display) { return display == SumDisplay::Manual ? "manual" : "auto"; }

}  // namespace quom
