#pragma once

#include <QStringList>

#include <map>
#include <span>
#include <string>

namespace quom {

// What both programs have in common on their command line: -h/--help,
// -v/--version and `--`, after which everything is a file name.
struct CommandLine {
    bool ok = false;  // false: `error` says why (an unknown option)
    bool help = false;
    bool version = false;
    QStringList positional;
    // The program's own options that were given, by long name: the value,
    // or empty for an option without one.
    std::map<std::string, std::string> options;
    std::string error;  // one German line, beginning "Fehler: "
};

// An option only one program knows (`quom-cli diff --json`); with a value
// name it takes a value (`-o DATEI`).
struct ProgramOption {
    const char* short_name;  // may be empty
    const char* long_name;
    const char* value_name;  // empty: a switch
    const char* description;
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CommandLine read_command_line(const QStringList& arguments, std::span<const ProgramOption> extra = {});

// "QUOM-Wertstrom-Tool 2.40"
std::string version_line();

// The "Optionen:" block of a --help text, one line per option.
std::string options_help(std::span<const ProgramOption> extra = {});

// Exit codes of both programs.
constexpr int EXIT_USAGE = 2;  // an unknown option or command, a wrong number of arguments

}  // namespace quom
