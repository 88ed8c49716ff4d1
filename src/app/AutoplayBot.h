#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ref.h"

namespace rs {

class Transform;
class World;

// Plays every stage from the game's state as a player would: through pointer
// events only, read off what is on screen. With a hand-over stage it plays up
// to that stage and from then on passes the player's own input through.
class AutoplayBot final : public InputSource {
public:
    enum class Stage { None, Smashing, Pouring, Drilling, Freeing, Polishing, Setting };

    // handOverAt: "", "drilling", "freeing", "polishing" or "setting".
    AutoplayBot(World& world, const std::string& handOverAt = "");
    // Plays up to the first stage at or after catchUpTo (a stage the designer
    // file left out is passed over), then hands over or, with keepPlaying, plays on.
    AutoplayBot(World& world, Stage catchUpTo, bool keepPlaying);
    void setPlayerInput(InputSource* player) { player_ = player; }
    void poll(uint64_t frame, std::vector<PointerEvent>& out) override;

    bool handedOver() const { return handedOver_; }
    // Still on its way to the stage it was given (the app runs it fast meanwhile).
    bool catchingUp() const { return handOverStage_ != Stage::None && !caughtUp_; }
    Stage stage() const { return stage_; }
    static Stage stageOf(World& world);
    static const char* stageName(Stage s);
    // "drilling", "freeing", "polishing", "setting"; None for anything else.
    static Stage stageNamed(const std::string& name);

private:
    void press(Vec2 p, std::vector<PointerEvent>& out);
    void move(Vec2 p, std::vector<PointerEvent>& out);
    void release(std::vector<PointerEvent>& out);
    void smash(std::vector<PointerEvent>& out);
    void pour(std::vector<PointerEvent>& out);
    void drill(std::vector<PointerEvent>& out);
    void freeGem(std::vector<PointerEvent>& out);
    void polish(std::vector<PointerEvent>& out);
    void setGem(std::vector<PointerEvent>& out);

    World& world_;
    Stage handOverStage_ = Stage::None;
    InputSource* player_ = nullptr;
    bool keepPlaying_ = false;
    bool caughtUp_ = false;
    bool handedOver_ = false;
    Stage stage_ = Stage::None;
    bool held_ = false;
    Vec2 pos_;
    Vec2 start_;
    Vec2 aim_;
    Vec3 hammerAtPress_;     // the hammer's place when the touch began, which the aim is measured from
    Ref<Transform> target_;  // the rock the hammer is gliding to: the aim follows it as it rolls
    int framesInStep_ = 0;   // frames since the current gesture began
    int step_ = 0;
};

}  // namespace rs
