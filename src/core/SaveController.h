#pragma once
#include <cstdint>
#include <optional>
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
    static constexpr const char* kKey = "sv";

    Save sv;

    void onCreate() override;
    void Initialize();
    void SavePrefs();
    // The end of a round: one more completed round, saved, counted from the
    // stored count when another game stored more. Stays at the largest count
    // rather than wrapping to a negative one.
    void AdvanceLevel();

    // The count stored in text, or nothing when the text is not such a
    // record or holds a negative count.
    static std::optional<int32_t> parse(const std::string& text);
};

}  // namespace rs
