/*
 * Tests how unsaved work is kept in snapshot files and offered again after a program instance has
 * gone. Time is passed to tick() in milliseconds, so half a minute of polling runs without
 * waiting. An edit is noticed at the next poll, its snapshot is written into the recovery folder
 * once the delay is up, and saving, replacing or closing the diagram removes it. At start,
 * offer_at_start() goes through snapshots left in the folder, skips those of running instances and
 * asks about the rest. Lock files in the same folder tell which instances are running. Each test
 * waits for the write to finish before it looks at the files.
 */
#include "persistence/FileFormat.h"
#include "session/Recovery.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quom;

namespace {

// Empty for a file that cannot be opened, so a missing file and an empty one look alike to the
// caller.
QByteArray bytes_of(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Boxes in a diagram file, -1 when it cannot be read.
int boxes_in(const std::string& path) {
    // Missing or cut-off files end up in the catch, because empty or broken text does not parse.
    // An object without "boxes" gives 0 instead, since looking up the key adds a null value of
    // size 0.
    try {
        return static_cast<int>(ordered_json::parse(bytes_of(path).toStdString())["boxes"].size());
    } catch (...) {
        return -1;
    }
}

bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

// The recovery is declared after the tool it works on and therefore destroyed before it. It sits
// in a pointer because it may only be built once the user's file is open, and because a test
// replaces it to play a new instance.
struct RecoveryTest : ::testing::Test {
    test::TempAppData appdata;
    std::string folder = appdata.file("Wiederherstellung");
    std::string user_dir = appdata.file("Projekte");
    std::string user_file = user_dir + "/Linie3.quom";
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    std::unique_ptr<Recovery> recovery;
    // Where edit() puts its next box; it moves on by 220 so that the boxes do not land on the same
    // spot.
    double next_x = 100;

    RecoveryTest() {
        tool.canvas.set_viewport_size(1600, 1000);
        QDir().mkpath(QString::fromStdString(user_dir));
        EXPECT_TRUE(test::write_one_box_diagram(user_file));
        EXPECT_TRUE(tool.open_path(user_file));
        // Built after the file was opened, so each test starts from a diagram that matches its
        // file. "ich" is the instance name, also used for the lock ich.lock; 30 is the delay in
        // seconds.
        recovery = std::make_unique<Recovery>(tool, folder, "ich", 30);
    }
    void edit() {
        test::add_box(tool, "produktion", next_x, 600);
        next_x += 220;
    }
    std::string snapshot() const { return recovery->snapshot_path(); }
    // Waits for the write, so that a file check right after it sees the result. True means that
    // the state changed, for instance to unsaved; it does not mean that a snapshot was written.
    bool tick(std::int64_t ms) {
        const bool changed = recovery->tick(ms);
        recovery->wait_for_write();
        return changed;
    }
    // A snapshot of another instance of the program: written, then that
    // instance is gone without closing (its lock goes with it).
    std::string snapshot_of_gone_instance(const std::string& instance, const std::string& open_file) {
        ScriptedPlatform other_platform;
        ValueStreamTool other(other_platform);
        if (!open_file.empty()) other.open_path(open_file);
        // With a delay of 2 seconds, the two polls at 0 and 1000 are enough to get the snapshot
        // written. It holds two boxes when a one-box file was opened before, and one box when
        // open_file is empty.
        Recovery other_recovery(other, folder, instance, 2);
        test::add_box(other, "logistik", 700, 900);
        other_recovery.tick(0);
        other_recovery.tick(1000);
        other_recovery.wait_for_write();
        return other_recovery.snapshot_path();
    }
};

}  // namespace

TEST_F(RecoveryTest, SnapshotAtMostTheDelayAfterAChangeAndAtLeastThatOftenWhileEditing) {
    // Read before the first edit, to prove at the end that the user's file kept every byte.
    const QByteArray original = bytes_of(user_file);
    EXPECT_FALSE(tick(0));
    EXPECT_FALSE(recovery->unsaved());

    edit();  // between the polls at 0 and 1000
    EXPECT_TRUE(tick(1000));
    EXPECT_TRUE(recovery->unsaved());
    // The change is seen at 1000 but may be as old as the poll at 0, so the delay counts from
    // there: no file up to 29000, and one at 30000.
    for (std::int64_t t = 2000; t < 30000; t += 1000) {
        tick(t);
        ASSERT_FALSE(exists(snapshot())) << "too early at " << t;
    }
    tick(30000);
    ASSERT_TRUE(exists(snapshot()));
    EXPECT_EQ(boxes_in(snapshot()), 2);

    // Continuous editing: a change before every poll still gets a snapshot
    // at least every 30 seconds.
    std::int64_t last_write = 30000;
    // Every edit adds a box, so a different count in the snapshot is the sign of a new write.
    int shown_boxes = 2;
    for (std::int64_t t = 31000; t <= 125000; t += 1000) {
        edit();
        tick(t);
        if (const int n = boxes_in(snapshot()); n != shown_boxes) {
            EXPECT_LE(t - last_write, 30000);
            last_write = t;
            shown_boxes = n;
        }
    }
    // The gap check above runs only when a write happens, so it would miss writing that stopped.
    // The last one must lie at 95000 or later, and the larger count proves there was at least one.
    EXPECT_GE(last_write, 125000 - 30000);
    EXPECT_GT(shown_boxes, 2);

    // Neither the user's file nor its folder were written.
    EXPECT_EQ(bytes_of(user_file), original);
    EXPECT_EQ(QDir(QString::fromStdString(user_dir)).entryList(QDir::Files), QStringList{"Linie3.quom"});
    EXPECT_TRUE(QString::fromStdString(snapshot()).startsWith(QString::fromStdString(folder) + "/"));
}

TEST_F(RecoveryTest, NoSnapshotWhileTheDiagramMatchesItsFile) {
    // Polls for twice the delay, so a needless snapshot would have had time to appear.
    for (std::int64_t t = 0; t <= 60000; t += 1000) tick(t);
    EXPECT_FALSE(exists(snapshot()));
    EXPECT_FALSE(recovery->unsaved());
}

TEST_F(RecoveryTest, SnapshotRemovedBySaveOpenNewAndCloseButNotByACancelledNew) {
    const std::string other_file = appdata.file("andere.quom");
    ASSERT_TRUE(test::write_one_box_diagram(other_file));
    // The field removed serves for two checks: whether the snapshot is gone and whether the
    // diagram no longer counts as unsaved.
    struct Case {
        const char* name;
        std::function<void(RecoveryTest&)> act;
        bool removed;
    };
    // "close" has to stay last: the loop does not poll again after discard(). It goes on with the
    // recovery of the cancelled "new", whose snapshot is still there.
    const Case cases[] = {
        {"save", [](RecoveryTest& t) { t.tool.save_state(); }, true},
        {"open", [&](RecoveryTest& t) {
             t.platform.answers = {Answer::No};
             EXPECT_TRUE(t.tool.open_file_at(other_file));
         }, true},
        {"new", [](RecoveryTest& t) {
             t.platform.answers = {Answer::No};
             t.recovery->new_diagram();
         }, true},
        {"new cancelled", [](RecoveryTest& t) {
             t.platform.answers = {Answer::Cancel};
             t.recovery->new_diagram();
         }, false},
        {"close", [](RecoveryTest& t) { t.recovery->discard(); }, true},
    };
    // Runs on through all cases, so time never goes backwards for a recovery that is kept.
    std::int64_t t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool closing = c.name == std::string("close");
        if (!closing) {
            // The old instance has to end first. With the assignment alone, the new one would be
            // built while the old one still runs under the same name "ich".
            recovery.reset();
            recovery = std::make_unique<Recovery>(tool, folder, "ich", 30);
        }
        edit();
        // In the first case the edit is noticed at 1000 and its snapshot is due at 30000, 30
        // seconds after the poll that could not have seen it yet.
        tick(t += 1000);
        tick(t += 29000);
        ASSERT_TRUE(exists(snapshot()));
        c.act(*this);
        EXPECT_EQ(!exists(snapshot()), c.removed);
        if (closing) continue;
        EXPECT_EQ(!recovery->unsaved(), c.removed);
        // Saved or replaced: the next polls write nothing.
        tick(t += 1000);
        // 31 seconds after the action, longer than the delay: a write still pending from before
        // would show up by now.
        tick(t += 30000);
        EXPECT_EQ(!exists(snapshot()), c.removed);
    }
}

