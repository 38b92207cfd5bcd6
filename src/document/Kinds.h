#pragma once

#include <optional>
#include <string>
#include <string_view>

// The kinds an element's type string names. Files keep the strings (`type`,
// `dict_rhomb_type`, `fixated_target_type`, …); code asks what kind a string
// is through these, once, and compares enums from there on.
namespace quom {

// A box's `type`. Node and the five markers are circleboxes.
enum class BoxKind {
    Headline,          // "ueberschrift"
    CustomerSupplier,  // "kundelieferant"
    Production,        // "produktion"
    Logistics,         // "logistik"
    Steering,          // "steuerung"
    Administration,    // "verwaltung"
    Problem,           // "problem"
    Hint,              // "hinweis"
    Information,       // "info"
    Node,              // "knotenpunkt"
    Pacemaker,         // "schrittmacher"
    TimeSpread,        // "zeitspreizung"
    WaitingTime,       // "wartezeit"
    Bottleneck,        // "engpass"
    Priority,          // "prioritaet"
    Unknown,           // anything else a file may carry
};
BoxKind box_kind(std::string_view type);
// The five stamps fixed to boxes, rhombs and flows.
bool is_marker(BoxKind kind);
bool is_circlebox(BoxKind kind);
// Problem and hint boxes carry notes (and get a box connector on creation).
inline bool is_note(BoxKind kind) { return kind == BoxKind::Problem || kind == BoxKind::Hint; }
// The boxes whose times the figures add up.
inline bool is_process(BoxKind kind) { return kind == BoxKind::Production || kind == BoxKind::Logistics; }

// A connector's `type`.
enum class ConnectorKind { PushMaterial, PullMaterial, PushInfo, PullInfo, BoxConnector, Unknown };
ConnectorKind connector_kind(std::string_view type);
inline bool is_material_flow(ConnectorKind k) { return k == ConnectorKind::PushMaterial || k == ConnectorKind::PullMaterial; }
inline bool is_info_flow(ConnectorKind k) { return k == ConnectorKind::PushInfo || k == ConnectorKind::PullInfo; }
// Flows carry symbols, labels and fixation points; box connectors do not.
inline bool is_flow(ConnectorKind k) { return is_material_flow(k) || is_info_flow(k); }

// A rhomb's `dict_rhomb_type`.
enum class RhombKind { Material, Information, Unknown };
RhombKind rhomb_kind(std::string_view type);

// A meander's `dict_meander_type`: the arc above or below the line.
enum class MeanderKind { Up, Down, Unknown };
MeanderKind meander_kind(std::string_view type);

// What a marker's `fixated_target_type` names.
enum class FixationTarget { Box, Rhomb, Connection, None };
FixationTarget fixation_target(const std::string& type);
FixationTarget fixation_target(const std::optional<std::string>& type);
// The string files write for it (empty for None).
const char* fixation_target_name(FixationTarget target);

// Which end of a connector: `End` is the arrow end. Files and canvas tags
// spell them "start" and "end".
enum class ConnectorSide { Start, End };
// None for anything but "start" and "end".
std::optional<ConnectorSide> connector_side(std::string_view name);
const char* connector_side_name(ConnectorSide side);

// How a sum box shows its upper or lower value (`display_top_mode`, …):
// "manual" or, for anything else, "auto".
enum class SumDisplay { Auto, Manual };
SumDisplay sum_display(std::string_view mode);
const char* sum_display_name(SumDisplay display);

// A sum box's five fields (`MEANDER_SUM_FIELD_NAMES`), by the names files
// give them; none for another name.
enum class SumField { LeftTop, LeftBottom, Mid, RightTop, RightBottom };
std::optional<SumField> sum_field(std::string_view name);

}  // namespace quom
