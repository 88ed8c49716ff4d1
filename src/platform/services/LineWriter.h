#pragma once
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

private:
    std::string path_;
    std::string what_;
    std::string openError_;
    std::string buffer_;
    int fd_ = -1;
    bool failed_ = false;
};

}  // namespace rs
