/*
 * Turns the field definitions of all box types into editable dialog rows and, on OK, turns the
 * rows back into definitions, visibility rules and a field order. The rows of a type form three
 * groups, first row, active rows and inactive user rows, and the helpers for sorting, moving,
 * adding and bulk changes all rely on the same three predicates to tell them apart. Until
 * textfields_dialog_ok runs, edits touch only the dialog's model. That method then applies the
 * model, merges the sources, saves the user's definitions, brings the values in the boxes into
 * line and finally lays out and redraws the diagram.
 */
#include "session/TextFieldSetup.h"

#include "document/DiagramLimits.h"

#include "view/BoxTypes.h"
#include "fields/FieldMerge.h"
#include "fields/FieldValues.h"
#include "fields/UserDataFile.h"
#include "session/ValueStreamTool.h"

#include <QString>

#include <algorithm>
#include <set>

namespace quom {

namespace {

// Goes through QString because the names are UTF-8: lowering byte by byte would miss umlauts,
// while this turns "Ä" into "ä".
std::string lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// Stable, so names that differ only in case keep their previous order. The comparison is by bytes,
// not by dictionary: "Ärger" comes after "Zeit".
void sort_by_name(TextFieldDialogRows& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const TextFieldDialogRow& a, const TextFieldDialogRow& b) {
        return lower(a.field_name) < lower(b.field_name);
    });
}

bool is_visibility_value(const std::string& v) { return is_known_visibility_value(v); }

// Standard types come first in their own order, then types known only from the user's definitions,
// then those known only from the diagram. A type found in several sources is added once.
std::vector<std::string> model_box_types(const FieldsState& state) {
    std::vector<std::string> types = standard_box_types();
    auto add = [&](const std::string& t) {
        if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    };
    for (const auto& kv : state.user_box_field_definitions) add(kv.first);
    for (const auto& kv : state.state_box_field_definitions) add(kv.first);
    return types;
}

bool occurs_in(const BoxFieldDefinitionsByType& by_type, const std::string& box_type, const std::string& id) {
    const FieldDefinitionList* list = by_type.get(box_type);
    if (!list) return false;
    return std::any_of(list->begin(), list->end(), [&](const FieldDefinition& d) { return d.field_id == id; });
}

}  // namespace

TextFieldDialogModel build_textfield_dialog_model(FieldsState& state) {
    ensure_box_field_order_by_type(state);
    // The merge decides the primary field, the active fields, their order and
    // the names; a merge of a copy gives exactly what the boxes show.
    FieldsState merged = state;
    // Merging into the copy keeps `state` as it was, apart from the field order normalised above.
    merge_box_field_definitions_from_sources(merged);

    TextFieldDialogModel model;
    for (const auto& box_type : model_box_types(state)) {
        TextFieldDialogRows rows;
        if (const MergedFieldDefinitionList* defs = merged.box_field_definitions.get(box_type)) {
            for (const auto& def : *defs) {
                TextFieldDialogRow row;
                row.field_id = def.field_id;
                row.field_name = def.field_name;
                row.source_standard = def.source_standard;
                row.source_user = def.source_user;
                row.source_state = def.source_state;
                // The first row is shown as "immer" whatever rule is stored for its field; the
                // other rows get their stored rule.
                row.visibility = rows.empty() ? std::string(FIELD_VISIBILITY_IMMER)
                                              : field_visibility_rule(state, box_type, def.field_id);
                row.is_builtin = def.source_standard;
                row.is_first = rows.empty();
                rows.push_back(std::move(row));
            }
        }
        // Fields only the user keeps: one row per id, the last non-empty name wins.
        TextFieldDialogRows inactive;
        if (const FieldDefinitionList* user = state.user_box_field_definitions.get(box_type)) {
            for (const auto& def : *user) {
                // Fields that are also standard or belong to the diagram are left to the merged
                // rows above; listing them here as well would show them twice.
                if (def.field_id.empty() || occurs_in(state.standard_box_field_definitions, box_type, def.field_id) ||
                    occurs_in(state.state_box_field_definitions, box_type, def.field_id))
                    continue;
                auto it = std::find_if(inactive.begin(), inactive.end(),
                                       [&](const TextFieldDialogRow& r) { return r.field_id == def.field_id; });
                if (it != inactive.end()) {
                    // Example: the same id stored as "A", then "B", then with an empty name gives
                    // a single row named "B".
                    if (!def.field_name.empty()) it->field_name = def.field_name;
                    continue;
                }
                TextFieldDialogRow row;
                row.field_id = def.field_id;
                row.field_name = def.field_name;
                row.source_user = true;
                row.visibility = rows.empty() && inactive.empty()
                                     ? std::string(FIELD_VISIBILITY_IMMER)
                                     : field_visibility_rule(state, box_type, def.field_id);
                inactive.push_back(std::move(row));
            }
        }
        sort_by_name(inactive);
        rows.insert(rows.end(), inactive.begin(), inactive.end());
        // When the merge yields no field for this type, no row has been flagged yet, so the flag
        // is set here once the sorted rows are in place.
        if (!rows.empty()) rows.front().is_first = true;
        model.insert_or_assign(box_type, std::move(rows));
    }
    return model;
}

