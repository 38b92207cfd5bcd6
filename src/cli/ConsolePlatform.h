#pragma once

#include "platform/Platform.h"

#include <ostream>
#include <string>

namespace quom {

// The platform of the command-line companion: no windows. Every message box
// goes to the error stream as one line, questions get the
// cautious answer (Cancel, No, no file), nothing is opened.
class ConsolePlatform : public Platform {
public:
    explicit ConsolePlatform(std::ostream& err) : err_(err) {}

    void show_error(const std::string& title, const std::string& text) override;
    void show_warning(const std::string& title, const std::string& text) override;
    void show_info(const std::string& title, const std::string& text) override;
    Answer ask_yes_no_cancel(const std::string& title, const std::string& text) override;
    bool ask_yes_no(const std::string& title, const std::string& text) override;
    Answer ask_save_before_close() override { return Answer::Cancel; }
    Answer ask_save_before_open() override { return Answer::Cancel; }
    std::string ask_open_filename(const FileDialogOptions&) override { return {}; }
    std::string ask_save_filename(const FileDialogOptions&) override { return {}; }
    std::optional<std::string> open_document(const std::string&) override {
        return std::string("Auf der Kommandozeile werden keine Dokumente geöffnet.");
    }
    std::string resource_dir() const override { return default_resource_dir(); }

    int errors() const { return errors_; }

private:
    std::ostream& err_;
    int errors_ = 0;
};

// A message box text as one line: its lines joined by ": " (or by a blank
// after a line that already ends in a colon or a full stop), surrounding
// blanks dropped.
std::string one_line(const std::string& text);

}  // namespace quom
