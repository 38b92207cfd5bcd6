// The durable write behind every save: what it leaves on the disk, and what
// it tells the user when it cannot write.
#include "platform/DurableFile.h"
#include "platform/FileMessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quom;

namespace {

std::string read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

std::string link_text(const QString& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.toLocal8Bit().constData(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

// A user's map reached through a link in another folder, by a relative
// target as `ln -s ../Ablage/karte.quom` makes it.
struct LinkedFile {
    QTemporaryDir dir;
    QString target, link;
    LinkedFile() {
        QDir(dir.path()).mkpath("Ablage");
        QDir(dir.path()).mkpath("Arbeit");
        target = dir.filePath("Ablage/karte.quom");
        link = dir.filePath("Arbeit/karte.quom");
        EXPECT_FALSE(write_file_durably(target.toStdString(), "alt"));
        EXPECT_EQ(::symlink("../Ablage/karte.quom", link.toLocal8Bit().constData()), 0);
    }
    // The link is still the same link, and nothing else lies in either folder.
    void expect_untouched_link() const {
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(link_text(link), "../Ablage/karte.quom");
        EXPECT_EQ(QDir(dir.filePath("Arbeit")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"karte.quom"});
        EXPECT_EQ(QDir(dir.filePath("Ablage")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"karte.quom"});
    }
};

// Writes beyond `bytes` fail with EFBIG, as a full disk or a cut in the
// middle of the write would leave it; restored when it goes.
struct FileSizeLimit {
    rlimit before{};
    void (*handler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
};

}  // namespace

TEST(DurableFile, TheCausesAUserCanActOnAreNamedInGerman) {
    const std::string full = "Auf dem Datenträger ist nicht genügend Speicherplatz frei.";
    const std::string denied = "Keine Schreibberechtigung für diesen Ordner.";
    EXPECT_EQ(write_error_text(ENOSPC), full);
    EXPECT_EQ(write_error_text(EDQUOT), full);
    EXPECT_EQ(write_error_text(EACCES), denied);
    EXPECT_EQ(write_error_text(EPERM), denied);
    EXPECT_EQ(write_error_text(EROFS), "Der Datenträger ist schreibgeschützt.");
    EXPECT_EQ(write_error_text(ENOENT), "Der Ordner ist nicht vorhanden.");  // never the system's English
}

TEST(DurableFile, ReplacesTheTargetKeepingItsPermissionsAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("karte.quom");
    ASSERT_FALSE(write_file_durably(path.toStdString(), "alt"));
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0640), 0);

    EXPECT_FALSE(write_file_durably(path.toStdString(), "neu"));
    EXPECT_EQ(read_file(path), "neu");
    struct stat st {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"karte.quom"});

    // A target that cannot be replaced keeps its content; no temporary file stays.
    QDir(dir.path()).mkdir("ordner.quom");
    const auto failed = write_file_durably(dir.filePath("ordner.quom").toStdString(), "neu");
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, "Das ist ein Ordner, keine Datei.");
    EXPECT_FALSE(write_file_durably(dir.filePath("fehlt/karte.quom").toStdString(), "x") == std::nullopt);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"karte.quom"});
}

