/*
 * Checks the list of recently used files and the rule for files dropped on the window, using a
 * real tool whose dialogs are answered from a script. Opening or saving reaches the list through
 * the file_used hook, which the fixture connects to recent.add(); some tests also fill the list by
 * hand. Answers have to be set before the call that asks for them. Afterwards the tests compare
 * how many dialogs were shown, which file is current and what the list holds. The rule for drops
 * is also tested on its own, without a tool.
 */
#include "session/RecentFiles.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace quom;

namespace {

// Members are built in declaration order, and each needs an earlier one: settings takes its path
// from appdata, recent works on settings, tool on platform. Reordering them would hand out objects
// that are not built yet.
struct Desktop : ::testing::Test {
    test::TempAppData appdata;
    QSettings settings{QString::fromStdString(appdata.file("settings.ini")), QSettings::IniFormat};
    RecentFiles recent{settings};
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    Desktop() {
        tool.canvas.set_viewport_size(1600, 1000);
        // The real connection between tool and list: without it, opening and saving would leave
        // recent empty in these tests.
        tool.hooks.file_used = [this](const std::string& path) { recent.add(path); };
    }
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. The
    // path comes back even if writing failed.
    std::string diagram_file(const std::string& name) {
        const std::string path = appdata.file(name);
        EXPECT_TRUE(test::write_one_box_diagram(path));
        return path;
    }
    // Counts down, so the result is in the list's own order, newest first: names(10, 3) gives d10,
    // d9, ... d3, eight paths. It is empty when from is below to.
    std::vector<std::string> names(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i >= to; --i) out.push_back(appdata.file("d" + std::to_string(i) + ".quom"));
        return out;
    }
};

}  // namespace

TEST_F(Desktop, RecentFilesAreNewestFirstWithoutDuplicatesAtMostEightAndKept) {
    // Ten files for eight places: d1 and d2, the oldest, drop out.
    for (int i = 1; i <= 10; ++i) recent.add(appdata.file("d" + std::to_string(i) + ".quom"));
    EXPECT_EQ(recent.paths(), names(10, 3));

    // Opened again: to the front, not twice.
    recent.add(appdata.file("d5.quom"));
    // Built by hand to d5, d10, d9, d8, d7, d6, d4, d3: still eight entries, as d5 only moves.
    std::vector<std::string> expected = names(10, 3);
    std::erase(expected, appdata.file("d5.quom"));
    expected.insert(expected.begin(), appdata.file("d5.quom"));
    EXPECT_EQ(recent.paths(), expected);

    recent.remove(appdata.file("d9.quom"));
    std::erase(expected, appdata.file("d9.quom"));
    // A later run reads the same list from the settings file.
    QSettings again(settings.fileName(), QSettings::IniFormat);
    EXPECT_EQ(RecentFiles(again).paths(), expected);
}

TEST_F(Desktop, RecentFilesIgnoreWhatDoesNotBelongInTheList) {
    // Written past add(), straight under the key, after recent was built: paths() must look at the
    // settings when called. The relative and the empty entry are dropped, and "/a/./b.quom" is the
    // same file as "/a/b.quom", so two of five remain.
    settings.setValue("recent_files", QStringList{"relativ.quom", "", "/a/b.quom", "/a/./b.quom", "/c.quom"});
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{"/a/b.quom", "/c.quom"}));
    // A value of the wrong type counts as an empty list, not as an error.
    settings.setValue("recent_files", 42);
    EXPECT_TRUE(recent.paths().empty());
}

TEST_F(Desktop, OpeningAndSavingRecordTheFileFailuresDoNot) {
    const std::string opened = diagram_file("offen.quom");
    ASSERT_TRUE(tool.open_path(opened));
    const std::string saved = appdata.file("gespeichert.quom");
    // The path the save dialog will return to save_state_as().
    platform.file_answers.push_back(saved);
    ASSERT_TRUE(tool.save_state_as());
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{saved, opened}));

    // Plain save brings the file to the front again.
    tool.set_current_filename(opened);
    tool.save_state();
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{opened, saved}));

    // A refused file and a failed write leave the list alone.
    QFile broken(QString::fromStdString(appdata.file("kaputt.quom")));
    // This file exists and can be read, but its content does not parse, so the refusal comes from
    // the content and not from a missing file.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{kein json");
    broken.close();
    EXPECT_FALSE(tool.open_path(appdata.file("kaputt.quom")));
    // The folders in this path were never created, so the write fails.
    EXPECT_FALSE(tool.write_diagram_file(appdata.file("fehlt/ordner/x.quom")));
    EXPECT_EQ(recent.paths(), (std::vector<std::string>{opened, saved}));
}

