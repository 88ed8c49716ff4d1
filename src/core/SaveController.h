#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

// The stored progress: completed rounds.
struct Save {
    int32_t level = 0;
};

// Keeps Save under the prefs key "sv" as compact JSON, e.g. {"level":3}.
class SaveController final : public Behaviour {
public:
    static Ref<SaveController> instance;
    static constexpr const char* kKey = "sv";

    Save sv;

    void onCreate() override;
    void Initialize();
    void SavePrefs();
};

}  // namespace rs
