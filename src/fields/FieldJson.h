#pragma once

#include "fields/FieldDefinitions.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quom {

// Largest magnitude accepted for a stored `order_index`; larger values count
// as unreadable, which keeps the index arithmetic far from overflow.
inline constexpr long long FIELD_ORDER_INDEX_LIMIT = 1'000'000'000;

// The text of a JSON string or number ("3", "1.5"); nothing for other types.
std::optional<std::string> json_scalar_text(const nlohmann::ordered_json& value);

// A number (truncated toward zero) or a numeric text such as " 3 ", "+2" or
// "4.0", within FIELD_ORDER_INDEX_LIMIT; nothing otherwise.
std::optional<int> parse_order_index(const nlohmann::ordered_json& value);

// Values of a `field_values` or `data` member: anything but an object is
// empty; text values are kept, numbers become their text, other values are
// dropped so that the conversions fill them like missing ones.
FieldTextMap field_text_map_from_json(const nlohmann::ordered_json& value);
nlohmann::ordered_json field_text_map_to_json(const FieldTextMap& values);

// Writes the members a record holds, in the order field_id, field_name,
// is_primary, order_index, source, source_user, source_state.
nlohmann::ordered_json field_definition_to_json(const FieldDefinition& definition);
nlohmann::ordered_json field_definitions_to_json(const BoxFieldDefinitionsByType& definitions);
nlohmann::ordered_json box_field_order_to_json(const BoxFieldOrderByType& order);
nlohmann::ordered_json field_visibility_rules_to_json(const FieldVisibilityRules& rules);

}  // namespace quom
