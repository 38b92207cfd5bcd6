/*
 * Turns changes to the diagram into undo steps by comparing whole states. edit_baseline_ holds the
 * state up to which changes are recorded; record_step compares the current state with it, pushes
 * the difference and moves it forward. An edit runs from begin_edit to commit_edit or cancel_edit.
 * Undo and redo apply a step to a copy of the baseline and load the result through
 * restore_edit_state, which takes the baseline anew.
 */
#include "persistence/DocumentJson.h"
#include "platform/Logging.h"
#include "world/ValueStreamTool.h"

namespace quom {

EditState ValueStreamTool::edit_state() const {
    return {document(), {world.canvas_width_log, world.canvas_height_log}};
}

// False means an edit is already open or a state is being restored. Edits are not counted, so a
// caller that got false must leave the commit to whoever opened the edit.
bool ValueStreamTool::begin_edit(const std::string& label, const std::string& merge_key) {
    if (open_edit_ || restoring_) return false;
    if (!edit_baseline_) edit_baseline_ = edit_state();
    open_edit_ = OpenEdit{label, merge_key};
    return true;
}

void ValueStreamTool::record_step(const std::string& label, const std::string& merge_key) {
    EditState now = edit_state();
    // Without a baseline there is nothing to compare with: this call only sets one and records no
    // step.
    if (!edit_baseline_) {
        edit_baseline_ = std::move(now);
        return;
    }
    ChangeSet change = diff(*edit_baseline_, now);
    edit_baseline_ = std::move(now);
    if (change.empty()) return;
    change.label = label.empty() ? describe(change) : label;
    change.merge_key = merge_key;
    qCDebug(lcElements).noquote() << "Schritt:" << qs(change.label) << change.element_count() << "Elemente";
    history.push(std::move(change));
    if (hooks.history_changed) hooks.history_changed();
}

void ValueStreamTool::commit_edit() {
    if (!open_edit_) return;
    const OpenEdit edit = std::move(*open_edit_);
    // Closed before recording, so the history_changed hook already finds no open edit.
    open_edit_.reset();
    record_step(edit.label, edit.merge_key);
}

void ValueStreamTool::run_context_entry(const ContextMenuEntry& entry) {
    if (!entry.operation) return;
    EditScope edit(*this, entry.text ? entry.text : "");
    (this->*entry.operation)();
}

void ValueStreamTool::end_pointer_edit() {
    if (!pointer_edit_) return;
    pointer_edit_ = false;
    commit_edit();
}

void ValueStreamTool::cancel_edit() {
    if (!open_edit_) return;
    open_edit_.reset();
    if (!edit_baseline_) return;
    // A gesture's own cancel has usually put everything back already.
    const EditState now = edit_state();
    // The full load is skipped when nothing differs from the baseline.
    if (!diff(*edit_baseline_, now).empty()) restore_edit_state(*edit_baseline_);
}

void ValueStreamTool::undo() {
    if (gesture_in_progress()) return;
    end_pointer_edit();
    if (open_edit_) return;
    // This also brings the baseline up to the current state, from which the step is taken back.
    // With step A in the history and an unrecorded move after it, the first undo reverts the move
    // and the second reverts A.
    record_step({}, {});  // a change made outside an edit becomes a step of its own
    if (!history.can_undo()) return;
    EditState target = *edit_baseline_;
    apply(target, history.take_undo(), false);
    restore_edit_state(target);
    if (hooks.history_changed) hooks.history_changed();
}

void ValueStreamTool::redo() {
    if (gesture_in_progress()) return;
    end_pointer_edit();
    if (open_edit_) return;
    record_step({}, {});  // drops the redo steps when something changed
    if (!history.can_redo()) return;
    EditState target = *edit_baseline_;
    apply(target, history.take_redo(), true);
    restore_edit_state(target);
    if (hooks.history_changed) hooks.history_changed();
}

std::string ValueStreamTool::undo_menu_text() const {
    const ChangeSet* c = history.next_undo();
    return c ? "Rückgängig: " + c->label : "Rückgängig";
}

std::string ValueStreamTool::redo_menu_text() const {
    const ChangeSet* c = history.next_redo();
    return c ? "Wiederholen: " + c->label : "Wiederholen";
}

void ValueStreamTool::restore_edit_state(const EditState& state) {
    Document d = state.document;
    // Zoom and scroll position are not part of undo: the current ones are carried over.
    d.zoom_level = world.zoom_level;
    const double view_x = canvas.xview().first, view_y = canvas.yview().first;
    const bool searching = search.search_highlight_active;
    _clear_search_highlights();
    ui.selected_items.clear();
    ui.selection_rect_id.reset();
    // While this is set, begin_edit refuses, so the load cannot open an edit of its own.
    restoring_ = true;
    const bool ok = _load_state(to_json(d, document_meta()));
    restoring_ = false;
    if (world.canvas_width_log != state.world.width || world.canvas_height_log != state.world.height) {
        world.canvas_width_log = state.world.width;
        world.canvas_height_log = state.world.height;
        _redraw_after_world_change();
    }
    canvas.xview_moveto(view_x);
    canvas.yview_moveto(view_y);
    keep_swimlane_labels_in_view();
    if (searching) {
        search.search_highlight_active = true;
        _refresh_search_highlights();
    }
    // `state` may be *edit_baseline_ itself, as in cancel_edit, so it must not be read as the
    // target after this assignment; the check below uses the copy `d`.
    edit_baseline_ = edit_state();
    if (!ok || !edit_baseline_->document.same_content(d))
        qCWarning(lcElements) << "Wiederhergestellter Zustand weicht vom erwarteten ab";
}

// An open edit is dropped without becoming a step, and the current state becomes the new starting
// point.
void ValueStreamTool::reset_history() {
    open_edit_.reset();
    pointer_edit_ = false;
    history.clear();
    edit_baseline_ = edit_state();
    if (hooks.history_changed) hooks.history_changed();
}

}  // namespace quom
