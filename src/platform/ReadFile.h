#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quom {

// The largest diagram (or snapshot) the program reads: far beyond any real
// map, and small enough that reading it cannot exhaust the memory.
inline constexpr std::size_t MAX_DIAGRAM_FILE_BYTES = 256ull * 1024 * 1024;

// A source of bytes: fills up to `size` bytes of `buffer` and returns how many
// it gave, 0 at the end, or a negative number with errno set on failure.
using ByteSource = std::function<long long(char* buffer, std::size_t size)>;

// Reads `source` to its end into `out`, but never more than `max_bytes`:
// the bound is checked on what arrives, so a source that claims no size and
// never ends stops there. The German reason when it failed or went past it.
std::optional<std::string> read_bounded(const ByteSource& source, std::size_t max_bytes, std::string& out);

// What `path` is when it is no regular file once links are followed ("ein
// Ordner", "ein Gerät", "eine benannte Pipe (FIFO)", "ein Socket"), as a
// German sentence; nothing for a regular file or a path that does not exist.
std::optional<std::string> not_a_regular_file(const std::string& path);

// Reads the regular file at `path` (links followed) into `out`. Anything
// else is refused before a byte is read, and the open never waits: a named
// pipe with no writer is refused at once, not waited on. The German reason
// when it was refused, could not be read, or is larger than `max_bytes`.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes, std::string& out);

// What a file was when it was opened or last saved, to tell later whether
// another program or window has written it since.
struct FileStamp {
    std::string path;  // empty: no file
    long long size = -1;
    long long modified_ns = 0;
    std::size_t hash = 0;
};

// The stamp of the file at `path`, which holds `bytes` now.
FileStamp stamp_file(const std::string& path, const std::string& bytes);

// Whether the file at `stamp.path` no longer holds what the stamp saw: its
// size differs, or its time changed and its content with it (a file written
// again with the same bytes is no change). A file that is gone is no change
// either: a save overwrites nothing then.
bool changed_on_disk(const FileStamp& stamp);

}  // namespace quom
