/*
 * Detects saves by comparing stamps: the constructor takes the first one, and a later look that
 * differs replaces it, so each difference is reported once.
 */
#include "app/FileWatcher.h"

#include <sys/stat.h>

#include <utility>

namespace rs {

FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<uint64_t>(st.st_size)};
}

FileWatcher::FileWatcher(std::string path, double intervalSeconds, Look look)
    : path_(std::move(path)), interval_(intervalSeconds), look_(std::move(look)), last_(look_(path_)) {}

bool FileWatcher::changed(double now) {
    // The first call only starts the clock; a save since construction still shows at the first
    // look.
    if (!started_) {
        started_ = true;
        nextLook_ = now + interval_;
        return false;
    }
    if (now < nextLook_) return false;
    nextLook_ = now + interval_;
    const FileStamp seen = look_(path_);
    if (seen == last_) return false;
    last_ = seen;
    return true;
}

}  // namespace rs
