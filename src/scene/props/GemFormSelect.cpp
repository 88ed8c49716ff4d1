#include "scene/props/GemFormSelect.h"

#include "core/RoundContext.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"

namespace rs {

void GemFormSelect::onCreate() {
    // The round's context is made before this part of the scene.
    const RoundContext* round = instanceOf<RoundContext>(world());
    const int form = round ? round->form() : 0;
    Transform& holder = transform();
    for (int i = 0; i < holder.childCount(); ++i) holder.child(i).gameObject().setActive(i == form);
}

}  // namespace rs
