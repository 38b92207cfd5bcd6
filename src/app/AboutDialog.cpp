/*
 * Builds the rich text of the about box and shows it in a modal dialog. The version strings come
 * partly from library headers at compile time and partly from Qt and zlib at run time.
 */
#include "app/AboutDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include <nlohmann/json.hpp>
#include <xlsxwriter.h>
#include <zlib.h>

namespace quom {

// The result is HTML, so the caller's version is escaped before it goes in. The final arg call
// fills its five markers in one pass, so a "%2" inside the version text would not be replaced in
// turn.
QString about_text(const QString& version) {
    // Three integers from the header, joined with dots: 3, 1 and 2 would give "3.1.2".
    const QString json = QStringLiteral("%1.%2.%3")
                             .arg(NLOHMANN_JSON_VERSION_MAJOR)
                             .arg(NLOHMANN_JSON_VERSION_MINOR)
                             .arg(NLOHMANN_JSON_VERSION_PATCH);
    // The versions the program runs with (Qt, zlib) or was built with.
    return QStringLiteral(
               "<h3>QUOM-Wertstrom-Tool</h3>"
               "<p>Version %1</p>"
               "<p>Lizenz und Nutzung: siehe „Nutzungsbedingungen und Datenschutz“ "
               "(Hauptmenü, „Nutzung/Datenschutz-PDF öffnen“).</p>"
               "<p>Verwendete Bibliotheken:</p>"
               "<ul>"
               "<li>Qt %2 – GNU LGPL, Version 3</li>"
               "<li>JSON for Modern C++ %3 – MIT-Lizenz</li>"
               "<li>simdjson – Apache-Lizenz 2.0</li>"
               "<li>libxlsxwriter %4 – BSD-Lizenz (2 Klauseln)</li>"
               "<li>zlib %5 – zlib-Lizenz</li>"
               "</ul>")
        .arg(version.toHtmlEscaped(), QString::fromLatin1(qVersion()), json,
             QString::fromLatin1(LXW_VERSION), QString::fromLatin1(zlibVersion()));
}

// The dialog lives on the stack and owns the label and the buttons through its layout, so they go
// when the function returns.
void show_about_dialog(QWidget* parent, const QString& version) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("aboutDialog"));
    dialog.setWindowTitle(QStringLiteral("Über QUOM-Wertstrom-Tool"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(about_text(version));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAccessibleName(QStringLiteral("Über QUOM-Wertstrom-Tool"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // Runs its own event loop and returns only once the dialog is closed.
    dialog.exec();
}

}  // namespace quom
