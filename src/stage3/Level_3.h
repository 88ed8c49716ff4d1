#pragma once
#include <vector>

#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"
#include "platform/render/Material.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class Transform;
struct Template;

// Stage 3, freeing the gem: the gem turns inside a shell of rock pieces and
// the player aims a pick around it and pokes the pieces off.
class Level_3 final : public Behaviour {
public:
    bool mechanicType = false;
    MaterialPtr GemMaterial;
    std::vector<const Template*> RockPrefabs;
    Ref<Transform> MyObject;
    Ref<Transform> Pencil;

    // Hidden from the editor, written by code.
    bool pencilAnimBool1 = false;
    float pencilAnimFloat1 = 0;
    float pencilAnimFloat2 = 0;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // Loads the scene with this index, for a control that calls it.
    void SelectLevel(int num);

    // The pick touched t (reported by the pick's trigger).
    void Triggered(Transform& t);
    // Re-examines the shell after a piece broke; may finish the stage.
    void CheckRockIsFree();

    // Read-only views for tools and tests.
    int GemMatType() const { return gemMatType; }
    Vec3 PencilStartPos() const { return pencilStartPos; }
    bool PokeRunning() const { return pencilAnimBool; }

    // Pokes in a row that break nothing before the piece nearest the tip
    // cracks off of itself: however the pick is aimed, a shell that is poked
    // at comes away in a bounded time.
    static constexpr int kPokesBeforeACrack = 10;

private:
    void beginPoke();
    void endOfPoke();
    void crackNearestPiece();
    Vec3 aimFromDrag() const;

    int gemMatType = 0;
    Vec2 mouseStartPos;
    Vec3 pencilStartPos;
    bool newIterationStated = false;
    Vec2 v;
    bool canVibrate = true;
    bool pencilAnimBool = false;
    float pencilAnimFloat = 0;
    bool brokeThisPoke = false;
    int pokesBreakingNothing = 0;
};

}  // namespace rs
