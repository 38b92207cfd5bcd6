/*
 * Stands in for the desktop in tests: a call is recorded in `shown` under a kind, and questions
 * take their reply from the front of a queue the test filled beforehand. Replies are used up in
 * call order, so a test must queue them in the order the prompts will appear. The record is made
 * before the queue is looked at, so a prompt that falls back to its default is still counted.
 * count and last then search the record by kind.
 */
#include "platform/ScriptedPlatform.h"

namespace quom {

void ScriptedPlatform::show_error(const std::string& title, const std::string& text) {
    shown.push_back({"error", title, text});
}
void ScriptedPlatform::show_warning(const std::string& title, const std::string& text) {
    shown.push_back({"warning", title, text});
}
void ScriptedPlatform::show_info(const std::string& title, const std::string& text) {
    shown.push_back({"info", title, text});
}

// Draws on the same `answers` queue as the two save prompts, so a prompt that comes up
// unexpectedly takes the reply meant for the next one.
Answer ScriptedPlatform::ask_yes_no_cancel(const std::string& title, const std::string& text) {
    shown.push_back({"question", title, text});
    if (answers.empty()) return Answer::Cancel;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

// Has its own queue; without a reply it gives false, the same as "Nein".
bool ScriptedPlatform::ask_yes_no(const std::string& title, const std::string& text) {
    shown.push_back({"yesno", title, text});
    if (yes_no_answers.empty()) return false;
    bool a = yes_no_answers.front();
    yes_no_answers.pop_front();
    return a;
}

Answer ScriptedPlatform::ask_save_before_close() {
    shown.push_back({"close", "Wertstrom speichern?", ""});
    if (answers.empty()) return Answer::Cancel;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

ChangedFileAnswer ScriptedPlatform::ask_save_over_changed_file(const std::string& file_name) {
    shown.push_back({"changed", "Warnung", "Die Datei »" + file_name + "« wurde seit dem Öffnen geändert. Trotzdem speichern?"});
    if (changed_file_answers.empty()) return ChangedFileAnswer::Cancel;
    const ChangedFileAnswer a = changed_file_answers.front();
    changed_file_answers.pop_front();
    return a;
}

// Also takes from `answers`, but is recorded as "open_prompt"; "open" is the kind of the file
// dialog.
Answer ScriptedPlatform::ask_save_before_open() {
    shown.push_back({"open_prompt", "Wertstrom speichern?", ""});
    if (answers.empty()) return Answer::Cancel;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

// Open and save dialogs share one queue: with "a" and "b" queued, an open followed by a save gets
// "a", then "b". An empty result reads as a cancelled dialog.
static std::string next_file(std::deque<std::string>& q) {
    if (q.empty()) return {};
    std::string f = q.front();
    q.pop_front();
    return f;
}

std::string ScriptedPlatform::ask_open_filename(const FileDialogOptions& options) {
    shown.push_back({"open", options.title, ""});
    // `shown` keeps only the title; the full options are kept here for tests that check filters or
    // the suggested name.
    file_dialogs.push_back(options);
    return next_file(file_answers);
}

std::string ScriptedPlatform::ask_save_filename(const FileDialogOptions& options) {
    shown.push_back({"save", options.title, ""});
    file_dialogs.push_back(options);
    return next_file(file_answers);
}

std::optional<std::string> ScriptedPlatform::open_document(const std::string& path) {
    shown.push_back({"document", "", path});
    // A queued nullopt also means success; a queued text is the error to report.
    if (document_results.empty()) return std::nullopt;
    auto r = document_results.front();
    document_results.pop_front();
    return r;
}

int ScriptedPlatform::count(const std::string& kind) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& s : shown) n += s.kind == kind;
    return n;
}

// Searches from the newest entry back, null when the kind was never shown. The pointer leads into
// `shown`, so recording another entry may invalidate it.
const ScriptedPlatform::Shown* ScriptedPlatform::last(const std::string& kind) const {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

}  // namespace quom
