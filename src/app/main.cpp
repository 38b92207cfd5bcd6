#include "app/DesktopIntegration.h"
#include "app/DialogPlacement.h"
#include "app/MainWindow.h"
#include "app/QtPlatform.h"
#include "canvas/Fonts.h"
#include "platform/HugePages.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    quom::start_with_huge_page_heap(argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUOM-Wertstrom-Tool"));
    // Settings (recent files, window placement) go to QUOM/QUOM-Wertstrom-Tool.conf.
    QApplication::setOrganizationName(QStringLiteral("QUOM"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quom-wertstrom-tool"));
    // Standard dialogs and buttons speak German like the rest of the program.
    QTranslator qt_de;
    if (qt_de.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_de);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    quom::use_segoe_ui_or_fallback();

    quom::MainWindow window;
    // At first start, on a screen smaller than the window's 1600 x 1000, it
    // takes the screen (a saved placement was already fitted to the screens).
    if (!quom::has_saved_window_placement())
        quom::place_dialog(window, window.x(), window.y(), quom::QtPlatform());
    window.show();
    // A double-clicked diagram file arrives as the single argument.
    const QStringList args = QApplication::arguments();
    if (args.size() == 2) window.tool().open_path(args.at(1).toStdString());
    window.start_recovery();
    // Test only: one edit right after start, so a test of the recovery can
    // change the diagram of the real program without input.
    if (qEnvironmentVariableIsSet("QUOM_TEST_EDIT_AT_START")) window.tool()._create_box("produktion", 400, 300);
    return app.exec();
}
