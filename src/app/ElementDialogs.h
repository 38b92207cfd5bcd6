#pragma once

#include "session/ElementDialogs.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QScrollArea;

namespace quom {

class ValueStreamTool;

// The modal element dialogs. They show what the core's request holds and
// hand back what the user typed; every decision stays in the core.
// Return anywhere acts as "OK", Escape and the window frame as "Abbrechen".
class EntryDialog : public QDialog {
    Q_OBJECT
public:
    EntryDialog(QWidget* parent, const std::string& title, const std::vector<DialogRow>& rows);

    std::vector<std::string> texts() const;
    QLineEdit* entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    // Focus and select the first entry; call once the dialog is laid out.
    void focus_first_entry();
    // The centred "OK" / "Abbrechen" row below the entries.
    void add_centered_buttons();
    // The entries' area as tall as they are, or as the screen under the
    // dialog leaves room for (then it scrolls); the rest always shows.
    void fit_to_screen();
    QScrollArea* entries_area() const { return scroll_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QGridLayout* grid_ = nullptr;    // the entries, in the scrolling area
    QGridLayout* footer_ = nullptr;  // below it, never scrolled away
    QScrollArea* scroll_ = nullptr;
    std::vector<QLineEdit*> entries_;
    int next_grid_row_ = 0;
    int footer_row_ = 0;
    // "OK" and "Abbrechen", each 14 characters wide, 5 pixels apart.
    QWidget* make_button_row(int spacing_after_ok = 5);
};

class BoxFieldsDialog : public EntryDialog {
    Q_OBJECT
public:
    BoxFieldsDialog(QWidget* parent, const BoxFieldsDialogRequest& request);
    BoxFieldsDialogAnswer answer() const;
    QRadioButton* bulk_button(const std::string& value) const;

private:
    QButtonGroup* bulk_ = nullptr;
    std::optional<std::string> chosen_;
};

class ConnectionLabelsDialog : public EntryDialog {
    Q_OBJECT
public:
    ConnectionLabelsDialog(QWidget* parent, const ConnectionLabelsRequest& request);
    ConnectionLabelsAnswer answer() const;
    QCheckBox* clear_box() const { return clear_; }

private:
    QCheckBox* clear_ = nullptr;
};

class SymbolPickerDialog : public QDialog {
    Q_OBJECT
public:
    SymbolPickerDialog(QWidget* parent, const SymbolPickerRequest& request);
    const std::optional<std::string>& chosen() const { return chosen_; }

protected:
    // A click chooses; Escape, like the frame, closes with nothing chosen.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<std::string> chosen_;
};

// Place, run modally, and return the answer (nothing when cancelled).
std::optional<TextDialogAnswer> run_text_dialog(QWidget* parent, const TextDialogRequest& request);
std::optional<BoxFieldsDialogAnswer> run_box_fields_dialog(QWidget* parent, const BoxFieldsDialogRequest& request);
std::optional<ConnectionLabelsAnswer> run_connection_labels_dialog(QWidget* parent,
                                                                   const ConnectionLabelsRequest& request);
std::optional<std::string> run_symbol_picker(QWidget* parent, const SymbolPickerRequest& request);

// Runs `action` when `key` is pressed while `widget` has the focus (Escape in
// the search field), before the widget itself sees the key.
void on_key_press(QWidget* widget, int key, std::function<void()> action);

// Connects the core's dialog hooks (element dialogs and the text-field setup)
// to these windows, owned by `parent`.
void install_element_dialogs(ValueStreamTool& tool, QWidget* parent);

}  // namespace quom
