#pragma once

#include <cstddef>
#include <optional>
#include <string>

class QSaveFile;

namespace quom {

// Writes `bytes` to `path` so that a crash or power cut at any moment leaves
// either the previous file or the complete new one: the data goes to a
// temporary file beside the target, is flushed to the disk, and only then
// replaces the target; the folder is flushed too where the system allows.
// A symbolic link is followed: its target gets the new bytes (the temporary
// file lies beside the target) and the link stays a link.
// Returns the reason in German when the file could not be written.
std::optional<std::string> write_file_durably(const std::string& path, const std::string& bytes);

// The temporary file of a save to "NAME" is ".NAME" + TEMP_FILE_MARK + six
// random letters or digits, locked by its writer until it is renamed or gone.
inline constexpr const char* TEMP_FILE_MARK = ".quomtmp-";

// Whether a file name in a folder is one of those temporary files.
bool is_our_temp_file_name(const std::string& name);

// Removes from `folder` the temporary files of writes that were cut off (the
// process killed, the power lost): names of ours only, plain files older
// than this process whose writer holds no lock. Nothing else is touched.
// Returns how many were removed.
std::size_t remove_stale_temp_files(const std::string& folder);

// The file a save to `path` replaces: the end of a chain of symbolic links,
// or `path` itself when it is no link. Empty when the links run in a circle.
std::string save_target(const std::string& path);

// Replaces the target of an open QSaveFile as durably as write_file_durably.
// QSaveFile already follows links and writes beside the target, but it ignores
// a failed flush of its temporary file and never flushes the folder; both are
// done here. Returns the reason when the target was not replaced (the
// temporary file goes with `file` then).
std::optional<std::string> commit_durably(QSaveFile& file);

// The German text for a failed write: the two causes a user can act on are
// named, every other one in the system's words.
std::string write_error_text(int error_number);

}  // namespace quom
