#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Ref.h"
#include "scene/StageTable.h"

namespace rs {

class Transform;
class World;

// Plays every stage from the game's state as a player would: through pointer
// events only, read off what is on screen. With a hand-over stage it plays up
// to that stage and from then on passes the player's own input through.
// Each stage is played as its row in the round's table says; a row it cannot
// play throws std::logic_error when the bot is made, before any round.
class AutoplayBot final : public InputSource {
public:
    // handOverAt: "" or the name of a row of stages.
    AutoplayBot(World& world, const std::string& handOverAt = "", const StageTable& stages = gameStages());
    // Plays up to the first stage at or after catchUpTo (a stage the designer
    // file left out is passed over), then hands over or, with keepPlaying, plays on.
    AutoplayBot(World& world, const StageRow* catchUpTo, bool keepPlaying, const StageTable& stages = gameStages());
    void setPlayerInput(InputSource* player) { player_ = player; }
    void poll(uint64_t frame, std::vector<PointerEvent>& out) override;

    bool handedOver() const { return handedOver_; }
    // Still on its way to the stage it was given (the app runs it fast meanwhile).
    bool catchingUp() const { return handOverStage_ >= 0 && !caughtUp_; }
    // The row of the stage it plays; null between stages.
    const StageRow* stage() const { return stage_; }
    // The stage that waits for the player and can be played now; null for none.
    static const StageRow* stageOf(World& world, const StageTable& stages = gameStages());
    static const char* stageName(const StageRow* row) { return row ? row->name.c_str() : "none"; }
    // The rows of stages the bot cannot play, comma-separated; empty when it can play every one.
    static std::string unplayable(const StageTable& stages);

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
    void tap(std::vector<PointerEvent>& out);

    World& world_;
    const StageTable& stages_;
    int handOverStage_ = -1;  // its row's place in the round
    InputSource* player_ = nullptr;
    bool keepPlaying_ = false;
    bool caughtUp_ = false;
    bool handedOver_ = false;
    const StageRow* stage_ = nullptr;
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
