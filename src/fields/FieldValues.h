#pragma once

#include "fields/FieldsState.h"

#include <optional>
#include <string>
#include <vector>

namespace quom {

// "???", an empty text and a text of blanks all mean "not filled".
bool is_field_value_empty(const std::string& value);

// By-id values from by-name values over the active fields of a type; a
// missing value becomes "???". Fields that are not active are not carried.
FieldTextMap build_field_values_from_legacy_data(const FieldsState& state, const std::string& box_type,
                                                  const FieldTextMap& data);
// By-name values from by-id values; when two active fields share a name the
// later one's value wins.
FieldTextMap build_legacy_data_from_field_values(const FieldsState& state, const std::string& box_type,
                                                  const FieldTextMap& field_values);

// A new box: "???" for every merged field of its type.
FieldTextMap placeholder_field_values(const FieldsState& state, const std::string& box_type);

// Values of a box read from a file that has `field_values`: a copy in which
// every active field that is missing is taken from `data` by name, else "???".
// Keys of inactive fields stay untouched.
FieldTextMap complete_field_values_from_data(const FieldsState& state, const std::string& box_type,
                                             const FieldTextMap& field_values, const FieldTextMap& data);

// One box of the synchronisation after a definition change: rewrites its
// values against the new merged list, keeping values by id, falling back to
// `data` under the field's old name, else "???"; with `allowed_by_type`, a
// type listed there keeps only its allowed ids. `data` is rebuilt.
void synchronize_box_field_data(const FieldsState& state, const MergedBoxFieldDefinitions& old_definitions,
                                const AllowedFieldIdsByType* allowed_by_type, const std::string& box_type,
                                FieldTextMap& field_values, FieldTextMap& data);

// One box: deletes every value whose id is neither a standard id of its type
// nor allowed for its type (the ids still ticked "Wertstrom").
void remove_unchecked_state_field_values(const FieldsState& state, const AllowedFieldIdsByType& allowed_by_type,
                                         const std::string& box_type, FieldTextMap& field_values);

// `state_box_field_definitions` rebuilt from the merged lists and the ids
// that hold values in boxes (box type -> keys of `field_values`).
BoxFieldDefinitionsByType rebuilt_state_box_field_definitions(const FieldsState& state,
                                                              const AllowedFieldIdsByType& value_ids_by_type);

// The first of "neues_textfeld", "neues_textfeld_2", "neues_textfeld_3", ...
// that is not among the (trimmed) ids of the setup dialog's rows of a type.
std::string generate_new_field_id(const std::vector<std::string>& row_field_ids);

namespace detail {
// Maps (key, record), lists of records or of pointers to them; box records
// carry `type`, `field_values` and `data`.
template <class Entry>
auto& box_record(Entry& entry) {
    if constexpr (requires { entry.second.field_values; }) return entry.second;
    else if constexpr (requires { entry->field_values; }) return *entry;
    else return entry;
}
}  // namespace detail

// Every box, circleboxes included.
template <class BoxList>
void synchronize_box_field_data_after_definition_change(
    const FieldsState& state, BoxList& boxes, const MergedBoxFieldDefinitions& old_definitions,
    const std::optional<AllowedFieldIdsByType>& allowed_by_type = std::nullopt) {
    for (auto& entry : boxes) {
        auto& box = detail::box_record(entry);
        // A type this version does not know keeps what a later one stored.
        if (!is_standard_box_type(box.type)) continue;
        synchronize_box_field_data(state, old_definitions, allowed_by_type ? &*allowed_by_type : nullptr, box.type,
                                   box.field_values, box.data);
    }
}

// `allowed_by_type`: per box type the ids of the setup dialog's rows with
// `source_state` set.
template <class BoxList>
void remove_unchecked_state_fields_from_boxes(const FieldsState& state, BoxList& boxes,
                                               const AllowedFieldIdsByType& allowed_by_type) {
    for (auto& entry : boxes) {
        auto& box = detail::box_record(entry);
        if (!is_standard_box_type(box.type)) continue;
        remove_unchecked_state_field_values(state, allowed_by_type, box.type, box.field_values);
    }
}

// What a save writes as the diagram's own fields: every non-standard field
// that is active, in display order.
template <class BoxList>
BoxFieldDefinitionsByType state_box_field_definitions_from_boxes(const FieldsState& state, const BoxList& boxes) {
    AllowedFieldIdsByType value_ids;
    for (const auto& entry : boxes) {
        const auto& box = detail::box_record(entry);
        auto& ids = value_ids[box.type];
        for (const auto& kv : box.field_values) ids.insert(kv.first);
    }
    return rebuilt_state_box_field_definitions(state, value_ids);
}

// Run before every save.
template <class BoxList>
void rebuild_state_box_field_definitions_from_boxes(FieldsState& state, const BoxList& boxes) {
    state.state_box_field_definitions = state_box_field_definitions_from_boxes(state, boxes);
}

}  // namespace quom
