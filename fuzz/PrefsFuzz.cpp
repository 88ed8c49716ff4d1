// Any bytes as prefs.json: reading them must never crash, and what is read is
// written back and read again unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/services/Prefs.h"

namespace {

std::string& folder() {
    static std::string dir;
    return dir;
}

// One folder a process, gone when the run ends.
const std::string& prefsPath() {
    static const std::string path = [] {
        char dir[] = "/tmp/ringsmith-fuzz-prefs-XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        folder() = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
        return std::string(dir) + "/prefs.json";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = prefsPath();
    // Whatever a broken file leaves beside it goes before the next input.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        std::filesystem::remove_all(e.path());
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::map<std::string, std::string> kept;
    {
        rs::FilePrefs read(path);
        if (read.values().empty()) return 0;
        const auto [key, value] = *read.values().begin();
        read.set(key, value);
        kept = read.values();
    }
    if (rs::FilePrefs(path).values() != kept) std::abort();
    return 0;
}
