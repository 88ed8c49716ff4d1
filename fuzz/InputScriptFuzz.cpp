// Any bytes as an input script: either a clear error or a script that plays
// through to its end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        rs::ScriptInput script = rs::ScriptInput::fromText(text, "fuzz.txt");
        std::vector<rs::PointerEvent> events;
        const std::vector<rs::ScriptInput::Entry> entries = script.entries();
        for (const auto& e : entries) {
            events.clear();
            script.poll(e.frame, events);
        }
        if (!script.finished()) std::abort();
    } catch (const rs::InputScriptError&) {}
    return 0;
}
