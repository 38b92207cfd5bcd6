// quom-cli: checks, converts and exports diagram files without a window.
#include "cli/ConsolePlatform.h"
#include "elements/BoxTypes.h"
#include "export/ExcelExport.h"
#include "export/PngExport.h"
#include "export/TextfieldTables.h"
#include "export/VectorExport.h"
#include "platform/CommandLine.h"
#include "world/ValueStreamTool.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

using namespace quom;

namespace {

constexpr int EXIT_FAILED = 1;

// Swallows the diagnostic lines the editor writes to its standard streams,
// so that the command's own report and its one error line stand alone.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

struct Summary {
    int boxes = 0, circleboxes = 0, rhombs = 0, connectors = 0, frames = 0, swimlanes = 0, meanders = 0,
        meander_sums = 0, docked_ends = 0, fixed_markers = 0;
};

Summary summarize(const ValueStreamTool& tool) {
    Summary s;
    for (const auto& [rect, box] : tool.reg.boxes) {
        if (is_circlebox_type(box.type)) ++s.circleboxes;
        else ++s.boxes;
        if (is_marker_type(box.type) && box.is_marker_fixated) ++s.fixed_markers;
    }
    for (const auto& [line, c] : tool.reg.connections) s.docked_ends += (c.start_port ? 1 : 0) + (c.end_port ? 1 : 0);
    s.rhombs = static_cast<int>(tool.reg.rhombs.size());
    s.connectors = static_cast<int>(tool.reg.connections.size());
    s.frames = static_cast<int>(tool.reg.frames.size());
    s.swimlanes = static_cast<int>(tool.reg.swimlanes.size());
    s.meanders = static_cast<int>(tool.reg.meanders.size());
    s.meander_sums = static_cast<int>(tool.reg.meander_sums.size());
    return s;
}

void print_summary(std::ostream& out, const std::string& path, const Summary& s) {
    out << "Datei: " << path << "\n"
        << "Kästchen: " << s.boxes << "\n"
        << "Kreiskästchen (Knotenpunkte und Marker): " << s.circleboxes << "\n"
        << "Rauten: " << s.rhombs << "\n"
        << "Verbinder: " << s.connectors << "\n"
        << "Rahmen: " << s.frames << "\n"
        << "Swimlanes: " << s.swimlanes << "\n"
        << "Mäander: " << s.meanders << "\n"
        << "Mäander-Summen: " << s.meander_sums << "\n"
        << "angedockte Verbinder-Enden: " << s.docked_ends << "\n"
        << "fixierte Marker: " << s.fixed_markers << "\n";
}

int fail(std::ostream& err, const std::string& text) {
    err << "Fehler: " << one_line(text) << std::endl;
    return EXIT_FAILED;
}

// The share done, on one line of standard error, but only for a person
// watching a terminal; nothing in a pipe or a log.
ExportProgress terminal_progress(std::ostream& err, const std::string& command) {
    if (!isatty(fileno(stderr))) return {};
    return [&err, command, last = -1](double done) mutable {
        const int percent = static_cast<int>(done * 100);
        if (percent != last) err << "\r" << command << ": " << percent << " %" << std::flush;
        last = percent;
        return true;
    };
}

// What a command gets: the opened diagram and the arguments after the
// command's name (the first is the diagram file's name).
struct Call {
    ValueStreamTool& tool;
    const std::vector<std::string>& args;
    std::ostream& out;
    std::ostream& err;
};

int check(const Call& c) {
    print_summary(c.out, c.args[0], summarize(c.tool));
    return 0;
}

int drawing_export(const Call& c, const std::string& command) {
    const std::string& output = c.args[1];
    const std::string refusal = export_region_refusal(png_export_region(c.tool).status);
    if (!refusal.empty()) return fail(c.err, refusal);
    const ExportProgress progress = terminal_progress(c.err, command);
    std::string error;
    const bool written = command == "png"   ? write_png_export(c.tool, output, error, progress)
                         : command == "pdf" ? write_pdf_export(c.tool, output, error, progress)
                                            : write_svg_export(c.tool, output, error, progress);
    if (progress) c.err << "\r\033[K" << std::flush;
    if (!written) return fail(c.err, error);
    const std::string kind = command == "png" ? "PNG" : command == "pdf" ? "PDF" : "SVG";
    c.out << kind << " erfolgreich gespeichert: " << output << "\n";
    return 0;
}

int xlsx(const Call& c) {
    const std::vector<TextfieldTable> tables = build_textfield_tables(c.tool);
    if (!has_box_rows(tables))
        return fail(c.err, "Es wurden keine Kästchen-Daten gefunden,\ndie exportiert werden können.");
    std::string error;
    if (!write_tables_workbook(tables, c.args[1], error))
        return fail(c.err, "Die EXCEL-Datei konnte nicht geschrieben werden:\n" + c.args[1] + "\n" + error);
    c.out << "Die Tabellen wurden erfolgreich in " << c.args[1] << " exportiert.\n";
    return 0;
}

int resave(const Call& c) {
    // The writer reports its own failure through the platform.
    if (!c.tool.write_diagram_file(c.args[1])) return EXIT_FAILED;
    c.out << "Gespeichert: " << c.args[1] << "\n";
    return 0;
}

// The commands, in the order the help lists them. To add one, add its row
// and its function: the argument count is checked from `arguments`, the
// help shows the row, and the man page quom-cli(1) and the bash completion
// are made from the help at build time. Its exit codes go into README.md.
struct Command {
    const char* name;
    const char* arguments;  // placeholders, the diagram file first
    const char* summary;
    int (*run)(const Call&);
};

const Command COMMANDS[] = {
    {"check", "DATEI.quom", "Datei prüfen und Inhalt zusammenfassen", check},
    {"png", "DATEI.quom AUSGABE.png", "Darstellung als PNG speichern",
     [](const Call& c) { return drawing_export(c, "png"); }},
    {"pdf", "DATEI.quom AUSGABE.pdf", "Darstellung als PDF speichern",
     [](const Call& c) { return drawing_export(c, "pdf"); }},
    {"svg", "DATEI.quom AUSGABE.svg", "Darstellung als SVG speichern",
     [](const Call& c) { return drawing_export(c, "svg"); }},
    {"xlsx", "DATEI.quom AUSGABE.xlsx", "Kästchen-Textfelder in EXCEL exportieren", xlsx},
    {"resave", "DATEI.quom AUSGABE.quom", "Datei öffnen und neu speichern", resave},
};

std::size_t argument_count(const Command& command) {
    return static_cast<std::size_t>(QString::fromUtf8(command.arguments).split(' ', Qt::SkipEmptyParts).size());
}

std::string usage() {
    std::string text = "Aufruf:\n";
    std::size_t width = 0;
    for (const Command& c : COMMANDS) width = std::max(width, std::strlen(c.name) + std::strlen(c.arguments));
    for (const Command& c : COMMANDS) {
        const std::size_t used = std::strlen(c.name) + std::strlen(c.arguments);
        text += std::string("  quom-cli ") + c.name + " " + c.arguments + std::string(width - used + 3, ' ') +
                c.summary + "\n";
    }
    return text;
}

std::string help() {
    return usage() + "\nPrüft Wertstrom-Dateien (.quom) und exportiert sie ohne Fenster.\n\n" + options_help() +
           "\nRückgabewerte:\n"
           "  0   Erfolg\n"
           "  1   Die Datei konnte nicht gelesen oder das Ergebnis nicht geschrieben werden\n"
           "  2   Falscher Aufruf: unbekannter Befehl, unbekannte Option oder falsche Anzahl von Argumenten\n";
}

int usage_error(std::ostream& err, const std::string& line) {
    err << line << "\n" << usage();
    return EXIT_USAGE;
}

int run(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    const CommandLine line = read_command_line(arguments);
    if (!line.ok) return usage_error(err, line.error);
    if (line.version) {
        out << version_line() << "\n";
        return 0;
    }
    if (line.help || line.positional == QStringList{QStringLiteral("help")}) {
        out << help();
        return 0;
    }
    if (line.positional.isEmpty()) return usage_error(err, "Fehler: kein Befehl angegeben.");
    const std::string name = line.positional.first().toStdString();
    const Command* command = nullptr;
    for (const Command& c : COMMANDS)
        if (name == c.name) command = &c;
    if (!command) return usage_error(err, "Fehler: unbekannter Befehl \"" + name + "\".");
    std::vector<std::string> args;
    for (qsizetype i = 1; i < line.positional.size(); ++i) args.push_back(line.positional.at(i).toStdString());
    if (args.size() != argument_count(*command))
        return usage_error(err, "Fehler: falsche Anzahl von Argumenten für \"" + name + "\".");

    ConsolePlatform platform(err);
    ValueStreamTool tool(platform);
    // A broken installation shows up here, not as blank symbols in an export.
    if (!tool.symbols.failed_keys().empty())
        return fail(err, "Die Symbolbilder wurden nicht gefunden in " + resource_path(platform, "Symbole"));
    // A refusal has already been reported as one line by the platform.
    if (!tool.open_path(args[0])) return EXIT_FAILED;
    return command->run(Call{tool, args, out, err});
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts and images need a GUI application, but never a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet_qt_messages);
    QGuiApplication app(argc, argv);

    NullBuffer null;
    std::ostream out(std::cout.rdbuf());
    std::ostream err(std::cerr.rdbuf());
    std::streambuf* const real_log = std::clog.rdbuf();
    std::cout.rdbuf(&null);
    std::cerr.rdbuf(&null);
    std::clog.rdbuf(&null);
    int code = EXIT_FAILED;
    try {
        code = run(QCoreApplication::arguments(), out, err);
    } catch (const std::exception& e) {
        code = fail(err, std::string("Unerwarteter Fehler: ") + e.what());
    }
    out.flush();
    std::cout.rdbuf(out.rdbuf());
    std::cerr.rdbuf(err.rdbuf());
    // The standard streams are flushed once more at exit, after `null` is gone.
    std::clog.rdbuf(real_log);
    return code;
}
