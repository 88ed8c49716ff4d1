#include "scene/GemFormSelect.h"

#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"

namespace rs {

void GemFormSelect::onCreate() {
    // The progress store is made before this part of the scene, so it has
    // read the stored count by now.
    const SaveController* save = instanceOf<SaveController>(world());
    const int form = save ? formOf(save->sv.level) : 0;
    Transform& holder = transform();
    for (int i = 0; i < holder.childCount(); ++i) holder.child(i).gameObject().setActive(i == form);
}

}  // namespace rs
