// The editor as shipped, with one edit right after the start, so that a test
// of the recovery can change the diagram of the real program without input.
#include "app/EditorStart.h"
#include "app/MainWindow.h"
#include "session/ValueStreamTool.h"

int main(int argc, char** argv) {
    return quom::run_editor(argc, argv, [](quom::MainWindow& window) { window.tool().create_box("produktion", 400, 300); });
}
