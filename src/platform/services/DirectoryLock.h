#pragma once
#include <string>

namespace rs {

// An advisory lock held on a lock file for the life of this object, so that
// two games never write one data directory at the same time. The system
// drops it when the process ends, however it ends.
class DirectoryLock {
public:
    enum class State { Held, Busy, Unavailable };

    // Does not wait: Busy when another process holds it.
    explicit DirectoryLock(const std::string& lockFile);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace rs
