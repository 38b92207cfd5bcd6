/*
 * Declares the Qt side of the core's Platform interface, so that the core can ask, warn, use the
 * clipboard and report progress without knowing Qt. The window set with set_parent serves as
 * parent for the dialogs, and the remaining fields carry the state of a long operation between
 * begin_busy, report_progress and end_busy.
 */
#pragma once

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QProgressDialog>

#include <memory>

class QWidget;

namespace quom {

// The desktop's dialogs for the core, owned by (and centred on) the main window.
class QtPlatform : public Platform {
public:
    // The window is not owned. It has to outlive its use here, or be replaced by a null pointer,
    // with which the dialogs have no parent.
    void set_parent(QWidget* parent) { parent_ = parent; }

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
    std::optional<ExportOptions> ask_export_options(const std::string& format, bool with_paper,
                                                    const ExportOptions& initial) override;
    std::optional<std::string> open_document(const std::string& path) override;
    std::string resource_dir() const override;
    std::optional<ScreenRect> pointer_screen_area() const override;
    void set_clipboard(const ClipboardData& data) override;
    std::optional<std::string> clipboard_format(const std::string& mime_type) const override;
    bool clipboard_has_content() const override;
    void begin_busy() override;
    void end_busy() override;
    bool report_progress(const std::string& text, double done) override;

private:
    QWidget* parent_ = nullptr;
    // Number of begin_busy calls still open; 0 means idle.
    int busy_depth_ = 0;
    // Started by the outermost begin_busy only.
    QElapsedTimer busy_since_;
    // Null until an operation has run for a second.
    std::unique_ptr<QProgressDialog> progress_;
};

}  // namespace quom
