/*
 * Carries a scene's objects from building through their frames to their destruction. A behaviour
 * gets an index shared by behaviours_ and startedSlots_, goes through onCreate and onStart, and is
 * then updated in slot order. Objects built between beginBuild and endBuild hold their onCreate
 * back until the outermost bracket closes. Calls to destroy only queue; processDestroys does the
 * work near the end of tick, after the passes over behaviours, and a requested scene load follows
 * it. Since callbacks may build, activate or destroy more, batches are held as Refs and looked up
 * again just before use.
 */
#include "platform/scene/World.h"

#include <algorithm>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/Animator.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/memory/FreeBlocks.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Recycler.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/services/Prefs.h"

namespace rs {

namespace {

// A service not given is one of Fallback, owned by the world.
template <class Fallback, class Service>
void useOrOwn(Service*& given, std::unique_ptr<Service>& owned) {
    // given refers to the pointer inside services_ itself, so filling it here is what lets
    // prefs(), analytics(), haptics() and audio() dereference it without a check.
    if (given) return;
    owned = std::make_unique<Fallback>();
    given = owned.get();
}

}  // namespace

World::World(Services services, uint64_t seed) : services_(services), random_(seed) {
    useOrOwn<MemoryPrefs>(services_.prefs, ownPrefs_);
    useOrOwn<MemoryAnalytics>(services_.analytics, ownAnalytics_);
    useOrOwn<NullHaptics>(services_.haptics, ownHaptics_);
    useOrOwn<NullAudioDevice>(services_.audio, ownAudio_);
    // Must follow the defaults above, as analytics may have been null until then. The service
    // keeps a pointer into this world, which the destructor takes back because a service passed in
    // can outlive the world.
    services_.analytics->setClock(&time_);
    physics_ = std::make_unique<Physics>(*this);
    // About twice what the busiest rounds hold at once, so that no frame of
    // play grows these lists (each growth is a heap call and a copy).
    objects_.reserve(4096);
    // behaviours_ and startedSlots_ have the same length at all times, one entry per slot, so they
    // get the same room.
    behaviours_.reserve(4096);
    startedSlots_.reserve(4096);
    pendingCreate_.reserve(256);
    behaviourScratch_.reserve(256);
    createScratch_.reserve(256);
    objectScratch_.reserve(1024);
    transformScratch_.reserve(1024);
    componentRefScratch_.reserve(64);
    objectRefScratch_.reserve(256);
    destroyQueue_.reserve(256);
    componentDestroyQueue_.reserve(64);
    delayedDestroys_.reserve(512);
}

World::~World() {
    // Routines end while their owners and the objects they may refer to still exist.
    routines_.stopEverything();
    routines_.compact();
    // Children before parents, so no component outlives what it points into.
    while (!roots_.empty()) {
        Transform* r = roots_.back();
        roots_.pop_back();
        std::vector<GameObject*> order;
        std::vector<Transform*> stack{r};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            order.push_back(&t->gameObject());
            for (Transform* c : t->children()) stack.push_back(c);
        }
        // A parent enters order before its children, so walking it backwards detaches children
        // first: A with children B and C gives A, C, B and detaches B, C, A. Unlike destroyNow,
        // this calls no onDestroy.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            for (auto& c : (*it)->components_) c->onDetach();
    }
    objects_.clear();
    physics_.reset();
    if (services_.analytics) services_.analytics->setClock(nullptr);
}

// ---- objects ---------------------------------------------------------------

GameObject& World::createObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *obj;
    // The object's place in objects_, kept up to date so that destroyNow can remove it without a
    // search.
    ref.worldIndex_ = objects_.size();
    objects_.push_back(std::move(obj));
    // A new object starts as a root even when a parent is given; setParent then moves it, with
    // false so that its local placement stays as it is.
    roots_.push_back(&ref.transform());
    if (parent) ref.transform().setParent(parent, false);
    return ref;
}

GameObject& World::instantiate(const Template& t, Transform* parent) {
    // The bracket covers the parenting too, so onCreate already sees the object under its parent.
    // Inside a larger build, the endBuild below only lowers the depth and onCreate waits for the
    // outer one.
    beginBuild();
    GameObject& obj = t.build(*this);
    if (parent) obj.transform().setParent(parent, false);
    endBuild();
    return obj;
}

