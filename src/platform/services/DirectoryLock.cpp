#include "platform/services/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rs {

DirectoryLock::DirectoryLock(std::string lockFile) : path_(std::move(lockFile)) { take(); }

DirectoryLock::State DirectoryLock::take() {
    if (state_ == State::Held) return state_;
    why_.clear();
    // Read-only is enough for flock, and works on a lock file of another user.
    // Non-blocking so that a pipe at the path cannot hold up the start.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        why_ = std::string("cannot open it: ") + std::strerror(errno);
        return state_ = State::Unavailable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why_ = "it is not a regular file";
        return state_ = State::Unavailable;
    }
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) {
        fd_ = fd;
        return state_ = State::Held;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return state_ = State::Busy;
    why_ = std::string("cannot lock it: ") + std::strerror(error);
    return state_ = State::Unavailable;
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace rs
