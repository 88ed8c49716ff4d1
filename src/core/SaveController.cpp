#include "core/SaveController.h"

#include "platform/scene/Instance.h"
#include "platform/services/Json.h"
#include "platform/services/Prefs.h"

namespace rs {

Ref<SaveController> SaveController::instance;

void SaveController::onCreate() {
    if (!claimInstance(instance, *this)) return;
    Initialize();
}

void SaveController::Initialize() {
    Prefs& prefs = world().prefs();
    if (!prefs.has(kKey)) {
        sv = Save{};
        SavePrefs();
        return;
    }
    Json j = Json::parse(prefs.get(kKey), nullptr, false);
    sv = Save{};
    if (j.is_object() && j.contains("level") && j["level"].is_number_integer()) sv.level = j["level"].get<int32_t>();
}

void SaveController::SavePrefs() {
    Json j = Json::object();
    j["level"] = sv.level;
    world().prefs().set(kKey, j.dump());
}

}  // namespace rs
