/*
 * Wires the editor's owner together at construction and handles the shell-side actions around it:
 * title, file label, help documents and closing. Results reach the window only through the hooks,
 * each tested before it is called here, and through the platform's dialogs. The help commands
 * share one path that checks for the file before asking the platform to open it.
 */
#include "session/ValueStreamTool.h"
#include "session/SavePrompt.h"

#include "fields/FieldMerge.h"
#include "fields/UserDataFile.h"
#include "view/Constants.h"

#include <QFileInfo>

namespace quom {

ValueStreamTool::ValueStreamTool(Platform& platform_) : platform(platform_) {
    // The widgets come from the shell; the drawing world, registries and
    // interaction fields are ready as soon as the owner exists.
    initialize_fields_state(fields, load_user_box_field_definitions());
    canvas.set_layering_order(layering_order_tags(), "grid");
    // The lambda holds this object's address, which stays valid because the owner can be neither
    // copied nor moved.
    canvas.bring_up_to_date = [this](const Rect* area) { bring_up_to_date(area); };
    editor.set_port_links(&reg.port_links);
    build_main_area();
    load_connector_symbols();
}

std::string ValueStreamTool::window_title() const {
    return "QUOM-Wertstrom-Tool (Version " + shell.software_version + ")";
}

void ValueStreamTool::notify_labels() {
    if (hooks.labels_changed) hooks.labels_changed();
}

void ValueStreamTool::set_current_filename(const std::string& filename) {
    shell.current_filename = filename;
    // The label keeps only the last path component, so "/plans/a.quom" shows as "a.quom"; an empty
    // name gives an empty label.
    shell.label_file = filename.empty() ? std::string() : QFileInfo(QString::fromStdString(filename)).fileName().toStdString();
    notify_labels();
}

void ValueStreamTool::open_help_document(const std::string& file_name) {
    const std::string path = resource_path(platform, "Beschreibungen/" + file_name);
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        platform.show_error("Fehler", "PDF nicht gefunden:\n" + path);
        return;
    }
    // A returned value means failure and carries the technical detail shown below.
    if (auto error = platform.open_document(path)) {
        platform.show_error("Fehler",
                            "PDF konnte nicht geöffnet werden.\nBitte stellen Sie sicher, dass ein "
                            "PDF-Reader installiert ist. \nTechnischer Hinweis: " + *error);
    }
}

void ValueStreamTool::open_instructions() {
    open_help_document("PDF - Bedienungshinweise für 'QUOM-Wertstrom-Tool'.pdf");
}

void ValueStreamTool::open_why_description() {
    open_help_document("PDF - Warum-Wozu-Weshalb für 'QUOM-Wertstrom-Tool'.pdf");
}

void ValueStreamTool::open_terms_of_use() {
    open_help_document("PDF - Nutzungsbedingungen und Datenschutz für 'QUOM-Wertstrom-Tool'.pdf");
}

bool ValueStreamTool::on_close() {
    // A false answer keeps the window and leaves the hook uncalled.
    if (!prompt_to_keep_unsaved_work(*this, SavePromptFor::Close)) return false;
    if (hooks.destroy_window) hooks.destroy_window();
    return true;
}

}  // namespace quom

namespace quom {

void ValueStreamTool::set_shown_text(std::string& text, std::optional<ItemId> item, const std::string& value) {
    text = value;
    // The text is stored even when no item shows it, or the item no longer exists.
    if (item && canvas.exists(*item)) canvas.set_text(*item, text);
}

}  // namespace quom
