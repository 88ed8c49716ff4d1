/*
 * Opens a file, pipe or device for writing and puts out each line with its newline directly
 * through write(), with no buffering between calls. The constructor records either an open error
 * or, for a regular file, the starting size, which writeLine() then keeps up to date. After a
 * failed open the object stays usable and drops its lines.
 */
#include "platform/services/LineWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/services/Log.h"

namespace rs {

LineWriter::LineWriter(std::string path, Mode mode, std::string what) : path_(std::move(path)), what_(std::move(what)) {
    const int flags =
        O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path_.c_str(), flags, 0644);
    if (fd_ < 0) {
        openError_ = std::strerror(errno);
        return;
    }
    // Only the open was not to wait; writes wait as usual.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        regular_ = true;
        // In append mode this counts lines from earlier runs; after a truncating open it is 0.
        size_ = static_cast<uint64_t>(st.st_size);
    }
}

std::optional<uint64_t> LineWriter::freeBytes() const {
    struct statvfs vfs {};
    if (fd_ < 0 || ::fstatvfs(fd_, &vfs) != 0) return std::nullopt;
    return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

LineWriter::~LineWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void LineWriter::writeLine(std::string_view line) {
    if (fd_ < 0) return;
    // Joined with its newline first, so that a line normally goes out in a single write.
    buffer_.assign(line);
    buffer_ += '\n';
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!failed_)
                logWarning("cannot write " + what_ + " " + path_ + " (" + std::strerror(n < 0 ? errno : ENOSPC) +
                           "); lines are being lost");
            failed_ = true;
            return;
        }
        rest.remove_prefix(static_cast<size_t>(n));
        // Counted per write, so a line that fails halfway still adds the bytes that got through.
        if (regular_) size_ += static_cast<uint64_t>(n);
    }
}

}  // namespace rs
