/*
 * Shows or hides the page's message through hooks looked up on Module at each call; a hook the
 * page has not set makes that call do nothing.
 */
#include "app/web/WebPageMessage.h"

#include <emscripten.h>

namespace rs {
namespace {

// clang-format off
EM_JS(void, showPageMessageText, (const char* text), {
    if (Module['ringsmithMessage']) Module['ringsmithMessage'](UTF8ToString(text));
});
EM_JS(void, hidePageMessageBox, (), {
    if (Module['ringsmithHideMessage']) Module['ringsmithHideMessage']();
});
// clang-format on

}  // namespace

// The hook gets a JavaScript copy of the text, so a temporary string may be passed.
void showPageMessage(const std::string& text) { showPageMessageText(text.c_str()); }
void hidePageMessage() { hidePageMessageBox(); }

}  // namespace rs
