/*
 * Reaches the world through the owning object, and runs the change hook only when the enabled flag
 * really flips.
 */
#include "platform/scene/Component.h"

#include "platform/scene/GameObject.h"

namespace rs {

World& Component::world() const { return owner_->world(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    onEnabledChanged();
}

// owner_ is null until attachment, which counts as inactive.
bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

}  // namespace rs
