#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <btBulletCollisionCommon.h>

namespace rs {

// Contacts between a convex hull and a box. Most of the game's contacts are
// pieces lying on a slab (the work surface, the table): over the middle of a
// face, the nearest points of the two are the hull's lowest corner and its
// foot on the face, one support search instead of a GJK run. Anywhere else
// (near an edge, or sunk deeper than the box's margin) it is Bullet's own
// convex test, step for step.
class HullOnBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    HullOnBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                       const btCollisionObjectWrapper* body1, btConvexPenetrationDepthSolver* depthSolver);
    ~HullOnBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // the world steps discretely
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && ownManifold_) manifolds.push_back(manifold_);
    }

    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(btConvexPenetrationDepthSolver* depthSolver) : depthSolver(depthSolver) {}
        btConvexPenetrationDepthSolver* depthSolver;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

    // True, with the contact reported, when the hull lies over the middle of a face.
    static bool collideOverFace(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                btManifoldResult& result, btScalar reach);

private:
    btConvexPenetrationDepthSolver* depthSolver_;
    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
};

}  // namespace rs
