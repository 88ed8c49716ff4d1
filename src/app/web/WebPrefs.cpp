#include "app/web/WebPrefs.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

// Every stored pref of the game as one JSON object (keys without the prefix);
// "{}" when storage cannot be read. The caller frees the text.
// clang-format off
EM_JS(char*, webPrefsLoadAll, (const char* prefix), {
    var out = {};
    try {
        var p = UTF8ToString(prefix);
        for (var i = 0; i < localStorage.length; ++i) {
            var k = localStorage.key(i);
            if (k !== null && k.indexOf(p) === 0) out[k.substring(p.length)] = localStorage.getItem(k);
        }
    } catch (e) {
    }
    var text = JSON.stringify(out);
    var size = lengthBytesUTF8(text) + 1;
    var ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
});

EM_JS(int, webPrefsStore, (const char* key, const char* value), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

}  // namespace

WebPrefs::WebPrefs(std::string prefix) : prefix_(std::move(prefix)) {
    char* raw = webPrefsLoadAll(prefix_.c_str());
    // Parsed as a std::string like every other JSON text, so the wasm holds one parser.
    const std::string text(raw);
    std::free(raw);
    const Json all = Json::parse(text, nullptr, false);
    if (!all.is_object()) return;
    for (const auto& [key, value] : all.items())
        if (value.is_string()) values_[key] = value.get<std::string>();
}

void WebPrefs::set(const std::string& key, const std::string& value) {
    values_[key] = value;
    const std::string storageKey = prefix_ + key;
    if (webPrefsStore(storageKey.c_str(), value.c_str())) return;
    if (stored_) logWarning("local storage is not writable: progress lasts only while the page is open");
    stored_ = false;
}

}  // namespace rs
