#include "core/SoundController.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"

namespace rs {

Ref<SoundController> SoundController::instance;

const char* soundTypeName(SoundType s) {
    switch (s) {
        case SoundType::drag: return "drag";
        case SoundType::ruby: return "ruby";
        case SoundType::stone: return "stone";
        case SoundType::end: return "end";
        case SoundType::drillEnd: return "drillEnd";
    }
    return "";
}

void SoundController::onCreate() {
    if (!claimInstance(instance, *this)) return;
}

void SoundController::PlayClip(SoundType s) {
    GameObject& obj = world().createObject(soundTypeName(s));
    AudioSource& source = obj.addComponent<AudioSource>();
    switch (s) {
        case SoundType::drag: source.clip = dragClip; source.setVolume(0.5f); break;
        case SoundType::ruby: source.clip = rubyClip; source.setVolume(1); break;
        case SoundType::stone:
            source.clip = stoneClip;
            source.setVolume(1);
            source.setPitch(random().range(0.7f, 1.4f));
            break;
        case SoundType::end: source.clip = endClip; source.setVolume(1); break;
        case SoundType::drillEnd: source.clip = drillEndClip; source.setVolume(1); break;
    }
    source.play();
    float length = source.clip ? source.clip->length() : 0.0f;
    world().destroy(obj, length / source.pitch());
}

}  // namespace rs
