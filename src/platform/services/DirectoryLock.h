#pragma once
#include <string>

namespace rs {

// An advisory lock held on a lock file for the life of this object, so that
// two games never write one data directory at the same time. The system
// drops it when the process ends, however it ends.
class DirectoryLock {
public:
    // Busy: another process holds it. Unavailable: it cannot be taken at all
    // (the path is not a regular file, cannot be opened or locked); why() says why.
    enum class State { Held, Busy, Unavailable };

    // Never waits, not even on a pipe or device at the path.
    explicit DirectoryLock(std::string lockFile);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Tries again when not held, e.g. once another game may have ended.
    State take();
    State state() const { return state_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string why_;
    int fd_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace rs
