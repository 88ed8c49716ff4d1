/*
 * Registers the tuning table and finds strength classes: with ForceValues {2, 5}, charge 3 gives
 * 1, charge 6 gives 0.
 */
#include "core/GameSettings.h"

#include "platform/scene/Instance.h"

namespace rs {

void GameSettings::onCreate() {
    if (!claimInstance(*this)) return;
}

int GameSettings::StrengthClass(float charge) const {
    for (size_t i = 0; i < ForceValues.size(); ++i)
        if (charge <= ForceValues[i]) return static_cast<int>(i);
    return 0;
}

}  // namespace rs
