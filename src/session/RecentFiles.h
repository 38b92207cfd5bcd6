#pragma once

#include <string>
#include <vector>

class QSettings;

namespace quom {

class ValueStreamTool;

// The "Zuletzt geöffnet" list: diagram files opened or saved, newest first,
// at most LIMIT, kept in the settings passed in (the user's QSettings in the
// editor, a temporary file in tests).
class RecentFiles {
public:
    static constexpr std::size_t LIMIT = 8;

    explicit RecentFiles(QSettings& settings) : settings_(settings) {}

    // Absolute paths, newest first, without duplicates; whatever else the
    // settings hold under the key is dropped.
    std::vector<std::string> paths() const;
    // Puts `path` (made absolute) first, drops an older entry of it and
    // anything beyond LIMIT.
    void add(const std::string& path);
    void remove(const std::string& path);

private:
    void store(const std::vector<std::string>& paths);
    QSettings& settings_;
};

// An entry of the list chosen: a file that no longer exists is reported and
// removed from the list; any other behaves like "Datei öffnen" with that path
// (same save prompt). True when the file was opened.
bool open_recent_file(ValueStreamTool& tool, RecentFiles& recent, const std::string& path);

// What to do with files dropped on the window: open the one diagram file,
// or refuse with a message (`refusal`) when it is none or more than one.
struct DropVerdict {
    std::string open_path;
    std::string refusal;
};
DropVerdict judge_drop(const std::vector<std::string>& local_paths, int non_local_count);

// Acts on a drop: a diagram file opens like "Datei öffnen" (same save
// prompt), anything else is refused with a message. True when a file opened.
bool open_dropped_files(ValueStreamTool& tool, const std::vector<std::string>& local_paths, int non_local_count = 0);

}  // namespace quom
