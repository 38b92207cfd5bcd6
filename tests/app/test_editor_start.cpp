// The editor's command line: what it prints and ends with before any window,
// and which file it opens.
#include "app/EditorStart.h"
#include "platform/ScriptedPlatform.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace quom;

// Runs the parser on its own, without a process or window. Among the cases: an option that ends
// the program wins over a file named with it, and after "--" everything is a file, even
// "--version".
TEST(EditorStart, ReadsTheCommandLine) {
    struct Case {
        QStringList args;
        // -1 means the program goes on to open its window; 0 and 2 end it, with 2 for a wrong
        // call.
        int exit_code;
        const char* out_start;
        const char* err_start;
        QString file;
        // The files after the first one, in the order given.
        QStringList ignored;
    };
    const Case cases[] = {
        {{"--version"}, 0, "QUOM-Wertstrom-Tool 2.40\n", "", "", {}},
        {{"-v"}, 0, "QUOM-Wertstrom-Tool 2.40\n", "", "", {}},
        {{"--help"}, 0, "Aufruf: quom-wertstrom-tool [OPTIONEN] [--] [DATEI.quom]\n", "", "", {}},
        {{"-h", "karte.quom"}, 0, "Aufruf: ", "", "", {}},
        {{"--bunt", "karte.quom"}, 2, "", "Fehler: unbekannte Option \"--bunt\".\nAufruf: ", "", {}},
        {{}, -1, "", "", "", {}},
        {{"karte.quom"}, -1, "", "", "karte.quom", {}},
        {{"karte.quom", "b.quom", "c.png"}, -1, "", "", "karte.quom", {"b.quom", "c.png"}},
        {{"--", "-karte.quom"}, -1, "", "", "-karte.quom", {}},
        {{"--", "--version"}, -1, "", "", "--version", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The program's name goes first, as in a real argument list, and must not be taken for a
        // file.
        const EditorCall call = read_editor_call(QStringList{"quom-wertstrom-tool"} + c.args);
        EXPECT_EQ(call.exit_code, c.exit_code);
        // rfind with position 0 tests for a beginning. An empty beginning fits any text, so the
        // next check demands that the output is empty exactly when none is expected.
        EXPECT_EQ(call.out.rfind(c.out_start, 0), 0u) << call.out;
        EXPECT_EQ(call.out.empty(), !*c.out_start) << call.out;
        EXPECT_EQ(call.err.rfind(c.err_start, 0), 0u) << call.err;
        EXPECT_EQ(call.err.empty(), !*c.err_start) << call.err;
        EXPECT_EQ(call.file, c.file);
        EXPECT_EQ(call.ignored, c.ignored);
    }
}

TEST(EditorStart, NamesTheFilesItDidNotOpenInAHint) {
    ScriptedPlatform platform;
    tell_ignored_files(platform, {});
    // With nothing ignored, no message may appear at all.
    EXPECT_EQ(platform.count("info"), 0);
    tell_ignored_files(platform, {"b.quom"});
    ASSERT_EQ(platform.count("info"), 1);
    EXPECT_EQ(platform.last("info")->title, "Hinweis");
    EXPECT_EQ(platform.last("info")->text, "Es wird nur eine Datei geöffnet. Nicht geöffnet wurde:\nb.quom");
    tell_ignored_files(platform, {"b.quom", "/tmp/c d.quom"});
    // Two files turn "wurde" into "wurden", and each path has its own line, unquoted even with a
    // space in it.
    EXPECT_EQ(platform.last("info")->text, "Es wird nur eine Datei geöffnet. Nicht geöffnet wurden:\nb.quom\n/tmp/c d.quom");
}

// The real program answers before it opens a window, with no display at all.
TEST(EditorStart, TheProgramAnswersHelpVersionAndUnknownOptionsWithoutAWindow) {
    struct Case {
        QStringList args;
        int code;
        // Only beginnings are compared, so the help text can grow without touching this table.
        QByteArray out_start, err_start;
    };
    const Case cases[] = {
        {{"--version"}, 0, "QUOM-Wertstrom-Tool 2.40\n", ""},
        {{"--help"}, 0, "Aufruf: quom-wertstrom-tool", ""},
        {{"--bunt"}, 2, "", "Fehler: unbekannte Option \"--bunt\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables no display can be found, so help and version must be answered
        // before the window system is needed. The wrong option keeps the environment it was given.
        if (c.code == 0) {
            env.remove("QT_QPA_PLATFORM");
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
        }
        p.setProcessEnvironment(env);
        p.start(QUOM_APP_PATH, c.args);
        // Also false if the program could not be started, so the exit code below is read only from
        // a run that ended.
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code);
        const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
        EXPECT_TRUE(out.startsWith(c.out_start)) << out.toStdString();
        EXPECT_EQ(out.isEmpty(), c.out_start.isEmpty()) << out.toStdString();
        // Looks anywhere in the error output, so other lines printed there, before or after, do
        // not disturb the check.
        EXPECT_TRUE(err.contains(c.err_start)) << err.toStdString();
    }
}
