#include "platform/services/Prefs.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/services/FileIo.h"
#include "platform/services/Log.h"

namespace rs {
namespace fs = std::filesystem;

std::string MemoryPrefs::get(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

FilePrefs::FilePrefs(std::string path) : path_(std::move(path)), lock_(path_ + ".lock") {
    const std::string dir = fs::path(path_).parent_path().string();
    if (lock_.state() == DirectoryLock::State::Busy) {
        saving_ = false;
        waitingForLock_ = true;
        logWarning("another game is using " + dir + "; this one plays without saving progress until that game ends");
    } else if (lock_.state() == DirectoryLock::State::Unavailable) {
        saving_ = false;
        logWarning("cannot take the lock " + lock_.path() + " (" + lock_.why() +
                   "); this game plays without saving progress, so that two games never write " + path_ +
                   " at once (remove that path, or make it a file this user can read, to save again)");
    }
    load();
}

FilePrefs::~FilePrefs() {
    if (!saving_ || !lastSaveFailed_) return;
    // The last chance for progress that a full disk kept out.
    if (!save()) logWarning("prefs file " + path_ + " could not be written at exit; this run's progress is lost");
}

void FilePrefs::load() {
    const FileRead file = readRegularFile(path_);
    if (saving_) removeLeftovers();
    if (file.result == FileRead::Result::Missing) return;  // first run
    if (file.result == FileRead::Result::Denied) {
        // Nothing says it is broken: it stays as it is, and unwritten.
        if (saving_)
            logWarning("prefs file " + path_ + " cannot be read (" + file.error +
                       "); this game plays without saving progress so as not to overwrite it (let this user read "
                       "it to save again)");
        saving_ = false;
        return;
    }
    const bool readable = file.result == FileRead::Result::Ok;
    const std::string why = readable ? readValues(file.text) : file.error;
    // The game holding the file decides what happens to a broken one.
    if (!why.empty() && saving_) keepBroken(why, readable ? &file.text : nullptr);
}

void FilePrefs::sync() {
    if (!waitingForLock_ || lock_.take() != DirectoryLock::State::Held) return;
    waitingForLock_ = false;
    saving_ = true;
    logInfo("the other game using " + fs::path(path_).parent_path().string() +
            " has ended; this one saves progress from now on");
    load();
}

// Takes every string value; says what could not be read, or nothing.
std::string FilePrefs::readValues(const std::string& text) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return "it is not a JSON object";
    std::string why;
    for (const auto& [k, v] : j.items()) {
        if (v.is_string())
            values_[k] = v.get<std::string>();
        else if (why.empty())
            why = "the value of \"" + k + "\" is not a string";
    }
    return why;
}

void FilePrefs::keepBroken(const std::string& why, const std::string* text) {
    std::string kept = path_ + ".broken";
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(kept, ec)) && n < 1000; ++n)
        kept = path_ + ".broken-" + std::to_string(n);
    // A copy of a file that was read leaves the original in place until the
    // readable values replace it, so a crash in between loses nothing.
    std::string error;
    const bool keptIt = text ? replaceFile(kept, *text, error) : std::rename(path_.c_str(), kept.c_str()) == 0;
    if (!keptIt) {
        saving_ = false;
        logWarning("prefs file " + path_ + " is unreadable (" + why + ") and cannot be kept aside; " +
                   "this game plays without saving progress so as not to overwrite it");
        return;
    }
    logWarning("prefs file " + path_ + " is unreadable (" + why + "); kept as " + kept +
               (values_.empty() ? ", starting with empty prefs" : ", starting with its readable values"));
    save();
}

// Temporary files of a game that was killed mid-save: only the holder of the
// lock may remove them, as nobody else writes here.
void FilePrefs::removeLeftovers() const {
    const fs::path file(resolvedPath(path_));
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = fs::path(temporaryPrefix(resolvedPath(path_))).filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) fs::remove(it->path(), ec);
    }
}

void FilePrefs::set(const std::string& key, const std::string& value) {
    sync();
    MemoryPrefs::set(key, value);
    if (saving_) save();
}

bool FilePrefs::save() {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values_) j[k] = v;
    std::string error;
    if (replaceFile(path_, j.dump(), error)) {
        if (lastSaveFailed_) logInfo("prefs file " + path_ + " saved again");
        lastSaveFailed_ = false;
        return true;
    }
    if (!lastSaveFailed_)
        logWarning("cannot write prefs file " + path_ + " (" + error +
                   "); progress is kept in memory and saved at the next chance");
    lastSaveFailed_ = true;
    return false;
}

}  // namespace rs
