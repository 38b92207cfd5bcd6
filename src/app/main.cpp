/*
 * Passes the command line to run_editor, whose result becomes the exit code.
 */
#include "app/EditorStart.h"

int main(int argc, char** argv) { return quom::run_editor(argc, argv); }
