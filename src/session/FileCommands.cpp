#include "platform/Logging.h"
#include "fields/FieldMerge.h"
#include "fields/FieldValues.h"
#include "persistence/DocumentJson.h"
#include "persistence/FileFormat.h"
#include "session/SavePrompt.h"
#include "platform/DurableFile.h"
#include "platform/FileMessages.h"
#include "platform/ReadFile.h"
#include "session/ValueStreamTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quom {

namespace {

// Temporary files of saves that were cut off, beside the file a save
// replaces (the end of its links).
void remove_stale_temp_files_beside(const std::string& path) {
    const std::string target = save_target(path);
    if (!target.empty()) remove_stale_temp_files(QFileInfo(QString::fromStdString(target)).absolutePath().toStdString());
}

FileDialogOptions diagram_dialog(const std::string& title) {
    FileDialogOptions o;
    o.title = title;
    o.default_extension = ".quom";
    o.file_types = {{"QUOM-Wertstrom-Datei", "*.quom"}, {"Alle Dateien", "*.*"}};
    return o;
}

// Gives a parsed file's value back on a thread of its own: the value of a
// large map is hundreds of thousands of small blocks, and freeing them
// took the open a twentieth of its time after everything was drawn. The
// thread ends with the program, after what it was handed is gone.
class Disposer {
public:
    static void dispose(ordered_json&& value) {
        static Disposer disposer;
        disposer.push(std::move(value));
    }
    ~Disposer() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

private:
    Disposer() : worker_([this] { run(); }) {}
    void push(ordered_json&& value) {
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(value));
        }
        wake_.notify_one();
    }
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            std::vector<ordered_json> values = std::move(waiting_);
            waiting_.clear();
            lock.unlock();
            values.clear();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<ordered_json> waiting_;
    bool stop_ = false;
    std::thread worker_;  // last: starts when the rest is made
};

}  // namespace

std::optional<std::string> save_document(const Document& document, const DocumentMeta& meta, const std::string& path) {
    // The previous file survives a failed or interrupted write, and a file
    // reported as saved is on the disk.
    return write_file_durably(path, diagram_to_text(to_json(document, meta)));
}

bool ValueStreamTool::write_diagram_file(const std::string& path) {
    // Another program or window may have written the file since it was
    // opened or last saved here; its work is not overwritten unasked.
    if (path == shell.file_stamp.path && changed_on_disk(shell.file_stamp)) {
        const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        switch (platform.ask_save_over_changed_file(name)) {
        case ChangedFileAnswer::Overwrite:
            break;
        case ChangedFileAnswer::SaveAs:
            return save_state_as();
        case ChangedFileAnswer::Cancel:
            return false;
        }
    }
    // A save takes the boxes' own fields into the kept definitions first, so
    // the setup dialog shows what the file lists.
    rebuild_state_box_field_definitions_from_boxes(fields, model.boxes);
    merge_box_field_definitions_from_sources(fields);
    ensure_box_field_order_by_type(fields);
    const std::string text = diagram_to_text(to_json(document(), document_meta()));
    const std::optional<std::string> error = write_file_durably(path, text);
    if (!error) {
        shell.file_stamp = stamp_file(path, text);
        remove_stale_temp_files_beside(path);
        if (hooks.file_used) hooks.file_used(path);
        return true;
    }
    qCWarning(lcFiles).noquote() << "Fehler beim Speichern der Datei:" << qs(*error);
    platform.show_error("Fehler", "Die Datei konnte nicht gespeichert werden:\n" + path + "\n" + *error);
    return false;
}

void ValueStreamTool::save_state() {
    if (shell.current_filename.empty() || shell.current_filename == "unbenannt.quom") {
        save_state_as();
        return;
    }
    write_diagram_file(shell.current_filename);
}

bool ValueStreamTool::save_state_as() {
    FileDialogOptions o = diagram_dialog("Wertstrom-Zustand speichern");
    if (!shell.current_filename.empty()) {
        const QFileInfo info(QString::fromStdString(shell.current_filename));
        if (shell.current_filename.find('/') != std::string::npos ||
            shell.current_filename.find('\\') != std::string::npos)
            o.initial_dir = info.path().toStdString();
        o.initial_file = info.completeBaseName().toStdString();
    } else {
        o.initial_dir = QDir::currentPath().toStdString();
        o.initial_file = "unbenannt";
    }
    std::string path = platform.ask_save_filename(o);
    if (path.empty()) return false;
    if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) path += ".quom";
    // The file records its own path, so the name changes before writing; a
    // failed write gives the old name back, or a later save would aim at a
    // file that does not exist.
    const std::string previous = shell.current_filename;
    const std::string previous_label = shell.label_file;
    set_current_filename(path);
    if (write_diagram_file(path)) return true;
    shell.current_filename = previous;
    shell.label_file = previous_label;
    notify_labels();
    return false;
}

