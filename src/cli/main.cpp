// quom-cli: checks, converts and exports diagram files without a window.
#include "cli/ConsolePlatform.h"
#include "document/Compare.h"
#include "document/Merge.h"
#include "document/Metrics.h"
#include "view/BoxTypes.h"
#include "export/ExcelExport.h"
#include "session/PngExport.h"
#include "session/TextfieldTables.h"
#include "session/VectorExport.h"
#include "persistence/DocumentJson.h"
#include "persistence/MetricsJson.h"
#include "platform/CommandLine.h"
#include "session/ValueStreamTool.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <iostream>
#include <map>
#include <optional>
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

Summary summarize(const ValueStreamTool& tool) {
    Summary s;
    for (const auto& box : tool.model.boxes) {
        if (is_circlebox_type(box.type)) ++s.circleboxes;
        else ++s.boxes;
        if (is_marker_type(box.type) && box.is_marker_fixated) ++s.fixed_markers;
    }
    for (const auto& c : tool.model.connectors) s.docked_ends += (c.start.port ? 1 : 0) + (c.end.port ? 1 : 0);
    s.rhombs = static_cast<int>(tool.model.rhombs.size());
    s.connectors = static_cast<int>(tool.model.connectors.size());
    s.frames = static_cast<int>(tool.model.frames.size());
    s.swimlanes = static_cast<int>(tool.model.swimlanes.size());
    s.meanders = static_cast<int>(tool.model.meanders.size());
    s.meander_sums = static_cast<int>(tool.model.meander_sums.size());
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

// What a command gets: the opened diagram and the arguments after the
// command's name (the first is the diagram file's name).
struct Call {
    ValueStreamTool& tool;
    const std::vector<std::string>& args;
    std::ostream& out;
    std::ostream& err;
    const std::map<std::string, std::string>& options;  // of this program, given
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
    const std::optional<Metrics> figures = workbook_figures(c.tool);
    if (!write_tables_workbook(tables, c.args[1], error, nullptr, figures ? &*figures : nullptr))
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

// The figures of the map as one JSON object; unknown figures are null.
int metrics(const Call& c) {
    const ordered_json figures = metrics_to_json(compute_metrics(c.tool.document()));
    c.out << figures.dump(2, ' ', false, ordered_json::error_handler_t::replace) << "\n";
    return 0;
}

ordered_json text_or_null(const std::optional<std::string>& t) { return t ? ordered_json(*t) : ordered_json(nullptr); }

ordered_json comparison_json(const Comparison& c) {
    auto entries = [](const std::vector<ElementEntry>& list) {
        ordered_json a = ordered_json::array();
        for (const ElementEntry& e : list)
            a.push_back({{"kind", kind_name(e.ref.kind)}, {"id", e.ref.id}, {"label", e.label}});
        return a;
    };
    ordered_json changed = ordered_json::array();
    for (const ElementDifference& d : c.changed) {
        ordered_json parts = ordered_json::array();
        for (unsigned bit = 1; bit <= static_cast<unsigned>(ElementPart::Links); bit <<= 1)
            if (d.parts & bit) parts.push_back(part_name(static_cast<ElementPart>(bit)));
        ordered_json changes = ordered_json::array();
        for (const PartChange& p : d.changes) {
            ordered_json o = {{"part", part_name(p.part)}, {"member", p.member}};
            if (!p.key.empty()) o["key"] = p.key;
            o["before"] = text_or_null(p.before);
            o["after"] = text_or_null(p.after);
            changes.push_back(std::move(o));
        }
        ordered_json o = {{"kind", kind_name(d.ref.kind)}, {"id", d.ref.id}, {"parts", parts},
                          {"pure_move", d.is_pure_move()}};
        if (d.shift) o["moved"] = {json_number(d.shift->first), json_number(d.shift->second)};
        o["changes"] = std::move(changes);
        changed.push_back(std::move(o));
    }
    ordered_json setup = ordered_json::array();
    for (const FieldSetupDifference& f : c.field_setup) {
        using What = FieldSetupDifference::What;
        setup.push_back({{"what", f.what == What::Definition ? "definition" : f.what == What::Order ? "order" : "visibility"},
                         {"box_type", f.box_type},
                         {"field_id", f.field_id.empty() ? ordered_json(nullptr) : ordered_json(f.field_id)},
                         {"before", text_or_null(f.before)},
                         {"after", text_or_null(f.after)}});
    }
    auto basis = [](const std::optional<MetricsBasis>& b) {
        if (!b) return ordered_json(nullptr);
        return ordered_json{{"demand_pieces", json_number(b->demand_pieces)},
                            {"demand_period_days", json_number(b->demand_period_days)},
                            {"shifts_per_day", json_number(b->shifts_per_day)},
                            {"available_seconds_per_shift", json_number(b->available_seconds_per_shift)}};
    };
    ordered_json o = {{"added", entries(c.added)}, {"removed", entries(c.removed)}, {"changed", changed}, {"field_setup", setup}};
    if (c.metrics_basis) o["metrics_basis"] = {{"before", basis(c.metrics_basis->first)}, {"after", basis(c.metrics_basis->second)}};
    return o;
}

// A further file of a command, read as the editor reads it; a refusal has
// been reported as one line by the platform.
std::optional<Document> read_document(const Call& c, const std::string& path) {
    if (!c.tool.open_path(path)) return std::nullopt;
    return c.tool.document();
}

// The map as lines, for `git diff` through a textconv.
int text(const Call& c) {
    for (const std::string& line : document_lines(c.tool.document())) c.out << line << "\n";
    return 0;
}

// Exit codes as diff(1) has them: 0 the same, 1 different, 2 trouble.
int diff(const Call& c) {
    const Document a = c.tool.document();
    const std::optional<Document> b = read_document(c, c.args[1]);
    if (!b) return EXIT_USAGE;
    const Comparison comparison = compare(a, *b);
    if (c.options.contains("json")) {
        c.out << comparison_json(comparison).dump(2) << "\n";
    } else {
        for (const std::string& line : comparison_lines(comparison)) c.out << line << "\n";
    }
    return comparison.empty() ? 0 : 1;
}

// 0 merged, 1 merged with conflicts (ours kept, each on standard error),
// 2 a file refused or the result not written: what git expects of a merge
// driver, which leaves the file as written and marks it conflicted.
int merge_files(const Call& c) {
    const Document base = c.tool.document();
    const std::optional<Document> ours = read_document(c, c.args[1]);
    if (!ours) return EXIT_USAGE;
    const std::optional<Document> theirs = read_document(c, c.args[2]);
    if (!theirs) return EXIT_USAGE;
    const MergeResult result = merge(base, *ours, *theirs);
    for (const MergeConflict& conflict : result.conflicts) c.err << conflict_line(conflict) << "\n";
    for (const Renumbered& r : result.renumbered)
        c.err << "Hinweis: " << kind_name(r.kind) << " " << r.from << " der anderen Seite heißt jetzt " << kind_name(r.kind)
              << " " << r.to << "\n";
    // Opened and written as the editor does, so the file opens to itself.
    const std::string& output = c.options.at("output");
    if (!c.tool.load_state(to_json(result.document, c.tool.document_meta())) || !c.tool.write_diagram_file(output))
        return EXIT_USAGE;
    return result.conflicts.empty() ? 0 : 1;
}

// The options of single commands.
const ProgramOption OWN_OPTIONS[] = {
    {"", "json", "", "diff: die Unterschiede als JSON"},
    {"o", "output", "DATEI", "merge: die zusammengeführte Datei"},
};

// The commands, in the order the help lists them. To add one, add its row
// and its function: the argument count is checked from `arguments`, the
// help shows the row, and the man page quom-cli(1) and the bash completion
// are made from the help at build time. Its exit codes go into README.md.
struct Command {
    const char* name;
    const char* arguments;  // placeholders, the diagram file first
    const char* summary;
    int (*run)(const Call&);
    const char* options = "";  // as the help shows them; the long names allowed
    const char* required = "";  // an option the command needs
    int refused = EXIT_FAILED;   // exit code when a file is refused
    // An empty first file stands for an empty diagram: git hands a merge
    // driver an empty common ancestor when both sides added the file.
    bool empty_first_is_new = false;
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
    {"metrics", "DATEI.quom", "Kennzahlen (Takt, Durchlaufzeit, Engpass ...) als JSON ausgeben", metrics},
    {"text", "DATEI.quom", "Inhalt Element für Element als Text (für git diff)", text},
    {"diff", "A.quom B.quom", "Unterschiede zweier Dateien zeigen (0 gleich, 1 verschieden)", diff, "[--json]", "",
     EXIT_USAGE},
    {"merge", "BASIS.quom UNSERE.quom IHRE.quom", "Zwei Bearbeitungen zusammenführen (1: Konflikte)", merge_files,
     "-o AUSGABE.quom", "output", EXIT_USAGE, true},
};

// Whether the command takes the option (by long name).
bool takes(const Command& command, const std::string& option) {
    const std::string shown = command.options;
    return shown.find("--" + option) != std::string::npos ||
           (option == "output" && shown.find("-o ") != std::string::npos);
}

std::size_t argument_count(const Command& command) {
    return static_cast<std::size_t>(QString::fromUtf8(command.arguments).split(' ', Qt::SkipEmptyParts).size());
}

std::string usage() {
    std::string text = "Aufruf:\n";
    std::size_t width = 0;
    auto shown = [](const Command& c) {
        return std::string(c.name) + " " + c.arguments + (*c.options ? std::string(" ") + c.options : "");
    };
    for (const Command& c : COMMANDS) width = std::max(width, shown(c).size());
    for (const Command& c : COMMANDS)
        text += "  quom-cli " + shown(c) + std::string(width - shown(c).size() + 3, ' ') + c.summary + "\n";
    return text;
}

std::string help() {
    return usage() + "\nPrüft Wertstrom-Dateien (.quom) und exportiert sie ohne Fenster.\n\n" + options_help(OWN_OPTIONS) +
           "\nRückgabewerte:\n"
           "  0   Erfolg\n"
           "  1   Die Datei konnte nicht gelesen oder das Ergebnis nicht geschrieben werden\n"
           "  2   Falscher Aufruf: unbekannter Befehl, unbekannte Option oder falsche Anzahl von Argumenten\n"
           "diff: 0 keine Unterschiede, 1 Unterschiede, 2 eine Datei abgelehnt oder falscher Aufruf\n"
           "merge: 0 zusammengeführt, 1 mit Konflikten (unsere Fassung bleibt), 2 eine Datei abgelehnt,\n"
           "       das Ergebnis nicht geschrieben oder falscher Aufruf\n";
}

int usage_error(std::ostream& err, const std::string& line) {
    err << line << "\n" << usage();
    return EXIT_USAGE;
}

int run(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    const CommandLine line = read_command_line(arguments, OWN_OPTIONS);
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
    for (const auto& [option, value] : line.options)
        if (!takes(*command, option))
            return usage_error(err, "Fehler: die Option \"--" + option + "\" gilt nicht für \"" + name + "\".");
    if (*command->required && !line.options.contains(command->required))
        return usage_error(err, "Fehler: \"" + name + "\" braucht die Option \"--" + command->required + "\".");

    ConsolePlatform platform(err);
    ValueStreamTool tool(platform);
    // A broken installation shows up here, not as blank symbols in an export.
    if (!tool.symbols.failed_keys().empty())
        return fail(err, "Die Symbolbilder wurden nicht gefunden in " + resource_path(platform, "Symbole"));
    // A refusal has already been reported as one line by the platform.
    const QFileInfo first(QString::fromStdString(args[0]));
    const bool blank = command->empty_first_is_new && first.isFile() && first.size() == 0;
    if (!blank && !tool.open_path(args[0])) return command->refused;
    return command->run(Call{tool, args, out, err, line.options});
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
