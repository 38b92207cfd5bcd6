// The real program, killed without warning after an edit: the user's file
// stays as it was and the next start recovers the edit.
#include "persistence/FileFormat.h"
#include "session/Recovery.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// An unreadable file gives an empty array, so a user file that has vanished differs from the
// original content.
QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(RecoveryProcess, KilledProgramLeavesTheFileAloneAndTheNextStartRecoversTheEdit) {
    test::TempAppData appdata;
    const QString user_dir = QString::fromStdString(appdata.file("Projekte"));
    QDir().mkpath(user_dir);
    const QString user_file = user_dir + "/Linie3.quom";
    ASSERT_TRUE(test::write_one_box_diagram(user_file.toStdString()));
    const QByteArray original = bytes_of(user_file);
    const QDir folder(QString::fromStdString(appdata.file("QUOM-Wertstrom-Tool/Wiederherstellung")));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program gets the same temporary app data as this test, which is how its snapshot lands
    // in the folder watched here. It needs no display, and saving every 2 s brings the snapshot
    // well within the 30 s limit.
    env.insert("APPDATA", QString::fromStdString(appdata.path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUOM_AUTOSAVE_SECONDS", "2");
    program.setProcessEnvironment(env);
    program.start(QUOM_EDIT_AT_START_PATH, {user_file});
    ASSERT_TRUE(program.waitForStarted(10000));

    QStringList snapshots;
    // Looks every 100 ms and stops at the first snapshot or at the deadline.
    for (QDeadlineTimer deadline(30000); snapshots.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        snapshots = folder.entryList({"*.quom"}, QDir::Files);
    ASSERT_EQ(snapshots.size(), 1) << "no snapshot within 30 s";
    // Shows that the snapshot comes from a live session and that the kill ends it, not an earlier
    // exit.
    ASSERT_EQ(program.state(), QProcess::Running);
    program.kill();  // SIGKILL
    ASSERT_TRUE(program.waitForFinished(10000));

    EXPECT_EQ(bytes_of(user_file), original);
    // Nothing else, such as a temporary file, may be left beside the user's file.
    EXPECT_EQ(QDir(user_dir).entryList(QDir::Files), QStringList{"Linie3.quom"});

    // The next start, with the shell's platform answering "Ja".
    ScriptedPlatform platform;
    platform.yes_no_answers = {true};
    ValueStreamTool tool(platform);
    Recovery recovery(tool, folder.path().toStdString(), "neu", 2);
    recovery.offer_at_start();
    ASSERT_EQ(platform.count("yesno"), 1);
    EXPECT_TRUE(platform.last("yesno")->text.starts_with("Der Wertstrom »Linie3.quom« vom "));
    // One box from the file and one from the edit that was never saved.
    EXPECT_EQ(tool.model.boxes.size(), 2u);
    EXPECT_EQ(tool.shell.current_filename, user_file.toStdString());
    EXPECT_TRUE(recovery.unsaved());
    // The dead session's snapshot has given way to one under the new session's name, so the
    // recovered edit, still unsaved, stays protected.
    EXPECT_EQ(folder.entryList({"*.quom"}, QDir::Files), QStringList{"neu.quom"});
    recovery.discard();
}
