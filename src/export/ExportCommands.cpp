/*
 * Runs the export commands of the main menu: each method gathers its data from the tool, asks the
 * platform for a target file and hands the writing to a function that knows nothing of dialogs. An
 * empty path from the dialog means it was cancelled and ends the command without a message box.
 * The writers run inside while_busy and give back a bool plus an error text, which decides between
 * the error and the success message.
 */
#include "export/ExcelExport.h"
#include "export/PngExport.h"
#include "export/TextfieldTables.h"
#include "world/ValueStreamTool.h"

#include <QDir>
#include <QFileInfo>

#include <iostream>

// The main-menu commands of the exports: dialogs and messages around the
// writers, which stay free of both.
namespace quom {

namespace {

bool has_directory_part(const std::string& path) {
    return path.find('/') != std::string::npos || path.find('\\') != std::string::npos;
}

std::string base_name_without_extension(const std::string& path) {
    // Strips just the last extension, so "werk.v2.json" gives "werk.v2"; any directory part goes
    // too.
    return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
}

}  // namespace

void ValueStreamTool::_export_to_png() {
    FileDialogOptions o;
    o.default_extension = ".png";
    o.file_types = {{"PNG-Bild", "*.png"}, {"Alle Dateien", "*.*"}};
    o.initial_file = shell.current_filename.empty() ? "unbenannt.png"
                                                    : base_name_without_extension(shell.current_filename) + ".png";
    const std::string path = platform.ask_save_filename(o);
    if (path.empty()) {
        std::cout << "DEBUG PNG: Benutzer hat Dialog abgebrochen." << std::endl;
        return;
    }
    // Only the status is used here: a drawing with nothing to export gets its own warning and
    // never reaches the writer.
    switch (png_export_region(*this).status) {
    case PngExportRegion::Status::NoElements:
        platform.show_warning("Warnung", "Keine Elemente zum Exportieren vorhanden.");
        return;
    case PngExportRegion::Status::NoBoundingBox:
        platform.show_warning("Warnung", "Keine gültigen Elemente gefunden.");
        return;
    case PngExportRegion::Status::Ok:
        break;
    }
    std::string error;
    if (!while_busy(platform, [&] { return write_png_export(*this, path, error); })) {
        platform.show_error("Fehler", error);
        return;
    }
    platform.show_info("Erfolg", "PNG erfolgreich gespeichert:\n" + path);
}

void ValueStreamTool::_show_textfields_in_window() {
    std::vector<TextfieldTable> tables = build_textfield_tables(*this);
    // The hook is optional; without one the freshly built tables are dropped.
    if (hooks.show_textfield_tables) hooks.show_textfield_tables(std::move(tables));
}

void ValueStreamTool::_export_textfields_to_excel() {
    const std::vector<TextfieldTable> tables = build_textfield_tables(*this);
    // Checked before the dialog, so nobody picks a file name for an export without box rows.
    if (!has_box_rows(tables)) {
        platform.show_info("EXCEL-Export", "Es wurden keine Kästchen-Daten gefunden,\ndie exportiert werden können.");
        return;
    }
    FileDialogOptions o;
    o.title = "Textfeler-Tabellen im EXCEL-Format speichern";
    o.default_extension = ".xlsx";
    o.file_types = {{"EXCEL-Datei", "*.xlsx"}, {"Alle Dateien", "*.*"}};
    if (!shell.current_filename.empty()) {
        o.initial_file = base_name_without_extension(shell.current_filename) + " - Textfelder-Tabellen.xlsx";
        // For a bare file name QFileInfo::path() would give ".", so the dialog's start directory
        // is then left at its default.
        if (has_directory_part(shell.current_filename))
            o.initial_dir = QFileInfo(QString::fromStdString(shell.current_filename)).path().toStdString();
    } else {
        o.initial_file = "QUOM-Textfeld-Tabellen.xlsx";
        o.initial_dir = QDir::currentPath().toStdString();
    }
    const std::string path = platform.ask_save_filename(o);
    if (path.empty()) return;
    std::string error;
    if (!while_busy(platform, [&] { return write_tables_workbook(tables, path, error); })) {
        platform.show_error("Fehler", "Die EXCEL-Datei konnte nicht geschrieben werden:\n" + path + "\n" + error);
        return;
    }
    platform.show_info("EXCEL-Export", "Die Tabellen wurden erfolgreich in\n" + path + "\nexportiert.");
}

}  // namespace quom