TEST(RecoveryQuestion, NamesTheFileOrSaysUntitled) {
    // Only the last part of the path is named, and the default name counts as untitled, just like
    // an empty path. Seconds are cut, not rounded: 18:42:59 becomes 18:42.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/anna/Linie3.quom",
         "Der Wertstrom »Linie3.quom« vom 15.12.2026, 18:42 Uhr wurde nicht gespeichert. Wiederherstellen?"},
        {"", "Ein nicht gespeicherter Wertstrom vom 15.12.2026, 18:42 Uhr wurde nicht gespeichert. Wiederherstellen?"},
        {"unbenannt.quom",
         "Ein nicht gespeicherter Wertstrom vom 15.12.2026, 18:42 Uhr wurde nicht gespeichert. Wiederherstellen?"},
    };
    for (const auto& [path, text] : cases) EXPECT_EQ(recovery_question(path, "2026-12-15T18:42:59"), text) << path;
}

TEST(RecoverySeconds, EnvironmentGivesAPositiveWholeNumberElseThirty) {
    // Zero, negative numbers, fractions, words and an empty value all fall back to 30.
    const std::pair<const char*, int> cases[] = {{"2", 2}, {"45", 45}, {"0", 30}, {"-3", 30},
                                                 {"1.5", 30}, {"zwei", 30}, {"", 30}};
    for (const auto& [value, seconds] : cases) {
        qputenv("QUOM_AUTOSAVE_SECONDS", value);
        EXPECT_EQ(autosave_seconds_from_environment(), seconds) << value;
    }
    // Tests the unset variable and also leaves the environment clean for later tests in this
    // process.
    qunsetenv("QUOM_AUTOSAVE_SECONDS");
    EXPECT_EQ(autosave_seconds_from_environment(), 30);
}

