/*
 * Lets the user enter four texts that together form the metrics basis and previews the result
 * while typing. The constructor builds the fields, wires the buttons and then fills the entries
 * from the model; after that an edit runs through entries() into a fresh preview. The model stays
 * untouched until take() has read the entries without error or remove_basis() clears the basis,
 * and both then close the dialog.
 */
#include "app/MetricsBasisDialog.h"

#include "app/DialogPlacement.h"
#include "app/Entries.h"
#include "session/ValueStreamTool.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quom {

MetricsBasisDialog::MetricsBasisDialog(QWidget* parent, ValueStreamTool& tool) : QDialog(parent), tool_(tool) {
    setObjectName(QStringLiteral("metricsBasisDialog"));
    setWindowTitle(QStringLiteral("Kennzahlen-Grundlagen"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "Woran die Kennzahlen gemessen werden: der Bedarf des Kunden und die Arbeitszeit, die ihn bedient."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    // Takes the pointer by reference because it fills the member itself. The object name is plain
    // ASCII, while label and hint go through fromUtf8 for letters such as ü.
    auto entry = [&](QLineEdit*& field, const char* name, const char* label, const char* hint) {
        field = new_entry();
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(QString::fromUtf8(label));
        field->setPlaceholderText(QString::fromUtf8(hint));
        form->addRow(QString::fromUtf8(label) + QStringLiteral(":"), field);
        connect(field, &QLineEdit::textChanged, this, &MetricsBasisDialog::refresh_preview);
    };
    entry(demand_, "demand_pieces", "Kundenbedarf (Stück)", "z. B. 9600");
    entry(period_, "demand_period_days", "Zeitraum (Arbeitstage)", "z. B. 20");
    entry(shifts_, "shifts_per_day", "Schichten pro Tag", "z. B. 2");
    entry(seconds_, "available_seconds_per_shift", "Verfügbare Zeit je Schicht (s)", "z. B. 25200 oder 7 h");
    layout->addLayout(form);

    // The entries are already connected to refresh_preview(), which writes to this label, so it
    // has to exist before set_entries() puts the first text in.
    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("basis_preview"));
    preview_->setWordWrap(true);
    layout->addWidget(preview_);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    // A button with the destructive role triggers neither accepted nor rejected of the box, so its
    // click gets a connection of its own below.
    QPushButton* remove = buttons->addButton(QStringLiteral("Grundlagen entfernen"), QDialogButtonBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("remove_basis"));
    remove->setEnabled(tool_.model.metrics_basis.has_value());
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { take(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &MetricsBasisDialog::remove_basis);
    layout->addWidget(buttons);

    set_entries(basis_entries(tool_.model.metrics_basis));
    // Typing replaces the first value, as in the element dialogs.
    demand_->setFocus(Qt::OtherFocusReason);
    demand_->selectAll();
    setMinimumWidth(460);
}

BasisEntries MetricsBasisDialog::entries() const {
    return {demand_->text().toStdString(), period_->text().toStdString(), shifts_->text().toStdString(),
            seconds_->text().toStdString()};
}

void MetricsBasisDialog::set_entries(const BasisEntries& e) {
    demand_->setText(QString::fromStdString(e.demand_pieces));
    period_->setText(QString::fromStdString(e.demand_period_days));
    shifts_->setText(QString::fromStdString(e.shifts_per_day));
    seconds_->setText(QString::fromStdString(e.seconds_per_shift));
    // textChanged fires only for a text that differs, so filling empty fields with empty texts
    // would leave the preview label blank without this call.
    refresh_preview();
}

void MetricsBasisDialog::refresh_preview() {
    const std::string text = basis_preview(entries());
    preview_->setText(text.empty() ? QStringLiteral("Kundentakt: noch unklar") : QString::fromStdString(text));
}

// On a wrong entry r.basis is empty: the message appears, nothing is set and the dialog stays open
// with the typed texts.
bool MetricsBasisDialog::take() {
    const BasisReading r = read_basis_entries(entries());
    if (!r.basis) {
        tool_.platform.show_warning("Kennzahlen-Grundlagen", r.error);
        return false;
    }
    set_metrics_basis(tool_, r.basis);
    accept();
    return true;
}

void MetricsBasisDialog::remove_basis() {
    set_metrics_basis(tool_, std::nullopt);
    accept();
}

void run_metrics_basis_dialog(QWidget* parent, ValueStreamTool& tool) {
    MetricsBasisDialog dialog(parent, tool);
    place_dialog_over(dialog, parent, tool.platform);
    dialog.exec();
}

}  // namespace quom
