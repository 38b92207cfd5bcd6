/*
 * Turns the diagram into PNG, PDF or SVG files and the text fields into an Excel workbook, putting
 * file dialogs, progress and messages around the writers. The three drawing commands share one
 * path: ask for a file name, check the export region, ask for options, write while the platform
 * shows it is busy, then report. Cancelling either dialog ends the command before anything is
 * written. The options are kept in QSettings between exports, with their ranges checked on loading
 * and the overlap clamped before storing. Both text field commands build their tables afresh from
 * the tool.
 */
#include "platform/Logging.h"
#include "export/ExcelExport.h"
#include "export/ExportOptions.h"
#include "session/PngExport.h"
#include "session/TextfieldTables.h"
#include "session/VectorExport.h"
#include "session/ValueStreamTool.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cmath>

// The main-menu commands of the exports: dialogs and messages around the
// writers, which stay free of both.
namespace quom {

namespace {

// Either separator counts, so a bare file name is the only form without a directory part.
bool has_directory_part(const std::string& path) {
    return path.find('/') != std::string::npos || path.find('\\') != std::string::npos;
}

// Drops the directory and only the last suffix: "maps/plan.v2.abc" becomes "plan.v2".
std::string base_name_without_extension(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
}


// The drawing exports differ only in their format.
struct DrawingFormat {
    const char* name;       // "PNG"
    const char* extension;  // ".png"
    const char* file_type;  // "PNG-Bild"
    // False means failed or stopped by the progress callback; export_drawing tells the two apart
    // by its own flag. The third argument receives the error text.
    bool (*write)(ValueStreamTool&, const std::string&, std::string&, const ExportProgress&, const ExportOptions&);
    // Decides whether the paper settings from the options dialog are taken over and stored.
    bool with_paper;
};

void export_drawing(ValueStreamTool& tool, const DrawingFormat& format) {
    Platform& platform = tool.platform;
    const std::string ext = format.extension;
    FileDialogOptions o;
    o.default_extension = ext;
    o.file_types = {{format.file_type, "*" + ext}, {"Alle Dateien", "*.*"}};
    o.initial_file = tool.shell.current_filename.empty()
                         ? "unbenannt" + ext
                         : base_name_without_extension(tool.shell.current_filename) + ext;
    const std::string path = platform.ask_save_filename(o);
    if (path.empty()) {
        qCDebug(lcInteraction) << format.name << "-Export: Dialog abgebrochen";
        return;
    }
    // An empty refusal text means the region can be exported. This comes before the options
    // dialog, so nobody sets options for an export that is then refused.
    const std::string refusal = export_region_refusal(png_export_region(tool).status);
    if (!refusal.empty()) {
        platform.show_warning("Warnung", refusal);
        return;
    }
    const std::optional<ExportOptions> options = ask_export_options(platform, format.name, format.with_paper);
    if (!options) return;
    const std::string text = std::string("Die Darstellung wird als ") + format.name + " gespeichert …";
    bool stopped = false;
    const ExportProgress progress = [&](double done) {
        // Once the user has stopped, the flag stays set and the platform is not asked again, so
        // every later call also returns false.
        stopped = stopped || !platform.report_progress(text, done);
        return !stopped;
    };
    std::string error;
    if (!while_busy(platform, [&] { return format.write(tool, path, error, progress, *options); })) {
        // A stop makes the writer return false as well, so it has to be tested before the error
        // message; otherwise cancelling would be reported as a failure.
        if (stopped) {
            qCDebug(lcInteraction) << format.name << "-Export abgebrochen, nichts geschrieben";
            return;
        }
        platform.show_error("Fehler", error);
        return;
    }
    platform.show_info("Erfolg", std::string(format.name) + " erfolgreich gespeichert:\n" + path);
}

}  // namespace

// Starts from the defaults of ExportOptions, and a missing or out-of-range setting leaves its
// default in place.
ExportOptions load_export_options() {
    QSettings s;
    ExportOptions o;
    o.as_on_screen = s.value("export/as_on_screen", o.as_on_screen).toBool();
    const int paper = s.value("export/paper", static_cast<int>(o.paper)).toInt();
    // The range is checked on the integer before the cast, so a number outside A4 to A0 never
    // becomes a PaperSize.
    if (paper >= static_cast<int>(PaperSize::A4) && paper <= static_cast<int>(PaperSize::A0))
        o.paper = static_cast<PaperSize>(paper);
    o.landscape = s.value("export/landscape", o.landscape).toBool();
    o.fit_to_page = s.value("export/fit_to_page", o.fit_to_page).toBool();
    const double overlap = s.value("export/overlap_mm", o.overlap_mm).toDouble();
    // 0 and 50 are accepted; -1, 50.5 or a value that is not finite keeps the default.
    if (std::isfinite(overlap) && overlap >= 0 && overlap <= 50) o.overlap_mm = overlap;
    return o;
}

void store_export_options(const ExportOptions& o) {
    QSettings s;
    s.setValue("export/as_on_screen", o.as_on_screen);
    // Stored as the enumerator's number, so renumbering PaperSize would change the meaning of
    // settings already saved.
    s.setValue("export/paper", static_cast<int>(o.paper));
    s.setValue("export/landscape", o.landscape);
    s.setValue("export/fit_to_page", o.fit_to_page);
    s.setValue("export/overlap_mm", o.overlap_mm);
}

std::optional<ExportOptions> ask_export_options(Platform& platform, const std::string& format, bool with_paper) {
    const ExportOptions initial = load_export_options();
    std::optional<ExportOptions> chosen = platform.ask_export_options(format, with_paper, initial);
    // Cancelling returns before the store, so the remembered options stay as they were.
    if (!chosen) return std::nullopt;
    // Only what this dialog offered is remembered; the paper stays as it was
    // after a PNG or SVG.
    ExportOptions kept = initial;
    kept.as_on_screen = chosen->as_on_screen;
    if (with_paper) {
        kept.paper = chosen->paper;
        kept.landscape = chosen->landscape;
        kept.fit_to_page = chosen->fit_to_page;
        // Clamped to the range load_export_options accepts: 70 is stored as 50 and so survives the
        // next load instead of falling back to the default.
        kept.overlap_mm = std::clamp(chosen->overlap_mm, 0.0, 50.0);
    }
    // Stored before the writer runs, so the choice is remembered even if the export then fails or
    // is stopped.
    store_export_options(kept);
    return kept;
}

void ValueStreamTool::export_to_png() {
    export_drawing(*this, {"PNG", ".png", "PNG-Bild", write_png_export, false});
}

void ValueStreamTool::export_to_pdf() {
    export_drawing(*this, {"PDF", ".pdf", "PDF-Dokument", write_pdf_export, true});
}

void ValueStreamTool::export_to_svg() {
    export_drawing(*this, {"SVG", ".svg", "SVG-Grafik", write_svg_export, false});
}

void ValueStreamTool::show_textfields_in_window() {
    std::vector<TextfieldTable> tables = build_textfield_tables(*this);
    // The tables are moved into the hook; without a hook the command has no visible effect.
    if (hooks.show_textfield_tables) hooks.show_textfield_tables(std::move(tables));
}

void ValueStreamTool::export_textfields_to_excel() {
    const std::vector<TextfieldTable> tables = build_textfield_tables(*this);
    // Checked before the file dialog, so no name is asked for when there is nothing to write.
    if (!has_box_rows(tables)) {
        platform.show_info("EXCEL-Export", "Es wurden keine Kästchen-Daten gefunden,\ndie exportiert werden können.");
        return;
    }
    FileDialogOptions o;
    o.title = "Textfeld-Tabellen im EXCEL-Format speichern";
    o.default_extension = ".xlsx";
    o.file_types = {{"EXCEL-Datei", "*.xlsx"}, {"Alle Dateien", "*.*"}};
    if (!shell.current_filename.empty()) {
        o.initial_file = base_name_without_extension(shell.current_filename) + " - Textfelder-Tabellen.xlsx";
        // For a bare file name QFileInfo would give "." as the path, so the initial directory is
        // left unset instead.
        if (has_directory_part(shell.current_filename))
            o.initial_dir = QFileInfo(QString::fromStdString(shell.current_filename)).path().toStdString();
    } else {
        o.initial_file = "QUOM-Textfeld-Tabellen.xlsx";
        o.initial_dir = QDir::currentPath().toStdString();
    }
    const std::string path = platform.ask_save_filename(o);
    if (path.empty()) return;
    std::string error;
    std::vector<ShortenedCell> shortened;
    const std::optional<Metrics> figures = workbook_figures(*this);
    // Points into `figures`, which must therefore outlive the write; null tells the writer there
    // are no figures.
    const Metrics* with = figures ? &*figures : nullptr;
    if (!while_busy(platform, [&] { return write_tables_workbook(tables, path, error, &shortened, with); })) {
        platform.show_error("Fehler", "Die EXCEL-Datei konnte nicht geschrieben werden:\n" + path + "\n" + error);
        return;
    }
    std::string message = "Die Tabellen wurden erfolgreich in\n" + path + "\nexportiert.";
    // A cell holds at most 32767 characters; what was cut must not pass unseen.
    if (!shortened.empty()) message += "\n\n" + shortened_cells_note(shortened);
    platform.show_info("EXCEL-Export", message);
}

}  // namespace quom
