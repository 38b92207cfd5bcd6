#pragma once

#include <QLineEdit>

#include <limits>

namespace quom {

// A one-line entry that holds a text of any length: a QLineEdit cuts what
// it is given, typed or pasted, at 32,767 characters unless told otherwise,
// and the file format takes texts of any length. The limit goes before the
// text, which the constructor would cut already.
inline QLineEdit* new_entry(const QString& text = QString(), QWidget* parent = nullptr) {
    auto* entry = new QLineEdit(parent);
    entry->setMaxLength(std::numeric_limits<int>::max());
    entry->setText(text);
    return entry;
}

}  // namespace quom
