#include "app/EditorStart.h"

#include "app/DesktopIntegration.h"
#include "app/DialogPlacement.h"
#include "app/MainWindow.h"
#include "app/QtPlatform.h"
#include "canvas/Fonts.h"
#include "platform/CommandLine.h"
#include "platform/Platform.h"
#include "session/ValueStreamTool.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace quom {

namespace {

std::string help_text() {
    return "Aufruf: quom-wertstrom-tool [OPTIONEN] [--] [DATEI.quom]\n"
           "\n"
           "Editor für Wertstromdiagramme: Prozesskästchen, Material- und Informationsflüsse,\n"
           "Marker, Rahmen, Swimlanes und der Durchlaufzeit-Mäander.\n"
           "\n"
           "Argumente:\n"
           "  DATEI.quom      Wertstrom-Datei, die beim Start geöffnet wird (von mehreren die erste)\n"
           "\n" +
           options_help() +
           "\n"
           "Rückgabewerte:\n"
           "  0   Das Fenster wurde geschlossen, oder Hilfe und Version wurden ausgegeben\n"
           "  2   Falscher Aufruf: unbekannte Option\n";
}

void print(const EditorCall& call) {
    std::fputs(call.out.c_str(), stdout);
    std::fputs(call.err.c_str(), stderr);
    std::fflush(stdout);
}

}  // namespace

EditorCall read_editor_call(const QStringList& arguments) {
    EditorCall call;
    const CommandLine line = read_command_line(arguments);
    if (!line.ok) {
        call.exit_code = EXIT_USAGE;
        call.err = line.error + "\nAufruf: quom-wertstrom-tool [OPTIONEN] [--] [DATEI.quom]; mehr mit --help\n";
        return call;
    }
    if (line.version || line.help) {
        call.exit_code = 0;
        call.out = line.version ? version_line() + "\n" : help_text();
        return call;
    }
    if (!line.positional.isEmpty()) call.file = line.positional.first();
    call.ignored = line.positional.mid(1);
    return call;
}

void tell_ignored_files(Platform& platform, const QStringList& ignored) {
    if (ignored.isEmpty()) return;
    std::string text = ignored.size() == 1 ? "Es wird nur eine Datei geöffnet. Nicht geöffnet wurde:"
                                           : "Es wird nur eine Datei geöffnet. Nicht geöffnet wurden:";
    for (const QString& name : ignored) text += "\n" + name.toStdString();
    platform.show_info("Hinweis", text);
}

int run_editor(int argc, char** argv, const std::function<void(MainWindow&)>& after_start) {
    // Help and version need no display: answered before the window system
    // is asked for. An option unknown here may be one of Qt's own (-platform),
    // which the application takes off the list; the second reading decides.
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (const EditorCall early = read_editor_call(raw); early.exit_code == 0) {
        print(early);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUOM-Wertstrom-Tool"));
    // Settings (recent files, window placement) go to QUOM/QUOM-Wertstrom-Tool.conf.
    QApplication::setOrganizationName(QStringLiteral("QUOM"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quom-wertstrom-tool"));
    const EditorCall call = read_editor_call(QApplication::arguments());
    if (call.exit_code >= 0) {
        print(call);
        return call.exit_code;
    }
    // Standard dialogs and buttons speak German like the rest of the program.
    QTranslator qt_de;
    if (qt_de.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_de);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    use_segoe_ui_or_fallback();

    MainWindow window;
    // At first start, on a screen smaller than the window's 1600 x 1000, it
    // takes the screen (a saved placement was already fitted to the screens).
    if (!has_saved_window_placement()) place_dialog(window, window.x(), window.y(), QtPlatform());
    window.show();
    // A double-clicked diagram file arrives as the single argument.
    if (!call.file.isEmpty()) window.tool().open_path(call.file.toStdString());
    tell_ignored_files(window.tool().platform, call.ignored);
    window.start_recovery();
    if (after_start) after_start(window);
    return app.exec();
}

}  // namespace quom
