// The durable write behind every save: what it leaves on the disk, and what
// it tells the user when it cannot write.
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace quom;

namespace {

std::string read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

}  // namespace

TEST(DurableFile, TheCausesAUserCanActOnAreNamedInGerman) {
    const std::string full = "Auf dem Datenträger ist nicht genügend Speicherplatz frei.";
    const std::string denied = "Keine Schreibberechtigung für diesen Ordner.";
    EXPECT_EQ(write_error_text(ENOSPC), full);
    EXPECT_EQ(write_error_text(EDQUOT), full);
    EXPECT_EQ(write_error_text(EACCES), denied);
    EXPECT_EQ(write_error_text(EPERM), denied);
    EXPECT_EQ(write_error_text(EROFS), denied);
    EXPECT_EQ(write_error_text(ENOENT), std::strerror(ENOENT));  // the system's own words otherwise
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
    EXPECT_EQ(*failed, std::strerror(EISDIR));
    EXPECT_FALSE(write_file_durably(dir.filePath("fehlt/karte.quom").toStdString(), "x") == std::nullopt);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"karte.quom"});
}
