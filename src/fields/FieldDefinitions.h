#pragma once

#include "fields/OrderedMap.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quom {

// Placeholder of a field that was never filled; counts as empty.
inline constexpr const char* FIELD_VALUE_PLACEHOLDER = "???";
// Sort position of a definition without `order_index`.
inline constexpr int FIELD_ORDER_INDEX_MISSING = 9999;

// The four visibility values; any other stored value is kept as it is.
inline constexpr const char* FIELD_VISIBILITY_IMMER = "immer";
inline constexpr const char* FIELD_VISIBILITY_WENN_GEFUELLT = "wenn_gefüllt";
inline constexpr const char* FIELD_VISIBILITY_EDITIEREN = "editieren";
inline constexpr const char* FIELD_VISIBILITY_EINRICHTEN = "einrichten";

inline constexpr const char* FIELD_SOURCE_STANDARD = "standard";
inline constexpr const char* FIELD_SOURCE_USER = "user";
inline constexpr const char* FIELD_SOURCE_STATE = "state";

// A field definition as held in one of the three sources. Members that a
// record of that source does not carry are absent: the built-in table has no
// `source`, the records the setup dialog writes for the user data file carry
// `source_user` but no `order_index`, those for the diagram carry
// `source_state`. Normalised lists always have `is_primary`, `order_index`
// and `source`.
struct FieldDefinition {
    std::string field_id;
    std::string field_name;
    std::optional<bool> is_primary;
    std::optional<int> order_index;
    std::optional<std::string> source;
    std::optional<bool> source_user;
    std::optional<bool> source_state;

    bool operator==(const FieldDefinition&) const = default;
};

// An entry of `box_field_definitions`: one active field of a box type with
// the sources it occurs in.
struct MergedFieldDefinition {
    std::string field_id;
    std::string field_name;
    bool is_primary = false;
    int order_index = 0;
    bool source_standard = false;
    bool source_user = false;
    bool source_state = false;

    bool operator==(const MergedFieldDefinition&) const = default;
};

// Maps keyed by box type key keep the order of the box types.
using FieldDefinitionList = std::vector<FieldDefinition>;
using BoxFieldDefinitionsByType = OrderedMap<std::string, FieldDefinitionList>;
using MergedFieldDefinitionList = std::vector<MergedFieldDefinition>;
using MergedBoxFieldDefinitions = OrderedMap<std::string, MergedFieldDefinitionList>;
using BoxFieldOrderByType = OrderedMap<std::string, std::vector<std::string>>;
// A box's `field_values` (field id -> text) or `data` (field name -> text).
using FieldTextMap = OrderedMap<std::string, std::string>;
// `field_visibility_rules`: box type -> field id -> visibility value.
using FieldVisibilityRules = OrderedMap<std::string, FieldTextMap>;
using AllowedFieldIdsByType = OrderedMap<std::string, std::set<std::string>>;

// The fifteen box type keys in table order, the order in which every list of
// box types is walked.
const std::vector<std::string>& standard_box_types();
bool is_standard_box_type(const std::string& box_type);

// The built-in field table: every box type in table order, position 0 primary,
// `order_index` equal to the position.
BoxFieldDefinitionsByType built_in_box_field_definitions();

// Whether the box layout draws a field: "editieren" and
// "einrichten" hide it, "wenn_gefüllt" hides an empty non-primary field, every
// other value (unknown ones included) shows it.
bool is_field_shown_in_box(const std::string& rule, bool value_is_empty, bool is_primary_field);
// The per-box edit dialog lists "immer", "wenn_gefüllt" and "editieren" only.
bool is_field_shown_in_edit_dialog(const std::string& rule);
bool is_known_visibility_value(const std::string& value);

// Trims surrounding whitespace.
std::string trim_field_text(const std::string& text);

}  // namespace quom
