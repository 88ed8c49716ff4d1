#include <emscripten.h>

#include <exception>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/web/WebLoop.h"

namespace {

EM_JS(void, showStartFailure, (const char* text), {
    if (Module['ringsmithMessage']) Module['ringsmithMessage'](UTF8ToString(text));
});

}  // namespace

int main() {
    try {
        auto loop = std::make_unique<rs::WebLoop>("#canvas");
        // The loop lives as long as the page: main returns, the browser keeps calling.
        emscripten_set_main_loop_arg(&rs::WebLoop::frameOf, loop.release(), 0, 0);
    } catch (const rs::UsageError& e) {
        showStartFailure((std::string("The game's data is damaged: ") + e.what()).c_str());
        return 2;
    } catch (const std::exception& e) {
        showStartFailure((std::string("The game could not start: ") + e.what()).c_str());
        return 1;
    }
    return 0;
}
