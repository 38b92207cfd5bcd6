// The editor as shipped under the Fusion style with a dark palette, to look
// at it as users of dark desktops see it.
#include "app/EditorStart.h"
#include "support/DarkPalette.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
    return quom::run_editor(argc, argv, [](quom::MainWindow&) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(quom::test::dark_palette());
    });
}
