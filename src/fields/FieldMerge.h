#pragma once

#include "fields/FieldsState.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quom {

// Start-up: the built-in table as standard source, the given user
// definitions (already normalised), no diagram fields, the default order, the
// merge, and "immer" for every merged field.
void initialize_fields_state(FieldsState& state, BoxFieldDefinitionsByType user_definitions);

// A copy of the merged list of a box type; empty for an unknown type.
MergedFieldDefinitionList get_box_field_definitions(const FieldsState& state,
                                                     const std::string& box_type);

// Normalises one source list as read from a file. Anything but a list counts
// as empty; entries without id or name are skipped. An `order_index` that is
// neither a number nor a numeric text sorts after every readable index,
// keeping the file order among such entries (they get indexes past the
// largest readable one, so later sorts agree).
FieldDefinitionList normalize_field_definition_list(const nlohmann::ordered_json& definitions,
                                                     const std::string& source_name);

// Exactly the fifteen standard box types, in table order; other keys are
// dropped, missing types get an empty list.
BoxFieldDefinitionsByType normalize_box_field_definitions_by_box_type(
    const nlohmann::ordered_json& definitions_by_type, const std::string& source_name);

// Standard ids in stored order, then state ids by `order_index`; no empty or
// repeated ids.
std::vector<std::string> get_active_field_ids_for_box_type(const FieldsState& state,
                                                            const std::string& box_type);

BoxFieldOrderByType build_default_box_field_order_by_type(const FieldsState& state);

// The raw order as read from a file (any JSON value) or as held.
BoxFieldOrderByType normalize_box_field_order_by_type(const FieldsState& state,
                                                       const nlohmann::ordered_json& raw_order);
BoxFieldOrderByType normalize_box_field_order_by_type(const FieldsState& state,
                                                       const BoxFieldOrderByType& order);

void ensure_box_field_order_by_type(FieldsState& state);

// Recomputes `box_field_definitions` from the three sources and the order.
void merge_box_field_definitions_from_sources(FieldsState& state);

// Rules as read from a file (any JSON value), keyed by field id or, in older
// files, by field name, mapped onto the current merged definitions. Values are
// not validated; a value that is not text is kept as its JSON text.
FieldVisibilityRules migrate_field_visibility_rules_to_field_ids(
    const FieldsState& state, const nlohmann::ordered_json& raw_rules);

// "immer" for every field of every merged list (start-up, files without rules).
void reset_field_visibility_rules(FieldsState& state);

// The stored rule of a field, "immer" when there is none. The reference
// stays valid until the rules change.
const std::string& field_visibility_rule(const FieldsState& state, const std::string& box_type,
                                         const std::string& field_id);

// The primary field id of a box type: the first standard field when ordered
// by primary flag, then `order_index`. Circlebox types have none.
std::optional<std::string> primary_field_id(const FieldsState& state, const std::string& box_type);

}  // namespace quom
