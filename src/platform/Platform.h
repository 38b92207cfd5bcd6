#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quom {

// Answers of the three-button question boxes (close prompt, save prompts).
enum class Answer { Yes, No, Cancel };

// Answers of the question before a save over a file changed by another
// program or window: "Überschreiben", "Speichern unter …", "Abbrechen".
enum class ChangedFileAnswer { Overwrite, SaveAs, Cancel };

struct FileType {
    std::string label;    // "QUOM-Dateien"
    std::string pattern;  // "*.quom"
};

struct FileDialogOptions {
    std::string title;
    std::string default_extension;  // ".quom"
    std::vector<FileType> file_types;
    std::string initial_dir;
    std::string initial_file;
};

// Paper of the PDF export and of printing.
enum class PaperSize { A4, A3, A2, A1, A0 };

// What the user chose in an export's options. By default an export shows the
// map without the aids of editing (ports, end dots, handles, selection, the
// grid, the ids in the box titles); "Wie auf dem Bildschirm" keeps them.
// The paper members matter to the PDF export and to printing only: the map
// fitted onto one page, or at its natural size over as many pages as it
// needs, neighbouring pages overlapping by `overlap_mm` with crop marks.
struct ExportOptions {
    bool as_on_screen = false;
    PaperSize paper = PaperSize::A3;
    bool landscape = true;
    bool fit_to_page = true;
    double overlap_mm = 10;
};

// What is put on the clipboard: the same content in several formats, each
// as its MIME type and bytes, in the order they are offered.
struct ClipboardData {
    std::vector<std::pair<std::string, std::string>> formats;

    const std::string* get(const std::string& mime_type) const {
        for (const auto& [type, bytes] : formats)
            if (type == mime_type) return &bytes;
        return nullptr;
    }
};

// A rectangle on the desktop in screen pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Everything the core asks of the desktop. The core never touches widgets;
// the Qt shell implements this with real dialogs, tests with ScriptedPlatform.
class Platform {
public:
    virtual ~Platform() = default;

    // Modal message boxes; titles are German ("Fehler", "Warnung", "Hinweis", "Erfolg").
    virtual void show_error(const std::string& title, const std::string& text) = 0;
    virtual void show_warning(const std::string& title, const std::string& text) = 0;
    virtual void show_info(const std::string& title, const std::string& text) = 0;
    // Yes/No/Cancel question box.
    virtual Answer ask_yes_no_cancel(const std::string& title, const std::string& text) = 0;
    // Yes/No question box; false for "Nein" and for closing the box.
    virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;

    // The prompts "Wertstrom speichern?" with "Ja", "Nein", "Abbrechen",
    // before closing and before opening another file.
    virtual Answer ask_save_before_close() = 0;
    virtual Answer ask_save_before_open() = 0;

    // "Die Datei »NAME« wurde seit dem Öffnen geändert. Trotzdem speichern?"
    // with "Überschreiben", "Speichern unter …" and "Abbrechen" (also Escape
    // and closing the box). Where nobody can be asked, nothing is overwritten.
    virtual ChangedFileAnswer ask_save_over_changed_file(const std::string& /*file_name*/) {
        return ChangedFileAnswer::Cancel;
    }

    // File dialogs; an empty string means the user cancelled.
    virtual std::string ask_open_filename(const FileDialogOptions& options) = 0;
    virtual std::string ask_save_filename(const FileDialogOptions& options) = 0;

    // Opens a document with the desktop's default viewer. Returns an error text
    // on failure, nothing on success.
    virtual std::optional<std::string> open_document(const std::string& path) = 0;

    // Directory that holds Icons/, Symbole/, Fonts/, Beschreibungen/.
    virtual std::string resource_dir() const = 0;

    // The usable area (task bars left out) of the screen that holds the
    // pointer; nothing when no screen is known.
    virtual std::optional<ScreenRect> pointer_screen_area() const { return std::nullopt; }
    // The options dialog of an export ("PNG", "PDF", "SVG", "Drucken"),
    // opened with `initial`; `with_paper` adds paper, orientation and scale.
    // None when cancelled. Platforms without dialogs take the initial ones.
    virtual std::optional<ExportOptions> ask_export_options(const std::string& /*format*/, bool /*with_paper*/,
                                                            const ExportOptions& initial) {
        return initial;
    }

    // The system clipboard: replaced by `data` as a whole; the bytes of one
    // format it holds (none when it holds no such format); whether it holds
    // anything at all. Platforms without one keep nothing.
    virtual void set_clipboard(const ClipboardData& /*data*/) {}
    virtual std::optional<std::string> clipboard_format(const std::string& /*mime_type*/) const { return std::nullopt; }
    virtual bool clipboard_has_content() const { return false; }

    // Shows that a long operation runs (a wait cursor); calls nest.
    virtual void begin_busy() {}
    virtual void end_busy() {}
    // How far the long operation that runs (between begin_busy and end_busy)
    // has come: `text` names it, `done` is the share done, 0 to 1. The shell
    // shows it, with a way to stop, once the operation has run for about a
    // second. False once the user asked to stop.
    virtual bool report_progress(const std::string& /*text*/, double /*done*/) { return true; }
};

// Marks the enclosing scope as a long operation.
class BusyScope {
public:
    explicit BusyScope(Platform& platform) : platform_(platform) { platform_.begin_busy(); }
    ~BusyScope() { platform_.end_busy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Platform& platform_;
};

// Runs `work` as a long operation and returns its result; the busy state
// ends before the caller shows any message about it.
template <typename Work>
auto while_busy(Platform& platform, Work&& work) {
    const BusyScope busy(platform);
    return work();
}

// Where a window of its final size (`window`, frame included) goes when
// its caller asks for the top-left corner (window.x, window.y): moved as
// little as needed to lie wholly on the screen that holds the pointer; a
// window larger than that screen keeps its top-left corner on it. Without a
// known screen the requested corner stands.
ScreenRect place_window(const Platform& platform, const ScreenRect& window);

// resource_dir() joined with a relative path such as "Icons/Icon_Menu_small.png".
std::string resource_path(const Platform& platform, const std::string& relative_path);

// $APPDATA (or the home directory when unset) / "QUOM-Wertstrom-Tool" /
// "QUOM-Benutzerdaten.json"; the directory is created with its parents.
std::string get_user_data_path();

// The resource directory for a program in `program_dir`: beside it (the
// build tree), else share/quom-wertstrom-tool under its prefix (an installed
// tree), else `build_dir` for programs inside the build tree (tests).
std::string resource_dir_for(const std::string& program_dir, const std::string& build_dir);
// resource_dir_for the running program and the build tree it was made in.
std::string default_resource_dir();

}  // namespace quom
