#include "app/web/WebPrefs.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace rs {
namespace {

// Every stored pref of the game, read key by key: {"values": {key: value},
// "broken": [[key, kept as], ...]} (keys without the prefix). A value that is
// not whole text (a lone UTF-16 surrogate) cannot be read: it is copied aside
// as KEY.broken (or KEY.broken-2, ...) exactly as stored, and left out, so
// one bad value costs neither itself nor the others. "kept as" is empty when
// the copy could not be made. The caller frees the text.
// clang-format off
EM_JS(char*, webPrefsLoadAll, (const char* prefix), {
    var out = {values: {}, broken: []};
    var whole = function(s) {
        for (var i = 0; i < s.length; ++i) {
            var c = s.charCodeAt(i);
            if (c >= 0xDC00 && c <= 0xDFFF) return false;
            if (c < 0xD800 || c > 0xDBFF) continue;
            var d = s.charCodeAt(i + 1);
            if (!(d >= 0xDC00 && d <= 0xDFFF)) return false;
            ++i;
        }
        return true;
    };
    try {
        var p = UTF8ToString(prefix);
        var keys = [];
        for (var i = 0; i < localStorage.length; ++i) keys.push(localStorage.key(i));
        keys.forEach(function(k) {
            if (k === null || k.indexOf(p) !== 0 || !whole(k)) return;
            var v = localStorage.getItem(k);
            if (v === null) return;
            var name = k.substring(p.length);
            if (whole(v)) {
                out.values[name] = v;
                return;
            }
            var kept = name + '.broken';
            for (var n = 2; localStorage.getItem(p + kept) !== null && n < 1000; ++n) kept = name + '.broken-' + n;
            try {
                localStorage.setItem(p + kept, v);
                localStorage.removeItem(k);
                out.values[kept] = '(not readable text)';
            } catch (e) {
                kept = '';
            }
            out.broken.push([name, kept]);
        });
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
    if (const auto values = all.find("values"); values != all.end() && values->is_object())
        for (const auto& [key, value] : values->items())
            if (value.is_string()) values_[key] = value.get<std::string>();
    const auto broken = all.find("broken");
    if (broken == all.end() || !broken->is_array()) return;
    for (const Json& b : *broken) {
        if (!b.is_array() || b.size() != 2 || !b[0].is_string() || !b[1].is_string()) continue;
        const std::string key = b[0].get<std::string>(), kept = b[1].get<std::string>();
        if (kept.empty()) {
            // Written over, it would be lost: nothing is stored this visit.
            readOnly_ = true;
            stored_ = false;
            logWarning("stored value \"" + key +
                       "\" is not readable text and cannot be kept aside; progress lasts only while the page is open");
        } else {
            // The mirror holds a stand-in, so the name stays taken; the exact
            // text stays in storage only.
            logWarning("stored value \"" + key + "\" is not readable text; kept as \"" + kept + "\"");
        }
    }
}

void WebPrefs::set(const std::string& key, const std::string& value) {
    values_[key] = value;
    if (readOnly_) return;
    const std::string storageKey = prefix_ + key;
    if (webPrefsStore(storageKey.c_str(), value.c_str())) return;
    if (stored_) logWarning("local storage is not writable: progress lasts only while the page is open");
    stored_ = false;
}

}  // namespace rs
