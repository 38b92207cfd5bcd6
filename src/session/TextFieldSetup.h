#pragma once

#include "fields/FieldsState.h"

#include <optional>
#include <string>
#include <vector>

// The model of the text-field setup dialog and every decision the dialog
// makes on it. The dialog works on a copy of the field state laid out as rows
// per box type; nothing outside changes before "OK".
namespace quom {

struct TextFieldDialogRow {
    std::string field_id;
    std::string field_name;
    std::string visibility = FIELD_VISIBILITY_IMMER;
    bool source_standard = false;
    bool source_user = false;   // "Benutzer" tick
    bool source_state = false;  // "Wertstrom" tick
    bool is_builtin = false;    // decides which widgets the row gets
    bool is_first = false;
    bool is_new_field = false;  // the row added last with "+", framed in red

    bool operator==(const TextFieldDialogRow&) const = default;
};
using TextFieldDialogRows = std::vector<TextFieldDialogRow>;
// Box type -> rows in display order.
using TextFieldDialogModel = OrderedMap<std::string, TextFieldDialogRows>;

// Rows are built from the state as the merge sees it: the primary field, the
// active fields in their order, then the inactive user fields by name. The
// field order of `state` is normalised on the way.
TextFieldDialogModel build_textfield_dialog_model(FieldsState& state);

// Writes rules, user and diagram definitions and the field order of the model
// into `state` and merges; returns the user definitions to be saved.
BoxFieldDefinitionsByType apply_textfield_dialog_model_to_fields(FieldsState& state,
                                                                 const TextFieldDialogModel& model);

// Row groups: the first row (position 0 or flagged), the inactive user rows
// (group B: user tick without diagram tick), and the active rows between.
bool is_first_dialog_row(const TextFieldDialogRows& rows, std::size_t index);
bool is_inactive_user_row(const TextFieldDialogRows& rows, std::size_t index);
bool is_active_dialog_row(const TextFieldDialogRows& rows, std::size_t index);

// Position 0 becomes the first row: "immer", standard; every other row not first.
void refresh_first_row_flags(TextFieldDialogRows& rows);
// Before every rebuild of the table: the first row first, the active rows in
// their order, the inactive user rows last, sorted by name without regard to case.
void sort_dialog_rows_for_display(TextFieldDialogModel& model);

// What the user typed and ticked in one row. An emptied name keeps the
// previous one; the first row always stays "immer".
void take_dialog_row_input(TextFieldDialogRows& rows, std::size_t index, const std::string& name_entry,
                           const std::optional<std::string>& visibility, std::optional<bool> user_tick,
                           std::optional<bool> state_tick);

// The footer's value over all rows but first rows: their common visibility, or
// "individual" when they differ or there are none.
std::string bulk_visibility_value(const TextFieldDialogModel& model);
// A footer radio button: the value on every row but first rows.
void apply_bulk_visibility(TextFieldDialogModel& model, const std::string& visibility);

// "↑" and "↓"; only active rows move, never above the first row or into the
// inactive group. The buttons are enabled exactly when a move would happen.
bool can_move_dialog_row_up(const TextFieldDialogRows& rows, std::size_t index);
bool can_move_dialog_row_down(const TextFieldDialogRows& rows, std::size_t index);
bool move_dialog_row_up(TextFieldDialogModel& model, const std::string& box_type, std::size_t index);
bool move_dialog_row_down(TextFieldDialogModel& model, const std::string& box_type, std::size_t index);

// "+": a new field "Neues Textfeld" with both ticks before the inactive user
// rows; it becomes the only row flagged new. Returns its field id, or
// nothing when the type already has as many fields as a diagram may hold.
std::string add_dialog_field(TextFieldDialogModel& model, const std::string& box_type);

}  // namespace quom
