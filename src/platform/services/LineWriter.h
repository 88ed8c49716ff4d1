#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rs {

// Writes text lines to a file, each line at once. The first line that cannot
// be written (a full disk, a closed device) is one warning; later lines are
// still tried.
class LineWriter {
public:
    enum class Mode { Append, Replace };

    // `what` names the file in messages, e.g. "analytics file". A pipe
    // without a reader fails at once instead of blocking.
    LineWriter(std::string path, Mode mode, std::string what);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& openError() const { return openError_; }
    const std::string& path() const { return path_; }
    void writeLine(std::string_view line);
    bool failed() const { return failed_; }
    // Bytes in the file, as far as this writer knows; always 0 for anything
    // but a regular file (a pipe or device has no size to bound).
    uint64_t size() const { return size_; }
    bool regularFile() const { return regular_; }
    // Free bytes on the file's disk, or none when that cannot be told.
    std::optional<uint64_t> freeBytes() const;

private:
    std::string path_;
    std::string what_;
    std::string openError_;
    std::string buffer_;
    int fd_ = -1;
    uint64_t size_ = 0;
    bool regular_ = false;
    bool failed_ = false;
};

}  // namespace rs
