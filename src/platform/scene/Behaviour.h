#pragma once
#include <string_view>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace rs {

class Collider;
class GameObject;
class Input;
class Random;
class Time;
class Transform;
struct Template;

// Game logic attached to an object. The world calls, in this order:
// onCreate (when the object is first active), onStart (its first frame),
// onUpdate (every frame while enabled and active), the trigger callbacks
// from the physics step, and onDestroy when the destruction takes effect.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    virtual void onCreate() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onDestroy() {}

    // Runs the routine at once up to its first wait, then once per frame.
    RoutineId startRoutine(Routine r);
    // Starts the routine this behaviour names so (see routineNamed).
    RoutineId startRoutine(std::string_view name);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    bool created() const { return created_; }
    bool started() const { return started_; }

protected:
    // Behaviours that can start routines by name map the names here.
    virtual Routine routineNamed(std::string_view) { return {}; }

    // Shorthands for the world's services.
    Time& time() const;
    Input& input() const;
    Random& random() const;
    GameObject& instantiate(const Template& t, Transform* parent = nullptr) const;
    GameObject& instantiate(std::string_view templateName, Transform* parent = nullptr) const;
    void destroy(GameObject& obj, float delaySeconds = 0) const;
    void destroy(Component& c) const;

private:
    friend class World;
    bool created_ = false;
    bool started_ = false;
    size_t worldSlot_ = 0;
};

}  // namespace rs
