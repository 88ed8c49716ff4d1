#include <emscripten.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/PageOptions.h"
#include "app/web/WebLoop.h"
#include "app/web/WebPageMessage.h"
#include "platform/services/Analytics.h"
#include "scene/designer/Config.h"

namespace {

// The page address from its "?" on. The caller frees the text.
// clang-format off
EM_JS(char*, pageQuery, (), {
    var text = location.search || "";
    var size = lengthBytesUTF8(text) + 1;
    var ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
});

EM_JS(int, prefersReducedMotion, (), {
    try {
        return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// The browser's own word on where a path leads, beside the plain-path rule.
// clang-format off
EM_JS(int, staysOnThisSite, (const char* path), {
    try {
        return new URL(UTF8ToString(path), location.href).origin == location.origin ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// The designer file of a link, asked of the server each time (an edited file
// must not come from the browser's cache) and never through a redirect.
// Module.ringsmithDesignerFile.state: 0 on its way, 1 arrived, 2 failed.
// clang-format off
EM_JS(void, fetchDesignerFile, (const char* path), {
    var f = Module['ringsmithDesignerFile'] = {state: 0, bytes: null, why: ""};
    fetch(UTF8ToString(path), {cache: "no-cache", credentials: "same-origin", redirect: "error"})
        .then(function(r) {
            if (!r.ok) throw new Error("the site answered " + r.status);
            return r.arrayBuffer();
        })
        .then(function(b) {
            f.bytes = new Uint8Array(b);
            f.state = 1;
        }, function(e) {
            f.why = String((e && e.message) || e);
            f.state = 2;
        });
});

EM_JS(int, designerFileState, (), { return Module['ringsmithDesignerFile'].state; });
// clang-format on

// The arrived bytes (state 1) or why it failed (state 2), with a closing zero; the caller frees them.
// clang-format off
EM_JS(char*, takeDesignerFile, (int* size), {
    var f = Module['ringsmithDesignerFile'];
    var bytes = f.state == 1 ? f.bytes : new TextEncoder().encode(f.why);
    var ptr = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, ptr);
    HEAPU8[ptr + bytes.length] = 0;
    HEAP32[size >> 2] = bytes.length;
    f.bytes = null;
    return ptr;
});
// clang-format on

void start(const rs::PageOptions& page, const rs::Config* designerFile) {
    try {
        auto loop = std::make_unique<rs::WebLoop>("#canvas", page, designerFile);
        // The loop lives as long as the page: main returns, the browser keeps calling.
        emscripten_set_main_loop_arg(&rs::WebLoop::frameOf, loop.release(), 0, 0);
    } catch (const rs::UsageError& e) {
        const std::string what =
            designerFile ? "This link's designer file cannot be used: " : "The game's data is damaged: ";
        rs::showPageMessage(what + e.what());
    } catch (const std::exception& e) {
        rs::showPageMessage(std::string("The game could not start: ") + e.what());
    }
}

// Looks every 20 ms until the designer file has arrived or failed.
void awaitDesignerFile(void* arg) {
    const int state = designerFileState();
    if (state == 0) {
        emscripten_async_call(&awaitDesignerFile, arg, 20);
        return;
    }
    const std::unique_ptr<rs::PageOptions> page(static_cast<rs::PageOptions*>(arg));
    int size = 0;
    char* raw = takeDesignerFile(&size);
    const std::string bytes(raw, static_cast<size_t>(size));
    std::free(raw);
    const std::string cannot = "This link's designer file cannot be used: ";
    if (state != 1) {
        rs::showPageMessage(cannot + page->options.config + " could not be fetched from this site (" + bytes + ")");
        return;
    }
    try {
        const rs::Config file = rs::Config::fromText(bytes, page->options.config);
        page->options.designerFileHash = rs::designerFileHash(bytes);
        start(*page, &file);
    } catch (const rs::ConfigError& e) {
        rs::showPageMessage(cannot + e.what());
    }
}

}  // namespace

int main() {
    char* query = pageQuery();
    const std::string address(query);
    std::free(query);
    auto page = std::make_unique<rs::PageOptions>();
    try {
        *page = rs::parsePageQuery(address);
    } catch (const rs::UsageError& e) {
        rs::showPageMessage(std::string("This link cannot be played: ") + e.what());
        return 2;
    }
    page->options.reducedMotion = prefersReducedMotion() != 0;
    if (page->options.config.empty()) {
        start(*page, nullptr);
        return 0;
    }
    if (!staysOnThisSite(page->options.config.c_str())) {
        rs::showPageMessage("This link cannot be played: config must be a file of this site; \"" +
                            page->options.config + "\" is not");
        return 2;
    }
    // The file arrives later; the game starts then, or its message shows instead.
    fetchDesignerFile(page->options.config.c_str());
    awaitDesignerFile(page.release());
    return 0;
}
