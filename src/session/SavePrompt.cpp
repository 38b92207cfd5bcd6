/*
 * Decides whether a command that closes, opens or starts a diagram may go on. The user is asked
 * only when has_unsaved_changes reports something to lose, and a Yes hands over to
 * save_where_it_belongs, whose result becomes the verdict: a save that reports false stops the
 * command just as Cancel does.
 */
#include "session/SavePrompt.h"

#include "session/ValueStreamTool.h"

namespace quom {

bool has_unsaved_changes(const ValueStreamTool& tool, SavePromptFor command) {
    if (tool.hooks.has_unsaved_changes) return tool.hooks.has_unsaved_changes();
    if (command != SavePromptFor::Open) return true;
    static const char* element_tags[] = {"box", "frame", "rhomb", "meander", "swimlane", "connection", "meander_sum"};
    for (const char* t : element_tags)
        if (!tool.canvas.find_withtag(t).empty()) return true;
    return false;
}

bool save_where_it_belongs(ValueStreamTool& tool) {
    const std::string& name = tool.shell.current_filename;
    // The default name counts as no name, so a diagram still called that goes through
    // save_state_as instead of being written under it.
    if (name.empty() || name == "unbenannt.quom") return tool.save_state_as();
    return tool.write_diagram_file(name);
}

bool prompt_to_keep_unsaved_work(ValueStreamTool& tool, SavePromptFor command) {
    if (!has_unsaved_changes(tool, command)) return true;
    Platform& platform = tool.platform;
    Answer answer = Answer::Cancel;
    switch (command) {
    case SavePromptFor::Close: answer = platform.ask_save_before_close(); break;
    case SavePromptFor::Open: answer = platform.ask_save_before_open(); break;
    case SavePromptFor::New:
        // The question runs on from the title into the text.
        answer = platform.ask_yes_no_cancel("Ein Wertstrom soll neu aufgebaut werden. Soll der aktuelle",
                                            "Wertstrom vor dem Schließen gespeichert werden?");
        break;
    }
    switch (answer) {
    case Answer::Cancel: return false;
    case Answer::No: return true;
    case Answer::Yes: return save_where_it_belongs(tool);  // unsaved work is never thrown away
    }
    // Reached only by a value outside the three answers; the command is then held back.
    return false;
}

}  // namespace quom
