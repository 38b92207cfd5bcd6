#pragma once

#include "platform/Platform.h"

#include <deque>
#include <string>
#include <vector>

namespace quom {

// Platform for tests: records everything shown and answers from queues.
// An empty queue answers Cancel / "" / success.
class ScriptedPlatform : public Platform {
public:
    struct Shown {
        // "error", "warning", "info", "question", "yesno", "close", "open_prompt",
        // "changed", "open", "save", "document"
        std::string kind;
        std::string title;
        std::string text;
    };

    std::vector<Shown> shown;
    std::deque<Answer> answers;            // ask_yes_no_cancel and ask_save_before_close
    std::deque<bool> yes_no_answers;       // ask_yes_no
    std::deque<std::string> file_answers;  // ask_open_filename and ask_save_filename
    std::deque<ChangedFileAnswer> changed_file_answers;  // ask_save_over_changed_file
    std::deque<std::optional<std::string>> document_results;
    std::vector<FileDialogOptions> file_dialogs;
    std::vector<std::string> progress_texts;  // report_progress, one entry per report
    int progress_reports_before_stop = -1;    // then report_progress asks to stop; -1: never
    std::string resources;
    std::optional<ScreenRect> screen_area;  // the fake screen under the pointer
    struct ExportOptionsAsked {
        std::string format;
        bool with_paper = false;
        ExportOptions initial;
    };
    std::vector<ExportOptionsAsked> export_options_asked;
    // Answers of ask_export_options; nullopt cancels, an empty queue accepts
    // the initial options.
    std::deque<std::optional<ExportOptions>> export_option_answers;

    // The clipboard as the editor set it, or as a test fills it.
    ClipboardData clipboard;

    explicit ScriptedPlatform(std::string resource_directory = default_resource_dir())
        : resources(std::move(resource_directory)) {}

    void show_error(const std::string& title, const std::string& text) override;
    void show_warning(const std::string& title, const std::string& text) override;
    void show_info(const std::string& title, const std::string& text) override;
    Answer ask_yes_no_cancel(const std::string& title, const std::string& text) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    Answer ask_save_before_close() override;
    Answer ask_save_before_open() override;
    ChangedFileAnswer ask_save_over_changed_file(const std::string& file_name) override;
    std::string ask_open_filename(const FileDialogOptions& options) override;
    std::string ask_save_filename(const FileDialogOptions& options) override;
    std::optional<std::string> open_document(const std::string& path) override;
    std::string resource_dir() const override { return resources; }
    bool report_progress(const std::string& text, double) override {
        progress_texts.push_back(text);
        return progress_reports_before_stop < 0 ||
               static_cast<int>(progress_texts.size()) <= progress_reports_before_stop;
    }
    std::optional<ScreenRect> pointer_screen_area() const override { return screen_area; }
    std::optional<ExportOptions> ask_export_options(const std::string& format, bool with_paper,
                                                    const ExportOptions& initial) override {
        export_options_asked.push_back({format, with_paper, initial});
        if (export_option_answers.empty()) return initial;
        auto answer = export_option_answers.front();
        export_option_answers.pop_front();
        return answer;
    }

    void set_clipboard(const ClipboardData& data) override { clipboard = data; }
    std::optional<std::string> clipboard_format(const std::string& mime_type) const override {
        const std::string* bytes = clipboard.get(mime_type);
        return bytes ? std::optional<std::string>(*bytes) : std::nullopt;
    }
    bool clipboard_has_content() const override { return !clipboard.formats.empty(); }

    // Number of shown entries of a kind, for terse assertions.
    int count(const std::string& kind) const;
    const Shown* last(const std::string& kind) const;
};

}  // namespace quom
