#pragma once
#include <string_view>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/memory/Recycled.h"
#include "platform/scene/Recycler.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Transform;
class World;
struct Template;

// Objects of one template kept for reuse, so that a stage spawning hundreds
// of them asks the heap for nothing once the pool is warm. Destroying a taken
// object hands it back here at the end of the frame (deactivated, routines
// ended, parked out of the scene); taking one brings a parked one back as the
// template made it (pose, motion, children switched on or off and components
// enabled as they were, behaviours started anew), or builds a new one.
class ObjectPool final : public Recycler, public Recycled {
public:
    ObjectPool(World& world, std::string_view templateName);
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    GameObject& take(Transform* parent);
    // Builds objects up front (while the scene loads) until count are parked,
    // so that play finds them there.
    void prewarm(int count);
    // The same, building at most `budget` of them (and taking what it builds
    // off it); true once count are parked.
    bool prewarm(int count, int& budget);
    size_t parkedCount() const { return parked_.size(); }

    void takeBack(GameObject& obj) override;

private:
    void rememberTemplate(const GameObject& g);
    void rememberSwitches(const GameObject& g, bool root);
    void restoreSwitches(GameObject& g, bool root, size_t& at);
    void handOut(GameObject& g);

    World& world_;
    const Template& template_;
    Ref<Transform> parking_;
    template <class T>
    using List = std::vector<T, BlockAllocator<T>>;
    List<Ref<GameObject>> parked_;
    // The objects out in the scene, to let go of them with the pool. A
    // taken-back one reads as null here (its handles were renewed).
    List<Ref<GameObject>> out_;
    bool templateKnown_ = false;
    // As the template left them, depth first: each object's active flag (the
    // root's aside, the pool switches that one), then its components' enabled ones.
    List<bool> switches_;
    Vec3 templatePosition_;
    Quat templateRotation_;
    Vec3 templateScale_;
};

}  // namespace rs
