#pragma once

class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QObject;
class QWidget;

namespace quom {

class ValueStreamTool;

// The submenu "Zuletzt geöffnet" at the end of `menu`, filled from the
// user's settings each time it opens; the tool records every file it opens
// or saves there.
QMenu* add_recent_files_menu(QMenu& menu, ValueStreamTool& tool);

// The main window's size and position from the last run, kept on today's
// screens; nothing happens on the first run.
void restore_window_placement(QWidget& window);
// Whether a placement from an earlier run is stored.
bool has_saved_window_placement();
void save_window_placement(const QWidget& window);

// Files dragged over the window are taken, so that a drop of the wrong kind
// can be answered with a message instead of being silently ignored.
void accept_file_drag(QDragEnterEvent& event);
// The drop is answered once it has returned to its source, unless `context`
// is gone by then.
void drop_files(ValueStreamTool& tool, QDropEvent& event, QObject& context);

}  // namespace quom
