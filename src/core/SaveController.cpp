#include "core/SaveController.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "platform/scene/Instance.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Prefs.h"

namespace rs {

void SaveController::onCreate() {
    if (!claimInstance(*this)) return;
    Initialize();
}

namespace {
constexpr std::string_view kRecordStart = "{\"level\":";
constexpr int64_t kMaxLevel = std::numeric_limits<int32_t>::max();

// The record as this controller writes it, read without building a JSON tree:
// the end of every round reads and writes it, and a round's frames stay off
// the heap. Anything else is left to the full parser.
struct CompactRecord {
    bool recognised = false;  // in the written form: level is the whole answer
    bool readable = false;
    int32_t level = 0;
};
CompactRecord parseCompact(std::string_view text) {
    if (text.size() <= kRecordStart.size() + 1 || text.substr(0, kRecordStart.size()) != kRecordStart ||
        text.back() != '}')
        return {};
    const std::string_view digits = text.substr(kRecordStart.size(), text.size() - kRecordStart.size() - 1);
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        (digits.size() > 1 && digits[0] == '0'))
        return {};
    int64_t v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (v > kMaxLevel) return {true, false, 0};
    return {true, true, static_cast<int32_t>(v)};
}
}  // namespace

std::optional<int32_t> SaveController::parse(const std::string& text) {
    if (const CompactRecord compact = parseCompact(text); compact.recognised) {
        if (!compact.readable) return std::nullopt;
        return compact.level;
    }
    const Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto it = j.find("level");
    if (it == j.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(kMaxLevel)) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        if (v < 0 || v > kMaxLevel) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    return std::nullopt;
}

void SaveController::Initialize() {
    Prefs& prefs = world().prefs();
    if (!prefs.has(kKey)) {
        sv = Save{};
        SavePrefs();
        return;
    }
    const std::string stored = prefs.get(kKey);
    if (const auto level = parse(stored)) {
        sv = Save{*level};
        return;
    }
    // A damaged record must not stop the game: play on as on a first run, but
    // keep the old text beside it, under a key of its own, so nothing is lost.
    std::string keptAs = std::string(kKey) + ".broken";
    // Earlier kept copies are not overwritten: the names tried are sv.broken, sv.broken-2,
    // sv.broken-3 and so on.
    for (int n = 2; prefs.has(keptAs); ++n) keptAs = std::string(kKey) + ".broken-" + std::to_string(n);
    prefs.set(keptAs, stored);
    logWarning(std::string("stored progress \"") + kKey + "\" is unreadable (" +
               (stored.size() > 60 ? stored.substr(0, 60) + "..." : stored) + "); kept as \"" + keptAs +
               "\", starting again from round 1");
    sv = Save{};
    SavePrefs();
}

void SaveController::SavePrefs() {
    // What Json would dump for {"level": n}, written without a JSON tree.
    char text[kRecordStart.size() + 12];
    std::copy(kRecordStart.begin(), kRecordStart.end(), text);
    char* end = std::to_chars(text + kRecordStart.size(), text + sizeof text - 1, sv.level).ptr;
    *end++ = '}';
    world().prefs().set(kKey, std::string(text, end));
}

void SaveController::AdvanceLevel() {
    // Another game may have stored more meanwhile: the count never goes back.
    Prefs& prefs = world().prefs();
    prefs.sync();
    if (const auto stored = parse(prefs.get(kKey)); stored && *stored > sv.level) sv.level = *stored;
    if (sv.level < std::numeric_limits<int32_t>::max()) ++sv.level;
    SavePrefs();
}

}  // namespace rs