// Rebuilds the four maps from the model alone and replaces the old ones whole, so a box type
// absent from the model loses its rules, its user and diagram definitions and its order. Standard
// definitions are not written here. A row with both ticks lands in the user list and in the
// diagram list.
BoxFieldDefinitionsByType apply_textfield_dialog_model_to_fields(FieldsState& state,
                                                                 const TextFieldDialogModel& model) {
    FieldVisibilityRules rules;
    BoxFieldDefinitionsByType user_definitions, state_definitions;
    BoxFieldOrderByType order;
    for (const auto& [box_type, rows] : model) {
        FieldTextMap type_rules;
        FieldDefinitionList user_list, state_list;
        std::vector<std::string> type_order;
        std::set<std::string> ordered;
        int state_index = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TextFieldDialogRow& row = rows[i];
            const bool first = is_first_dialog_row(rows, i);
            type_rules.insert_or_assign(row.field_id, first ? std::string(FIELD_VISIBILITY_IMMER) : row.visibility);
            if (row.source_user && !row.source_standard) {
                FieldDefinition def;
                def.field_id = row.field_id;
                def.field_name = row.field_name;
                def.is_primary = false;
                def.source_user = true;
                user_list.push_back(std::move(def));
            }
            if (row.source_state && !row.source_standard) {
                FieldDefinition def;
                def.field_id = row.field_id;
                def.field_name = row.field_name;
                def.is_primary = false;
                // Counts only the rows that enter the diagram list, starting at 1. With the rows
                // standard, diagram, user only, diagram, the two diagram fields get 1 and 2.
                def.order_index = ++state_index;
                def.source_state = true;
                state_list.push_back(std::move(def));
            }
            // The order lists active fields only: the first row has its fixed place and inactive
            // user fields are not shown in boxes. The set drops a repeated id, so its first
            // position counts.
            if (!first && !is_inactive_user_row(rows, i) && ordered.insert(row.field_id).second)
                type_order.push_back(row.field_id);
        }
        // User definitions are kept by name, whereas the diagram's definitions stay in row order,
        // which order_index records.
        std::stable_sort(user_list.begin(), user_list.end(), [](const FieldDefinition& a, const FieldDefinition& b) {
            return lower(a.field_name) < lower(b.field_name);
        });
        rules.insert_or_assign(box_type, std::move(type_rules));
        user_definitions.insert_or_assign(box_type, std::move(user_list));
        state_definitions.insert_or_assign(box_type, std::move(state_list));
        order.insert_or_assign(box_type, std::move(type_order));
    }
    state.field_visibility_rules = std::move(rules);
    state.user_box_field_definitions = user_definitions;
    state.state_box_field_definitions = std::move(state_definitions);
    state.box_field_order_by_type = std::move(order);
    // Has to come last: the merge reads the sources and the order stored just above.
    merge_box_field_definitions_from_sources(state);
    return user_definitions;
}

// Position 0 counts as first even without the flag, and a flagged row counts as first wherever it
// stands, so rows not yet sorted can have two. An index past the end gives false, here and in the
// two predicates below.
bool is_first_dialog_row(const TextFieldDialogRows& rows, std::size_t index) {
    return index < rows.size() && (index == 0 || rows[index].is_first);
}

bool is_inactive_user_row(const TextFieldDialogRows& rows, std::size_t index) {
    return index < rows.size() && !is_first_dialog_row(rows, index) && rows[index].source_user &&
           !rows[index].source_state;
}

// Defined as what is left over, so a row with neither tick counts as active too.
bool is_active_dialog_row(const TextFieldDialogRows& rows, std::size_t index) {
    return index < rows.size() && !is_first_dialog_row(rows, index) && !is_inactive_user_row(rows, index);
}

void refresh_first_row_flags(TextFieldDialogRows& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].is_first = i == 0;
        if (i == 0) {
            rows[i].visibility = FIELD_VISIBILITY_IMMER;
            rows[i].source_standard = true;
        }
    }
}

