#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/services/DirectoryLock.h"

namespace rs {

// Key-value store of strings that outlives the app.
class Prefs {
public:
    virtual ~Prefs() = default;
    virtual bool has(const std::string& key) const = 0;
    virtual std::string get(const std::string& key, const std::string& fallback = "") const = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
    // Takes in what another writer stored since, where there may be one.
    virtual void sync() {}
};

class MemoryPrefs : public Prefs {
public:
    bool has(const std::string& key) const override { return values_.count(key) != 0; }
    std::string get(const std::string& key, const std::string& fallback = "") const override;
    void set(const std::string& key, const std::string& value) override { values_[key] = value; }
    const std::map<std::string, std::string>& values() const { return values_; }

protected:
    std::map<std::string, std::string> values_;
};

// One JSON object of strings in a file, rewritten whole on every set so that a
// crash leaves the old file or the new one.
// - One game at a time writes it, the holder of FILE.lock: a second game on
//   the same file says so once and keeps its values in memory until the first
//   one ends; it then reads the file again (its values win) and saves. A game
//   that cannot take the lock at all (not a regular file, no permission) never
//   saves, and says why in one line.
// - A file that cannot be read whole is never overwritten unseen: it is kept
//   beside it as FILE.broken, with one warning, and its readable values stay.
//   One this user may not read is left as it is, and nothing is saved.
// - A link is written through: the file it points to is replaced.
// - A failed write is one warning and is tried again at the next set and at
//   the end.
class FilePrefs final : public MemoryPrefs {
public:
    explicit FilePrefs(std::string path);
    ~FilePrefs() override;
    void set(const std::string& key, const std::string& value) override;
    // Once another game lets the lock go: takes it and reads the file again.
    void sync() override;
    const std::string& path() const { return path_; }
    // False when another game holds the file, or an unreadable file could not be kept.
    bool saving() const { return saving_; }
    bool lastSaveFailed() const { return lastSaveFailed_; }

private:
    void load();
    std::string readValues(const std::string& text);
    void keepBroken(const std::string& why, const std::string* text);
    void removeLeftovers() const;
    bool save();

    std::string path_;
    DirectoryLock lock_;
    bool saving_ = true;
    bool waitingForLock_ = false;  // another game holds it
    bool lastSaveFailed_ = false;
};

}  // namespace rs
