#include "platform/services/Prefs.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/services/Log.h"

namespace rs {

std::string MemoryPrefs::get(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

FilePrefs::FilePrefs(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;  // first run
    std::stringstream ss;
    ss << in.rdbuf();
    const auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!j.is_object()) {
        logWarning("prefs file " + path_ + " is not a JSON object; starting with empty prefs");
        return;
    }
    for (const auto& [k, v] : j.items())
        if (v.is_string()) values_[k] = v.get<std::string>();
}

void FilePrefs::set(const std::string& key, const std::string& value) {
    MemoryPrefs::set(key, value);
    if (writable_ && !write()) {
        writable_ = false;
        logWarning("cannot write prefs file " + path_ + "; progress is kept in memory only");
    }
}

bool FilePrefs::write() {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values_) j[k] = v;
    const std::string text = j.dump();
    const std::string tmp = path_ + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace rs
