#include "platform/DurableFile.h"

#include "platform/FileMessages.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quom {

std::string write_error_text(int error_number) { return system_error_text(error_number, FileAccess::Write); }

bool is_our_temp_file_name(const std::string& name) {
    // "." + the saved file's name + TEMP_FILE_MARK + six letters or digits.
    const std::string mark = TEMP_FILE_MARK;
    constexpr std::size_t RANDOM = 6;
    if (name.size() < 1 + 1 + mark.size() + RANDOM || name[0] != '.') return false;
    const std::size_t at = name.size() - RANDOM - mark.size();
    if (name.compare(at, mark.size(), mark) != 0) return false;
    for (std::size_t i = name.size() - RANDOM; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

std::string save_target(const std::string& path) {
    // The system gives up after 40 links in a row as well.
    QFileInfo info(QString::fromStdString(path));
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return info.isSymLink() ? std::string() : info.filePath().toStdString();
}

namespace {

// The rename itself is durable once the folder is on the disk; a folder
// that cannot be opened or flushed leaves the file written all the same.
void flush_folder([[maybe_unused]] const std::string& folder) {
#ifndef _WIN32
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

}  // namespace

std::optional<std::string> commit_durably(QSaveFile& file) {
    auto cancelled = [&file](std::string reason) {
        file.cancelWriting();  // the temporary file goes with `file`
        return std::optional<std::string>(std::move(reason));
    };
    if (!file.flush()) return cancelled(file.errorString().toStdString());
#ifndef _WIN32
    // Delayed allocation reports a full disk only here.
    if (::fsync(file.handle()) != 0) return cancelled(write_error_text(errno));
#endif
    if (!file.commit()) return file.errorString().toStdString();
    const std::string target = save_target(file.fileName().toStdString());
    if (!target.empty()) flush_folder(QFileInfo(QString::fromStdString(target)).absolutePath().toStdString());
    return std::nullopt;
}

#ifndef _WIN32

namespace {

// Closes the descriptor and removes the temporary file unless released.
struct TempFile {
    int fd = -1;
    std::string path;
    bool keep = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace

std::optional<std::string> write_file_durably(const std::string& given, const std::string& bytes) {
    auto failed = [](int e) { return std::optional<std::string>(write_error_text(e)); };
    // The temporary file must lie in the target's folder: a rename works
    // only within one file system, and over the link it would replace it.
    const std::string path = save_target(given);
    if (path.empty()) return failed(ELOOP);
    const QFileInfo info(QString::fromStdString(path));
    const std::string folder = info.absolutePath().toStdString();
    std::string name = folder + "/." + info.fileName().toStdString() + TEMP_FILE_MARK + "XXXXXX";

    TempFile temp;
    temp.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (temp.fd < 0) return failed(errno);
    temp.path = name;
    // Held until the descriptor closes, also when the process dies: the
    // cleanup of stale temporary files leaves a locked one alone.
    ::flock(temp.fd, LOCK_EX | LOCK_NB);

    // The new file keeps the permissions of the one it replaces; a new one
    // gets what the user's file mask allows.
    struct stat existing {};
    mode_t mode;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temp.fd, mode) != 0) return failed(errno);

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(temp.fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // Delayed allocation reports a full disk only here.
    if (::fsync(temp.fd) != 0) return failed(errno);
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) return failed(errno);
    if (::rename(temp.path.c_str(), path.c_str()) != 0) return failed(errno);
    temp.keep = true;
    flush_folder(folder);
    return std::nullopt;
}

namespace {

// When this process started, as the clock of file times counts; read once,
// before any temporary file of this process exists.
const std::int64_t process_start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count();

std::int64_t modified_ns(const struct stat& st) {
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::size_t remove_stale_temp_files(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!is_our_temp_file_name(name)) continue;
        const std::string path = folder + "/" + name;
        // Only a plain file, never what a link points at; and only one from
        // before this process started, so a write that has just made its
        // file and not yet locked it is never taken for a stale one.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || modified_ns(st) >= process_start_ns) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        // A writer still alive holds its lock.
        const bool same = ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev;
        if (same && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

#else

std::size_t remove_stale_temp_files(const std::string&) { return 0; }

// QSaveFile flushes the temporary file before it replaces the target and
// follows links itself; Windows offers no flush of a folder.
std::optional<std::string> write_file_durably(const std::string& path, const std::string& bytes) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return file.error() == QFileDevice::OpenError || file.error() == QFileDevice::PermissionsError
                   ? write_error_text(EACCES)
                   : file.errorString().toStdString();
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return file.error() == QFileDevice::ResourceError ? write_error_text(ENOSPC) : reason;
    }
    return std::nullopt;
}

#endif

}  // namespace quom
