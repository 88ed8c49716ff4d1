#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

enum class VibroType : int32_t { hapticLight = 0, hapticMedium = 1, hapticHeavy = 2, vumoDefault = 3 };

// The values of the tuning table, as the designer file gives them.
struct TuningValues {
    int hammerModel = 0;
    float hammerScale = 1;
    int RockCount = 0;
    float goldValue = 0;
    std::vector<float> ForceValues;
    std::vector<int> RockPartCount;
    std::vector<int> GoldPartCount;
    std::vector<float> HammerRadius;
    std::vector<VibroType> VibroValues;
};

// The designers' tuning numbers of rock smashing, indexed by strength class.
class GameSettings final : public Behaviour, public TuningValues {
public:
    void onCreate() override;

    // The smallest index whose threshold the charge does not exceed; 0 when
    // the charge is above every threshold.
    int StrengthClass(float charge) const;
};

}  // namespace rs
