/*
 * Forwards a behaviour's calls to its object's World, passing *this where the world must know
 * whose routines are meant. No state is kept here, and world() goes through the owner, so these
 * calls need a behaviour that is already attached to an object.
 */
#include "platform/scene/Behaviour.h"

#include "platform/scene/World.h"

namespace rs {

Behaviour::~Behaviour() = default;

RoutineId Behaviour::startRoutine(Routine r) { return world().startRoutine(*this, std::move(r)); }

// Without an override of routineNamed() this hands the world an empty Routine.
RoutineId Behaviour::startRoutine(std::string_view name) { return startRoutine(routineNamed(name)); }

void Behaviour::stopRoutine(RoutineId id) { world().stopRoutine(id); }

void Behaviour::stopAllRoutines() { world().stopRoutines(*this); }

Time& Behaviour::time() const { return world().time(); }
Input& Behaviour::input() const { return world().input(); }
Random& Behaviour::random() const { return world().random(); }

GameObject& Behaviour::instantiate(const Template& t, Transform* parent) const {
    return world().instantiate(t, parent);
}

GameObject& Behaviour::instantiate(std::string_view name, Transform* parent) const {
    return world().instantiate(name, parent);
}

void Behaviour::destroy(GameObject& obj, float delay) const { world().destroy(obj, delay); }
void Behaviour::destroy(Component& c) const { world().destroy(c); }

}  // namespace rs
