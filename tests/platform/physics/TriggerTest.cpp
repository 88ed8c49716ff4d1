#include "PhysicsFixture.h"
#include "platform/scene/GameObject.h"

using namespace rs;
using rs::test::PhysicsWorld;
using rs::test::TriggerProbe;

namespace {

class Triggers : public PhysicsWorld {};

TEST_F(Triggers, EnterOnceThenStayEveryStepOnBothSides) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneProbe = zone.addComponent<TriggerProbe>();
    GameObject& ball = sphere("Ball", {0, 0.5f, 0}, 0.25f);
    body(ball, 1, false);
    auto& ballProbe = ball.addComponent<TriggerProbe>();

    steps(1);
    EXPECT_EQ(zoneProbe.enters, 1);
    EXPECT_EQ(zoneProbe.stays, 1);
    EXPECT_EQ(ballProbe.enters, 1);
    EXPECT_EQ(ballProbe.stays, 1);
    ASSERT_EQ(zoneProbe.others.size(), 2u);
    EXPECT_EQ(zoneProbe.others[0], "enter Ball");
    EXPECT_EQ(ballProbe.others[0], "enter Zone");

    steps(4);
    EXPECT_EQ(zoneProbe.enters, 1);
    EXPECT_EQ(zoneProbe.stays, 5);
    EXPECT_EQ(ballProbe.stays, 5);

    // A frame shorter than a step runs no step and delivers nothing.
    w.tick(0.01f);
    EXPECT_EQ(zoneProbe.stays, 5);

    // Out of the zone: the pair ends; back in: a new enter.
    ball.transform().setPosition({10, 0, 0});
    steps(2);
    EXPECT_EQ(zoneProbe.stays, 5);
    ball.transform().setPosition({0, 0, 0});
    steps(1);
    EXPECT_EQ(zoneProbe.enters, 2);
    EXPECT_EQ(ballProbe.enters, 2);
}

