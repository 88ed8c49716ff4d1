/*
 * Copies applied pointer events, with the screen size, into an array the page has put on Module.
 */
#include "app/web/WebTouchLog.h"

#include <emscripten.h>

namespace rs {
namespace {

// clang-format off
EM_JS(int, touchLogWanted, (), { return Array.isArray(Module['ringsmithTouchLog']) ? 1 : 0; });

// The type number indexes the name list, so the enum must keep the order down, move, up, cancel.
EM_JS(void, touchLogPush, (double frame, int type, double x, double y), {
    var screen = Module['ringsmithScreen'];
    Module['ringsmithTouchLog'].push({frame: frame, type: ['down', 'move', 'up', 'cancel'][type], x: x, y: y,
                                      width: screen.width, height: screen.height});
});
// clang-format on

}  // namespace

bool WebTouchLog::wanted() { return touchLogWanted() != 0; }

void WebTouchLog::observe(uint64_t frame, const std::vector<PointerEvent>& applied) {
    for (const PointerEvent& e : applied)
        touchLogPush(static_cast<double>(frame), static_cast<int>(e.type), e.position.x, e.position.y);
}

}  // namespace rs
