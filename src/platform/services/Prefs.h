#pragma once
#include <map>
#include <optional>
#include <string>

namespace rs {

// Key-value store of strings that outlives the app.
class Prefs {
public:
    virtual ~Prefs() = default;
    virtual bool has(const std::string& key) const = 0;
    virtual std::string get(const std::string& key, const std::string& fallback = "") const = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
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

// One JSON object of strings in a file. Every set writes a temporary file,
// flushes it and renames it over the old one, so a crash never leaves half a
// file. When the file cannot be written the values stay in memory, with one
// warning.
class FilePrefs final : public MemoryPrefs {
public:
    explicit FilePrefs(std::string path);
    void set(const std::string& key, const std::string& value) override;
    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }

private:
    bool write();
    std::string path_;
    bool writable_ = true;
};

}  // namespace rs
