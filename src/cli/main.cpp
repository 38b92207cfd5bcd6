// quom-cli: checks, converts and exports diagram files without a window.
#include "cli/ConsolePlatform.h"
#include "elements/BoxTypes.h"
#include "export/ExcelExport.h"
#include "export/PngExport.h"
#include "export/TextfieldTables.h"
#include "export/VectorExport.h"
#include "platform/HugePages.h"
#include "world/ValueStreamTool.h"

#include <QGuiApplication>

#include <cstdio>

#include <unistd.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

using namespace quom;

namespace {

// The process ends with 0 on success, 1 when a command or the diagram file fails, and 2 when the
// command line itself is not understood, so a script can tell a usage mistake from a failed
// export.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char* USAGE =
    "Aufruf:\n"
    "  quom-cli check DATEI.quom               Datei prüfen und Inhalt zusammenfassen\n"
    "  quom-cli png DATEI.quom AUSGABE.png     Darstellung als PNG speichern\n"
    "  quom-cli pdf DATEI.quom AUSGABE.pdf     Darstellung als PDF speichern\n"
    "  quom-cli svg DATEI.quom AUSGABE.svg     Darstellung als SVG speichern\n"
    "  quom-cli xlsx DATEI.quom AUSGABE.xlsx   Kästchen-Textfelder in EXCEL exportieren\n"
    "  quom-cli resave DATEI.quom AUSGABE.quom Datei öffnen und neu speichern\n";

// Swallows the diagnostic lines the editor writes to its standard streams,
// so that the command's own report and its one error line stand alone.
class NullBuffer : public std::streambuf {
protected:
    // Returning anything but end-of-file tells the stream that the write succeeded. A plain
    // `return c` would set the stream's bad bit when c is itself the end-of-file value.
    int overflow(int c) override { return traits_type::not_eof(c); }
    // Claims all n characters as written, so longer texts are dropped in one call.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Writes through C stdio, which the swapped C++ stream buffers in main do not touch, so a fatal
// message still shows while std::cerr is muted.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

struct Summary {
    int boxes = 0, circleboxes = 0, rhombs = 0, connectors = 0, frames = 0, swimlanes = 0, meanders = 0,
        meander_sums = 0, docked_ends = 0, fixed_markers = 0;
};

// Each box counts as either a circlebox or a box, and a fixed marker is counted again in
// `fixed_markers`. `docked_ends` counts ends, not connectors: one connector docked at both ends
// and one docked at its start give 3.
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

// Returns the exit code so that a caller can report and leave in one statement.
int fail(std::ostream& err, const std::string& text) {
    err << "Fehler: " << one_line(text) << std::endl;
    return EXIT_FAILED;
}

// The share done, on one line of standard error, but only for a person
// watching a terminal; nothing in a pipe or a log.
ExportProgress terminal_progress(std::ostream& err, const std::string& command) {
    // An empty function tests as false, which is how `run` knows that there is no progress line to
    // erase later.
    if (!isatty(fileno(stderr))) return {};
    // `last` lives in the closure between calls and starts at -1, so that 0 % is printed too. A
    // share of 0.426 gives 42, and further calls below 0.43 print nothing. `err` is held by
    // reference and must outlive the callback.
    return [&err, command, last = -1](double done) mutable {
        const int percent = static_cast<int>(done * 100);
        if (percent != last) err << "\r" << command << ": " << percent << " %" << std::flush;
        last = percent;
        return true;
    };
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << USAGE;
        return 0;
    }
    // The count includes the command: `check` takes one file, the others an input and an output.
    // An empty list gets 3 here but is already refused by `known`.
    const std::size_t wanted = !args.empty() && args[0] == "check" ? 2 : 3;
    const bool known = !args.empty() && (args[0] == "check" || args[0] == "png" || args[0] == "pdf" ||
                                         args[0] == "svg" || args[0] == "xlsx" || args[0] == "resave");
    // Tested before the editor is built, so a mistyped command costs no start-up and touches no
    // file. Help that was asked for goes to standard output with code 0, this text to the error
    // stream with code 2.
    if (!known || args.size() != wanted) {
        err << (args.empty() ? std::string("Fehler: kein Befehl angegeben.")
                                   : !known ? "Fehler: unbekannter Befehl \"" + args[0] + "\"."
                                            : "Fehler: falsche Anzahl von Argumenten für \"" + args[0] + "\".")
                  << "\n"
                  << USAGE;
        return EXIT_USAGE;
    }

