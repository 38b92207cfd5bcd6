#include "platform/DurableFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quom {

std::string write_error_text(int error_number) {
    switch (error_number) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "Auf dem Datenträger ist nicht genügend Speicherplatz frei.";
    case EACCES:
    case EPERM:
    case EROFS:
        return "Keine Schreibberechtigung für diesen Ordner.";
    default:
        return QString::fromLocal8Bit(std::strerror(error_number)).toStdString();
    }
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
    std::string name = folder + "/." + info.fileName().toStdString() + ".XXXXXX";

    TempFile temp;
    temp.fd = ::mkstemp(name.data());
    if (temp.fd < 0) return failed(errno);
    temp.path = name;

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

#else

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
