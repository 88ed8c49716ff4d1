#include "core/SaveController.h"

#include <limits>

#include "platform/scene/Instance.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Prefs.h"

namespace rs {

void SaveController::onCreate() {
    if (!claimInstance(*this)) return;
    Initialize();
}

std::optional<int32_t> SaveController::parse(const std::string& text) {
    const Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto it = j.find("level");
    if (it == j.end()) return std::nullopt;
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(kMax)) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        if (v < 0 || v > kMax) return std::nullopt;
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
    for (int n = 2; prefs.has(keptAs); ++n) keptAs = std::string(kKey) + ".broken-" + std::to_string(n);
    prefs.set(keptAs, stored);
    logWarning(std::string("stored progress \"") + kKey + "\" is unreadable (" +
               (stored.size() > 60 ? stored.substr(0, 60) + "..." : stored) + "); kept as \"" + keptAs +
               "\", starting again from round 1");
    sv = Save{};
    SavePrefs();
}

void SaveController::SavePrefs() {
    Json j = Json::object();
    j["level"] = sv.level;
    world().prefs().set(kKey, j.dump());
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
