#pragma once

#include "document/Document.h"

#include <optional>
#include <string>
#include <utility>

// Small facts about element data that the comparison and the merge share:
// ids, names, the box types that are circles, and where ports and fixation
// points lie in logical units.
namespace quom {

inline void set_element_id(BoxData& x, int id) { x.id = id; }
inline void set_element_id(RhombData& x, int id) { x.dict_rhomb_id = id; }
inline void set_element_id(ConnectorData& x, int id) { x.id = id; }
inline void set_element_id(FrameData& x, int id) { x.id = id; }
inline void set_element_id(SwimlaneData& x, int id) { x.dict_swimlane_id = id; }
inline void set_element_id(MeanderData& x, int id) { x.dict_meander_id = id; }
inline void set_element_id(MeanderSumData& x, int id) { x.id = id; }

// The name a reader knows an element by: a box's first field, a rhomb's
// label, an area's or sum box's title, a meander's text; empty for flows and
// circles, and for a box whose first field is still empty.
std::string element_label(const BoxData& x);
std::string element_label(const RhombData& x);
std::string element_label(const ConnectorData& x);
std::string element_label(const FrameData& x);
std::string element_label(const SwimlaneData& x);
std::string element_label(const MeanderData& x);
std::string element_label(const MeanderSumData& x);

// The persistent id of the element a marker names as its target: a flow by
// `fixated_target_persistent_id` (files carry another number in
// `fixated_target_id` there), any other target by `fixated_target_id`.
inline std::optional<long long> fixed_target_id(const BoxData& m) {
    if (fixation_target(m.fixated_target_type) == FixationTarget::Connection) {
        if (!m.fixated_target_persistent_id) return std::nullopt;
        return *m.fixated_target_persistent_id;
    }
    return m.fixated_target_id;
}

// Position of a kind among the lists of a file (boxes first).
int file_order(ElementKind kind);

// Nodes and the five markers: boxes drawn as circles, without width and height.
bool is_circlebox_type_key(const std::string& type);
bool is_marker_type_key(const std::string& type);
// Material flows carry two ports of their own; flows but box connectors
// carry fixation points.
bool is_material_flow_type(const std::string& type);
bool is_flow_type(const std::string& type);

// The text a sum box's field shows (empty when it has none).
std::string sum_field_text(const MeanderSumData& m, const char* name);

// The centre of a port, in logical units; none when the owner has no such port.
std::optional<std::pair<double, double>> port_position(const BoxData& box, int index);
std::optional<std::pair<double, double>> port_position(const RhombData& rhomb, int index);
std::optional<std::pair<double, double>> port_position(const ConnectorData& flow, int index);
// A material flow's port when its circle stands at (mx, my): parallel flows
// stagger their circles along their lines, and the ports go with them.
std::optional<std::pair<double, double>> flow_port_position(double mx, double my, int index);

// The point a marker fixed with `key` stands on; none for an unknown key or a
// target without fixation points.
std::optional<std::pair<double, double>> fixation_point(const BoxData& box, const std::string& key);
std::optional<std::pair<double, double>> fixation_point(const RhombData& rhomb, const std::string& key);
std::optional<std::pair<double, double>> fixation_point(const ConnectorData& flow, const std::string& key);
// A flow's fixation point when its circle stands at (mx, my).
std::optional<std::pair<double, double>> flow_fixation_point(const ConnectorData& flow, double mx, double my,
                                                             const std::string& key);

}  // namespace quom
