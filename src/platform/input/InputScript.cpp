/*
 * Turns lines of text into pointer events stamped with frame numbers, hands them out as frames
 * pass, and writes applied events back in the same form. fromFile reads the whole file and gives
 * it to fromText, which throws at the first malformed line, so a ScriptInput holds either a
 * complete script or doesn't exist. Parsing keeps the entries in frame order, and poll relies on
 * that to walk them once with a single cursor. InputRecorder goes the other way, through
 * formatInputLine.
 */
#include "platform/input/InputScript.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/services/FileIo.h"

namespace rs {
namespace {

const char* typeName(PointerEvent::Type t) {
    switch (t) {
        case PointerEvent::Type::Down: return "down";
        case PointerEvent::Type::Move: return "move";
        case PointerEvent::Type::Up: return "up";
        case PointerEvent::Type::Cancel: return "cancel";
    }
    return "?";
}

// A word of the script as a message may show it: control bytes written out
// as \xNN, and no more than a short line's worth.
std::string shown(const std::string& word) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < word.size() && out.size() < 40; ++i) {
        // Unsigned, because a byte of 0x80 or more could otherwise be negative, pass the test
        // below as a control byte and index hex out of bounds.
        const auto c = static_cast<unsigned char>(word[i]);
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // A plain word of 40 characters comes back whole; one of 41 comes back as its first 40 and the
    // dots.
    return out.size() < 40 || out.size() == word.size() ? out : out + "...";
}

// Counts '\r' as a blank, so lines ending in CRLF parse like the others.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the next word of a line, skipping the blanks before it; empty at the end.
std::string_view nextWord(std::string_view& rest) {
    size_t at = 0;
    while (at < rest.size() && isSpace(rest[at])) ++at;
    size_t end = at;
    while (end < rest.size() && !isSpace(rest[end])) ++end;
    const std::string_view word = rest.substr(at, end - at);
    // Moves the caller's view past the word, so repeated calls walk the line. The word still
    // points into the script text and is valid only as long as that is.
    rest.remove_prefix(end);
    return word;
}

// Reads a decimal number at the start of rest (after blanks): sign, digits,
// fraction, exponent, nothing more (no "inf", no hex), whatever the C locale.
bool nextNumber(std::string_view& rest, float& out) {
    size_t at = 0;
    while (at < rest.size() && isSpace(rest[at])) ++at;
    std::string text;
    size_t end = at;
    // Copies a run of digits into text and returns how many there were. The counts before and
    // after the point are added, so "5." and ".5" are numbers but "." is not.
    auto digits = [&] {
        size_t n = 0;
        while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') {
            text += rest[end++];
            ++n;
        }
        return n;
    };
    if (end < rest.size() && (rest[end] == '+' || rest[end] == '-')) text += rest[end++];
    size_t mantissa = digits();
    if (end < rest.size() && rest[end] == '.') {
        text += '.';
        ++end;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (end < rest.size() && (rest[end] == 'e' || rest[end] == 'E')) {
        text += 'e';
        ++end;
        if (end < rest.size() && (rest[end] == '+' || rest[end] == '-')) text += rest[end++];
        if (digits() == 0) return false;
    }
    // The game sets no locale, so strtof reads '.' as the decimal point.
    errno = 0;
    const float v = std::strtof(text.c_str(), nullptr);
    // ERANGE is also set for values too small for a float, and those are kept. Only overflow is
    // refused: 1e39 fails, 1e-50 does not.
    if (errno == ERANGE && std::isinf(v)) return false;
    out = v;
    // Reached only on success, so a refused number leaves rest as it was. What follows the digits
    // stays in rest: "20px" yields 20, and fromText then refuses "px" as an extra word.
    rest.remove_prefix(end);
    return true;
}

}  // namespace

ScriptInput ScriptInput::fromFile(const std::string& path) {
    const FileRead file = readRegularFile(path);
    if (file.result != FileRead::Result::Ok) throw InputScriptError(path + ": cannot open input script");
    return fromText(file.text, path);
}

