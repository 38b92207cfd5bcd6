#pragma once

// The question "Wertstrom speichern?" before close, open and new: asked only
// when something could be lost, and "Ja" saves where the diagram belongs.
namespace quom {

class ValueStreamTool;

enum class SavePromptFor { Close, Open, New };

// Whether the diagram has changes that no file holds: the unsaved mark the
// header shows (the shell's `has_unsaved_changes`). Without that answer the
// old rule stands: close and new count every diagram as unsaved, open one
// that has elements.
bool has_unsaved_changes(const ValueStreamTool& tool, SavePromptFor command);

// Saves to the diagram's own file when it has one, else through
// "Speichern unter"; true when the file was written.
bool save_where_it_belongs(ValueStreamTool& tool);

// Asks before the command when there are unsaved changes; "Ja" saves
// (save_where_it_belongs). True when the command may go on: nothing was
// unsaved, "Nein", or "Ja" and the file was written.
bool prompt_to_keep_unsaved_work(ValueStreamTool& tool, SavePromptFor command);

}  // namespace quom