// The save prompt before another file replaces the diagram; false when the
// user cancelled it or a save after "Ja" did not happen. Nothing is cleared
// here: the load replaces the diagram once a file was chosen, read and
// accepted, and every way out before that keeps it.
static bool prompt_before_open(ValueStreamTool& tool) {
    return prompt_to_keep_unsaved_work(tool, SavePromptFor::Open);
}

void ValueStreamTool::open_file() {
    if (!prompt_before_open(*this)) return;
    const std::string path = platform.ask_open_filename(diagram_dialog("Wertstrom QUOM-Datei öffnen"));
    if (path.empty()) return;
    open_path(path);
}

bool ValueStreamTool::open_file_at(const std::string& path) {
    return prompt_before_open(*this) && open_path(path);
}

bool ValueStreamTool::open_path(const std::string& path) {
    auto fail = [&](const std::string& reason) {
        qCWarning(lcFiles).noquote() << "Fehler beim Öffnen der Datei:" << qs(reason);
        platform.show_error("Fehler", "Die Datei konnte nicht geöffnet werden:\n" + path + "\n" + reason);
        return false;
    };
    // A diagram is a few megabytes at most; anything far larger is no
    // diagram. Devices, pipes and folders are refused before a read.
    std::string text;
    if (auto reason = read_regular_file(path, MAX_DIAGRAM_FILE_BYTES, text)) return fail(*reason);
    ordered_json state;
    try {
        state = parse_diagram_text(text);
    } catch (const JsonNestingTooDeep&) {
        return fail("Die Datei ist zu tief verschachtelt.");
    } catch (const JsonTextInvalid& e) {
        qCWarning(lcFiles).noquote() << "JSON-Leser:" << e.what();
        return fail(json_failure_text(classify_json_failure(text, e.byte)));
    } catch (const std::exception& e) {
        qCWarning(lcFiles).noquote() << "JSON-Leser:" << e.what();
        return fail("Die Datei ist beschädigt.");
    }
    // A fixation that points at nothing would be counted and written as fixed.
    if (const std::size_t freed = free_dangling_markers(state))
        qCWarning(lcFiles).noquote() << "Marker ohne gültiges Fixierungsziel frei geöffnet:" << freed;
    // The search highlight goes only with the diagram it was on: a refused
    // file leaves the open one exactly as it was.
    const bool loaded = load_state(state);
    // Only the large values are worth a thread's wake-up.
    if (text.size() >= (1u << 20)) Disposer::dispose(std::move(state));
    if (!loaded) return false;
    shell.file_stamp = stamp_file(path, text);
    remove_stale_temp_files_beside(path);
    search.search_highlight_active = false;
    search.search_highlight_text.clear();
    clear_search_highlights();
    update_search_ui_state();
    set_current_filename(path);
    if (hooks.file_used) hooks.file_used(path);
    return true;
}

void ValueStreamTool::clear_diagram() {
    cancel_active_meander_sum_window();
    connector_reset_state();
    hide_fixation_point_debug_overlay();
    canvas.clear();
    end_deferred_redraw();
    reg = IdsAndPortLinks{};  // id counters and port links
    editor.replace(Document{});
    views = ElementViews{};
    fixation.clear();
    fixation.targets_with_markers.clear();
    fixation.fixation_debug_item_ids.clear();
    ui.selected_items.clear();
    ui.selection_rect_id.reset();
    editor.set_zoom_level(world.zoom_level);
}

void ValueStreamTool::new_valuestream() {
    if (!prompt_to_keep_unsaved_work(*this, SavePromptFor::New)) return;
    clear_diagram();
    world.canvas_width_log = WorldState{}.canvas_width_log;  // a new diagram starts in the usual world
    world.canvas_height_log = WorldState{}.canvas_height_log;
    set_scroll_region();
    draw_grid();
    ui.dragged_element_type.reset();
    ui.is_dragging_element = false;
    set_current_filename("unbenannt.quom");
    reset_history();
}

}  // namespace quom
