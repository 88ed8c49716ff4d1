#pragma once
#include <string_view>

#include "platform/scene/Behaviour.h"

namespace rs {

// One breakable piece of stone: a whole rock (0), a chunk (1), a fragment (2)
// or a splinter (3). A hammer contact breaks it into its next generation and
// throws out dust, debris, gold and, late enough in the stage, the gem.
class Rock final : public Behaviour {
public:
    int type = 0;
    float scale = 1;
    bool isNew = false;

    void onStart() override;
    void onTriggerStay(Collider& other) override;

    Routine ManiAnim();
    Routine NewItem();
    Routine Wait();
    void CreateParticles();
    void CreateGold();

    bool beatable() const { return canBeat; }

protected:
    Routine routineNamed(std::string_view name) override;

private:
    void shedChunk(Transform& chunk, bool switchOn);
    void shatter(int pieceType);
    void holdUntilNextTouch();

    bool canBeat = true;
};

}  // namespace rs
