#pragma once

#include <optional>
#include <string>

namespace quom {

// Writes `bytes` to `path` so that a crash or power cut at any moment leaves
// either the previous file or the complete new one: the data goes to a
// temporary file beside the target, is flushed to the disk, and only then
// replaces the target; the folder is flushed too where the system allows.
// Returns the reason in German when the file could not be written.
std::optional<std::string> write_file_durably(const std::string& path, const std::string& bytes);

// The German text for a failed write: the two causes a user can act on are
// named, every other one in the system's words.
std::string write_error_text(int error_number);

}  // namespace quom
