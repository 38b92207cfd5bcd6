#include "session/Recovery.h"
#include "platform/DurableFile.h"
#include "platform/ReadFile.h"

#include "persistence/DocumentJson.h"
#include "persistence/FileFormat.h"
#include "platform/Logging.h"
#include "platform/Platform.h"
#include "session/ValueStreamTool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <chrono>

namespace quom {

namespace {

constexpr const char* RECOVERY_KEY = "recovery";
constexpr const char* DEFAULT_NAME = "unbenannt.quom";

struct Snapshot {
    ordered_json state;  // the diagram, without the recovery member
    std::string original_path;
    std::string saved_at;
};

// The snapshot at `path` when it is one this version can restore.
std::optional<Snapshot> read_snapshot(const QString& path) {
    std::string text;
    if (read_regular_file(path.toStdString(), MAX_DIAGRAM_FILE_BYTES, text)) return std::nullopt;
    if (!json_nesting_within(text, 64)) return std::nullopt;
    Snapshot s;
    try {
        s.state = ordered_json::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!s.state.is_object() || !s.state.contains(RECOVERY_KEY)) return std::nullopt;
    const ordered_json info = s.state[RECOVERY_KEY];
    if (!info.is_object() || !info.contains("original_path") || !info["original_path"].is_string() ||
        !info.contains("saved_at") || !info["saved_at"].is_string())
        return std::nullopt;
    s.original_path = info["original_path"].get<std::string>();
    s.saved_at = info["saved_at"].get<std::string>();
    if (!QDateTime::fromString(QString::fromStdString(s.saved_at), Qt::ISODate).isValid()) return std::nullopt;
    s.state.erase(RECOVERY_KEY);
    if (!s.state.contains("version") || s.state["version"] != DIAGRAM_FILE_VERSION) return std::nullopt;
    if (validate_diagram(s.state)) return std::nullopt;
    free_dangling_markers(s.state);
    return s;
}

bool is_untitled(const std::string& path) { return path.empty() || path == DEFAULT_NAME; }

// A free name beside `path` for a snapshot that cannot be read.
QString aside_name(const QString& path) {
    QString target = path + QStringLiteral(".unlesbar");
    for (int n = 2; QFileInfo::exists(target); ++n) target = path + QStringLiteral(".unlesbar-%1").arg(n);
    return target;
}

}  // namespace

int autosave_seconds_from_environment() {
    bool ok = false;
    const QString value = qEnvironmentVariable("QUOM_AUTOSAVE_SECONDS").trimmed();
    const int seconds = value.toInt(&ok);
    return ok && seconds > 0 ? seconds : 30;
}

std::string default_recovery_folder() {
    return QFileInfo(QString::fromStdString(get_user_data_path())).dir().filePath(QStringLiteral("Wiederherstellung")).toStdString();
}

std::string new_instance_id() {
    return QStringLiteral("%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .toStdString();
}

std::string recovery_question(const std::string& original_path, const std::string& local_time) {
    const QString when =
        QDateTime::fromString(QString::fromStdString(local_time), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy, HH:mm"));
    const std::string tail = " vom " + when.toStdString() + " Uhr wurde nicht gespeichert. Wiederherstellen?";
    if (is_untitled(original_path)) return "Ein nicht gespeicherter Wertstrom" + tail;
    return "Der Wertstrom »" + QFileInfo(QString::fromStdString(original_path)).fileName().toStdString() + "«" + tail;
}

Recovery::Recovery(ValueStreamTool& tool, std::string folder, std::string instance_id, int seconds, int poll_ms)
    : tool_(tool), folder_(std::move(folder)), instance_(std::move(instance_id)),
      delay_ms_(std::max<std::int64_t>(0, std::int64_t(seconds) * 1000 - poll_ms)) {
    // A change is seen up to one poll late, so the snapshot is due one poll
    // earlier than the limit.
    const QDir dir(QString::fromStdString(folder_));
    if (!dir.mkpath(QStringLiteral("."))) {
        // Said on the first poll, like a failed write.
        off_ = true;
        off_reason_ = "Der Ordner kann nicht angelegt werden.";
    }
    snapshot_path_ = dir.filePath(QString::fromStdString(instance_) + QStringLiteral(".quom")).toStdString();
    lock_ = std::make_unique<QLockFile>(dir.filePath(QString::fromStdString(instance_) + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0))
        qCWarning(lcFiles).noquote() << "Sperrdatei der Wiederherstellung nicht angelegt:" << dir.path();
    // Snapshots cut off by a kill or a power loss left their temporary files.
    remove_stale_temp_files(folder_);
    baseline_ = tool_.document();
    seen_ = baseline_;
    // Every successful save and open reports the file it used.
    previous_file_used_ = tool_.hooks.file_used;
    tool_.hooks.file_used = [this](const std::string& path) {
        if (previous_file_used_) previous_file_used_(path);
        settled();
        remove_stale_temp_files(folder_);
        announce_open_file(path);
    };
    // A file opened before recovery started (given at start) counts too.
    if (!is_untitled(tool_.shell.current_filename) && QFileInfo::exists(QString::fromStdString(tool_.shell.current_filename)))
        announce_open_file(tool_.shell.current_filename);
}

Recovery::~Recovery() {
    wait_for_write();
    tool_.hooks.file_used = previous_file_used_;
}

void Recovery::wait_for_write() {
    if (write_.valid()) take_write_result(write_.get());
}

void Recovery::take_write_result(const std::string& error) {
    if (error.empty()) {
        off_ = false;
        return;
    }
    qCWarning(lcFiles).noquote() << "Wiederherstellung aus:" << qs(folder_) << qs(error);
    off_ = true;
    off_reason_ = error;
    // Not written: the next poll tries again after the delay.
    written_.reset();
}

void Recovery::tell_about_off() {
    if (off_ && !warned_) {
        warned_ = true;
        tool_.platform.show_warning("Warnung", "Die Wiederherstellung ist ausgeschaltet: Im Ordner\n" + folder_ +
                                                   "\nkann keine Sicherungskopie des Wertstroms geschrieben werden.\n" +
                                                   off_reason_ +
                                                   "\nBis das wieder geht, schützt nur Speichern vor Datenverlust.");
    } else if (!off_ && warned_ && !told_back_) {
        told_back_ = true;
        tool_.platform.show_info("Hinweis", "Die Wiederherstellung arbeitet wieder: Im Ordner\n" + folder_ +
                                                "\nwerden wieder Sicherungskopien des Wertstroms geschrieben.");
    }
}

bool Recovery::tick(std::int64_t now_ms) {
    if (write_.valid() && write_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        take_write_result(write_.get());
    // Every change of the diagram counts up its revision: an unchanged
    // revision needs no look at the diagram.
    const std::uint64_t revision = tool_.model.revision;
    if (!seen_ || revision != seen_revision_) {
        Document now = tool_.document();
        seen_revision_ = tool_.model.revision;  // reading it may bring its field setup up to date
        if (!seen_ || !now.same_content(*seen_)) {
            seen_ = std::move(now);
            written_is_seen_ = false;
            update_flags();
        }
    }
    if (!unsaved_) {
        pending_since_.reset();
        if (written_) remove_snapshot();
    } else if (written_matches_seen()) {
        pending_since_.reset();
    } else {
        if (!pending_since_) pending_since_ = now_ms;
        // Editing never waits: a write still running delays the next one.
        const bool busy = write_.valid();
        if (!busy && now_ms - *pending_since_ >= delay_ms_) write_snapshot(false);
    }
    // Messages only from here, the event loop's poll: never from a save,
    // a close or the destructor that waits for a write.
    tell_about_off();
    const bool off_changed = off_ != shown_off_;
    shown_off_ = off_;
    // A save or an open settles the mark outside a poll: the next poll
    // reports that too, so the header follows.
    const bool mark_changed = unsaved_ != reported_unsaved_;
    reported_unsaved_ = unsaved_;
    return mark_changed || off_changed;
}

void Recovery::update_flags() { unsaved_ = !baseline_ || !seen_->same_content(*baseline_); }

bool Recovery::written_matches_seen() {
    if (!written_) return false;
    if (!written_is_seen_) written_is_seen_ = seen_->same_content(*written_);
    return written_is_seen_;
}

void Recovery::write_snapshot(bool wait) {
    wait_for_write();
    written_ = seen_;
    written_is_seen_ = true;
    pending_since_.reset();
    DocumentMeta meta = tool_.document_meta();
    ordered_json info;
    info["original_path"] = tool_.shell.current_filename;
    info["saved_at"] = QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toStdString();
    info["instance"] = instance_;
    write_ = std::async(std::launch::async, [doc = *seen_, meta = std::move(meta), info = std::move(info),
                                             path = snapshot_path_] {
        std::string error;
        try {
            ordered_json state = to_json(doc, meta);
            state[RECOVERY_KEY] = info;
            error = write_file_durably(path, diagram_to_text(state)).value_or("");
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty())
            qCWarning(lcFiles).noquote() << "Wiederherstellungsdatei nicht geschrieben:" << qs(path) << qs(error);
        return error;
    });
    if (wait) wait_for_write();
}

void Recovery::remove_snapshot() {
    wait_for_write();
    QFile::remove(QString::fromStdString(snapshot_path_));
    written_.reset();
    pending_since_.reset();
}

void Recovery::settled() {
    baseline_ = tool_.document();
    seen_ = baseline_;
    written_is_seen_ = false;
    update_flags();
    remove_snapshot();
}

void Recovery::new_diagram() {
    tool_.new_valuestream();
    // Cancelled, the command changes nothing; gone through, it leaves an
    // empty, untitled diagram.
    const Document now = tool_.document();
    const bool empty = now.boxes.empty() && now.rhombs.empty() && now.connectors.empty() && now.frames.empty() &&
                       now.swimlanes.empty() && now.meanders.empty() && now.meander_sums.empty();
    if (empty && tool_.shell.current_filename == DEFAULT_NAME) settled();
}

void Recovery::announce_open_file(const std::string& path) {
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    if (canonical.isEmpty() || canonical == announced_) return;
    announced_ = canonical;
    const QDir dir(QString::fromStdString(folder_));
    const QString own = QString::fromStdString(instance_);
    bool elsewhere = false;
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.offen")}, QDir::Files)) {
        const QString instance = file.completeBaseName();
        if (instance == own) continue;
        // A lock that can be taken belongs to an instance that is gone.
        QLockFile lock(dir.filePath(instance + QStringLiteral(".lock")));
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            QFile::remove(file.filePath());
            continue;
        }
        std::string named;
        if (read_regular_file(file.filePath().toStdString(), 64 * 1024, named)) continue;
        elsewhere = elsewhere || QString::fromStdString(named) == canonical;
    }
    QFile mine(dir.filePath(own + QStringLiteral(".offen")));
    if (mine.open(QIODevice::WriteOnly | QIODevice::Truncate)) mine.write(canonical.toUtf8());
    if (elsewhere)
        tool_.platform.show_info("Hinweis", "Die Datei »" + QFileInfo(canonical).fileName().toStdString() +
                                                "« ist bereits in einem anderen Fenster des Wertstrom-Tools geöffnet.\n"
                                                "Wird sie dort und hier gespeichert, fragt das zweite Speichern vor dem Überschreiben.");
}

void Recovery::discard() {
    QFile::remove(QDir(QString::fromStdString(folder_)).filePath(QString::fromStdString(instance_) + QStringLiteral(".offen")));
    remove_snapshot();
    lock_->unlock();
}

void Recovery::offer_at_start() {
    const QDir dir(QString::fromStdString(folder_));
    // Lock files of instances that ended without a snapshot: taking one
    // (possible only when its instance is gone) and letting it go removes it.
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.lock")}, QDir::Files)) {
        const QString instance = file.completeBaseName();
        if (instance.toStdString() == instance_ || QFileInfo::exists(dir.filePath(instance + QStringLiteral(".quom"))))
            continue;
        QLockFile stale(file.filePath());
        stale.setStaleLockTime(0);
        if (stale.tryLock(0)) stale.unlock();
    }
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.quom")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        const QString instance = file.completeBaseName();
        if (instance.toStdString() == instance_) continue;
        // A lock we can take belongs to an instance that is gone; holding it
        // keeps another instance starting now from offering the same snapshot.
        QLockFile lock(dir.filePath(instance + QStringLiteral(".lock")));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0)) continue;
        const QString path = file.filePath();
        const std::optional<Snapshot> snapshot = read_snapshot(path);
        if (!snapshot) {
            const QString aside = aside_name(path);
            QFile::rename(path, aside);
            tool_.platform.show_warning("Wiederherstellung",
                                        "Eine Wiederherstellungsdatei konnte nicht gelesen werden:\n" +
                                            path.toStdString() + "\nSie wurde umbenannt in:\n" + aside.toStdString());
            continue;
        }
        if (!tool_.platform.ask_yes_no("Wiederherstellung", recovery_question(snapshot->original_path, snapshot->saved_at))) {
            QFile::remove(path);
            continue;
        }
        if (!tool_.load_state(snapshot->state)) continue;
        tool_.set_current_filename(is_untitled(snapshot->original_path) ? DEFAULT_NAME : snapshot->original_path);
        // Unsaved until saved; this instance's own snapshot takes over
        // before the old one goes.
        baseline_.reset();
        seen_ = tool_.document();
        written_is_seen_ = false;
        update_flags();
        write_snapshot(true);
        QFile::remove(path);
        return;
    }
}

}  // namespace quom
