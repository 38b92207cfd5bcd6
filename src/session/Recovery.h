#pragma once

#include "document/Document.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <QString>

class QLockFile;

namespace quom {

class ValueStreamTool;

// Seconds between a change and its recovery snapshot: QUOM_AUTOSAVE_SECONDS
// when that is a positive whole number, else 30.
int autosave_seconds_from_environment();

// "Wiederherstellung" beside the user data file.
std::string default_recovery_folder();

// A name for this run of the program: process id and start time.
std::string new_instance_id();

// The recovery question for a snapshot of `original_path` (empty or the
// default name for a diagram never saved), taken at `local_time`
// (YYYY-MM-DDTHH:MM:SS).
std::string recovery_question(const std::string& original_path, const std::string& local_time);

// Crash recovery for one running instance. It keeps one snapshot of the
// unsaved diagram in `folder` (never beside the user's file) and, at start,
// offers the snapshots of instances that are gone. The instance holds a lock
// file in the folder while it runs, which tells the others it is alive.
//
// Changes are found by comparing the diagram with the last one seen, the
// last one written and the one last saved or opened; `tick` does that and is
// called every `poll_ms` by the shell. Serialising and writing run on a
// worker thread with a copy of the diagram.
class Recovery {
public:
    Recovery(ValueStreamTool& tool, std::string folder, std::string instance_id, int seconds, int poll_ms = 1000);
    ~Recovery();
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;

    // One poll at a monotonic time in milliseconds; true when `unsaved()` or
    // `off()` changed.
    bool tick(std::int64_t now_ms);
    // The diagram now matches a file (saved or opened) or was started anew.
    void settled();
    // "Darstellung schließen (neu beginnen)"; settles when it went through.
    void new_diagram();
    // Normal close: the snapshot goes, the lock is released.
    void discard();
    // Asks about each snapshot of an instance that is no longer running,
    // newest first; after one was recovered the rest wait for the next start.
    void offer_at_start();

    // The diagram differs from the file last saved or opened.
    bool unsaved() const { return unsaved_; }
    // The last snapshot could not be written (or the folder not be made):
    // the diagram is not protected until one is written again.
    bool off() const { return off_; }
    const std::string& snapshot_path() const { return snapshot_path_; }
    // Blocks until a snapshot being written is on disk.
    void wait_for_write();

private:
    void write_snapshot(bool wait);
    void remove_snapshot();
    void update_flags();
    bool written_matches_seen();
    void take_write_result(const std::string& error);
    // Tells the other running instances which file this one has open, and
    // the user when one of them has it open too.
    void announce_open_file(const std::string& path);
    void tell_about_off();

    ValueStreamTool& tool_;
    std::string folder_;
    std::string instance_;
    std::string snapshot_path_;
    std::int64_t delay_ms_;
    std::unique_ptr<QLockFile> lock_;
    std::optional<Document> baseline_;  // as last saved or opened; none after a recovery
    std::optional<Document> seen_;
    std::uint64_t seen_revision_ = 0;  // the diagram's revision when seen_ was taken
    std::optional<Document> written_;
    // written_ holds what seen_ holds: known after a write or one comparison,
    // so that an idle poll of an unsaved map compares nothing.
    bool written_is_seen_ = false;
    std::optional<std::int64_t> pending_since_;
    bool unsaved_ = false;
    bool reported_unsaved_ = false;  // as the last poll told the shell
    bool off_ = false;
    bool shown_off_ = false;  // as the last tick reported it
    // Told once per run that it is off, and once that it works again.
    bool warned_ = false;
    bool told_back_ = false;
    std::string off_reason_;
    QString announced_;
    std::future<std::string> write_;  // the German reason when it failed
    std::function<void(const std::string&)> previous_file_used_;
};

}  // namespace quom
