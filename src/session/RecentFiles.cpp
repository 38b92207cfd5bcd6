/*
 * Keeps a short list of file paths in the settings and turns a choice from it, or a drop on the
 * window, into an open call on the tool. The list is not cached: a change reads it through
 * paths(), edits that copy and writes it back whole, so entries filtered out on reading also leave
 * the settings then. Neither open function adds to the list itself; a chosen path that is no
 * longer a file is removed.
 */
#include "session/RecentFiles.h"

#include "session/ValueStreamTool.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace quom {

namespace {

const QString KEY = QStringLiteral("recent_files");

// A relative path is resolved against the working directory, and "/a/../b.quom" becomes "/b.quom".
// Symbolic links stay as they are.
std::string absolute(const std::string& path) {
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath()).toStdString();
}

}  // namespace

std::vector<std::string> RecentFiles::paths() const {
    std::vector<std::string> out;
    // A settings file edited by hand (or by a future version) may hold
    // anything here; only distinct absolute paths count.
    for (const QString& entry : settings_.value(KEY).toStringList()) {
        // Counts accepted entries only, so invalid ones use up no place.
        if (out.size() == LIMIT) break;
        if (entry.isEmpty() || !QDir::isAbsolutePath(entry)) continue;
        const std::string path = QDir::cleanPath(entry).toStdString();
        if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    }
    return out;
}

void RecentFiles::add(const std::string& path) {
    std::vector<std::string> list = paths();
    const std::string entry = absolute(path);
    // Erasing first makes a known path move to the front. A new one can bring the list to 9, and
    // the resize then drops the oldest.
    std::erase(list, entry);
    list.insert(list.begin(), entry);
    if (list.size() > LIMIT) list.resize(LIMIT);
    store(list);
}

void RecentFiles::remove(const std::string& path) {
    std::vector<std::string> list = paths();
    // Needs the same normal form as add(), since entries are compared as plain strings.
    std::erase(list, absolute(path));
    store(list);
}

void RecentFiles::store(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& p : paths) list << QString::fromStdString(p);
    settings_.setValue(KEY, list);
    settings_.sync();
}

bool open_recent_file(ValueStreamTool& tool, RecentFiles& recent, const std::string& path) {
    // Checked before the save prompt: there is nothing to open, so nothing
    // to save for.
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        recent.remove(path);
        tool.platform.show_warning("Warnung", "Die Datei wurde nicht gefunden:\n" + path +
                                                  "\nSie wird aus der Liste „Zuletzt geöffnet“ entfernt.");
        return false;
    }
    return tool.open_file_at(path);
}

DropVerdict judge_drop(const std::vector<std::string>& local_paths, int non_local_count) {
    // One local plus one non-local item makes 2 and is refused, as is 0. A negative count is taken
    // as 0 before the unsigned cast.
    if (local_paths.size() + static_cast<std::size_t>(std::max(0, non_local_count)) != 1)
        return {.open_path = {}, .refusal = "Bitte genau eine QUOM-Wertstrom-Datei (*.quom) ablegen."};
    // The total is 1 here, so no local path means the single item is non-local.
    if (local_paths.empty())
        return {.open_path = {}, .refusal = "Nur Dateien auf diesem Rechner können geöffnet werden."};
    const QFileInfo info(QString::fromStdString(local_paths.front()));
    // Only the part after the last dot counts, in either case: "plan.v2.QUOM" passes, a folder
    // named "x.quom" does not.
    if (info.suffix().compare(QStringLiteral("quom"), Qt::CaseInsensitive) != 0 || info.isDir())
        return {.open_path = {},
                .refusal = "Nur QUOM-Wertstrom-Dateien (*.quom) können geöffnet werden:\n" +
                           info.fileName().toStdString()};
    return {.open_path = local_paths.front(), .refusal = {}};
}

bool open_dropped_files(ValueStreamTool& tool, const std::vector<std::string>& local_paths, int non_local_count) {
    const DropVerdict verdict = judge_drop(local_paths, non_local_count);
    if (!verdict.refusal.empty()) {
        tool.platform.show_warning("Hinweis", verdict.refusal);
        return false;
    }
    return tool.open_file_at(verdict.open_path);
}

}  // namespace quom
