#pragma once

#include "session/TextfieldTables.h"

#include <QWidget>

#include <vector>

class QScrollArea;

namespace quom {

// The non-modal window with the text-field tables: one coloured header band
// and one striped table per table kind. It shows the tables it was given and
// is never updated afterwards.
class TextfieldTablesWindow : public QWidget {
    Q_OBJECT
public:
    TextfieldTablesWindow(QWidget* parent, const std::vector<TextfieldTable>& tables);

    QScrollArea* scroll_area() const { return scroll_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QScrollArea* scroll_ = nullptr;
    int wheel_rest_ = 0;  // angle delta not yet used up by whole notches

    QWidget* build_band(const TextfieldTable& table);
    QWidget* build_table(const TextfieldTable& table);
};

}  // namespace quom
