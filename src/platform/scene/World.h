#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Input.h"
#include "platform/math/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instances.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Routine.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/services/Screen.h"
#include "platform/time/Time.h"

namespace rs {

class Analytics;
class Animator;
class AudioDevice;
class AudioSource;
class Behaviour;
class Haptics;
class ParticleEmitter;
class Physics;
class Prefs;

// What the app gives the world. Anything left null gets a silent default
// (memory prefs, memory analytics, no haptics, no sound).
struct Services {
    Prefs* prefs = nullptr;
    Analytics* analytics = nullptr;
    Haptics* haptics = nullptr;
    AudioDevice* audio = nullptr;
    // The player asked for less motion: camera shake and flashes are toned down.
    bool reducedMotion = false;
    // A screen shows the round: its count, progress and rings kept are built
    // (the window and the browser; headless runs go without them).
    bool screenOverlay = false;
};

// Keeps the live components of one kind that the world steps each frame.
template <class T>
class Registry {
public:
    void add(T* t) { items_.push_back(t); }
    void remove(T* t) {
        for (auto& p : items_)
            if (p == t) {
                p = items_.back();
                items_.pop_back();
                return;
            }
    }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

// Owns every object of the scene and runs the frame:
// time, physics, first frames, updates, routines, render, end-of-frame
// routines, then deferred destruction and a requested scene load.
class World {
public:
    explicit World(Services services = {}, uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Objects
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // Builds a template; keeps its local placement under the parent.
    GameObject& instantiate(const Template& t, Transform* parent = nullptr);
    GameObject& instantiate(std::string_view templateName, Transform* parent = nullptr);
    // Takes effect at the end of the frame (or after delay seconds of scaled time).
    void destroy(GameObject& obj, float delaySeconds = 0);
    void destroy(Component& c);
    // Brings back an object a recycler took: active again, its behaviours as
    // if just added (after every existing one in the update order, created
    // anew, started on their next first frame) and its emitters reseeded.
    void revive(GameObject& obj);
    const std::vector<Transform*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // First object of that name, depth first from the roots (tests, tools).
    GameObject* find(std::string_view name) const;
    // A '/'-separated path of names from a root, e.g. "Level_1/Hammer".
    GameObject* findPath(std::string_view path) const;

    // Groups object creation so that onCreate runs once the whole batch exists.
    void beginBuild() { ++buildDepth_; }
    void endBuild();

    // Frame
    void tick(float realDt);
    void setRenderCallback(std::function<void(World&)> f) { render_ = std::move(f); }

    // Scenes: loaded by index at the end of the frame; everything goes first.
    // A scene is built by its steps in order, all in one go or (a browser's
    // start, which must not hold a frame up) a step at a time.
    using SceneSteps = std::vector<std::function<void(World&)>>;
    void registerScene(int index, std::function<void(World&)> build);
    void registerScene(int index, SceneSteps steps);
    void loadScene(int index);
    void loadSceneNow(int index);  // for the app's start and for tests
    // The same load, a step a call: the old scene goes at the first call. No
    // frame runs until it is over. False once the scene is built (or unknown).
    bool loadSceneStep(int index);
    int sceneLoads() const { return sceneLoads_; }
    // Counts every change of parent anywhere: what depends on the hierarchy
    // looks again only when it moved.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    // Counts changes of which objects are active in the hierarchy.
    uint64_t activityVersion() const { return activityVersion_; }
    // The next number for a transform's placement (Transform::placementVersion).
    uint64_t numberPlacement() { return ++placements_; }
    // Destroys every object of the scene at once: before its builders are replaced.
    void unloadScene() { clearScene(); }

    // Services
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Physics& physics() { return *physics_; }
    Resources& resources() { return resources_; }
    Screen& screen() { return screen_; }
    Prefs& prefs() { return *services_.prefs; }
    Analytics& analytics() { return *services_.analytics; }
    Haptics& haptics() { return *services_.haptics; }
    AudioDevice& audio() { return *services_.audio; }
    bool reducedMotion() const { return services_.reducedMotion; }
    bool showsOverlay() const { return services_.screenOverlay; }
    // What is left of camera shake and flash brightness: 1, less with reduced motion.
    float motionScale() const { return services_.reducedMotion ? 0.3f : 1.0f; }

    // The single instances of the behaviour types that keep one (claimInstance).
    Instances& instances() { return instances_; }

    Registry<ParticleEmitter>& emitters() { return emitters_; }
    Registry<Animator>& animators() { return animators_; }
    Registry<AudioSource>& audioSources() { return audioSources_; }

    // Routines (used through Behaviour)
    RoutineId startRoutine(Behaviour& owner, Routine r) { return routines_.start(*this, owner, std::move(r)); }
    void stopRoutine(RoutineId id) { routines_.stop(id); }
    void stopRoutines(const Behaviour& owner) { routines_.stopAll(owner); }
    size_t runningRoutines() const { return routines_.running(); }
    uint64_t routinePass() const { return routines_.pass(); }

    // Engine internals called by objects and components.
    void onActivated(GameObject& obj);    // became active in hierarchy
    void onDeactivated(GameObject& obj);  // left the hierarchy's active set
    void onComponentAdded(Component& c);
    void setRoot(Transform& t, bool isRoot);
    bool building() const { return buildDepth_ > 0; }

private:
    friend class Transform;   // counts the hierarchy's changes
    friend class GameObject;  // counts the changes of what is active
    friend class Component;   // counts the behaviours switched on
    struct DelayedDestroy {
        Ref<GameObject> object;
        double due;
    };

    void flushCreates();
    void createIfActive(Behaviour& b);
    void runStarts();
    void runUpdates();
    void runEffects(float dt);
    void processDestroys();
    void destroyNow(GameObject& obj);
    void recycleNow(GameObject& obj);
    void renewHandles(Transform& t);
    void reviveEmitters(Transform& t);
    void destroyComponentNow(Component& c);
    void clearScene();

    Services services_;
    std::unique_ptr<Prefs> ownPrefs_;
    std::unique_ptr<Analytics> ownAnalytics_;
    std::unique_ptr<Haptics> ownHaptics_;
    std::unique_ptr<AudioDevice> ownAudio_;

    Time time_;
    Random random_;
    Input input_;
    Screen screen_;
    Resources resources_;
    std::unique_ptr<Physics> physics_;
    Instances instances_;
    Registry<ParticleEmitter> emitters_;
    Registry<Animator> animators_;
    Registry<AudioSource> audioSources_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
    std::vector<Behaviour*> behaviours_;  // creation order; null once gone
    // Beside each slot: its behaviour has started, so the passes over every
    // behaviour need not reach the many that never did (the pools' pieces).
    std::vector<uint8_t> startedSlots_;
    size_t deadBehaviours_ = 0;
    std::vector<Behaviour*> pendingCreate_;
    int buildDepth_ = 0;

    RoutineScheduler routines_;

    // Reused by the frame's bookkeeping, so a steady frame asks the heap for nothing.
    std::vector<Ref<Behaviour>> behaviourScratch_;
    std::vector<Ref<Behaviour>> createScratch_;
    std::vector<GameObject*> objectScratch_;
    std::vector<Transform*> transformScratch_;
    std::vector<Ref<Component>> componentRefScratch_;
    std::vector<Ref<GameObject>> objectRefScratch_;

    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;

    std::map<int, SceneSteps> scenes_;
    int pendingScene_ = -1;
    size_t nextSceneStep_ = 0;  // of the load under way; 0 when none is
    int sceneLoads_ = 0;
    uint64_t hierarchyVersion_ = 0;
    uint64_t activityVersion_ = 0;
    // Behaviours added, created or switched on: with the activity version, the
    // last start pass's figure tells whether another can find anything to start.
    uint64_t startablesVersion_ = 0;
    uint64_t startsSeen_ = ~0ull;
    uint64_t placements_ = 0;
    std::function<void(World&)> render_;
};

}  // namespace rs
