/*
 * Reads whole files and replaces them so that readers see either the old content or the new.
 * replaceFile() resolves links first, writes and syncs a temporary file next to the real target,
 * then renames it into place; an error before or at the rename removes the temporary file and
 * returns false. Failures are reported as a step name plus the text of errno.
 */
#include "platform/services/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace rs {
namespace {

std::string reason(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // The slash is kept for a file in the root: "/a" gives "/", while "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, std::string_view text) {
    // One write may take only part of the text, so the loop drops what was written and goes on
    // with the rest.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

FileRead readRegularFile(const std::string& path) {
    FileRead r;
    // Non-blocking so that opening a pipe without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A file that is not there is no error: the result stays Missing and error stays empty.
        if (errno == ENOENT) return r;
        r.result = errno == EACCES || errno == EPERM ? FileRead::Result::Denied : FileRead::Result::Unreadable;
        r.error = reason("cannot open it");
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.result = FileRead::Result::Unreadable;
        r.error = "it is not a regular file";
        return r;
    }
    char chunk[4096];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.result = FileRead::Result::Unreadable;
            // Taken before the close, which could change errno. The text read so far stays in
            // r.text, so go by the result.
            r.error = reason("cannot read it");
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        r.text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    r.result = FileRead::Result::Ok;
    return r;
}

std::string resolvedPath(const std::string& path) {
    std::string at = path;
    // As many links as the system itself follows; a loop then stays a link.
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target);
        // Fails with EINVAL on a path that is no link, which ends the walk. A target that fills
        // the buffer may have been cut short, so it is not followed.
        if (n < 0 || static_cast<size_t>(n) >= sizeof target) return at;
        std::string next(target, static_cast<size_t>(n));
        // A relative target counts from the link's own directory: "/a/b" pointing to "c" becomes
        // "/a/c".
        at = next[0] == '/' ? next : directoryOf(at) + "/" + next;
    }
    return at;
}

std::string temporaryPrefix(const std::string& path) { return path + ".tmp"; }

bool replaceFile(const std::string& linkOrFile, std::string_view text, std::string& error) {
    const std::string path = resolvedPath(linkOrFile);
    // Kept in the target's directory because rename cannot cross file systems.
    std::string pattern = temporaryPrefix(path) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot create a temporary file");
        return false;
    }
    bool ok = writeAll(fd, text);
    if (!ok) error = reason("cannot write");
    // Synced before the rename, or a crash could leave the new name on a file whose data never
    // reached the disk.
    if (ok && ::fsync(fd) != 0) {
        error = reason("cannot sync");
        ok = false;
    }
    // Closes in every case, but a close error does not replace an earlier one.
    if (::close(fd) != 0 && ok) {
        error = reason("cannot close");
        ok = false;
    }
    if (ok && ::rename(name.data(), path.c_str()) != 0) {
        error = reason("cannot rename");
        ok = false;
    }
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
    // The rename is only durable once the directory is synced. Some file
    // systems cannot sync a directory; the file is in place all the same.
    const int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace rs
