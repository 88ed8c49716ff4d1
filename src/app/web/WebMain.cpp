#include <emscripten.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/PageOptions.h"
#include "app/web/WebLoop.h"
#include "scene/Config.h"

namespace {

EM_JS(void, showStartFailure, (const char* text), {
    if (Module['ringsmithMessage']) Module['ringsmithMessage'](UTF8ToString(text));
});

// The page address from its "?" on. The caller frees the text.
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

// The browser's own word on where a path leads, beside the plain-path rule.
EM_JS(int, staysOnThisSite, (const char* path), {
    try {
        return new URL(UTF8ToString(path), location.href).origin == location.origin ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

void start(const rs::PageOptions& page, const rs::Config* designerFile) {
    try {
        auto loop = std::make_unique<rs::WebLoop>("#canvas", page, designerFile);
        // The loop lives as long as the page: main returns, the browser keeps calling.
        emscripten_set_main_loop_arg(&rs::WebLoop::frameOf, loop.release(), 0, 0);
    } catch (const rs::UsageError& e) {
        const std::string what =
            designerFile ? "This link's designer file cannot be used: " : "The game's data is damaged: ";
        showStartFailure((what + e.what()).c_str());
    } catch (const std::exception& e) {
        showStartFailure((std::string("The game could not start: ") + e.what()).c_str());
    }
}

void onDesignerFile(void* arg, void* data, int size) {
    const std::unique_ptr<rs::PageOptions> page(static_cast<rs::PageOptions*>(arg));
    try {
        const rs::Config file = rs::Config::fromText(
            std::string(static_cast<const char*>(data), static_cast<size_t>(size)), page->options.config);
        start(*page, &file);
    } catch (const rs::ConfigError& e) {
        showStartFailure((std::string("This link's designer file cannot be used: ") + e.what()).c_str());
    }
}

void onDesignerFileMissing(void* arg) {
    const std::unique_ptr<rs::PageOptions> page(static_cast<rs::PageOptions*>(arg));
    showStartFailure(
        ("This link's designer file cannot be used: " + page->options.config + " could not be fetched from this site")
            .c_str());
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
        showStartFailure((std::string("This link cannot be played: ") + e.what()).c_str());
        return 2;
    }
    page->options.reducedMotion = prefersReducedMotion() != 0;
    if (page->options.config.empty()) {
        start(*page, nullptr);
        return 0;
    }
    if (!staysOnThisSite(page->options.config.c_str())) {
        showStartFailure(
            ("This link cannot be played: config must be a file of this site; \"" + page->options.config + "\" is not")
                .c_str());
        return 2;
    }
    // The file arrives later; the game starts then, or its message shows instead.
    const std::string path = page->options.config;
    emscripten_async_wget_data(path.c_str(), page.release(), &onDesignerFile, &onDesignerFileMissing);
    return 0;
}