    // Declared before the tool that is built on it, and so destroyed after it.
    ConsolePlatform platform(err);
    ValueStreamTool tool(platform);
    // A broken installation shows up here, not as blank symbols in an export.
    if (!tool.symbols.failed_keys().empty())
        return fail(err, "Die Symbolbilder wurden nicht gefunden in " + resource_path(platform, "Symbole"));
    const std::string& input = args[1];
    // A refusal has already been reported as one line by the platform.
    if (!tool.open_path(input)) return EXIT_FAILED;

    const std::string& command = args[0];
    if (command == "check") {
        print_summary(out, input, summarize(tool));
        return 0;
    }
    const std::string& output = args[2];
    std::string error;
    if (command == "png" || command == "pdf" || command == "svg") {
        // The three picture formats share this check. It runs before the progress line starts, and
        // an empty text means that there is no objection.
        const std::string refusal = export_region_refusal(png_export_region(tool).status);
        if (!refusal.empty()) return fail(err, refusal);
        const ExportProgress progress = terminal_progress(err, command);
        const bool written = command == "png"   ? write_png_export(tool, output, error, progress)
                             : command == "pdf" ? write_pdf_export(tool, output, error, progress)
                                                : write_svg_export(tool, output, error, progress);
        // Goes back to the start of the line and erases it, on success and failure alike.
        // Otherwise the last percentage would stay in front of the message that follows.
        if (progress) err << "\r\033[K" << std::flush;
        if (!written) return fail(err, error);
        const std::string kind = command == "png" ? "PNG" : command == "pdf" ? "PDF" : "SVG";
        out << kind << " erfolgreich gespeichert: " << output << "\n";
        return 0;
    }
    if (command == "xlsx") {
        const std::vector<TextfieldTable> tables = build_textfield_tables(tool);
        // Asked before writing, so a diagram without box rows leaves no workbook behind.
        if (!has_box_rows(tables))
            return fail(err, "Es wurden keine Kästchen-Daten gefunden,\ndie exportiert werden können.");
        // `fail` folds the lines into one: after the colon comes a blank, then the path, then ": "
        // and the reason.
        if (!write_tables_workbook(tables, output, error))
            return fail(err, "Die EXCEL-Datei konnte nicht geschrieben werden:\n" + output + "\n" + error);
        out << "Die Tabellen wurden erfolgreich in " << output << " exportiert.\n";
        return 0;
    }
    // resave: the writer reports its own failure through the platform.
    if (!tool.write_diagram_file(output)) return EXIT_FAILED;
    out << "Gespeichert: " << output << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    start_with_huge_page_heap(argv);
    // Fonts and images need a GUI application, but never a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application object exists, so that Qt's start-up messages pass through
    // it as well.
    qInstallMessageHandler(quiet_qt_messages);
    QGuiApplication app(argc, argv);

    // Read after the application object has taken the options Qt knows out of argc and argv, so
    // those never count as arguments of a command. Index 0 is the program name.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    NullBuffer null;
    // These two keep the real buffers and must be created before the swap below, or they would
    // write into `null` as well.
    std::ostream out(std::cout.rdbuf());
    std::ostream err(std::cerr.rdbuf());
    std::streambuf* const real_log = std::clog.rdbuf();
    std::cout.rdbuf(&null);
    std::cerr.rdbuf(&null);
    std::clog.rdbuf(&null);
    int code = EXIT_FAILED;
    try {
        // The editor is built and destroyed inside `run`, so whatever it prints through the C++
        // streams in that time is swallowed.
        code = run(args, out, err);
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
