#pragma once

#include <cstddef>
#include <string>

// The German sentences for everything that can go wrong with a file: the
// system's error numbers and the JSON reader's complaints. One table, so
// that opening, saving and exporting say the same thing for the same cause
// and no English system text reaches the user.
namespace quom {

enum class FileAccess { Read, Write };

// The cause behind a system error number, named for what the user tried.
std::string system_error_text(int error_number, FileAccess access);

// The classes of a text that is no readable diagram.
enum class JsonProblem {
    Empty,       // nothing but blanks
    NotJson,     // the very first sign is wrong: some other kind of file
    Truncated,   // it ends in the middle
    Damaged,     // a wrong sign further in
};

struct JsonFailure {
    JsonProblem problem = JsonProblem::Damaged;
    std::size_t line = 1, column = 1;  // where the reader stopped, counted from 1
};

// Classifies a parse failure of `text` at byte offset `byte` (the reader's
// position: the 1-based number of the byte it stopped at).
JsonFailure classify_json_failure(const std::string& text, std::size_t byte);

// "Die Datei ist beschädigt: Fehler in Zeile 3, Spalte 7." and the like.
std::string json_failure_text(const JsonFailure& failure);

}  // namespace quom
