/*
 * Writes each message as one "title: text" line to `err_` and answers questions itself, so none of
 * these calls waits for input. Only errors add to `errors_`.
 */
#include "cli/ConsolePlatform.h"

#include <sstream>

namespace quom {

std::string one_line(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        // A line already ending in punctuation needs just a blank: "Failed:\n a.txt\n\nRetry"
        // becomes "Failed: a.txt: Retry".
        if (!out.empty()) out += (out.back() == ':' || out.back() == '.' || out.back() == '!' || out.back() == '?') ? " " : ": ";
        out += line;
    }
    return out;
}

void ConsolePlatform::show_error(const std::string& title, const std::string& text) {
    ++errors_;
    err_ << title << ": " << one_line(text) << std::endl;
}

void ConsolePlatform::show_warning(const std::string& title, const std::string& text) {
    err_ << title << ": " << one_line(text) << std::endl;
}

// Restoring refuses some files with an information box, so those lines
// matter as much as the errors.
void ConsolePlatform::show_info(const std::string& title, const std::string& text) {
    err_ << title << ": " << one_line(text) << std::endl;
}

// The question is not printed; the caller gets Cancel, as `ask_yes_no` below gives no, so nothing
// is agreed to unasked.
Answer ConsolePlatform::ask_yes_no_cancel(const std::string&, const std::string&) { return Answer::Cancel; }

bool ConsolePlatform::ask_yes_no(const std::string&, const std::string&) { return false; }

}  // namespace quom
