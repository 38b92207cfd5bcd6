#pragma once

#include <QString>

class QWidget;

namespace quom {

// The text of "Über QUOM-Wertstrom-Tool": version, licence, the libraries
// the program is built with and their licences.
QString about_text(const QString& version);

// Shows it as a modal dialog over the main window.
void show_about_dialog(QWidget* parent, const QString& version);

}  // namespace quom
