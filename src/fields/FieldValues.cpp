/*
 * Converts box values between two forms, by field id and by field name, and keeps both in step
 * with the merged definitions. Conversions walk the merged list of the box type, so that list
 * decides which fields appear and in what order, and gaps are filled with the placeholder. After a
 * definition change, synchronisation needs the previous merged lists as well as the new ones, so
 * the merge has to run first while the caller keeps a copy of the old result. The remaining
 * functions prune values that are no longer ticked, derive the diagram's own definitions and pick
 * unused ids.
 */
#include "fields/FieldValues.h"

#include "fields/FieldMerge.h"

#include <set>
#include <string_view>

namespace quom {

namespace {

// The static empty list lets an unknown type return a reference that outlives the call. For a
// known type the reference points into `by_type` and holds only while that map is unchanged.
const MergedFieldDefinitionList& merged_list(const MergedBoxFieldDefinitions& by_type, const std::string& box_type) {
    static const MergedFieldDefinitionList empty;
    const MergedFieldDefinitionList* list = by_type.get(box_type);
    return list ? *list : empty;
}

std::set<std::string> standard_ids(const FieldsState& state, const std::string& box_type) {
    std::set<std::string> ids;
    if (const FieldDefinitionList* list = state.standard_box_field_definitions.get(box_type))
        for (const auto& def : *list) ids.insert(def.field_id);
    return ids;
}

}  // namespace

bool is_field_value_empty(const std::string& value) {
    // Trimmed in place: this runs for every field of every box at each zoom step.
    const char* ws = " \t\n\r\f\v";
    const auto first = value.find_first_not_of(ws);
    // Leaving here for blank text also keeps `npos` out of the length calculation below.
    if (first == std::string::npos) return true;
    const auto last = value.find_last_not_of(ws);
    return std::string_view(value).substr(first, last - first + 1) == FIELD_VALUE_PLACEHOLDER;
}

FieldTextMap build_field_values_from_legacy_data(const FieldsState& state, const std::string& box_type,
                                                  const FieldTextMap& data) {
    FieldTextMap out;
    for (const auto& def : merged_list(state.box_field_definitions, box_type)) {
        const std::string* value = data.get(def.field_name);
        out.insert_or_assign(def.field_id, value ? *value : FIELD_VALUE_PLACEHOLDER);
    }
    return out;
}

FieldTextMap build_legacy_data_from_field_values(const FieldsState& state, const std::string& box_type,
                                                  const FieldTextMap& field_values) {
    FieldTextMap out;
    for (const auto& def : merged_list(state.box_field_definitions, box_type)) {
        const std::string* value = field_values.get(def.field_id);
        // With a shared name the entry keeps the position of the first field but takes the value
        // of the later one.
        out.insert_or_assign(def.field_name, value ? *value : FIELD_VALUE_PLACEHOLDER);
    }
    return out;
}

FieldTextMap placeholder_field_values(const FieldsState& state, const std::string& box_type) {
    FieldTextMap out;
    for (const auto& def : merged_list(state.box_field_definitions, box_type))
        out.insert_or_assign(def.field_id, FIELD_VALUE_PLACEHOLDER);
    return out;
}

FieldTextMap complete_field_values_from_data(const FieldsState& state, const std::string& box_type,
                                             const FieldTextMap& field_values, const FieldTextMap& data) {
    FieldTextMap out = field_values;
    for (const auto& def : merged_list(state.box_field_definitions, box_type)) {
        // Presence of the key decides, not its content: a stored empty text is kept and not
        // replaced from `data`.
        if (out.contains(def.field_id)) continue;
        const std::string* value = data.get(def.field_name);
        out.insert_or_assign(def.field_id, value ? *value : FIELD_VALUE_PLACEHOLDER);
    }
    return out;
}

void synchronize_box_field_data(const FieldsState& state, const MergedBoxFieldDefinitions& old_definitions,
                                const AllowedFieldIdsByType* allowed_by_type, const std::string& box_type,
                                FieldTextMap& field_values, FieldTextMap& data) {
    FieldTextMap old_names;  // old field id -> old field name
    for (const auto& def : merged_list(old_definitions, box_type)) old_names.insert_or_assign(def.field_id, def.field_name);

    // Boxes duplicated or read from old files may only have values by name.
    const FieldTextMap old_values =
        field_values.empty() ? build_field_values_from_legacy_data(state, box_type, data) : field_values;
    // A null pointer means no restriction, either because no filter was passed or because the type
    // is not listed in it. A listed type with an empty set loses all its values.
    const std::set<std::string>* allowed = allowed_by_type ? allowed_by_type->get(box_type) : nullptr;

    FieldTextMap fresh;
    for (const auto& def : merged_list(state.box_field_definitions, box_type)) {
        if (allowed && !allowed->count(def.field_id)) continue;
        std::string value = FIELD_VALUE_PLACEHOLDER;
        if (const std::string* by_id = old_values.get(def.field_id)) {
            // Matching by id lets a value survive a rename: if field `f` changes from "A" to "B",
            // its value stays and `data` then lists it under "B".
            value = *by_id;
        } else if (const std::string* old_name = old_names.get(def.field_id)) {
            if (const std::string* by_name = data.get(*old_name)) value = *by_name;
        }
        fresh.insert_or_assign(def.field_id, std::move(value));
    }
    field_values = std::move(fresh);
    // `data` may be replaced only now, since the loop above still reads it under the old names.
    data = build_legacy_data_from_field_values(state, box_type, field_values);
}

void remove_unchecked_state_field_values(const FieldsState& state, const AllowedFieldIdsByType& allowed_by_type,
                                         const std::string& box_type, FieldTextMap& field_values) {
    const std::set<std::string> standard = standard_ids(state, box_type);
    const std::set<std::string>* allowed = allowed_by_type.get(box_type);
    // `keys()` returns a copy, so erasing inside the loop does not disturb the iteration. Unlike
    // in the synchronisation, a type missing from `allowed_by_type` loses all its non-standard
    // values.
    for (const auto& id : field_values.keys()) {
        if (standard.count(id) || (allowed && allowed->count(id))) continue;
        field_values.erase(id);
    }
}

BoxFieldDefinitionsByType rebuilt_state_box_field_definitions(const FieldsState& state,
                                                              const AllowedFieldIdsByType& value_ids_by_type) {
    BoxFieldDefinitionsByType rebuilt;
    for (const auto& [box_type, merged] : state.box_field_definitions) {
        const std::set<std::string> standard = standard_ids(state, box_type);
        std::set<std::string> merged_ids;
        std::set<std::string> state_ids;
        for (const auto& def : merged) {
            merged_ids.insert(def.field_id);
            // A non-standard field qualifies through its state flag even if no box holds a value
            // for it.
            if (!standard.count(def.field_id) && def.source_state) state_ids.insert(def.field_id);
        }
        if (const std::set<std::string>* with_values = value_ids_by_type.get(box_type))
            for (const auto& id : *with_values)
                if (!standard.count(id) && merged_ids.count(id)) state_ids.insert(id);

        FieldDefinitionList list;
        // Walking the merged list again, not the sorted id set, preserves display order.
        for (const auto& def : merged) {
            if (!state_ids.count(def.field_id)) continue;
            FieldDefinition record;
            record.field_id = def.field_id;
            record.field_name = def.field_name;
            record.is_primary = false;
            record.order_index = def.order_index;
            record.source_state = true;
            list.push_back(std::move(record));
        }
        // Types without such fields still get an entry, with an empty list.
        rebuilt.insert_or_assign(box_type, std::move(list));
    }
    return rebuilt;
}

std::string generate_new_field_id(const std::vector<std::string>& row_field_ids) {
    std::set<std::string> taken;
    for (const auto& id : row_field_ids) {
        std::string trimmed = trim_field_text(id);
        if (!trimmed.empty()) taken.insert(trimmed);
    }
    const std::string base = "neues_textfeld";
    std::string candidate = base;
    // The first gap is used: with "neues_textfeld" and "neues_textfeld_3" taken, the result is
    // "neues_textfeld_2". The loop ends because `taken` is finite.
    for (int counter = 2; taken.count(candidate); ++counter) candidate = base + "_" + std::to_string(counter);
    return candidate;
}

}  // namespace quom