GameObject& World::instantiate(std::string_view name, Transform* parent) {
    return instantiate(resources_.get(name), parent);
}

void World::destroy(GameObject& obj, float delay) {
    if (delay > 0) {
        // Due is fixed at the call: at time 10 with a delay of 2 it is 12, and the first
        // processDestroys at 12 or later acts on it. The Ref lets an entry lapse if the object
        // goes sooner.
        delayedDestroys_.push_back({Ref<GameObject>(obj), time_.time() + delay});
        return;
    }
    // Keeps an object from being queued twice. recycleNow clears the flag, so a recycled object
    // can be destroyed again in its next life.
    if (obj.destroyPending_) return;
    obj.destroyPending_ = true;
    destroyQueue_.push_back(&obj);
}

void World::destroy(Component& c) {
    // An object cannot do without its transform, so destroying that means destroying the whole
    // object.
    if (&c == &c.gameObject().transform()) {
        destroy(c.gameObject());
        return;
    }
    componentDestroyQueue_.push_back(&c);
}

void World::setRoot(Transform& t, bool isRoot) {
    if (isRoot) {
        roots_.push_back(&t);
    } else {
        // Erasing keeps the order of the other roots, which find and findPath follow when names
        // repeat.
        auto it = std::find(roots_.begin(), roots_.end(), &t);
        if (it != roots_.end()) roots_.erase(it);
    }
}

static GameObject* findIn(Transform& t, std::string_view name) {
    if (t.gameObject().name() == name) return &t.gameObject();
    for (Transform* c : t.children())
        if (GameObject* g = findIn(*c, name)) return g;
    return nullptr;
}

GameObject* World::find(std::string_view name) const {
    for (Transform* r : roots_)
        if (GameObject* g = findIn(*r, name)) return g;
    return nullptr;
}

GameObject* World::findPath(std::string_view path) const {
    Transform* t = nullptr;
    bool first = true;
    while (true) {
        // For "Level_1/Hammer" the slash is at 7: "Level_1" is sought among the roots, then
        // "Hammer" among that root's children. With no slash left, substr takes the rest and the
        // loop ends below.
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (first) {
            for (Transform* r : roots_)
                if (r->gameObject().name() == name) {
                    // The first root of that name is final: if the rest of the path is not under
                    // it, a later root of the same name is not tried.
                    t = r;
                    break;
                }
            first = false;
        } else {
            t = t->find(name);
        }
        if (!t) return nullptr;
        if (slash == std::string_view::npos) return &t->gameObject();
        path = path.substr(slash + 1);
    }
}

// ---- lifecycle -------------------------------------------------------------

void World::onComponentAdded(Component& c) {
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!b) return;
    // The slot indexes both lists, so the two push_backs below must stay together.
    b->worldSlot_ = behaviours_.size();
    behaviours_.push_back(b);
    startedSlots_.push_back(0);
    ++startablesVersion_;
    if (building())
        pendingCreate_.push_back(b);
    else
        createIfActive(*b);
}

void World::createIfActive(Behaviour& b) {
    if (b.created_ || !b.gameObject().activeInHierarchy()) return;
    // Set before onCreate runs, so that an onCreate leading back here for the same behaviour does
    // not create it twice.
    b.created_ = true;
    ++startablesVersion_;
    b.onCreate();
}

void World::endBuild() {
    // Only the outermost endBuild flushes. By then building() is false, so a behaviour added from
    // within an onCreate is created at once if its object is active.
    if (--buildDepth_ > 0) return;
    buildDepth_ = 0;
    flushCreates();
}

void World::flushCreates() {
    // Taken from the scratch, so that an onCreate building more flushes its own batch.
    std::vector<Ref<Behaviour>> batch = std::move(createScratch_);
    batch.assign(pendingCreate_.begin(), pendingCreate_.end());
    // Emptied before any onCreate runs, so a nested flush sees only what was added since.
    // Behaviours on inactive objects drop out of the batch here and are created by onActivated
    // later.
    pendingCreate_.clear();
    for (Ref<Behaviour>& r : batch)
        if (Behaviour* b = r.get()) createIfActive(*b);
    batch.clear();
    createScratch_ = std::move(batch);
}