ScriptInput ScriptInput::fromText(const std::string& text, const std::string& sourceName) {
    ScriptInput s;
    int lineNo = 0;
    uint64_t lastFrame = 0;
    std::string_view unread = text;
    while (!unread.empty()) {
        const size_t newline = unread.find('\n');
        std::string_view ls = unread.substr(0, newline);
        // The last line may lack a newline. npos + 1 would wrap to 0, remove nothing and loop
        // forever, hence the separate case.
        unread.remove_prefix(newline == std::string_view::npos ? unread.size() : newline + 1);
        ++lineNo;
        // Cut before any word is read, so a comment needs no blank before it: "5 down 1 2#tap" is
        // a whole event.
        if (auto hash = ls.find('#'); hash != std::string_view::npos) ls = ls.substr(0, hash);
        const std::string first(nextWord(ls));
        if (first.empty()) continue;  // blank or comment
        auto fail = [&](const std::string& why) {
            throw InputScriptError(sourceName + ":" + std::to_string(lineNo) + ": " + why +
                                   " (expected \"FRAME down|move|up|cancel X Y\")");
        };
        uint64_t frame = 0;
        // stoull alone would read "12x" as 12 and wrap "-1" to a huge frame, so anything but
        // digits is refused first.
        for (char c : first)
            if (c < '0' || c > '9') fail("bad frame number \"" + shown(first) + "\"");
        // With only digits left, what can still fail is a number above the 64-bit range.
        try {
            frame = std::stoull(first);
        } catch (...) {
            fail("bad frame number \"" + shown(first) + "\"");
        }
        const std::string verb(nextWord(ls));
        float x = 0, y = 0;
        if (verb.empty()) fail("missing event");
        PointerEvent::Type type{};  // fail() throws on anything else
        if (verb == "down")
            type = PointerEvent::Type::Down;
        else if (verb == "move")
            type = PointerEvent::Type::Move;
        else if (verb == "up")
            type = PointerEvent::Type::Up;
        else if (verb == "cancel")
            type = PointerEvent::Type::Cancel;
        else
            fail("unknown event \"" + shown(verb) + "\"");
        if (!nextNumber(ls, x) || !nextNumber(ls, y)) fail("missing or bad coordinates");
        const std::string extra(nextWord(ls));
        if (!extra.empty()) fail("unexpected \"" + shown(extra) + "\"");
        // Equal frames are allowed, and their events keep the order of their lines.
        if (frame < lastFrame) fail("frames must not go back");
        lastFrame = frame;
        s.entries_.push_back({frame, PointerEvent{type, Vec2{x, y}}});
    }
    return s;
}

// Appends every event due by this frame without clearing out. With entries at frames 3, 5 and 5,
// poll(4) gives the first and poll(5) the other two; an event whose own frame was never polled
// arrives late instead of being lost.
void ScriptInput::poll(uint64_t frame, std::vector<PointerEvent>& out) {
    while (next_ < entries_.size() && entries_[next_].frame <= frame) out.push_back(entries_[next_++].event);
}

std::string formatInputLine(uint64_t frame, const PointerEvent& e) {
    char buf[96];
    // Nine significant digits are enough for a finite float to read back as the same value. The
    // longest such line, with a 20-digit frame, fits well within buf.
    std::snprintf(buf, sizeof buf, "%" PRIu64 " %s %.9g %.9g", frame, typeName(e.type), e.position.x, e.position.y);
    return buf;
}

InputRecorder::InputRecorder(const std::string& path) : file_(path, LineWriter::Mode::Replace, "record file") {
    // Starts with '#', so fromText skips it when the record is played back.
    file_.writeLine("# ringsmith input: FRAME down|move|up X Y");
}

void InputRecorder::observe(uint64_t frame, const std::vector<PointerEvent>& applied) {
    for (const PointerEvent& e : applied) file_.writeLine(formatInputLine(frame, e));
}

}  // namespace rs