TEST_F(Triggers, StaticAndKinematicCollidersTriggerTooAndTheBodysObjectHears) {
    GameObject& zone = box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto& zoneProbe = zone.addComponent<TriggerProbe>();
    // A static collider with no body at all.
    GameObject& wall = box("Wall", {1, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto& wallProbe = wall.addComponent<TriggerProbe>();
    // A dynamic body whose only collider sits on a child: both objects hear it.
    GameObject& cart = w.createObject("Cart");
    cart.transform().setPosition({-1, 0, 0});
    body(cart, 1, false);
    auto& cartProbe = cart.addComponent<TriggerProbe>();
    GameObject& wheel = box("Wheel", {-1, 0.5f, 0}, {0.3f, 0.3f, 0.3f}, false, &cart.transform());
    auto& wheelProbe = wheel.addComponent<TriggerProbe>();
    // A kinematic body.
    GameObject& lift = box("Lift", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
    body(lift, 1, false, true);

    steps(2);
    EXPECT_EQ(wallProbe.enters, 1);
    EXPECT_EQ(wallProbe.stays, 2);
    EXPECT_EQ(cartProbe.enters, 1);
    EXPECT_EQ(wheelProbe.enters, 1);
    EXPECT_EQ(cartProbe.others[0], "enter Zone");
    EXPECT_EQ(zoneProbe.enters, 3);
    EXPECT_EQ(zoneProbe.stays, 6);
    // The zone is told the collider that touched it, the wheel, not the cart.
    EXPECT_NE(std::find(zoneProbe.others.begin(), zoneProbe.others.end(), "enter Wheel"), zoneProbe.others.end());
    EXPECT_NE(std::find(zoneProbe.others.begin(), zoneProbe.others.end(), "enter Lift"), zoneProbe.others.end());
}

TEST_F(Triggers, DisabledInactiveAndDisabledBehavioursTakeNoPart) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneProbe = zone.addComponent<TriggerProbe>();
    GameObject& rock = box("Rock", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto& rockProbe = rock.addComponent<TriggerProbe>();

    steps(1);
    ASSERT_EQ(zoneProbe.enters, 1);

    rock.getComponent<BoxCollider>()->setEnabled(false);
    steps(2);
    EXPECT_EQ(zoneProbe.stays, 1);
    rock.getComponent<BoxCollider>()->setEnabled(true);
    steps(1);
    EXPECT_EQ(zoneProbe.enters, 2);

    zone.setActive(false);
    steps(2);
    EXPECT_EQ(rockProbe.stays, 2);
    zone.setActive(true);
    steps(1);
    EXPECT_EQ(rockProbe.enters, 3);

    // A disabled behaviour hears nothing; its collider still counts for the other side.
    rockProbe.setEnabled(false);
    steps(1);
    EXPECT_EQ(rockProbe.stays, 3);
    EXPECT_EQ(zoneProbe.stays, 4);
}

// Destroys an object from inside a trigger callback.
class Destroyer final : public Behaviour {
public:
    GameObject* victim = nullptr;
    int calls = 0;
    void onTriggerEnter(Collider& other) override {
        ++calls;
        destroy(victim ? *victim : other.gameObject());
    }
};

// Counts into storage that outlives its object.
class Witness final : public Behaviour {
public:
    int* enters = nullptr;
    int* stays = nullptr;
    void onTriggerEnter(Collider&) override { ++*enters; }
    void onTriggerStay(Collider&) override { ++*stays; }
};

TEST_F(Triggers, DestroyingInsideACallbackWaitsForTheEndOfTheFrame) {
    GameObject& hammer = box("Hammer", {0, 0, 0}, {2, 2, 2}, true);
    auto& destroyer = hammer.addComponent<Destroyer>();
    GameObject& a = box("A", {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
    body(a, 1, false);
    int aEnters = 0, aStays = 0;
    auto& aWitness = a.addComponent<Witness>();
    aWitness.enters = &aEnters;
    aWitness.stays = &aStays;
    GameObject& b = box("B", {-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f});
    body(b, 1, false);
    const Ref<GameObject> ra(a), rb(b), rh(hammer);

    steps(1);
    // Both pieces were destroyed from the hammer's callbacks; A still heard the step's own callbacks.
    EXPECT_EQ(destroyer.calls, 2);
    EXPECT_EQ(aEnters, 1);
    EXPECT_EQ(aStays, 1);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);

    steps(3);
    EXPECT_EQ(destroyer.calls, 2);
    ASSERT_TRUE(rh);

    // The trigger destroying itself, with a live partner.
    GameObject& c = box("C", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto& cProbe = c.addComponent<TriggerProbe>();
    destroyer.victim = &hammer;
    steps(1);
    EXPECT_FALSE(rh);
    EXPECT_EQ(cProbe.enters, 1);
    steps(2);
    EXPECT_EQ(cProbe.stays, 1);
    EXPECT_EQ(physics().overlapSphere({0, 0, 0}, 0.1f).size(), 1u);
}

}  // namespace

namespace {

// Writes the order in which its object hears trigger enters.
class OrderLog final : public Behaviour {
public:
    std::vector<std::string>* log = nullptr;
    void onTriggerEnter(Collider& other) override {
        log->push_back(gameObject().name() + "<" + other.gameObject().name());
    }
};

std::vector<std::string> enterOrder() {
    std::vector<std::string> log;
    World w;
    GameObject& zone = w.createObject("Zone");
    auto& zc = zone.addComponent<BoxCollider>();
    zc.setSize({4, 4, 4});
    zc.setTrigger(true);
    zone.addComponent<OrderLog>().log = &log;
    for (int i = 0; i < 6; ++i) {
        std::string name = "P";  // appended, not prefixed: g++ 12 warns falsely on "P" + string
        name += std::to_string(i);
        GameObject& g = w.createObject(name);
        g.transform().setPosition({-1.5f + 0.6f * i, 0, 0});
        g.addComponent<SphereCollider>().setRadius(0.2f);
        g.addComponent<OrderLog>().log = &log;
    }
    w.tick(Physics::kFixedStep);
    return log;
}

TEST(TriggerOrder, DoesNotDependOnWhatRanBeforeInTheProcess) {
    const std::vector<std::string> first = enterOrder();
    ASSERT_EQ(first.size(), 12u);
    // Churn the handle table so the next world's objects get other slots, in another order.
    {
        World scratch;
        std::vector<GameObject*> junk;
        for (int i = 0; i < 40; ++i) junk.push_back(&scratch.createObject("junk"));
        for (size_t i = 0; i < junk.size(); i += 2) scratch.destroy(*junk[i]);
        scratch.tick(0.01f);
        EXPECT_EQ(enterOrder(), first);
    }
    EXPECT_EQ(enterOrder(), first);
}

}  // namespace
