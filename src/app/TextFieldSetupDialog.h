#pragma once

#include "session/TextFieldSetup.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace quom {

class ValueStreamTool;

// The modal text-field setup dialog. It shows the core's model as rows, takes
// back what the user typed and ticked, and asks the core for every change
// (moves, new fields, the bulk value, "OK").
class TextFieldSetupDialog : public QDialog {
    Q_OBJECT
public:
    TextFieldSetupDialog(QWidget* parent, ValueStreamTool& tool, TextFieldDialogModel model);

    const TextFieldDialogModel& model() const { return model_; }

    // The widgets of one model row, for the shell and its tests.
    struct RowWidgets {
        std::string box_type;
        std::size_t index = 0;
        QLineEdit* name = nullptr;
        QCheckBox* user = nullptr;   // "Benutzer"; none for standard fields
        QCheckBox* state = nullptr;  // "Wertstrom"; none for standard fields
        QButtonGroup* visibility = nullptr;  // none for the first row
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
        QWidget* grip = nullptr;  // the colour swatch a movable row is dragged by
    };
    const std::vector<RowWidgets>& rows() const { return row_widgets_; }
    const RowWidgets* row(const std::string& box_type, const std::string& field_id) const;
    QToolButton* add_button(const std::string& box_type) const;
    QButtonGroup* bulk_group() const { return bulk_; }

    void press_ok();
    void press_cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild_table();
    void sync_model_from_widgets();
    void show_bulk_value();
    void move_row(const std::string& box_type, std::size_t index, bool up);
    // Moves a row to another place of its group, as far as the moves allow.
    void move_row_to(const std::string& box_type, std::size_t from, std::size_t to);
    // The row of a group that lies under a point of the screen (the first or
    // last when above or below them).
    std::size_t row_at(const std::string& box_type, const QPoint& global) const;
    void add_field(const std::string& box_type);

    ValueStreamTool& tool_;
    TextFieldDialogModel model_;
    QScrollArea* scroll_ = nullptr;
    QButtonGroup* bulk_ = nullptr;
    std::vector<RowWidgets> row_widgets_;
    std::vector<std::pair<std::string, QToolButton*>> add_buttons_;
    bool focus_new_row_ = false;
    // After a move the moved row keeps the focus and stays in view.
    struct Moved {
        std::string box_type;
        std::size_t index;
        bool up;
    };
    std::optional<Moved> focus_moved_;
    // A row being dragged by its grip.
    struct RowDrag {
        std::string box_type;
        std::size_t index;
        QPoint start;
        bool moving = false;
    };
    std::optional<RowDrag> row_drag_;
    bool applying_ = false;
};

// The width of the name column: what the other columns and the scroll bar
// leave of the table's width, at most its nominal 270 pixels.
int textfield_name_column_width(const QWidget* any);

}  // namespace quom