// Example: the rows inactive "b", active "x", flagged "y", inactive "a" become y, x, a, b. Without
// a flagged row, the first one outside the inactive group leads.
void sort_dialog_rows_for_display(TextFieldDialogModel& model) {
    for (auto& [box_type, rows] : model) {
        if (rows.empty()) continue;
        auto group_b = [](const TextFieldDialogRow& r) { return r.source_user && !r.source_state; };
        std::optional<std::size_t> first;
        for (std::size_t i = 0; i < rows.size() && !first; ++i)
            if (rows[i].is_first) first = i;
        for (std::size_t i = 0; i < rows.size() && !first; ++i)
            if (!group_b(rows[i])) first = i;
        if (!first) first = 0;  // only inactive user rows: take the first of them
        TextFieldDialogRows sorted{rows[*first]};
        TextFieldDialogRows inactive;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i == *first) continue;
            (group_b(rows[i]) ? inactive : sorted).push_back(rows[i]);
        }
        sort_by_name(inactive);
        sorted.insert(sorted.end(), inactive.begin(), inactive.end());
        // Rows may have changed places, so the flags are set anew from the positions.
        refresh_first_row_flags(sorted);
        rows = std::move(sorted);
    }
}

// An empty optional means that the dialog has no input for that part, and the row keeps its value.
// An unknown visibility text is ignored, as is an index past the end.
void take_dialog_row_input(TextFieldDialogRows& rows, std::size_t index, const std::string& name_entry,
                           const std::optional<std::string>& visibility, std::optional<bool> user_tick,
                           std::optional<bool> state_tick) {
    if (index >= rows.size()) return;
    TextFieldDialogRow& row = rows[index];
    const bool first = is_first_dialog_row(rows, index);
    const std::string name = trim_field_text(name_entry);
    if (!name.empty()) row.field_name = name;
    if (!first && visibility && is_visibility_value(*visibility)) row.visibility = *visibility;
    if (user_tick) row.source_user = *user_tick;
    if (state_tick) row.source_state = *state_tick;
    // is_builtin is left alone by ticks and moves, so it gives back the row's real origin; this
    // also takes away the standard mark that refresh_first_row_flags puts on a first row that is
    // not built in.
    row.source_standard = row.is_builtin;
    if (first) row.visibility = FIELD_VISIBILITY_IMMER;
}

// First rows are skipped because they are fixed to "immer" and would otherwise turn a common value
// such as "optional" into "individual". A shared value that is not a known visibility gives
// "individual" as well.
std::string bulk_visibility_value(const TextFieldDialogModel& model) {
    std::optional<std::string> common;
    for (const auto& [box_type, rows] : model)
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (is_first_dialog_row(rows, i)) continue;
            if (!common) common = rows[i].visibility;
            else if (*common != rows[i].visibility) return "individual";
        }
    if (!common || !is_visibility_value(*common)) return "individual";
    return *common;
}

void apply_bulk_visibility(TextFieldDialogModel& model, const std::string& visibility) {
    if (!is_visibility_value(visibility)) return;
    for (auto& [box_type, rows] : model)
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!is_first_dialog_row(rows, i)) rows[i].visibility = visibility;
}

// Index 1 is ruled out because its upper neighbour is the first row. With the rows first, A, B,
// inactive C, only B can move up and only A can move down.
bool can_move_dialog_row_up(const TextFieldDialogRows& rows, std::size_t index) {
    return index > 1 && index < rows.size() && is_active_dialog_row(rows, index) &&
           is_active_dialog_row(rows, index - 1);
}

bool can_move_dialog_row_down(const TextFieldDialogRows& rows, std::size_t index) {
    // Written as index + 1 < size because size() - 1 would wrap round to a huge number for an
    // empty list.
    return index > 0 && index + 1 < rows.size() && is_active_dialog_row(rows, index) &&
           is_active_dialog_row(rows, index + 1);
}

// Returns false, with nothing changed, for an unknown type or a move that is not allowed. After a
// successful move the row is found at index - 1.
bool move_dialog_row_up(TextFieldDialogModel& model, const std::string& box_type, std::size_t index) {
    TextFieldDialogRows* rows = model.get(box_type);
    if (!rows || !can_move_dialog_row_up(*rows, index)) return false;
    std::swap((*rows)[index], (*rows)[index - 1]);
    refresh_first_row_flags(*rows);
    return true;
}