TEST_F(RecoveryTest, JaRestoresTheSnapshotUnderItsFileNameUnsavedAndSaveWritesThatFile) {
    const std::string gone = snapshot_of_gone_instance("weg", user_file);
    // Has to be set before offer_at_start(), which asks during the call.
    platform.yes_no_answers = {true};
    recovery->offer_at_start();

    ASSERT_EQ(platform.count("yesno"), 1);
    EXPECT_EQ(platform.last("yesno")->title, "Wiederherstellung");
    EXPECT_TRUE(platform.last("yesno")->text.starts_with("Der Wertstrom »Linie3.quom« vom ")) << platform.last("yesno")->text;
    // The file's one box plus the one the gone instance added, so the diagram comes from the
    // snapshot and not from the file.
    EXPECT_EQ(tool.model.boxes.size(), 2u);
    EXPECT_EQ(tool.shell.current_filename, user_file);
    EXPECT_TRUE(recovery->unsaved());
    // This instance's own snapshot took over before the old one went.
    EXPECT_FALSE(exists(gone));
    // No tick() ran in this test, so offer_at_start() itself wrote this snapshot. With that, the
    // restored work is on disk at any time, even if this instance ends right away.
    EXPECT_EQ(boxes_in(snapshot()), 2);

    tool.save_state();
    EXPECT_EQ(boxes_in(user_file), 2);
    EXPECT_FALSE(recovery->unsaved());
    EXPECT_FALSE(exists(snapshot()));
}

TEST_F(RecoveryTest, JaForAnUntitledDiagramKeepsTheDefaultName) {
    snapshot_of_gone_instance("weg", "");
    platform.yes_no_answers = {true};
    recovery->offer_at_start();
    ASSERT_EQ(platform.count("yesno"), 1);
    EXPECT_TRUE(platform.last("yesno")->text.starts_with("Ein nicht gespeicherter Wertstrom vom "));
    // The fixture had opened Linie3.quom, so restoring has to replace that name too; otherwise a
    // save would write the untitled diagram over the user's file.
    EXPECT_EQ(tool.shell.current_filename, "unbenannt.quom");
    EXPECT_EQ(tool.model.boxes.size(), 1u);
    EXPECT_TRUE(recovery->unsaved());
}

TEST_F(RecoveryTest, NeinDeletesTheSnapshotAndLeavesTheDiagram) {
    const std::string gone = snapshot_of_gone_instance("weg", user_file);
    platform.yes_no_answers = {false};
    recovery->offer_at_start();
    EXPECT_EQ(platform.count("yesno"), 1);
    EXPECT_FALSE(exists(gone));
    EXPECT_EQ(tool.model.boxes.size(), 1u);
    EXPECT_FALSE(recovery->unsaved());
    // Asking a second time finds nothing, as the count stays at 1.
    recovery->offer_at_start();
    EXPECT_EQ(platform.count("yesno"), 1);
}

