/*
 * Answers ray casts and sphere overlaps against the Bullet world. The public queries bring the
 * world up to date through syncForQuery and then pass a collector along, whose needsCollision
 * filters objects and whose addSingleResult maps a Bullet object back to its Collider. Ray hits
 * are first kept as fractions of a shortened ray, and makeHit later turns them into points,
 * normals and triangle data. Overlaps share one query sphere, and raycastAll and the counting
 * queries reuse lists held in the backend, so queries must not run inside one another.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/physics/Physics.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/GameObject.h"

namespace rs {

namespace {

// Ray hits come back as a fraction of the ray's length: a ray far longer than
// the scene would lose the precision of its hit points.
float usefulRayLength(btBroadphaseInterface& broadphase, Vec3 origin, float maxDistance) {
    btVector3 mn, mx;
    broadphase.getBroadphaseAabb(mn, mx);
    float far = 0;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: 5 takes the largest x, the smallest y and the largest
        // z.
        const Vec3 corner{(i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z()};
        far = std::max(far, (corner - origin).length());
    }
    // Nothing in the broadphase lies beyond its farthest corner, so no hit is lost. From the
    // middle of a box reaching 10 each way that corner is about 17.3 away: a ray of 1000 is cut to
    // about 18.3, and one of 5 stays at 5.
    return std::min({maxDistance, far + 1, 1e6f});
}

// The triangle at an index of Mesh::triangles(), without building that list.
bool triangleAt(const Mesh& mesh, int tri, uint32_t out[3]) {
    if (tri < 0) return false;
    size_t t = static_cast<size_t>(tri);
    // The index counts through the submeshes in order: with 10 and 6 triangles, index 12 passes
    // the first, becomes 2 and reads entries 6, 7 and 8 of the second.
    for (const auto& sub : mesh.submeshes) {
        const size_t n = sub.size() / 3;
        if (t < n) {
            for (int k = 0; k < 3; ++k) out[k] = sub[t * 3 + k];
            // The caller looks up positions with these three indices, so a triangle that points
            // past the vertex list is refused.
            return out[0] < mesh.positions.size() && out[1] < mesh.positions.size() && out[2] < mesh.positions.size();
        }
        t -= n;
    }
    return false;
}

// Weights of a, b and c that make up p, found by solving p - a = v * (b - a) + w * (c - a) with
// dot products; a point off the plane gets the weights of its projection. For a = (0,0,0), b =
// (1,0,0), c = (0,1,0) and p = (0.25,0.5,0), v is 0.25, w is 0.5 and the result is
// (0.25,0.25,0.5).
Vec3 barycentricOf(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 v0 = b - a, v1 = c - a, v2 = p - a;
    const float d00 = dot(v0, v0), d01 = dot(v0, v1), d11 = dot(v1, v1);
    const float d20 = dot(v2, v0), d21 = dot(v2, v1);
    const float denom = d00 * d11 - d01 * d01;
    // A triangle with hardly any area has no usable solution, so corner a takes the whole weight
    // instead of dividing by almost zero.
    if (std::fabs(denom) < 1e-20f) return {1, 0, 0};
    const float v = (d11 * d20 - d01 * d21) / denom;
    const float w = (d00 * d21 - d01 * d20) / denom;
    return {1 - v - w, v, w};
}

// Nearest triangle of the mesh on a ray in mesh space (a hull hides the triangles).
int nearestTriangle(const Mesh& mesh, Vec3 o, Vec3 d, Vec3& bary) {
    // index counts triangles across all submeshes, and the loop header advances it for skipped
    // ones too, so the result is numbered as triangleAt expects.
    int best = -1, index = 0;
    float bestT = 1e30f;
    for (const auto& sub : mesh.submeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3, ++index) {
            if (sub[i] >= mesh.positions.size() || sub[i + 1] >= mesh.positions.size() ||
                sub[i + 2] >= mesh.positions.size())
                continue;
            const Vec3 a = mesh.positions[sub[i]], b = mesh.positions[sub[i + 1]], c = mesh.positions[sub[i + 2]];
            const Vec3 e1 = b - a, e2 = c - a;
            const Vec3 p = cross(d, e2);
            const float det = dot(e1, p);
            // The ray runs along the triangle's plane, or the triangle has no area. The sign of
            // det is not looked at, so triangles are hit from behind as well.
            if (std::fabs(det) < 1e-12f) continue;
            const float inv = 1 / det;
            const Vec3 s = o - a;
            const float u = dot(s, p) * inv;
            if (u < 0 || u > 1) continue;
            const Vec3 q = cross(s, e1);
            const float v = dot(d, q) * inv;
            if (v < 0 || u + v > 1) continue;
            // t is measured in lengths of d, which need not be a unit vector; it serves to drop
            // hits behind the origin and to compare triangles on the same ray.
            const float t = dot(e2, q) * inv;
            if (t < 0 || t >= bestT) continue;
            bestT = t;
            best = index;
            bary = {1 - u - v, u, v};
        }
    return best;
}

}  // namespace

// ---- queries -----------------------------------------------------------------

namespace {

// Collects ray hits in one of two ways: the nearest in best, or, with all set, one per collider in
// hits, which must then point to a list.
struct RayCollector final : btCollisionWorld::RayResultCallback {
    const Physics::Backend* be = nullptr;
    bool all = false;
    std::vector<RawHit>* hits = nullptr;
    RawHit best{};

    // This replaces Bullet's own group and mask test, so a ray meets colliders on any layer;
    // triggers and empty objects are left out.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const UnitTag* t = tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return t && !t->trigger && !t->empty;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound Bullet passes the child's index in this same field, so it can mean a
        // triangle or a child, and colliderOf uses it as the latter.
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = be->colliderOf(r.m_collisionObject, index);
        // Returning the fraction unchanged lets the ray go on to whatever lies behind.
        if (!c || !c->isRayTarget()) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const UnitTag* t = tagOf(r.m_collisionObject);
        // The index is a triangle's just when the object belongs to a single collider built from
        // its exact mesh; otherwise -1 is stored and makeHit searches for the triangle itself.
        const bool triangles = t->collider && c->backend()->builtExact && c->backend()->meshArrays;
        const RawHit h{c, static_cast<float>(r.m_hitFraction), fromBt(n).normalized(), triangles ? index : -1};
        m_collisionObject = r.m_collisionObject;
        if (!all) {
            // Shortening the closest fraction makes Bullet skip anything farther away. The branch
            // for all hits leaves it alone, so the whole ray is searched.
            m_closestHitFraction = r.m_hitFraction;
            best = h;
            return r.m_hitFraction;
        }
        // A mesh can report several triangles on one ray. Each collider keeps its nearest: 0.6
        // followed by 0.4 leaves 0.4.
        for (RawHit& e : *hits)
            if (e.collider == c) {
                if (h.fraction < e.fraction) e = h;
                return m_closestHitFraction;
            }
        hits->push_back(h);
        return m_closestHitFraction;
    }
};

// Expects the same origin, unit direction and length the ray was cast with, since the fraction has
// meaning only against that length: 0.25 of 40 is a distance of 10.
RaycastHit makeHit(const RawHit& raw, Vec3 origin, Vec3 dir, float length) {
    RaycastHit h;
    h.distance = raw.fraction * length;
    h.point = origin + dir * h.distance;
    h.normal = raw.normal;
    h.collider = raw.collider;
    h.gameObject = &raw.collider->gameObject();
    if (auto* mc = dynamic_cast<MeshCollider*>(raw.collider)) {
        if (const Mesh* mesh = mc->sharedMesh().get()) {
            const Mat4 toLocal = mc->transform().worldToLocalMatrix();
            uint32_t tri[3];
            if (raw.triangle >= 0 && triangleAt(*mesh, raw.triangle, tri)) {
                h.triangleIndex = raw.triangle;
                h.barycentric = barycentricOf(toLocal.transformPoint(h.point), mesh->positions[tri[0]],
                                              mesh->positions[tri[1]], mesh->positions[tri[2]]);
            } else {
                const Vec3 o = toLocal.transformPoint(origin);
                // Transforming two points and subtracting cancels the translation and keeps the
                // object's rotation and scale, which gives the ray's direction in mesh space.
                const Vec3 d = toLocal.transformPoint(origin + dir) - o;
                Vec3 bary;
                const int t = nearestTriangle(*mesh, o, d, bary);
                // A hull can be hit where the ray misses every triangle of the mesh; triangleIndex
                // then stays -1.
                if (t >= 0) {
                    h.triangleIndex = t;
                    h.barycentric = bary;
                }
            }
        }
    }
    return h;
}

}  // namespace

bool Physics::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) {
    syncForQuery();
    const Vec3 dir = ray.direction.normalized();
    const float length = usefulRayLength(backend_->broadphase, ray.origin, maxDistance);
    // Written as a negation so that a NaN length is turned away along with zero and negative ones.
    // On this path, as on a miss, hit is left as it was.
    if (!(length > 0) || dir == Vec3{}) return false;
    RayCollector rc;
    rc.be = backend_.get();
    const btVector3 from = toBt(ray.origin), to = toBt(ray.origin + dir * length);
    backend_->world.rayTest(from, to, rc);
    if (!rc.best.collider) return false;
    hit = makeHit(rc.best, ray.origin, dir, length);
    return true;
}

std::vector<RaycastHit> Physics::raycastAll(const Ray& ray, float maxDistance) {
    std::vector<RaycastHit> out;
    raycastAll(ray, maxDistance, out);
    return out;
}

void Physics::raycastAll(const Ray& ray, float maxDistance, std::vector<RaycastHit>& out) {
    // Emptied before the checks, so an early return does not leave the previous call's hits in a
    // reused list.
    out.clear();
    syncForQuery();
    const Vec3 dir = ray.direction.normalized();
    const float length = usefulRayLength(backend_->broadphase, ray.origin, maxDistance);
    if (!(length > 0) || dir == Vec3{}) return;
    std::vector<RawHit>& raw = backend_->rawHits;
    raw.clear();
    RayCollector rc;
    rc.be = backend_.get();
    rc.all = true;
    rc.hits = &raw;
    backend_->world.rayTest(toBt(ray.origin), toBt(ray.origin + dir * length), rc);
    // Bullet reports objects in the order it comes across them, not by distance, so nearest-first
    // has to be made here.
    std::sort(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) { return a.fraction < b.fraction; });
    for (const RawHit& r : raw) out.push_back(makeHit(r, ray.origin, dir, length));
}

namespace {

struct OverlapCollector final : btCollisionWorld::ContactResultCallback {
    const Physics::Backend* be = nullptr;
    const btCollisionObject* self = nullptr;
    std::vector<Collider*>* out = nullptr;
    size_t enough = SIZE_MAX;  // no more is asked for: the rest is not looked at

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Once enough colliders are listed, further objects are turned away before the costly
        // contact test.
        if (out->size() >= enough) return false;
        const UnitTag* t = tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return t && !t->empty;
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Either side may be the query sphere, as an algorithm can swap its two shapes; the other
        // side is the one looked up.
        const bool firstIsSelf = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* w = firstIsSelf ? w1 : w0;
        Collider* c = nullptr;
        // The wrapper chain leads from a triangle or compound child up to a collider's shape.
        for (const btCollisionObjectWrapper* x = w; x && !c; x = x->m_parent)
            c = static_cast<Collider*>(x->getCollisionShape()->getUserPointer());
        // No shape in the chain names a collider, so the object's tag decides, with the index
        // taken from the same side as w.
        if (!c) c = be->colliderOf(w->getCollisionObject(), firstIsSelf ? i1 : i0);
        // One collider may report several contact points, yet it is listed once, which also makes
        // the list's size a count of colliders.
        if (c && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};

// Bullet's contact test of one object against each one the broadphase finds,
// stopping once the collector has enough.
struct SphereContacts final : btBroadphaseAabbCallback {
    btCollisionObject& query;
    btCollisionWorld& world;
    OverlapCollector& result;
    SphereContacts(btCollisionObject& query, btCollisionWorld& world, OverlapCollector& result)
        : query(query), world(world), result(result) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // The return value steers the walk over the broadphase: true goes on to the next object,
        // so a skipped one does not end the search.
        if (other == &query || !result.needsCollision(other->getBroadphaseHandle())) return true;
        btCollisionObjectWrapper w0(nullptr, query.getCollisionShape(), &query, query.getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, other->getCollisionShape(), other, other->getWorldTransform(), -1, -1);
        btDispatcher& dispatcher = *world.getDispatcher();
        if (btCollisionAlgorithm* algorithm =
                dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CLOSEST_POINT_ALGORITHMS)) {
            btCollisionWorld::ContactResultCallback& callback = result;
            struct Bridge final : btManifoldResult {
                btCollisionWorld::ContactResultCallback& callback;
                Bridge(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                       btCollisionWorld::ContactResultCallback& callback)
                    : btManifoldResult(a, b), callback(callback) {}
                // As Bullet's own contact test reports a point.
                void addContactPoint(const btVector3& normalOnBInWorld, const btVector3& pointInWorld,
                                     btScalar depth) override {
                    // The manifold may hold the two bodies in the opposite order to the wrappers.
                    // Wrappers, part ids and indices are then all exchanged together, otherwise an
                    // index would be read against the wrong object.
                    const bool swapped = m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
                    const btCollisionObjectWrapper* a = swapped ? m_body1Wrap : m_body0Wrap;
                    const btCollisionObjectWrapper* b = swapped ? m_body0Wrap : m_body1Wrap;
                    // pointInWorld lies on B, and the normal times the depth leads from there to
                    // A: with normal (0,1,0), depth -0.1 and B's point at y = 2, A's point is at y
                    // = 1.9.
                    const btVector3 pointA = pointInWorld + normalOnBInWorld * depth;
                    btManifoldPoint pt(a->getCollisionObject()->getWorldTransform().invXform(pointA),
                                       b->getCollisionObject()->getWorldTransform().invXform(pointInWorld),
                                       normalOnBInWorld, depth);
                    pt.m_positionWorldOnA = pointA;
                    pt.m_positionWorldOnB = pointInWorld;
                    pt.m_partId0 = swapped ? m_partId1 : m_partId0;
                    pt.m_partId1 = swapped ? m_partId0 : m_partId1;
                    pt.m_index0 = swapped ? m_index1 : m_index0;
                    pt.m_index1 = swapped ? m_index0 : m_index1;
                    callback.addSingleResult(pt, a, pt.m_partId0, pt.m_index0, b, pt.m_partId1, pt.m_index1);
                }
            } bridge(&w0, &w1, callback);
            algorithm->processCollision(&w0, &w1, world.getDispatchInfo(), &bridge);
            // The algorithm was built in memory from the dispatcher, so it is destroyed by hand
            // and the memory handed back; a plain delete would not match. The destructor comes
            // first, as it may still have a manifold to release.
            algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(algorithm);
        }
        // The limit is looked at between objects, after all contacts of the current one have been
        // reported.
        return result.out->size() < result.enough;
    }
};

}  // namespace

std::vector<Collider*> Physics::overlapSphere(Vec3 centre, float radius) {
    std::vector<Collider*> out;
    overlapSphere(centre, radius, out);
    return out;
}

void Physics::overlapSphere(Vec3 centre, float radius, std::vector<Collider*>& out) {
    overlapSphereUpTo(centre, radius, SIZE_MAX, out);
}

void Physics::overlapSphereUpTo(Vec3 centre, float radius, size_t enough, std::vector<Collider*>& out) {
    out.clear();
    Backend& be = *backend_;
    syncForQuery();
    // A zero or negative radius becomes a tiny sphere, so the query then acts as a test of the
    // point itself.
    be.querySphere.setUnscaledRadius(std::max(radius, 1e-4f));
    be.queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    OverlapCollector oc;
    oc.be = &be;
    oc.self = &be.queryObject;
    oc.out = &out;
    oc.enough = enough;
    btVector3 lo, hi;
    // The bounds follow from the radius and position set above, so they have to be taken after
    // both.
    be.querySphere.getAabb(be.queryObject.getWorldTransform(), lo, hi);
    SphereContacts contacts(be.queryObject, be.world, oc);
    be.broadphase.aabbTestUntil(lo, hi, contacts);
}

// Fills the shared list to count it, so a list obtained earlier from overlapping is overwritten.
size_t Physics::overlapSphereCount(Vec3 centre, float radius) { return overlapping(centre, radius).size(); }

size_t Physics::overlapSphereCount(Vec3 centre, float radius, size_t enough) {
    overlapSphereUpTo(centre, radius, enough, backend_->overlapScratch);
    return backend_->overlapScratch.size();
}

const std::vector<Collider*>& Physics::overlapping(Vec3 centre, float radius) {
    // The reference returned below is to this shared list, so a caller that needs the result for
    // longer must copy it.
    overlapSphere(centre, radius, backend_->overlapScratch);
    return backend_->overlapScratch;
}

}  // namespace rs
