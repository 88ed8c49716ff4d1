/*
 * Runs the narrow phase for a single pair without a collision world, so tests can compare the
 * contacts of different algorithms. The algorithm is chosen once, on construction, and kept until
 * destruction, so contacts can persist from one step to the next. Poses are read anew at each
 * step, so a caller moves the objects between steps. The dispatcher and both objects are held by
 * reference and must outlive the run.
 */
#pragma once
// Runs one pair of collision objects through a dispatcher's algorithm for
// them, step after step, and reads back the contacts it keeps.
#include <btBulletCollisionCommon.h>

#include <vector>

#include "platform/math/Random.h"

namespace rs::test {

struct Contact {
    btVector3 normal{0, 0, 0}, onB{0, 0, 0};
    float depth = 0;
    // Exact on every float, so it suits checks for identical results and not for near ones.
    bool operator==(const Contact&) const = default;
};

class PairRun {
public:
    PairRun(btCollisionDispatcher& dispatcher, const btCollisionObject& a, const btCollisionObject& b)
        : dispatcher_(dispatcher), a_(a), b_(b) {
        btCollisionObjectWrapper wa(nullptr, a.getCollisionShape(), &a, a.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wb(nullptr, b.getCollisionShape(), &b, b.getWorldTransform(), -1, -1);
        // Picked by the shape types at this moment; the objects must keep shapes of these kinds
        // for the whole run.
        algorithm_ = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    }
    ~PairRun() {
        // The dispatcher supplied the memory, so the destructor is called by hand and the block
        // handed back, in that order; delete would not fit.
        algorithm_->~btCollisionAlgorithm();
        dispatcher_.freeCollisionAlgorithm(algorithm_);
    }
    PairRun(const PairRun&) = delete;
    PairRun& operator=(const PairRun&) = delete;

    // One step at the objects' present poses; the contacts the pair then holds.
    std::vector<Contact> step() {
        btCollisionObjectWrapper wa(nullptr, a_.getCollisionShape(), &a_, a_.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wb(nullptr, b_.getCollisionShape(), &b_, b_.getWorldTransform(), -1, -1);
        btManifoldResult result(&wa, &wb);
        btDispatcherInfo info;
        algorithm_->processCollision(&wa, &wb, info, &result);
        btManifoldArray manifolds;
        algorithm_->getAllContactManifolds(manifolds);
        std::vector<Contact> out;
        for (int m = 0; m < manifolds.size(); ++m)
            for (int k = 0; k < manifolds[m]->getNumContacts(); ++k) {
                const btManifoldPoint& p = manifolds[m]->getContactPoint(k);
                // Copied out, because the manifold's points may change at the next step.
                out.push_back({p.m_normalWorldOnB, p.m_positionWorldOnB, p.getDistance()});
            }
        return out;
    }

private:
    btCollisionDispatcher& dispatcher_;
    const btCollisionObject& a_;
    const btCollisionObject& b_;
    btCollisionAlgorithm* algorithm_;
};

inline btQuaternion randomTurn(Random& rng) {
    btQuaternion q(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f));
    // Four draws near zero give no usable rotation, so they count as no turn.
    return q.length2() < 1e-4f ? btQuaternion::getIdentity() : q.normalized();
}

}  // namespace rs::test