TEST_F(RecoveryTest, DamagedSnapshotIsReportedOnceAndMovedAsideNeverDeleted) {
    const std::pair<const char*, const char*> cases[] = {
        {"kaputt", "{\"version\": 4, \"boxes\": ["},
        {"ohne_angaben", "{\"version\": 4}"},  // a diagram, but not a snapshot
    };
    for (const auto& [instance, content] : cases) {
        SCOPED_TRACE(instance);
        // The platform keeps what it has shown, so without clearing it the second case would count
        // the first one's warning too.
        platform.shown.clear();
        const QString path = QString::fromStdString(folder) + "/" + instance + ".quom";
        {
            // The inner block closes the file, so its content is on disk before offer_at_start()
            // reads it. No lock is written beside it, so nothing marks this instance as running.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        recovery->offer_at_start();
        // The first call moved the file to a name ending in .unlesbar, so this one must find
        // nothing to report.
        recovery->offer_at_start();
        ASSERT_EQ(platform.count("warning"), 1);
        EXPECT_EQ(platform.count("yesno"), 0);
        EXPECT_NE(platform.last("warning")->text.find(path.toStdString()), std::string::npos);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(bytes_of(path.toStdString() + ".unlesbar"), QByteArray(content));
        EXPECT_EQ(tool.model.boxes.size(), 1u);
    }
}

TEST_F(RecoveryTest, InstancesRunningSideBySideNeverOfferEachOthersSnapshots) {
    edit();
    tick(1000);
    tick(30000);
    ASSERT_TRUE(exists(snapshot()));

    ScriptedPlatform other_platform;
    // If the question came up by mistake, this yes would load the snapshot, and the box check
    // below would fail too.
    other_platform.yes_no_answers = {true};
    ValueStreamTool other(other_platform);
    Recovery other_recovery(other, folder, "zweite", 30);
    other_recovery.offer_at_start();
    EXPECT_EQ(other_platform.count("yesno"), 0);
    EXPECT_TRUE(other.model.boxes.empty());
    EXPECT_TRUE(exists(snapshot()));

    // Nor its own: an instance never offers the snapshot it writes itself.
    recovery->offer_at_start();
    EXPECT_EQ(platform.count("yesno"), 0);

    // The lock of an instance that ended without a snapshot goes at the next
    // start; the running instances keep theirs.
    const QString dead = QDir(QString::fromStdString(folder)).filePath("beendet.lock");
    QFile lock(dead);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The last two lines are the application and host name of this process, so the lock looks like
    // one left by the same program on the same machine.
    lock.write("2147483000\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    Recovery third(other, folder, "dritte", 30);
    third.offer_at_start();
    EXPECT_FALSE(QFile::exists(dead));
    // Clearing up must tell the two locks apart: losing ich.lock would make the snapshot of a
    // running instance look abandoned.
    EXPECT_TRUE(QFile::exists(QDir(QString::fromStdString(folder)).filePath("ich.lock")));
    EXPECT_TRUE(exists(snapshot()));
}

// A folder where no snapshot can be written: the user is told once, with the
// folder and the reason, while it stays so; and once more when it works again.
TEST(RecoveryOff, AFolderThatTakesNoSnapshotIsToldOnceAndAgainWhenItWorks) {
    test::TempAppData appdata;
    const std::string blocker = appdata.file("Daten");
    ASSERT_TRUE(test::write_one_box_diagram(blocker));  // a file where a folder should be
    // Lies below a regular file, so creating the folder must fail.
    const std::string folder = blocker + "/Wiederherstellung";
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    tool.canvas.set_viewport_size(1600, 1000);
    Recovery recovery(tool, folder, "ich", 2);
    auto tick = [&](std::int64_t ms) {
        const bool changed = recovery.tick(ms);
        recovery.wait_for_write();
        return changed;
    };

    // True without any edit: the first poll finds the folder unusable, switches off and shows the
    // warning.
    EXPECT_TRUE(tick(0));  // off from the start: the folder cannot be made
    EXPECT_TRUE(recovery.off());
    ASSERT_EQ(platform.count("warning"), 1);
    EXPECT_EQ(platform.last("warning")->title, "Warnung");
    EXPECT_NE(platform.last("warning")->text.find(folder), std::string::npos);
    EXPECT_NE(platform.last("warning")->text.find("Der Ordner kann nicht angelegt werden."), std::string::npos);

    // Each failed snapshot after an edit: still off, not told again.
    for (std::int64_t t = 1000; t <= 12000; t += 1000) {
        test::add_box(tool, "produktion", 100 + 10 * t / 100, 600);
        tick(t);
    }
    EXPECT_TRUE(recovery.off());
    EXPECT_EQ(platform.count("warning"), 1);
    EXPECT_EQ(platform.count("info"), 0);

    // The folder can be written again: the next snapshot turns it back on.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(blocker)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    bool changed = false;
    // No new edit is needed, as the earlier ones are still unsaved. tick(t) stands before the ||,
    // so every poll runs even after changed has become true.
    for (std::int64_t t = 13000; t <= 16000; t += 1000) changed = tick(t) || changed;
    EXPECT_TRUE(changed);
    EXPECT_FALSE(recovery.off());
    EXPECT_TRUE(exists(recovery.snapshot_path()));
    ASSERT_EQ(platform.count("info"), 1);
    EXPECT_EQ(platform.last("info")->title, "Hinweis");
    EXPECT_NE(platform.last("info")->text.find(folder), std::string::npos);
    EXPECT_EQ(platform.count("warning"), 1);
    recovery.discard();
}
