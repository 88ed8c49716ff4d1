#include "platform/physics/PhysicsFixture.h"
#include "platform/physics/bullet/BulletBackend.h"

using namespace rs;

namespace {

class Rest : public test::PhysicsWorld {
protected:
    std::vector<GameObject*> heap;
    // A heap of small pieces dropped onto a table, as the drill throws shavings.
    void dropHeap(int n) {
        box("Table", {0, -0.5f, 0}, {4, 1, 4});
        for (int i = 0; i < n; ++i) {
            const float x = 0.06f * static_cast<float>(i % 10) - 0.27f;
            const float z = 0.06f * static_cast<float>((i / 10) % 10) - 0.27f;
            const float y = 0.05f + 0.05f * static_cast<float>(i / 100);
            GameObject& g = box("Piece", {x, y, z}, {0.04f, 0.015f, 0.03f});
            body(g);
            heap.push_back(&g);
        }
    }
    int frozen() const {
        int n = 0;
        for (GameObject* g : heap) n += g->getComponent<RigidBody>()->backend()->frozen;
        return n;
    }
};

}  // namespace

TEST_F(Rest, AHeapComesToRestWithoutSinking) {
    dropHeap(300);
    steps(150);  // 3 s
    EXPECT_EQ(frozen(), 300) << "every resting piece costs nothing";
    for (GameObject* g : heap) {
        ASSERT_GT(g->transform().position().y, 0.0f) << "nothing sinks into the table";
        EXPECT_EQ(g->getComponent<RigidBody>()->velocity(), Vec3{});
    }
}

TEST_F(Rest, RestingPiecesGiveWayToTheGameAndToWhatHitsThem) {
    dropHeap(20);
    steps(100);
    ASSERT_EQ(frozen(), 20);
    // A push from the game.
    RigidBody& pushed = *heap[0]->getComponent<RigidBody>();
    pushed.addForce({0, 200, 0});
    steps(1);
    EXPECT_GT(pushed.velocity().y, 1.0f);
    // A fast body landing on the heap wakes the piece it lands on, which settles again later.
    GameObject& target = *heap[5];
    GameObject& ball = sphere("Ball", target.transform().position() + Vec3{0, 0.5f, 0}, 0.05f);
    body(ball, 5);
    ball.getComponent<RigidBody>()->setVelocity({0, -6, 0});
    RigidBody::Backend& hit = *target.getComponent<RigidBody>()->backend();
    bool woke = false;
    for (int i = 0; i < 10 && !woke; ++i) {
        steps(1);
        woke = !hit.frozen;
    }
    EXPECT_TRUE(woke);
    steps(150);
    EXPECT_TRUE(hit.frozen) << "and rests again";
}

TEST_F(Rest, RestingPiecesFallWhenTheirSupportGoes) {
    dropHeap(20);
    steps(100);
    ASSERT_EQ(frozen(), 20);
    w.destroy(*w.find("Table"));
    steps(25);
    for (GameObject* g : heap) EXPECT_LT(g->transform().position().y, -0.5f);
}

TEST_F(Rest, RestingPiecesSleepOnUnderWhatCannotHoldThemUp) {
    dropHeap(20);
    // A slab the pieces pass through, lying where they lie.
    w.physics().ignoreLayerCollision(0, 9);
    GameObject& ghost = box("Ghost", {0, 0.05f, 0}, {1, 0.1f, 1});
    ghost.setLayer(9);
    steps(100);
    ASSERT_EQ(frozen(), 20);
    // A trigger sweeping through the heap, as the hammer's head does, pushes nothing.
    GameObject& sweep = box("Sweep", {-0.5f, 0.05f, 0}, {0.2f, 0.2f, 0.2f});
    sweep.getComponent<BoxCollider>()->setTrigger(true);
    for (int i = 0; i < 20; ++i) {
        sweep.transform().setPosition({-0.5f + 0.05f * static_cast<float>(i), 0.05f, 0});
        steps(1);
        ASSERT_EQ(frozen(), 20) << "step " << i;
    }
    // Nor does the slab they never touched, when it goes.
    w.destroy(ghost);
    steps(1);
    EXPECT_EQ(frozen(), 20);
    // A solid slab swept through them does wake them.
    GameObject& plough = box("Plough", {-0.5f, 0.05f, 0}, {0.1f, 0.1f, 1});
    steps(1);
    plough.transform().setPosition({-0.3f, 0.05f, 0});
    steps(1);
    EXPECT_LT(frozen(), 20);
}

TEST_F(Rest, PiecesLeftWhenTheirSupportGoesWithOthersStillFall) {
    dropHeap(20);
    steps(100);
    ASSERT_EQ(frozen(), 20);
    // The table and half of the heap go in one pass, as a stage's props do at its end.
    w.destroy(*w.find("Table"));
    for (size_t i = 0; i < heap.size(); i += 2) w.destroy(*heap[i]);
    steps(25);
    for (size_t i = 1; i < heap.size(); i += 2) EXPECT_LT(heap[i]->transform().position().y, -0.5f);
}

