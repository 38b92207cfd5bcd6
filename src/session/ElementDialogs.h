#pragma once

#include "fields/FieldDefinitions.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

// What the element dialogs show and what they hand back. The core decides
// every row, title and initial choice; the shell only shows a request and
// returns the user's answer (nothing for "Abbrechen", Escape or closing the
// window).
namespace quom {

class SymbolImages;

inline constexpr const char* BULK_VISIBILITY_INDIVIDUAL = "individual";

struct DialogRow {
    std::string label;  // "Name/Menge:"
    std::string text;   // the entry's initial text
    std::string hint;   // shown grey in the empty entry
};

// Every dialog opens with its top-left corner at a screen position.
struct DialogPosition {
    int x = 0, y = 0;
};

// The plain dialogs of rhomb, frame, meander and swimlane texts.
struct TextDialogRequest {
    std::string title;
    std::vector<DialogRow> rows;
    DialogPosition position;
};
using TextDialogAnswer = std::vector<std::string>;  // one text per row

struct BoxFieldsDialogRequest {
    std::string title;
    std::vector<DialogRow> rows;  // one per shown field, in definition order
    // "immer", "wenn_gefüllt", "editieren" or "individual" (shown, never chosen).
    std::string bulk_visibility;
    DialogPosition position;
};
struct BoxFieldsDialogAnswer {
    std::vector<std::string> texts;
    // The radio button the user chose last, if any.
    std::optional<std::string> chosen_bulk_visibility;
};

struct ConnectionLabelsRequest {
    std::string title;
    std::vector<DialogRow> rows;
    DialogPosition position;
};
struct ConnectionLabelsAnswer {
    std::vector<std::string> texts;
    bool clear_contents = false;  // "Textfeld-Inhalte löschen" ticked
};

struct SymbolChoice {
    std::string key;
    QImage preview;  // 64 pixels wide
};
struct SymbolPickerRequest {
    std::string title;
    std::vector<SymbolChoice> choices;  // shown 5 per row
    DialogPosition position;
};

// The screen position of a dialog: both values truncated to whole pixels.
DialogPosition dialog_position(double screen_x, double screen_y);

// "Kästchen-Textfelder bearbeiten – Kunde/Lieferant": the type's display name
// (an unknown key as it is).
std::string box_dialog_title(const std::string& box_type);

// The rule a field shows with in the box dialog; a missing one counts as
// "immer". Fields with "einrichten" or with a value not among the four are
// left out of the dialog (the box shows the latter like "immer", and the
// value stays stored as it is).
std::string box_dialog_effective_rule(const FieldTextMap& rules, const std::string& field_id);
bool is_listed_in_box_dialog(const FieldTextMap& rules, const std::string& field_id);

// The bulk choice a box dialog opens with, from the rules of the non-primary
// fields it lists (all listed ids but the first).
std::string box_dialog_initial_bulk_visibility(const FieldTextMap& rules,
                                               const std::vector<std::string>& listed_field_ids);

// Applies the box dialog's "OK" to working copies of the type's rules: a bulk
// value the user chose goes to every listed field but the first.
void apply_box_dialog_bulk_choice(FieldTextMap& rules, const std::vector<std::string>& listed_field_ids,
                                  const std::optional<std::string>& chosen);

// Row labels of a connector's four label texts (top, FIFO, quantity,
// frequency): the flow captions for the four flow types, neutral ones else.
std::vector<std::string> connection_label_captions(const std::string& conn_type);

// Offered symbol keys before images are checked.
std::vector<std::string> rhomb_symbol_keys(const std::string& rhomb_type);
std::vector<std::string> connection_symbol_keys(const std::string& conn_type);

// The picker's buttons: keys with a loaded master of non-zero width, each
// with its 64-pixel preview.
std::vector<SymbolChoice> symbol_choices(const SymbolImages& symbols, const std::vector<std::string>& keys);
QImage symbol_preview(const QImage& master);

}  // namespace quom
