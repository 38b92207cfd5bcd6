/*
 * Asks a modal question with three buttons and returns the choice by value. A clicked button
 * stores its answer in a local variable and accepts the dialog, which ends the nested event loop
 * in exec().
 */
#include "app/ClosePrompt.h"

#include "app/DialogPlacement.h"
#include "app/QtPlatform.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quom {

Answer run_close_prompt(QWidget* main_window, const char* prompt) {
    QDialog dialog(main_window);
    dialog.setObjectName("closePrompt");
    dialog.setWindowTitle(QStringLiteral("Wertstrom speichern?"));
    dialog.setModal(true);

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 15);
    auto* text = new QLabel(QString::fromUtf8(prompt));
    text->setAlignment(Qt::AlignCenter);
    text->setContentsMargins(20, 15, 20, 15);
    layout->addWidget(text);

    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    row->addStretch();
    Answer answer = Answer::Cancel;
    // Twelve digit widths plus 12 pixels: a 7-pixel digit gives 96 for all three buttons.
    const int width = QFontMetrics(dialog.font()).horizontalAdvance(QLatin1Char('0')) * 12 + 12;
    auto add = [&](const QString& label, Answer value) {
        auto* b = new QPushButton(label);
        b->setObjectName(label);
        b->setFixedWidth(width);
        // With auto-default on, a focused "Nein" would take Return from the default button.
        b->setAutoDefault(false);
        // The references stay valid because exec() returns before the locals die; value is copied
        // since it ends with each add call.
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &answer, value] {
            answer = value;
            dialog.accept();
        });
        row->addWidget(b);
        return b;
    };
    QPushButton* yes = add(QStringLiteral("Ja"), Answer::Yes);
    add(QStringLiteral("Nein"), Answer::No);
    add(QStringLiteral("Abbrechen"), Answer::Cancel);
    row->addStretch();
    layout->addLayout(row);
    yes->setDefault(true);  // Return answers "Ja"

    // The centring below needs the final size.
    dialog.adjustSize();
    if (main_window) {
        const QRect g = main_window->frameGeometry();
        // Centred, then raised 50 pixels: a window at x 100, 800 wide, puts a 300-wide dialog at
        // 350.
        place_dialog(dialog, g.x() + g.width() / 2 - dialog.width() / 2,
                     g.y() + g.height() / 2 - dialog.height() / 2 - 50, QtPlatform());
    }
    if (dialog.exec() != QDialog::Accepted) return Answer::Cancel;
    return answer;
}

}  // namespace quom
