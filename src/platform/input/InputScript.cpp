#include "platform/input/InputScript.h"

#include <cinttypes>
#include <fstream>
#include <sstream>

namespace rs {
namespace {

const char* typeName(PointerEvent::Type t) {
    switch (t) {
        case PointerEvent::Type::Down: return "down";
        case PointerEvent::Type::Move: return "move";
        case PointerEvent::Type::Up: return "up";
    }
    return "?";
}

}  // namespace

ScriptInput ScriptInput::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ": cannot open input script");
    std::stringstream ss;
    ss << in.rdbuf();
    return fromText(ss.str(), path);
}

ScriptInput ScriptInput::fromText(const std::string& text, const std::string& sourceName) {
    ScriptInput s;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    uint64_t lastFrame = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string first;
        if (!(ls >> first)) continue;  // blank or comment
        auto fail = [&](const std::string& why) {
            throw InputScriptError(sourceName + ":" + std::to_string(lineNo) + ": " + why +
                                   " (expected \"FRAME down|move|up X Y\")");
        };
        uint64_t frame = 0;
        for (char c : first)
            if (c < '0' || c > '9') fail("bad frame number \"" + first + "\"");
        try {
            frame = std::stoull(first);
        } catch (...) {
            fail("bad frame number \"" + first + "\"");
        }
        std::string verb;
        float x = 0, y = 0;
        if (!(ls >> verb)) fail("missing event");
        PointerEvent::Type type;
        if (verb == "down") type = PointerEvent::Type::Down;
        else if (verb == "move") type = PointerEvent::Type::Move;
        else if (verb == "up") type = PointerEvent::Type::Up;
        else fail("unknown event \"" + verb + "\"");
        if (!(ls >> x >> y)) fail("missing or bad coordinates");
        std::string extra;
        if (ls >> extra) fail("unexpected \"" + extra + "\"");
        if (frame < lastFrame) fail("frames must not go back");
        lastFrame = frame;
        s.entries_.push_back({frame, PointerEvent{type, Vec2{x, y}}});
    }
    return s;
}

void ScriptInput::poll(uint64_t frame, std::vector<PointerEvent>& out) {
    while (next_ < entries_.size() && entries_[next_].frame <= frame) out.push_back(entries_[next_++].event);
}

std::string formatInputLine(uint64_t frame, const PointerEvent& e) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%" PRIu64 " %s %.9g %.9g", frame, typeName(e.type), e.position.x,
                  e.position.y);
    return buf;
}

InputRecorder::InputRecorder(const std::string& path) : file_(path, LineWriter::Mode::Replace, "record file") {
    file_.writeLine("# ringsmith input: FRAME down|move|up X Y");
}

void InputRecorder::observe(uint64_t frame, const std::vector<PointerEvent>& applied) {
    for (const PointerEvent& e : applied) file_.writeLine(formatInputLine(frame, e));
}

}  // namespace rs
