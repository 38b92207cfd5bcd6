/*
 * Starts the quom-cli binary as a child process and judges it from outside: by exit code, by the
 * text on its two output streams and by the files it leaves behind. Cli::run starts the program,
 * waits for it and returns an Outcome; the last test drives QProcess itself because it needs a
 * shorter time limit. Inputs come from the fixture folders or are written into the test's
 * temporary directory, which also receives the outputs. Message texts are compared literally, so a
 * reworded message in the program needs the same change here.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// parent_path drops the last component, so a fixture directory /src/tests/fixtures gives
// /src/tests/export/data/<name>. This needs QUOM_FIXTURE_DIR without a trailing slash, since
// parent_path would then remove only the slash.
std::string export_data(const std::string& name) {
    // From the fixture directory's absolute path: __FILE__ may be relative
    // to the build directory (a compiler cache rewrites it), and ctest runs
    // the tests elsewhere.
    return (std::filesystem::path(QUOM_FIXTURE_DIR).parent_path() / "export" / "data" / name).string();
}

struct Outcome {
    // Stays -1 when the program did not start, ran into the time limit or crashed, so none of
    // these can pass for an expected code of 0, 1 or 2.
    int code = -1;
    std::string out, err;
};

// Runs the real quom-cli with its own user data directory.
struct Cli : ::testing::Test {
    quom::test::TempAppData appdata;
    // GoogleTest builds a new fixture object for each test, so file names may repeat between tests
    // without clashing.
    QTemporaryDir dir;

    // `file_size_limit`: writes beyond it fail, as on a disk that fills up.
    Outcome run(const QStringList& args, bool with_platform_variable = true, rlim_t file_size_limit = 0) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed from the child's copy of the environment only; the test process keeps its own
        // setting.
        if (!with_platform_variable) env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        // 0 means no limit. The modifier runs in the child between fork and exec, so the limit
        // never applies to the test process.
        if (file_size_limit)
            p.setChildProcessModifier([file_size_limit] {
                // Going over the limit raises SIGXFSZ, which ends a process by default. An ignored
                // signal stays ignored across exec, so the program sees a failing write instead
                // and can report it.
                std::signal(SIGXFSZ, SIG_IGN);
                // The current limits are read first so that the hard limit is passed back
                // unchanged and only the soft one is lowered.
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = file_size_limit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        p.start(QStringLiteral(QUOM_CLI_PATH), args);
        Outcome r;
        // Also false when the program could not be started. After a timeout the QProcess
        // destructor kills the child on return, so no process outlives the call.
        if (!p.waitForFinished(120000)) return r;
        // exitCode() means something only after a normal exit, so a crash is mapped to -1.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    // Only builds the path, nothing is created; tests also use it for files that must not exist.
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Replaces an existing file of that name. The QFile closes on return, so the bytes are on disk
    // before a caller starts the program. EXPECT is used because ASSERT works only in functions
    // returning void.
    QString write_file(const char* name, const std::string& text) const {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return file(name);
    }
};

// What check prints for every_box_type.quom after the "Datei:" line, which is left out because it
// holds the path. The numbers belong to that fixture and change with it; 12 docked ends are both
// ends of its 6 connectors.
const std::string SUMMARY_TAIL =
    "Kästchen: 10\n"
    "Kreiskästchen (Knotenpunkte und Marker): 6\n"
    "Rauten: 0\n"
    "Verbinder: 6\n"
    "Rahmen: 0\n"
    "Swimlanes: 0\n"
    "Mäander: 0\n"
    "Mäander-Summen: 0\n"
    "angedockte Verbinder-Enden: 12\n"
    "fixierte Marker: 2\n";

}  // namespace

TEST_F(Cli, CheckSummarizesAFileOrReportsItsRefusalInOneLine) {
    const std::string fixture = export_data("every_box_type.quom");
    Outcome ok = run({QStringLiteral("check"), QString::fromStdString(fixture)});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "Datei: " + fixture + "\n" + SUMMARY_TAIL);
    EXPECT_EQ(ok.err, "");

    struct Case {
        QString path;
        const char* reason;
    };
    // The truncated text is 25 characters long, its last "[" standing in column 25, so the
    // reported break is one past it, in column 26.
    const Case refused[] = {
        {QString::fromStdString(quom::test::fixture_path("persistence/version_99.quom")), "Unbekannte JSON-Speicher-Version"},
        {write_file("kaputt.quom", "{\"version\": 4, \"boxes\": ["), "Die Datei ist unvollständig: sie bricht in Zeile 1, Spalte 26 ab."},
        {QString::fromStdString(quom::test::fixture_path("persistence/fuzz/deep_nesting.quom")), "zu tief verschachtelt"},
        {file("gibt-es-nicht.quom"), "konnte nicht geöffnet werden"},
    };
    for (const Case& c : refused) {
        Outcome r = run({QStringLiteral("check"), c.path});
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        // Must come before the one-line check: for an empty string size() - 1 wraps around to
        // npos, which is also what find returns, and the comparison would hold.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

TEST_F(Cli, PngAndXlsxExportHeadless) {
    const QString fixture = QString::fromStdString(export_data("every_box_type.quom"));
    // Without QT_QPA_PLATFORM the program picks the offscreen platform itself.
    Outcome png = run({QStringLiteral("png"), fixture, file("bild.png")}, false);
    EXPECT_EQ(png.code, 0) << png.err;
    const QImage img(file("bild.png"));
    // Stops here if the file is no readable image, since the size and pixel checks need one.
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(img.width(), 1000);
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));

    Outcome xlsx = run({QStringLiteral("xlsx"), fixture, file("tabellen.xlsx")});
    EXPECT_EQ(xlsx.code, 0) << xlsx.err;
    QFile book(file("tabellen.xlsx"));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.read(2), QByteArray("PK"));  // a zip package

    // Nothing to export: one error line, no file; the drawing exports all
    // give the PNG export's reason.
    const QString empty = write_file("leer.quom", "{\"version\": 4}");
    // All four commands share one output name, so a file left by any of them fails the check at
    // the end of its own round.
    for (const char* command : {"png", "pdf", "svg", "xlsx"}) {
        Outcome r = run({QString::fromLatin1(command), empty, file("leer.out")});
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        if (std::string(command) != "xlsx") {
            EXPECT_EQ(r.err, "Fehler: Keine Elemente zum Exportieren vorhanden.\n") << command;
        }
        EXPECT_FALSE(QFile::exists(file("leer.out"))) << command;
    }
    // The folder "fehlt" is never created, so the output file cannot be opened.
    Outcome unwritable = run({QStringLiteral("xlsx"), fixture, file("fehlt/tabellen.xlsx")});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_NE(unwritable.err.find("Fehler: "), std::string::npos);
}

TEST_F(Cli, PdfAndSvgExportHeadless) {
    const QString fixture = QString::fromStdString(export_data("every_box_type.quom"));
    Outcome pdf = run({QStringLiteral("pdf"), fixture, file("bild.pdf")});
    EXPECT_EQ(pdf.code, 0) << pdf.err;
    EXPECT_EQ(pdf.out, "PDF erfolgreich gespeichert: " + file("bild.pdf").toStdString() + "\n");
    EXPECT_EQ(pdf.err, "");  // no progress into a pipe
    QFile doc(file("bild.pdf"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    EXPECT_EQ(doc.read(5), QByteArray("%PDF-"));

    Outcome svg = run({QStringLiteral("svg"), fixture, file("bild.svg")});
    EXPECT_EQ(svg.code, 0) << svg.err;
    QFile drawing(file("bild.svg"));
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    // Searched for anywhere in the file, because an XML declaration comes before the svg element.
    EXPECT_TRUE(drawing.readAll().contains("<svg"));

    Outcome unwritable = run({QStringLiteral("pdf"), fixture, file("fehlt/bild.pdf")});
    EXPECT_EQ(unwritable.code, 1);
    // rfind with position 0 tries only the start of the string, so this is a prefix test; the
    // system's own reason may follow the colon.
    EXPECT_EQ(unwritable.err.rfind("Fehler: Die PDF-Datei konnte nicht geschrieben werden:", 0), 0u) << unwritable.err;
}

TEST_F(Cli, ResaveWritesAFileThatReadsBackTheSame) {
    const QString fixture = QString::fromStdString(export_data("every_box_type.quom"));
    Outcome r = run({QStringLiteral("resave"), fixture, file("neu.quom")});
    ASSERT_EQ(r.code, 0) << r.err;
    Outcome check = run({QStringLiteral("check"), file("neu.quom")});
    EXPECT_EQ(check.code, 0) << check.err;
    // Compared through the summary: the counts must match those of the original, not the bytes.
    // Only the path in the first line differs.
    EXPECT_EQ(check.out, "Datei: " + file("neu.quom").toStdString() + "\n" + SUMMARY_TAIL);
}

TEST_F(Cli, CommandLine) {
    struct Case {
        QStringList args;
        int code;
        const char* out_start;  // standard output begins so ("" : stays empty)
        const char* err_start;  // standard error begins so
    };
    const QString example = QString::fromStdString(export_data("every_box_type.quom"));
    // Code 2 stands for a wrong command line, 1 for a file that could not be handled, 0 for
    // success. "a.quom" need not exist, as these calls are refused for their arguments.
    const Case cases[] = {
        {{"--version"}, 0, "QUOM-Wertstrom-Tool 2.40\n", ""},
        {{"-v"}, 0, "QUOM-Wertstrom-Tool 2.40\n", ""},
        {{"--help"}, 0, "Aufruf:\n  quom-cli check DATEI.quom ", ""},
        {{"-h"}, 0, "Aufruf:\n", ""},
        {{"help"}, 0, "Aufruf:\n", ""},
        {{}, 2, "", "Fehler: kein Befehl angegeben.\nAufruf:\n"},
        {{"drucken", "a.quom"}, 2, "", "Fehler: unbekannter Befehl \"drucken\".\nAufruf:\n"},
        {{"png", "a.quom"}, 2, "", "Fehler: falsche Anzahl von Argumenten für \"png\".\nAufruf:\n"},
        {{"check", example, "zuviel.quom"}, 2, "", "Fehler: falsche Anzahl von Argumenten für \"check\"."},
        {{"--bunt", "check", example}, 2, "", "Fehler: unbekannte Option \"--bunt\".\nAufruf:\n"},
        {{"check", "-x", example}, 2, "", "Fehler: unbekannte Option \"-x\".\nAufruf:\n"},
        // After `--` a name beginning with a dash is a file name.
        {{"check", "--", "-fehlt.quom"}, 1, "", "Fehler: "},
        {{"--", "check", example}, 0, "Datei: ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        Outcome r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out.rfind(c.out_start, 0), 0u) << r.out;
        // An empty prefix matches any text, so a stream that must stay silent needs this exact
        // comparison.
        if (!*c.out_start) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
        if (!*c.err_start) {
            EXPECT_EQ(r.err, "");
        }
    }
    // The table checks only the "Fehler: " prefix; the name in the message shows that the argument
    // after "--" was really taken as a file.
    Outcome missing = run({"check", "--", "-fehlt.quom"});
    EXPECT_NE(missing.err.find("-fehlt.quom"), std::string::npos) << missing.err;
    // The help names every command with its arguments, the options and the exit codes.
    const std::string help = run({"--help"}).out;
    for (const char* part : {"quom-cli png DATEI.quom AUSGABE.png", "quom-cli pdf DATEI.quom AUSGABE.pdf",
                             "quom-cli svg DATEI.quom AUSGABE.svg", "quom-cli xlsx DATEI.quom AUSGABE.xlsx",
                             "quom-cli resave DATEI.quom AUSGABE.quom", "-v, --version", "Rückgabewerte:", "  2   "})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

// A user's file reached through a link in another folder: the link stays, its
// target gets the new bytes, and a write that fails leaves the old ones.
TEST_F(Cli, SavesAndExportsWriteTheTargetOfALink) {
    const QString fixture = QString::fromStdString(export_data("every_box_type.quom"));
    struct Case {
        const char* command;
        QByteArray start;  // how the new file begins
    };
    // The command doubles as the file extension below, so each case works on a name of its own,
    // such as karte.png. In "\x89PNG" the hex escape ends before the P, which is no hex digit.
    const Case cases[] = {{"resave", "{"}, {"png", "\x89PNG"}, {"pdf", "%PDF-"}, {"svg", "<?xml"}, {"xlsx", "PK"}};
    ASSERT_TRUE(QDir(dir.path()).mkpath("Ablage") && QDir(dir.path()).mkpath("Arbeit"));
    const QString old_bytes = QStringLiteral("alter Inhalt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const QString name = QStringLiteral("karte.") + c.command;
        const QString target = dir.filePath("Ablage/" + name), link = dir.filePath("Arbeit/" + name);
        QFile::remove(target);
        QFile::remove(link);
        write_file(("Ablage/" + name).toUtf8().constData(), old_bytes.toStdString());
        // A relative link is resolved from the folder it lies in, so from Arbeit the path
        // ../Ablage/karte.png leads to the target.
        ASSERT_TRUE(QFile::link("../Ablage/" + name, link));

        // A write cut off after a few bytes: an error, the old bytes, no leftovers.
        Outcome cut = run({QString::fromLatin1(c.command), fixture, link}, true, 200);
        // The run was limited to 200 bytes per file, less than any of these outputs needs. Code 1
        // rather than -1 shows that the program noticed the failed write itself and ended
        // normally.
        EXPECT_EQ(cut.code, 1) << cut.out;
        EXPECT_NE(cut.err.find("Fehler: "), std::string::npos) << cut.err;
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), old_bytes.toUtf8());
        kept.close();

        Outcome r = run({QString::fromLatin1(c.command), fixture, link});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().startsWith(c.start));
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        // filter keeps entries that contain the name, so a temporary file such as ".karte.png.tmp"
        // would be counted too; Hidden is needed to list it. The one allowed entry is the link
        // here and its target in Ablage.
        EXPECT_EQ(QDir(dir.filePath("Arbeit")).entryList(all).filter(name).size(), 1);
        EXPECT_EQ(QDir(dir.filePath("Ablage")).entryList(all).filter(name).size(), 1)
            << QDir(dir.filePath("Ablage")).entryList(all).join(' ').toStdString();
    }
}

// Devices, pipes, sockets and folders are refused at once; a pipe nobody
// writes into is never waited on. The run is bounded: a waiting program is
// killed after ten seconds and the test fails.
TEST_F(Cli, EveryCommandRefusesWhatIsNoRegularFileAtOnce) {
    const QString fifo = file("pipe.quom");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString socket_path = file("socket.quom");
    // bind alone creates the socket's entry in the file system; nobody has to listen, since only
    // the kind of file matters.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.toLocal8Bit().constData());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const QString folder = file("ordner.quom");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = file("zero.quom");
    // The link's own name looks like an ordinary drawing, so the refusal has to depend on what it
    // points to. Reading /dev/zero would never reach an end.
    ASSERT_EQ(::symlink("/dev/zero", link.toLocal8Bit().constData()), 0);

    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {QStringLiteral("/dev/zero"), "Das ist ein Gerät, keine Datei."},
        {link, "Das ist ein Gerät, keine Datei."},
        {fifo, "Das ist eine benannte Pipe (FIFO), keine Datei."},
        {socket_path, "Das ist ein Socket, keine Datei."},
        {folder, "Das ist ein Ordner, keine Datei."},
    };
    for (const char* command : {"check", "png", "resave"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.path.toStdString());
            QStringList args{QString::fromLatin1(command), c.path};
            // check takes a single file; a second argument would end in code 2 before the path is
            // looked at.
            if (std::string(command) != "check") args << file("aus.out");
            // run() would wait up to two minutes, too long to tell a refusal at once from a
            // blocked program.
            QProcess p;
            p.start(QStringLiteral(QUOM_CLI_PATH), args);
            if (!p.waitForFinished(10000)) {
                p.kill();
                // Collects the killed child before the next case; its exit code says nothing, so
                // the remaining checks are skipped.
                p.waitForFinished();
                ADD_FAILURE() << "quom-cli waited";
                continue;
            }
            EXPECT_EQ(p.exitCode(), 1);
            const std::string err = p.readAllStandardError().toStdString();
            EXPECT_NE(err.find(c.reason), std::string::npos) << err;
            EXPECT_FALSE(QFile::exists(file("aus.out")));
        }
    }
    ::close(sock);
}