// A piece that dropped off the table falls on out of sight: it leaves the
// simulation deep below the room, and is back in play once the game places it.
TEST_F(Rest, APieceFallenOutOfTheRoomStopsThereUntilTheGamePlacesIt) {
    box("Table", {0, -0.5f, 0}, {4, 1, 4});
    GameObject& piece = box("Piece", {10, 0, 0}, {0.04f, 0.015f, 0.03f});
    RigidBody& b = body(piece);
    steps(150);  // 3 s: about 44 m of free fall
    ASSERT_TRUE(b.backend()->frozen);
    const float stoppedAt = piece.transform().position().y;
    EXPECT_LT(stoppedAt, -20.0f);
    EXPECT_GT(stoppedAt, -22.0f) << "it stopped on the step it passed the bottom of the room";
    steps(50);
    EXPECT_EQ(piece.transform().position().y, stoppedAt);
    EXPECT_EQ(b.velocity(), Vec3{});
    // Put back on the table (as a pool hands a piece out again), it falls and lands there.
    piece.transform().setPosition({0, 0.5f, 0});
    steps(100);
    EXPECT_NEAR(piece.transform().position().y, 0.0075f, 0.01f);
}

// Bounds follow only what moves in a step; what the game moves on a resting
// body must still be found where it now is.
TEST_F(Rest, AColliderMovedOnARestingBodyIsFoundAtItsNewPlace) {
    box("Table", {0, -0.5f, 0}, {4, 1, 4});
    GameObject& rock = box("Rock", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    RigidBody& b = body(rock, 4);
    GameObject& nub = box("Nub", {0.4f, 0.25f, 0}, {0.2f, 0.2f, 0.2f}, false, &rock.transform());
    steps(100);
    ASSERT_TRUE(b.backend()->frozen);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({{0.4f, 5, 0}, {0, -1, 0}}, 10, hit));
    ASSERT_EQ(hit.gameObject, &nub);
    // Slid along its rock, on top of the table, where nothing else is.
    nub.transform().setLocalPosition({-1.0f, 0, 0});
    steps(1);
    const Vec3 at = nub.transform().position();
    ASSERT_TRUE(physics().raycast({{at.x, 5, at.z}, {0, -1, 0}}, 10, hit));
    EXPECT_EQ(hit.gameObject, &nub);
    EXPECT_FALSE(physics().raycast({{0.4f, 5, 0}, {0, -1, 0}}, 10, hit) && hit.gameObject == &nub);
}

// A ball at rest freezes where it lies, on the surface; one in flight never
// does, not even at the top of its arc where it is slowest.
TEST_F(Rest, ABallFreezesOnlyOnceItLiesStill) {
    box("Table", {0, -0.5f, 0}, {4, 1, 4});
    GameObject& ball = sphere("Ball", {0, 0.3f, 0}, 0.01f);
    RigidBody& b = body(ball);
    b.setVelocity({0, 2, 0});  // up about 0.2 m, then down onto the table
    float top = 0;
    for (int i = 0; i < 30; ++i) {
        steps(1);
        top = std::max(top, ball.transform().position().y);
        ASSERT_FALSE(b.backend()->frozen) << "step " << i << " at " << ball.transform().position().y;
    }
    EXPECT_GT(top, 0.45f);
    steps(60);
    ASSERT_TRUE(b.backend()->frozen);
    EXPECT_NEAR(ball.transform().position().y, 0.01f, 0.002f) << "on the table, neither above nor in it";
}

// Pieces at rest under a holder the game moves go with it and are simulated
// again there: a frozen piece is passed over only while nothing of it changes.
TEST_F(Rest, RestingPiecesFollowTheirHolder) {
    box("Table", {0, -0.5f, 0}, {4, 1, 4});
    GameObject& holder = w.createObject("Holder");
    for (int i = 0; i < 6; ++i) {
        GameObject& g =
            box("Piece", {0.1f * static_cast<float>(i), 0.05f, 0}, {0.04f, 0.015f, 0.03f}, false, &holder.transform());
        body(g);
        heap.push_back(&g);
    }
    steps(100);
    ASSERT_EQ(frozen(), 6);
    std::vector<Vec3> lay;
    for (GameObject* g : heap) lay.push_back(g->transform().position());
    holder.transform().setPosition({0.5f, 0.3f, 0});  // lifted off the table and aside
    steps(1);
    EXPECT_EQ(frozen(), 0);
    for (size_t i = 0; i < heap.size(); ++i) {
        const Vec3 at = heap[i]->transform().position();
        EXPECT_NEAR(at.x, lay[i].x + 0.5f, 1e-3f);
        EXPECT_LT(at.y, lay[i].y + 0.3f) << "and falls from there";
    }
    steps(100);
    EXPECT_EQ(frozen(), 6) << "back at rest on the table";
    for (GameObject* g : heap) EXPECT_NEAR(g->transform().position().y, 0.0075f, 0.005f);
}

// A change of the layer matrix wakes only what lies on the layers it concerns:
// the drill's heap sleeps on when the freeing stage lets rocks meet again, and
// pieces whose table they no longer meet fall.
TEST_F(Rest, AChangedLayerMatrixWakesOnlyTheLayersItConcerns) {
    dropHeap(20);
    for (GameObject* g : heap) g->setLayer(3);
    steps(100);
    ASSERT_EQ(frozen(), 20);
    physics().ignoreLayerCollision(5, 6);
    physics().ignoreLayerCollision(0, 8, false);
    steps(1);
    EXPECT_EQ(frozen(), 20);
    physics().ignoreLayerCollision(0, 3);
    steps(25);
    EXPECT_EQ(frozen(), 0);
    for (GameObject* g : heap) EXPECT_LT(g->transform().position().y, -0.5f) << "through the table";
}