TEST_F(Desktop, ChoosingARecentFileAsksLikeOpenAndAMissingOneIsReportedAndRemoved) {
    const std::string file = diagram_file("linie.quom");
    const std::string gone = appdata.file("weg.quom");
    recent.add(file);
    recent.add(gone);
    // Two boxes against the one in the file: the box count shows later whether the diagram was
    // kept (2) or replaced (1).
    test::add_box(tool, "logistik", 400, 100);
    test::add_box(tool, "logistik", 400, 300);

    // Missing: reported, removed, no prompt, the diagram stays.
    EXPECT_FALSE(open_recent_file(tool, recent, gone));
    ASSERT_EQ(platform.count("warning"), 1);
    EXPECT_NE(platform.last("warning")->text.find(gone), std::string::npos);
    EXPECT_EQ(platform.count("open_prompt"), 0);
    EXPECT_EQ(recent.paths(), std::vector<std::string>{file});
    EXPECT_EQ(tool.model.boxes.size(), 2u);

    // Present: the save prompt of "Datei öffnen"; cancelled, nothing changes.
    platform.answers = {Answer::Cancel};
    EXPECT_FALSE(open_recent_file(tool, recent, file));
    EXPECT_EQ(platform.count("open_prompt"), 1);
    EXPECT_EQ(tool.model.boxes.size(), 2u);
    EXPECT_EQ(tool.shell.current_filename, "unbenannt.quom");

    // "Nein": the file replaces the diagram, with no file dialog.
    platform.answers = {Answer::No};
    EXPECT_TRUE(open_recent_file(tool, recent, file));
    // Counts add up over the whole test: one prompt from the cancelled try, one from this.
    EXPECT_EQ(platform.count("open_prompt"), 2);
    EXPECT_EQ(platform.count("open"), 0);
    EXPECT_EQ(tool.model.boxes.size(), 1u);
    EXPECT_EQ(tool.shell.current_filename, file);
    EXPECT_EQ(tool.shell.label_file, "linie.quom");
}

TEST(DropRule, OneLocalDiagramFileOpensEverythingElseIsRefused) {
    struct Case {
        std::vector<std::string> local;
        int non_local;
        bool opens;
        std::string refusal_part;
    };
    // Only the last suffix counts, in any case: LINIE.QUOM passes, a.quom.bak and a bare quom do
    // not. Local and non-local items are counted together, so one of each is already too many,
    // while a single non-local item gets its own message.
    const Case cases[] = {
        {{"/tmp/Linie 3.quom"}, 0, true, ""},
        {{"/tmp/LINIE.QUOM"}, 0, true, ""},
        {{"/tmp/bild.png"}, 0, false, "Nur QUOM-Wertstrom-Dateien (*.quom) können geöffnet werden:\nbild.png"},
        {{"/tmp/quom"}, 0, false, "(*.quom)"},
        {{"/tmp/a.quom.bak"}, 0, false, "a.quom.bak"},
        {{"/tmp/a.quom", "/tmp/b.quom"}, 0, false, "genau eine"},
        {{"/tmp/a.quom"}, 1, false, "genau eine"},
        {{}, 1, false, "auf diesem Rechner"},
        {{}, 0, false, "genau eine"},
    };
    for (const Case& c : cases) {
        const DropVerdict v = judge_drop(c.local, c.non_local);
        SCOPED_TRACE(c.local.empty() ? std::string("(none)") : c.local.front());
        // Exactly one of the two fields is filled: a path to open or a reason for refusing.
        EXPECT_EQ(!v.open_path.empty(), c.opens);
        EXPECT_EQ(v.refusal.empty(), c.opens);
        if (c.opens) EXPECT_EQ(v.open_path, c.local.front());
        else EXPECT_NE(v.refusal.find(c.refusal_part), std::string::npos) << v.refusal;
    }
    // A folder named like a diagram file is no diagram file.
    test::TempAppData appdata;
    // The name passes the suffix rule, so the refusal can only come from looking at the disk.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(appdata.file("ordner.quom"))));
    EXPECT_FALSE(judge_drop({appdata.file("ordner.quom")}, 0).refusal.empty());
}

TEST_F(Desktop, ADroppedDiagramOpensAfterTheSavePromptOtherFilesOnlyGetAMessage) {
    const std::string file = diagram_file("abgelegt.quom");
    // One box, the same number as in the dropped file, so the checks below tell the two diagrams
    // apart by file name.
    test::add_box(tool, "logistik", 400, 100);

    EXPECT_FALSE(open_dropped_files(tool, {appdata.file("foto.jpg")}));
    EXPECT_EQ(platform.count("warning"), 1);
    EXPECT_EQ(platform.last("warning")->title, "Hinweis");
    EXPECT_EQ(platform.count("open_prompt"), 0);
    EXPECT_EQ(tool.model.boxes.size(), 1u);

    platform.answers = {Answer::Cancel};
    EXPECT_FALSE(open_dropped_files(tool, {file}));
    EXPECT_EQ(platform.count("open_prompt"), 1);
    EXPECT_EQ(tool.shell.current_filename, "unbenannt.quom");

    platform.answers = {Answer::No};
    EXPECT_TRUE(open_dropped_files(tool, {file}));
    EXPECT_EQ(tool.shell.current_filename, file);
    // Neither the refused picture nor the cancelled try left an entry; the one successful open
    // did, through the hook.
    EXPECT_EQ(recent.paths(), std::vector<std::string>{file});
}
