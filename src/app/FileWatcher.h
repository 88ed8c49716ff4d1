#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace rs {

// What a look at a file sees: enough to tell that an editor has saved it.
struct FileStamp {
    bool exists = false;
    int64_t modifiedNs = 0;
    uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path);

// Looks at one file at most once per interval of the caller's clock and tells
// when it differs from the last look. Polled from the frame loop: no thread,
// and a test drives it with its own clock and stamps.
class FileWatcher {
public:
    using Look = std::function<FileStamp(const std::string&)>;

    explicit FileWatcher(std::string path, double intervalSeconds = 0.5, Look look = stampOf);

    // now: seconds on any steady clock. True once for each change seen.
    bool changed(double now);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    double interval_;
    Look look_;
    FileStamp last_;
    double nextLook_ = 0;
    bool started_ = false;
};

}  // namespace rs
