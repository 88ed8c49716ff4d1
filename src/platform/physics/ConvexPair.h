#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <btBulletCollisionCommon.h>

namespace rs {

// What the game's own convex-pair algorithms share: the pair's manifold, and
// Bullet's convex test (GJK) run exactly as Bullet's convex algorithm runs it,
// for every case their shortcut cannot answer.
class ConvexPairAlgorithm : public btActivatingCollisionAlgorithm {
public:
    ConvexPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, btConvexPenetrationDepthSolver* depthSolver);
    ~ConvexPairAlgorithm() override;

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // the world steps discretely
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && ownManifold_) manifolds.push_back(manifold_);
    }

protected:
    // Points the result at this pair's manifold; returns how far apart (between
    // the rounded surfaces) two shapes may be and still make a contact.
    btScalar beginPair(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                       btManifoldResult& result);
    // Bullet's test; returns the axis it ended on (from the second shape towards the first).
    btVector3 bulletsTest(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult& result, btScalar reach);
    void endPair(btManifoldResult& result) {
        if (ownManifold_) result.refreshContactPoints();
    }

private:
    btConvexPenetrationDepthSolver* depthSolver_;
    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
};

template <class Algorithm>
struct ConvexPairCreateFunc final : btCollisionAlgorithmCreateFunc {
    explicit ConvexPairCreateFunc(btConvexPenetrationDepthSolver* depthSolver) : depthSolver(depthSolver) {}
    btConvexPenetrationDepthSolver* depthSolver;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(Algorithm));
        return new (mem) Algorithm(ci, body0, body1, depthSolver);
    }
};

}  // namespace rs
