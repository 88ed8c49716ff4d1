#pragma once
#include <string>
#include <string_view>

namespace rs {

// Reading and replacing small files whole, for the files the game keeps.

struct FileRead {
    // Denied: there, but this user may not read it (nothing says it is broken).
    enum class Result { Ok, Missing, Unreadable, Denied };
    Result result = Result::Missing;
    std::string text;
    std::string error;  // why it is unreadable
};

// Reads a regular file. Anything else at the path (a pipe, a device, a
// directory) is unreadable and never waited on.
FileRead readRegularFile(const std::string& path);

// Replaces the file with text (the file a link points to, for a link): a
// temporary file of its own beside it, synced,
// renamed over the old one, then the directory synced. A crash at any moment
// leaves either the old file or the new one. False (with why) when it failed;
// the old file is then untouched.
bool replaceFile(const std::string& path, std::string_view text, std::string& error);

// The file a path ends at once symbolic links are followed (the path itself
// when it is no link), so that replacing a linked file writes through the link.
std::string resolvedPath(const std::string& path);

// Prefix of the temporary files that replaceFile leaves behind when killed.
std::string temporaryPrefix(const std::string& path);

}  // namespace rs