static void collectBehaviours(Transform& t, std::vector<Ref<Behaviour>>& out, bool activeOnly) {
    GameObject& g = t.gameObject();
    // An inactive object hides its whole subtree, even children whose own switch is on.
    if (activeOnly && !g.activeSelf()) return;
    for (auto& c : g.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.emplace_back(b);
    for (Transform* c : t.children()) collectBehaviours(*c, out, activeOnly);
}

void World::onActivated(GameObject& obj) {
    // Taken from the scratch, so that an onCreate activating more objects gets its own list.
    std::vector<Ref<Behaviour>> list = std::move(behaviourScratch_);
    list.clear();
    collectBehaviours(obj.transform(), list, true);
    for (Ref<Behaviour>& r : list) {
        Behaviour* b = r.get();
        // A behaviour can be waiting in pendingCreate_ already and be added again below; the
        // created_ check in createIfActive makes the second entry do nothing.
        if (!b || b->created_) continue;
        if (building())
            pendingCreate_.push_back(b);
        else
            createIfActive(*b);
    }
    behaviourScratch_ = std::move(list);
}

void World::onDeactivated(GameObject& obj) {
    std::vector<Ref<Behaviour>> list = std::move(behaviourScratch_);
    list.clear();
    // Inactive descendants are included, so their routines are stopped as well.
    collectBehaviours(obj.transform(), list, false);
    for (Ref<Behaviour>& r : list)
        if (Behaviour* b = r.get()) stopRoutines(*b);
    behaviourScratch_ = std::move(list);
}

void World::revive(GameObject& obj) {
    std::vector<Ref<Behaviour>> list = std::move(behaviourScratch_);
    list.clear();
    collectBehaviours(obj.transform(), list, false);
    for (Ref<Behaviour>& r : list) {
        Behaviour* b = r.get();
        if (!b) continue;
        // The old slot is blanked, not removed, so other behaviours keep their indexes. The new
        // one at the end puts this behaviour after the existing ones in the update order.
        behaviours_[b->worldSlot_] = nullptr;
        ++deadBehaviours_;
        b->worldSlot_ = behaviours_.size();
        behaviours_.push_back(b);
        startedSlots_.push_back(0);
        // With both flags cleared, the activation below runs onCreate again and a later runStarts
        // runs onStart again.
        b->created_ = false;
        b->started_ = false;
        ++startablesVersion_;
    }
    behaviourScratch_ = std::move(list);
    reviveEmitters(obj.transform());
    if (obj.activeSelf())
        onActivated(obj);
    else
        obj.setActive(true);
}

// A new emitter draws its seed when it is added: a revived one draws it now.
void World::reviveEmitters(Transform& t) {
    if (auto* e = t.gameObject().getComponent<ParticleEmitter>()) e->restart();
    for (Transform* c : t.children()) reviveEmitters(*c);
}

void World::runStarts() {
    // Whatever could start was started by the last pass, unless a behaviour
    // came, was created or switched on, or an object switched on since.
    const uint64_t now = startablesVersion_ + activityVersion_;
    if (now == startsSeen_) return;
    // Noted before the loop, so whatever an onStart adds or switches on changes the sum and brings
    // another pass next frame. The initial value of startsSeen_, all bits set, makes the first
    // pass run.
    startsSeen_ = now;
    // The count is fixed here, so behaviours added by an onStart wait for the next pass. Indexing,
    // unlike iterators, survives the list growing meanwhile.
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        if (startedSlots_[i]) continue;
        Behaviour* b = behaviours_[i];
        if (!b || !b->created_ || b->started_ || !b->enabled() || !b->gameObject().activeInHierarchy()) continue;
        b->started_ = true;
        startedSlots_[i] = 1;
        b->onStart();
    }
}

void World::runUpdates() {
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        // The pools' pieces never started: passed over without reaching them.
        if (!startedSlots_[i]) continue;
        Behaviour* b = behaviours_[i];
        // The started slot only says that onStart ran once; a behaviour may since have gone, been
        // switched off or had its object deactivated, so the rest is checked each frame.
        if (!b || !b->started_ || !b->enabled() || !b->gameObject().activeInHierarchy()) continue;
        b->onUpdate();
    }
}

void World::runEffects(float dt) {
    for (Animator* a : animators_.items())
        if (a->isActiveAndEnabled()) a->advance(dt);
    // Emitters need only an active object, while animators are also asked whether they are
    // enabled.
    for (ParticleEmitter* e : emitters_.items())
        if (e->gameObject().activeInHierarchy()) e->simulate(dt);
}

