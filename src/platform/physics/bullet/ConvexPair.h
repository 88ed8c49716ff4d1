#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <btBulletCollisionCommon.h>

namespace rs {

template <class Algorithm>
struct ConvexPairCreateFunc;

// Contacts between two convex shapes: Bullet's convex test (GJK), run exactly
// as Bullet's own convex algorithm runs it, except while the pair is provably
// apart. A broken rock's pieces lie close, their bounds overlapping, for many
// steps while they do not touch, and GJK proves that anew at every step. This
// remembers the axis that last parted the two: while their shadows on it stay
// further apart than a contact reaches, no contact can be there (one support
// search per shape), and what the pair holds is what GJK would have left it.
// Its contacts, and those of its hull-on-box and ball-on-box variants, ask the
// solver for a firmer push out of an overlap than the world's (pushOverlapsApart).
class ConvexPairAlgorithm : public btActivatingCollisionAlgorithm {
public:
    ConvexPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, btConvexPenetrationDepthSolver* depthSolver);
    ~ConvexPairAlgorithm() override;
    using CreateFunc = ConvexPairCreateFunc<ConvexPairAlgorithm>;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // the world steps discretely
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ && ownManifold_) manifolds.push_back(manifold_);
    }

    // How far apart the two cores (the shapes without their margins) lie along
    // a unit axis pointing from the second towards the first: never more than
    // their distance.
    static btScalar separationAlong(const btVector3& axis, const btCollisionObjectWrapper* body0,
                                    const btCollisionObjectWrapper* body1);

protected:
    // Points the result at this pair's manifold; returns how far apart (between
    // the rounded surfaces) two shapes may be and still make a contact.
    btScalar beginPair(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                       btManifoldResult& result);
    // Bullet's test, or nothing where the parting axis proves the pair apart.
    void testUnlessApart(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                         const btDispatcherInfo& info, btManifoldResult& result, btScalar reach);
    void endPair(btManifoldResult& result) {
        if (!ownManifold_) return;
        result.refreshContactPoints();
        pushOverlapsApart();
    }

private:
    void pushOverlapsApart();

    btConvexPenetrationDepthSolver* depthSolver_;
    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
    btVector3 partingAxis_;  // unit, from the second body towards the first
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
