#pragma once

#include "session/MetricsEditing.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace quom {

class ValueStreamTool;

// "Kennzahlen-Grundlagen": the customer's demand and the working time of a
// diagram. "OK" sets what the entries say as one undo step (a wrong entry is
// named in a message and the dialog stays), "Grundlagen entfernen" takes the
// basis away, "Abbrechen" changes nothing.
class MetricsBasisDialog : public QDialog {
    Q_OBJECT
public:
    MetricsBasisDialog(QWidget* parent, ValueStreamTool& tool);

    BasisEntries entries() const;
    void set_entries(const BasisEntries& entries);
    QLabel* preview() const { return preview_; }

    // "OK": true when the dialog closed.
    bool take();
    void remove_basis();

private:
    void refresh_preview();

    ValueStreamTool& tool_;
    QLineEdit* demand_ = nullptr;
    QLineEdit* period_ = nullptr;
    QLineEdit* shifts_ = nullptr;
    QLineEdit* seconds_ = nullptr;
    QLabel* preview_ = nullptr;
};

// Opens the dialog modal over the window and runs it.
void run_metrics_basis_dialog(QWidget* parent, ValueStreamTool& tool);

}  // namespace quom