// ---- destruction -----------------------------------------------------------

void World::destroyComponentNow(Component& c) {
    GameObject& owner = c.gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        stopRoutines(*b);
        // onDestroy answers onCreate: a behaviour that was never created gets neither.
        if (b->created_) b->onDestroy();
        behaviours_[b->worldSlot_] = nullptr;
        ++deadBehaviours_;
    }
    // Must come before the erase, which frees the component; c may not be touched after that.
    c.onDetach();
    auto& list = owner.components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            list.erase(it);
            break;
        }
}

void World::recycleNow(GameObject& obj) {
    // Recycling frees nothing and calls no onDestroy: the object stays in objects_ and its
    // behaviours keep their slots until revive hands out new ones.
    obj.destroyPending_ = false;
    if (obj.activeSelf())
        obj.setActive(false);
    else
        onDeactivated(obj);  // under an inactive parent: its routines end all the same
    renewHandles(obj.transform());
    obj.recycler_->takeBack(obj);
}

void World::renewHandles(Transform& t) {
    GameObject& g = t.gameObject();
    g.renewHandle();
    t.renewHandle();
    for (const auto& c : g.components()) c->renewHandle();
    for (Transform* child : t.children()) renewHandles(*child);
}

void World::destroyNow(GameObject& root) {
    std::vector<GameObject*> order = std::move(objectScratch_);  // parents before children
    std::vector<Transform*> stack = std::move(transformScratch_);
    order.clear();
    stack.clear();
    stack.push_back(&root.transform());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        order.push_back(&t->gameObject());
        for (Transform* c : t->children()) stack.push_back(c);
    }
    // The first pass only runs hooks, parents first, so an onDestroy can still reach the whole
    // tree. Nothing is detached or freed until all of them are done.
    for (GameObject* g : order) {
        // Descendants are marked too, so a hook calling destroy on one not yet visited may queue
        // it, but one already marked is not queued again.
        g->destroyPending_ = true;
        for (auto& c : g->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                stopRoutines(*b);
                if (b->created_) b->onDestroy();
            }
    }
    root.transform().detachFromParent();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->components_) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                behaviours_[b->worldSlot_] = nullptr;
                ++deadBehaviours_;
            }
            c->onDetach();
        }
        const size_t idx = g->worldIndex_;
        // Removal by swapping in the last object: with five objects and idx 1, the one at 4 moves
        // to 1 and gets worldIndex_ 1. If idx is the last place, there is nothing to move.
        std::unique_ptr<GameObject> keep = std::move(objects_[idx]);
        if (idx + 1 != objects_.size()) {
            objects_[idx] = std::move(objects_.back());
            objects_[idx]->worldIndex_ = idx;
        }
        objects_.pop_back();
        // The children were freed earlier in this backward walk, so the links to them are dropped
        // before the transform itself goes.
        keep->transform_.children_.clear();
        keep->transform_.parent_ = nullptr;
        keep.reset();
    }
    objectScratch_ = std::move(order);
    transformScratch_ = std::move(stack);
}

void World::processDestroys() {
    if (!delayedDestroys_.empty()) {
        const double now = time_.time();
        // Entries still waiting are packed to the front in place; out never passes i, so no unread
        // entry is overwritten. Calling destroy without a delay adds to destroyQueue_, not to the
        // list being walked.
        size_t out = 0;
        for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
            DelayedDestroy& d = delayedDestroys_[i];
            GameObject* g = d.object.get();
            if (!g) continue;
            if (now >= d.due)
                destroy(*g);
            else
                delayedDestroys_[out++] = d;
        }
        delayedDestroys_.resize(out);
    }
    // An onDestroy may queue more, so this repeats until both queues are empty. Each is cleared
    // before its batch runs, which leaves new requests for the next round.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Ref<Component>>& comps = componentRefScratch_;
        comps.assign(componentDestroyQueue_.begin(), componentDestroyQueue_.end());
        componentDestroyQueue_.clear();
        for (Ref<Component>& r : comps)
            if (Component* c = r.get()) destroyComponentNow(*c);
        std::vector<Ref<GameObject>>& objs = objectRefScratch_;
        objs.assign(destroyQueue_.begin(), destroyQueue_.end());
        destroyQueue_.clear();
        for (Ref<GameObject>& r : objs) {
            // Null when an earlier entry of the batch took this object with it, such as its
            // parent.
            GameObject* g = r.get();
            if (!g) continue;
            if (g->recycler_)
                recycleNow(*g);
            else
                destroyNow(*g);
        }
    }
    // Packs only when more than 64 slots are dead and they exceed a quarter of the list: 65 dead
    // of 200 are packed, 65 of 300 are not. No pass over the slots is under way here, so they may
    // move; their order stays.
    if (deadBehaviours_ > 64 && deadBehaviours_ * 4 > behaviours_.size()) {
        size_t out = 0;
        for (size_t i = 0; i < behaviours_.size(); ++i)
            if (Behaviour* b = behaviours_[i]) {
                b->worldSlot_ = out;
                startedSlots_[out] = startedSlots_[i];
                behaviours_[out++] = b;
            }
        behaviours_.resize(out);
        startedSlots_.resize(out);
        deadBehaviours_ = 0;
    }
}

