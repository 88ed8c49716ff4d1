#pragma once
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/services/LineWriter.h"

namespace rs {

// A malformed script: the message names the file and the line.
struct InputScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Plays a script of lines "FRAME down|move|up X Y"; '#' starts a comment.
class ScriptInput final : public InputSource {
public:
    struct Entry {
        uint64_t frame;
        PointerEvent event;
    };
    static ScriptInput fromFile(const std::string& path);
    static ScriptInput fromText(const std::string& text, const std::string& sourceName = "<script>");

    void poll(uint64_t frame, std::vector<PointerEvent>& out) override;
    const std::vector<Entry>& entries() const { return entries_; }
    bool finished() const { return next_ >= entries_.size(); }

private:
    std::vector<Entry> entries_;
    size_t next_ = 0;
};

// Writes what the player did, in the script format, as it happens.
class InputRecorder final : public InputObserver {
public:
    explicit InputRecorder(const std::string& path);
    bool ok() const { return file_.isOpen(); }
    // A line could not be written: the record is incomplete.
    bool failed() const { return file_.failed(); }
    void observe(uint64_t frame, const std::vector<PointerEvent>& applied) override;

private:
    LineWriter file_;
};

std::string formatInputLine(uint64_t frame, const PointerEvent& e);

}  // namespace rs
