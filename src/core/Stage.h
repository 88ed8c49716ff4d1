#pragma once
#include <string>
#include <string_view>

#include "platform/math/Vec2.h"
#include "platform/render/Text.h"
#include "platform/scene/Behaviour.h"

namespace rs {

class RoundContext;

// What the round shows and reports around a stage.
struct StageHints {
    int finger = 0;                                            // the hint finger
    ScreenImage::Gesture gesture = ScreenImage::Gesture::Tap;  // the motion it shows
    Vec2 gestureReach{0, 0};                                   // where it travels, in fractions of the screen height
    int text = -1;                                             // the hint text; -1 keeps the one before
    int swipeText = -1;           // the hint text while played by swiping; -1: text either way
    bool bySwipe = false;         // played by swiping this round
    int analytics = 0;            // level started/complete number; 0 sends none
    bool startedOnEntry = false;  // reported started when its entry begins, not when play begins
    std::string camera;           // the camera key of its view; empty keeps the view
    float pauseAfter = 0;         // seconds the round holds after the stage is done

    // The line to show: the swiping one when it is played so and has one.
    int line() const { return bySwipe && swipeText >= 0 ? swipeText : text; }
};

// A stage of the round. The round enters it (its props come in), plays it
// until it says it is done (RoundContext::nextLevel), and the next stage's
// entry has it leave (its props go) and clear away what is left.
class Stage : public Behaviour {
public:
    std::string name;  // its entry in the round's list
    StageHints hints;

    // False leaves the stage out of this round; skip then runs in its turn.
    virtual bool playsThisRound(const RoundContext&) const { return true; }
    // At round start, for every stage, played or not.
    virtual void prepare(RoundContext&) {}
    // Builds a little of what its play needs; run once a frame while the
    // stage before it plays, until it says all is built.
    virtual bool warmUp(RoundContext&) { return true; }
    // Brings its props in. By default the stage before leaves first and then
    // clears away; a stage whose props must arrive first says so here.
    virtual Routine enter(RoundContext& round, Stage* previous);
    // Switches its controller on, just as its hints appear.
    virtual void begin(RoundContext&) {}
    // By default: until the stage's controller sets nextLevel.
    virtual Routine play(RoundContext& round);
    // Its props leave; run by the entering stage.
    virtual Routine leave(RoundContext&);
    // What is left of it goes; run by the entering stage once its props are in.
    virtual void clear(RoundContext&) {}
    virtual void skip(RoundContext&) {}
    // What it needs that the scene left unset or short, comma-separated; empty when it can run.
    virtual std::string missingProps() const { return {}; }
};

// Adds what to a comma-separated missing list unless ok.
void needProp(std::string& missing, bool ok, std::string_view what);

}  // namespace rs
