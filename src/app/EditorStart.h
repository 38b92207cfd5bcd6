#pragma once

#include <QStringList>

#include <functional>
#include <string>

namespace quom {

class MainWindow;
class Platform;

// What the editor's command line asks for. `exit_code` >= 0: print `out`
// and `err` and end with it (help, version, a wrong call) without a window.
struct EditorCall {
    int exit_code = -1;
    std::string out, err;
    QString file;         // the diagram to open, empty: none
    QStringList ignored;  // further file names, which it does not open
};
EditorCall read_editor_call(const QStringList& arguments);

// Tells the user which files were not opened; nothing when none.
void tell_ignored_files(Platform& platform, const QStringList& ignored);

// Everything main() does. `after_start` runs once the window is up and the
// file given is open, so that a test program can start the same editor and
// act on it without input.
int run_editor(int argc, char** argv, const std::function<void(MainWindow&)>& after_start = {});

}  // namespace quom