bool move_dialog_row_down(TextFieldDialogModel& model, const std::string& box_type, std::size_t index) {
    TextFieldDialogRows* rows = model.get(box_type);
    if (!rows || !can_move_dialog_row_down(*rows, index)) return false;
    std::swap((*rows)[index], (*rows)[index + 1]);
    refresh_first_row_flags(*rows);
    return true;
}

std::string add_dialog_field(TextFieldDialogModel& model, const std::string& box_type) {
    if (const TextFieldDialogRows* full = model.get(box_type); full && full->size() >= MAX_FIELDS_PER_BOX_TYPE)
        return {};  // the reader's bound
    // Runs only once the limit check has passed, so a refused "+" leaves the earlier new row
    // marked.
    for (auto& kv : model)
        for (auto& row : kv.second) row.is_new_field = false;
    TextFieldDialogRows& rows = model[box_type];
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.field_id);
    TextFieldDialogRow row;
    row.field_id = generate_new_field_id(ids);
    row.field_name = "Neues Textfeld";
    row.visibility = FIELD_VISIBILITY_IMMER;
    row.source_user = true;
    row.source_state = true;
    row.is_new_field = true;
    // With the rows first, active, inactive the new row goes in at 2, and without inactive rows at
    // the end. In an empty list it lands at 0, where refresh_first_row_flags makes it the first
    // row.
    std::size_t at = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (is_inactive_user_row(rows, i)) {
            at = i;
            break;
        }
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    refresh_first_row_flags(rows);
    return row.field_id;
}

// --- the owner object ----------------------------------------------------------

TextFieldDialogModel ValueStreamTool::build_textfield_dialog_model() { return quom::build_textfield_dialog_model(fields); }

// Changes the live state first and saves afterwards, so the save gets exactly the user definitions
// that were applied.
void ValueStreamTool::apply_textfield_dialog_model(const TextFieldDialogModel& dialog_model) {
    const BoxFieldDefinitionsByType user = apply_textfield_dialog_model_to_fields(fields, dialog_model);
    // A failed write has shown its error; the new fields still hold for this diagram.
    save_user_box_field_definitions(user, platform);
}

// Does nothing unless a dialog hook is installed. The hook receives a model already sorted into
// the three groups.
void ValueStreamTool::open_textfields_dialog() {
    if (!hooks.open_textfields_dialog) return;
    TextFieldDialogModel model = build_textfield_dialog_model();
    sort_dialog_rows_for_display(model);
    hooks.open_textfields_dialog(model);
}

void ValueStreamTool::textfields_dialog_ok(TextFieldDialogModel model) {
    EditScope edit(*this, "Kästchen-Textfelder einrichten");
    // Copied before the model is applied, since the merge in there rebuilds these definitions and
    // the synchronising step below needs the old ones.
    const MergedBoxFieldDefinitions before = fields.box_field_definitions;
    AllowedFieldIdsByType allowed, ticked;
    // Both sets are per box type. With standard field a, ticked diagram field b and user-only
    // field c, allowed holds a and b while ticked holds only b.
    for (const auto& [box_type, rows] : model) {
        std::set<std::string>& ids = allowed[box_type];
        std::set<std::string>& state_ids = ticked[box_type];
        if (const FieldDefinitionList* standard = fields.standard_box_field_definitions.get(box_type))
            for (const auto& def : *standard) ids.insert(def.field_id);
        for (const auto& row : rows)
            if (row.source_state) {
                ids.insert(row.field_id);
                state_ids.insert(row.field_id);
            }
    }
    const std::string bulk = bulk_visibility_value(model);
    if (is_known_visibility_value(bulk)) apply_bulk_visibility(model, bulk);

    apply_textfield_dialog_model(model);
    // Any box may lose or gain values.
    std::vector<BoxData*> boxes;
    // The parameter hides the member of the same name, so the diagram has to be reached through
    // this->model.
    for (BoxId key : box_ids(this->model)) boxes.push_back(editor.box(key));
    remove_unchecked_state_fields_from_boxes(fields, boxes, ticked);
    synchronize_box_field_data_after_definition_change(fields, boxes, before, allowed);

    // Fields may have come or gone, so the boxes are laid out before the connections are put back
    // on their ports and the canvas geometry is updated; the redraw and the search refresh then
    // work on the final positions.
    for (BoxId key : box_ids(this->model)) layout_box_fields(key);
    reconnect_all_connections_to_ports();
    for (BoxId key : box_ids(this->model)) {
        if (is_fixatable_marker_circlebox(key)) continue;
        update_box_canvas_geometry(key);
    }
    redraw_moved();
    refresh_search_after_geometry_update();
}

}  // namespace quom