TEST(DurableFile, ASaveThroughALinkWritesItsTargetAndKeepsTheLink) {
    LinkedFile files;
    EXPECT_EQ(save_target(files.link.toStdString()), files.target.toStdString());
    EXPECT_FALSE(write_file_durably(files.link.toStdString(), "neu"));
    EXPECT_EQ(read_file(files.target), "neu");
    files.expect_untouched_link();

    // A chain of links ends at the same file; a link to a file not yet there creates it.
    const QString second = files.dir.filePath("zweite.quom");
    ASSERT_EQ(::symlink(files.link.toLocal8Bit().constData(), second.toLocal8Bit().constData()), 0);
    EXPECT_FALSE(write_file_durably(second.toStdString(), "über zwei"));
    EXPECT_EQ(read_file(files.target), "über zwei");
    const QString dangling = files.dir.filePath("neu.quom");
    ASSERT_EQ(::symlink("Ablage/neu.quom", dangling.toLocal8Bit().constData()), 0);
    EXPECT_FALSE(write_file_durably(dangling.toStdString(), "erstmals"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(read_file(files.dir.filePath("Ablage/neu.quom")), "erstmals");

    // Links in a circle are refused rather than replaced.
    const QString a = files.dir.filePath("a.quom"), b = files.dir.filePath("b.quom");
    ASSERT_EQ(::symlink("b.quom", a.toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("a.quom", b.toLocal8Bit().constData()), 0);
    EXPECT_EQ(write_file_durably(a.toStdString(), "x"), std::optional<std::string>(system_error_text(ELOOP, FileAccess::Write)));
    EXPECT_TRUE(QFileInfo(a).isSymLink());
    EXPECT_TRUE(QFileInfo(b).isSymLink());
}

TEST(DurableFile, AnInterruptedSaveThroughALinkLeavesTheOldBytes) {
    LinkedFile files;
    const std::string large(64 * 1024, 'x');
    {
        FileSizeLimit limit(4096);
        EXPECT_TRUE(write_file_durably(files.link.toStdString(), large));

        // As the exports stream: piece by piece, not looking at each result.
        QSaveFile file(files.link);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (std::size_t at = 0; at < large.size(); at += 1000) file.write(large.data() + at, 1000);
        EXPECT_TRUE(commit_durably(file));
    }
    EXPECT_EQ(read_file(files.target), "alt");
    files.expect_untouched_link();
}

TEST(DurableFile, AQSaveFileCommittedDurablyWritesTheLinksTarget) {
    LinkedFile files;
    QSaveFile file(files.link);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("neu");
    EXPECT_EQ(commit_durably(file), std::nullopt);
    EXPECT_EQ(read_file(files.target), "neu");
    files.expect_untouched_link();
}

namespace {

void make_file(const QString& path, const char* text, bool old = true) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    if (!old) return;
    // Written by a run before this one.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0);
}

}  // namespace

// Temporary files of saves cut off by a kill are recognised by their name and
// removed; a write still running (its lock held), one made after this process
// started, and every other file stay, look-alikes included.
TEST(DurableFile, StaleTemporaryFilesOfOursAreRemovedAndNothingElse) {
    QTemporaryDir dir;
    auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    EXPECT_TRUE(is_our_temp_file_name(".karte.quom.quomtmp-a1B2c3"));
    make_file(at(".karte.quom.quomtmp-a1B2c3"), "abgebrochen");
    make_file(at(".karte.quom.quomtmp-Locked"), "schreibt noch");
    const int writer = ::open(at(".karte.quom.quomtmp-Locked").toLocal8Bit().constData(), O_RDONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    make_file(at(".karte.quom.quomtmp-Fresh1"), "gerade eben", false);
    const QStringList kept = {"karte.quom", ".karte.quom.XXp2Qa", ".karte.quom.quomtmp-abc", "karte.quom.quomtmp-abcdef",
                              ".karte.quom.quomtmp-abcdefg", ".karte.quom.quomtmp-ab_d-f"};
    for (const QString& name : kept) make_file(dir.filePath(name), "fremd");
    // A link with our name, and what it points at, stay; so does a folder.
    make_file(at("ziel"), "Ziel");
    ASSERT_EQ(::symlink("ziel", at(".link.quom.quomtmp-Link01").toLocal8Bit().constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(".ordner.quom.quomtmp-Dir001"));

    EXPECT_EQ(remove_stale_temp_files(dir.path().toStdString()), 1u);
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_FALSE(left.contains(".karte.quom.quomtmp-a1B2c3"));
    for (const QString& name : kept + QStringList{".karte.quom.quomtmp-Locked", ".karte.quom.quomtmp-Fresh1", "ziel",
                                                  ".link.quom.quomtmp-Link01", ".ordner.quom.quomtmp-Dir001"})
        EXPECT_TRUE(left.contains(name)) << name.toStdString();
    ::close(writer);  // the writer is gone: its file goes next time
    EXPECT_EQ(remove_stale_temp_files(dir.path().toStdString()), 1u);

    // A save leaves no temporary file.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    EXPECT_FALSE(write_file_durably(at("karte.quom").toStdString(), "neu"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
}
