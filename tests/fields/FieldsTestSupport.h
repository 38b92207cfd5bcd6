#pragma once

#include "fields/FieldMerge.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quom::test {

inline nlohmann::ordered_json J(const char* text) { return nlohmann::ordered_json::parse(text); }

// A state as after start-up with the given user definitions, then a diagram
// with the given own definitions and field order loaded and merged.
inline FieldsState fields_state(const nlohmann::ordered_json& user = nlohmann::ordered_json::object(),
                                const nlohmann::ordered_json& diagram = nlohmann::ordered_json::object(),
                                const nlohmann::ordered_json& order = nlohmann::ordered_json::object()) {
    FieldsState state;
    initialize_fields_state(state, normalize_box_field_definitions_by_box_type(user, FIELD_SOURCE_USER));
    state.state_box_field_definitions = normalize_box_field_definitions_by_box_type(diagram, FIELD_SOURCE_STATE);
    state.box_field_order_by_type = normalize_box_field_order_by_type(state, order);
    merge_box_field_definitions_from_sources(state);
    reset_field_visibility_rules(state);
    return state;
}

inline std::vector<std::string> merged_ids(const FieldsState& state, const std::string& box_type) {
    std::vector<std::string> ids;
    for (const auto& def : get_box_field_definitions(state, box_type)) ids.push_back(def.field_id);
    return ids;
}

}  // namespace quom::test
