/*
 * Reads files into memory up to a size limit and tells later whether a file on disk still holds
 * the stamped content. read_regular_file first checks what the path is, then passes the open file
 * as a ByteSource to read_bounded, which enforces the limit on the bytes that arrive. Both return
 * nothing on success and a German sentence on failure. changed_on_disk compares against a stamp
 * from stamp_file and rereads the file only when size and time do not settle it.
 */
#include "platform/ReadFile.h"

#include "platform/FileMessages.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quom {

namespace {

// Whole megabytes by integer division: 268435456 bytes give "256 MB".
std::string too_large(std::size_t max_bytes) {
    return "Die Datei ist zu groß (mehr als " + std::to_string(max_bytes / (1024 * 1024)) + " MB).";
}

std::string read_error_text(int error_number) { return system_error_text(error_number, FileAccess::Read); }

#ifndef _WIN32
std::optional<std::string> kind_sentence(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return "Das ist ein Ordner, keine Datei.";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "Das ist ein Gerät, keine Datei.";
    if (S_ISFIFO(mode)) return "Das ist eine benannte Pipe (FIFO), keine Datei.";
    if (S_ISSOCK(mode)) return "Das ist ein Socket, keine Datei.";
    return "Das ist keine gewöhnliche Datei.";
}
#endif

}  // namespace

std::optional<std::string> read_bounded(const ByteSource& source, std::size_t max_bytes, std::string& out) {
    out.clear();
    constexpr std::size_t CHUNK = 1 << 20;
    for (;;) {
        // One byte more than allowed is asked for, so that a source exactly
        // at the bound is told apart from one beyond it.
        const std::size_t room = max_bytes + 1 - out.size();
        // With max_bytes 10, a 10-byte source is asked for 11, gives 10, then gives 0 and passes;
        // an 11-byte source gives 11 and is refused.
        const std::size_t want = room < CHUNK ? room : CHUNK;
        const std::size_t at = out.size();
        out.resize(at + want);
        const long long n = source(out.data() + at, want);
        if (n < 0) {
            // Copied at once, since later calls may overwrite errno.
            const int e = errno;
            // A signal interrupted the read before any data came: the room just added is dropped
            // and the same read repeated.
            if (e == EINTR) {
                out.resize(at);
                continue;
            }
            out.clear();
            return read_error_text(e);
        }
        // A short read is normal, so the buffer is cut to what arrived; only a count of 0 means
        // the end.
        out.resize(at + static_cast<std::size_t>(n));
        if (n == 0) return std::nullopt;
        if (out.size() > max_bytes) {
            out.clear();
            out.shrink_to_fit();
            return too_large(max_bytes);
        }
    }
}

#ifndef _WIN32

// Nothing is also returned when stat fails, so that result does not prove the file exists.
std::optional<std::string> not_a_regular_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return kind_sentence(st.st_mode);
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes, std::string& out) {
    out.clear();
    // Looked at before opening: opening a device or a pipe can block or act.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return read_error_text(errno);
    if (auto kind = kind_sentence(st.st_mode)) return kind;
    // Without O_NONBLOCK the open of a pipe put there since would wait for a
    // writer; the type is checked again on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return read_error_text(errno);
    // Closes the descriptor on all the returns below, early or not.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks about the opened descriptor, not the path, which may name something else by now.
    if (::fstat(fd, &st) != 0) return read_error_text(errno);
    if (auto kind = kind_sentence(st.st_mode)) return kind;
    // Spares reading a file already known to be too large; read_bounded still counts, as the file
    // may grow meanwhile.
    if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > max_bytes) return too_large(max_bytes);
    // O_NONBLOCK was wanted for the open only; the reads go back to waiting for data.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size) + 1);
    return read_bounded([fd](char* buffer, std::size_t size) { return static_cast<long long>(::read(fd, buffer, size)); },
                        max_bytes, out);
}

namespace {

bool stat_of(const std::string& path, long long& size, long long& modified_ns) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    size = static_cast<long long>(st.st_size);
    // Nanoseconds in one number: 2 s and 5 ns become 2000000005.
    modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace

#else

namespace {

bool stat_of(const std::string& path, long long& size, long long& modified_ns) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) return false;
    size = info.size();
    // Milliseconds scaled to the nanoseconds a stamp holds: 1500 ms become 1500000000.
    modified_ns = info.lastModified().toMSecsSinceEpoch() * 1000000LL;
    return true;
}

}  // namespace

std::optional<std::string> not_a_regular_file(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || info.isFile()) return std::nullopt;
    if (info.isDir()) return "Das ist ein Ordner, keine Datei.";
    return "Das ist keine gewöhnliche Datei.";
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes, std::string& out) {
    out.clear();
    // A missing file passes this check and is reported by the failing open below.
    if (auto kind = not_a_regular_file(path)) return kind;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return file.errorString().toStdString();
    return read_bounded(
        [&file](char* buffer, std::size_t size) {
            const qint64 n = file.read(buffer, static_cast<qint64>(size));
            // read_bounded looks at errno after a failure; a leftover EINTR there would make it
            // retry instead of reporting the error.
            if (n < 0) errno = EIO;
            return static_cast<long long>(n);
        },
        max_bytes, out);
}

#endif

FileStamp stamp_file(const std::string& path, const std::string& bytes) {
    FileStamp stamp;
    stamp.path = path;
    // No real file has size -1, so one that can be examined later counts as changed.
    if (!stat_of(path, stamp.size, stamp.modified_ns)) stamp.size = -1;
    // std::hash is only sure to repeat within one run of the program, so a stamp must not be
    // stored for a later one.
    stamp.hash = std::hash<std::string_view>{}(bytes);
    return stamp;
}

bool changed_on_disk(const FileStamp& stamp) {
    if (stamp.path.empty()) return false;
    long long size = 0, modified_ns = 0;
    if (!stat_of(stamp.path, size, modified_ns)) return false;
    if (size != stamp.size) return true;
    // Same size and same time count as unchanged without a look at the content.
    if (modified_ns == stamp.modified_ns) return false;
    std::string bytes;
    // A returned reason means the file could not be read; that counts as changed, because equal
    // content cannot be shown.
    if (read_regular_file(stamp.path, MAX_DIAGRAM_FILE_BYTES, bytes)) return true;
    return std::hash<std::string_view>{}(bytes) != stamp.hash;
}

}  // namespace quom
