#pragma once

#include "fields/FieldDefinitions.h"

namespace quom {

// The field-definition state of the owner object: three sources, the wanted
// order, the merged lists every other subsystem reads, and the visibility
// rules. Only the merge writes `box_field_definitions`.
struct FieldsState {
    // Deep copy of the built-in table, taken once at start-up.
    BoxFieldDefinitionsByType standard_box_field_definitions;
    // Normalised lists from the user data file.
    BoxFieldDefinitionsByType user_box_field_definitions;
    // Normalised lists from the open diagram.
    BoxFieldDefinitionsByType state_box_field_definitions;
    // Wanted order of the non-primary fields, by field id.
    BoxFieldOrderByType box_field_order_by_type;
    // The merged, active fields per box type.
    MergedBoxFieldDefinitions box_field_definitions;
    // Box type -> field id -> visibility value; a missing entry counts as "immer".
    FieldVisibilityRules field_visibility_rules;
};

}  // namespace quom