// ---- frame -----------------------------------------------------------------

void World::tick(float realDt) {
    time_.beginFrame(realDt);
    input_.setScreen({static_cast<float>(screen_.width), static_cast<float>(screen_.height)});
    input_.beginFrame(time_.frameCount());
    physics_->advance(time_.deltaTime());
    // Sources start on their object's first frame, with the behaviours.
    for (AudioSource* s : audioSources_.items()) s->step();
    audio().update(time_.unscaledDeltaTime());
    // Starts come before updates, so a behaviour started now also gets its first onUpdate in this
    // frame.
    runStarts();
    runUpdates();
    routines_.resume(false, time_.framesBegun(), time_.time());
    runEffects(time_.deltaTime());
    if (render_) render_(*this);
    routines_.resume(true, time_.framesBegun(), time_.time());
    processDestroys();
    // After processDestroys, which may have stopped more routines.
    routines_.compact();
    if (pendingScene_ >= 0) {
        const int s = pendingScene_;
        // Cleared before the load, so a loadScene called while the new scene is being built stands
        // as a request for the end of the next frame.
        pendingScene_ = -1;
        loadSceneNow(s);
    }
}

// ---- scenes ----------------------------------------------------------------

void World::registerScene(int index, std::function<void(World&)> build) { registerScene(index, SceneSteps{build}); }

void World::registerScene(int index, SceneSteps steps) { scenes_[index] = std::move(steps); }

void World::loadScene(int index) {
    if (!scenes_.count(index)) {
        logError("no scene with index " + std::to_string(index) + "; staying in the current scene");
        return;
    }
    // Of several requests in one frame, the last wins.
    pendingScene_ = index;
}

void World::clearScene() {
    routines_.stopEverything();
    while (!roots_.empty()) destroyNow(roots_.back()->gameObject());
    // These queues hold plain pointers to objects just freed, including requests made by onDestroy
    // during the loop above.
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    delayedDestroys_.clear();
    pendingCreate_.clear();
    routines_.compact();
    behaviours_.clear();
    startedSlots_.clear();
    deadBehaviours_ = 0;
    input_.clearTapZones();
}

void World::loadSceneNow(int index) {
    while (loadSceneStep(index)) {}
}

bool World::loadSceneStep(int index) {
    auto it = scenes_.find(index);
    if (it == scenes_.end()) {
        logError("no scene with index " + std::to_string(index) + "; staying in the current scene");
        return false;
    }
    // Zero means no load is under way, so the old scene is cleared at the first call only. The
    // build opened here stays open across calls, and no onCreate runs before the last step.
    if (nextSceneStep_ == 0) {
        clearScene();
        // The frame of a reload may take its time; the frames of play after it
        // should find the memory a busy round needs already there.
        growBlocksAhead();
        time_.resetSceneTime();
        input_.setScreen({static_cast<float>(screen_.width), static_cast<float>(screen_.height)});
        beginBuild();
    }
    const SceneSteps& steps = it->second;
    // With three steps the calls return true, true, false. A scene without steps skips this line
    // and finishes in its first call.
    if (nextSceneStep_ < steps.size()) steps[nextSceneStep_](*this);
    if (++nextSceneStep_ < steps.size()) return true;
    // Reset before endBuild, whose flush runs the scene's onCreate calls, so they find no load
    // under way.
    nextSceneStep_ = 0;
    endBuild();
    ++sceneLoads_;
    return false;
}

}  // namespace rs
