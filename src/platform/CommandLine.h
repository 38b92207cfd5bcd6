#pragma once

#include <QStringList>

#include <string>

namespace quom {

// What both programs have in common on their command line: -h/--help,
// -v/--version and `--`, after which everything is a file name.
struct CommandLine {
    bool ok = false;  // false: `error` says why (an unknown option)
    bool help = false;
    bool version = false;
    QStringList positional;
    std::string error;  // one German line, beginning "Fehler: "
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CommandLine read_command_line(const QStringList& arguments);

// "QUOM-Wertstrom-Tool 2.40"
std::string version_line();

// The "Optionen:" block of a --help text, one line per option.
std::string options_help();

// Exit codes of both programs.
constexpr int EXIT_USAGE = 2;  // an unknown option or command, a wrong number of arguments

}  // namespace quom
