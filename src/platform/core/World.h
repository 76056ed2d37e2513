// One device: its current scene and objects, clock, scheduler, random generator, log, stored
// preferences and data folder, and the subsystems (physics, navigation, services) plugged into it.
// Nothing of the game lives outside a world, so two devices can run side by side in one process.
//
// One tick, in order:
//   1. input: every system's beginFrame (services deliver their callbacks here)
//   2. fixed steps, 0.02 s of scaled time each, as many as have accumulated: behaviours' fixedUpdate,
//      then every system's fixedStep (body integration, trigger contacts), then routines waiting for
//      the fixed step
//   3. start of behaviours not yet started
//   4. update of behaviours, in creation order
//   5. due delayed and repeating calls, then resumed routines; every system's afterUpdate
//      (navigation agents move)
//   6. lateUpdate of behaviours
//   7. destroys asked for during the frame (and delayed destroys now due)
//   8. a pending scene load
//   9. stored preferences saved when they changed; every system's endFrame (rendering)
// While the world steps (and while it loads a scene or quits) it is locked: a scene load asked for
// then waits for step 8, as destroys wait for step 7. Objects made then enter at once and start at
// the next step 3 (in the same frame when made in a fixed step, the next frame when made later).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ProductInfo.h"
#include "platform/core/Random.h"
#include "platform/prefs/Preferences.h"
#include "platform/time/Scheduler.h"
#include "platform/time/Time.h"

namespace hv {

class Registry;
class TypeInfo;
class AssetLibrary;
class Collider;
struct SceneData;

// The key to the members of World that only the engine layer may use (building objects outside the
// lifecycle, wiring components, telling the world of changes): only these classes can make one.
class EngineOnly {
    EngineOnly() = default;
    friend class World;
    friend class GameObject;
    friend class Behaviour;
    friend class Collider;
    friend class AssetLibrary;
};

struct WorldConfig {
    std::string deviceName = "A";
    std::filesystem::path dataDir;    // per-device data folder (save file, preferences, databases)
    std::filesystem::path assetsDir;  // holds scenes/ and templates/
    std::string systemLanguage = "English";
    uint64_t seed = 1;
    bool echoLog = true;
    size_t logLinesKept = Log::kCapacity;  // the log's memory of lines for tests and the console
    ProductInfo product;                   // names, ids and languages of the product this world runs
};

// A subsystem plugged into a world (physics, navigation, a service client). Hooks run at fixed
// points of the tick; the default does nothing.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void beginFrame() {}
    virtual void fixedStep(float /*dt*/) {}
    // After the per-frame steps, calls and routines, before the late steps (movers apply here).
    virtual void afterUpdate() {}
    virtual void endFrame() {}
    // A scene load was asked for; it runs at the end of the frame (sceneUnloading, then sceneLoaded),
    // or never when the scene cannot be read.
    virtual void sceneLoadRequested() {}
    virtual void sceneUnloading() {}
    virtual void sceneLoaded() {}
    virtual void quitting() {}
};

class World {
public:
    World(const Registry& registry, WorldConfig config);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const Registry& registry() const { return registry_; }
    const WorldConfig& config() const { return config_; }
    const std::string& deviceName() const { return config_.deviceName; }
    Log& log() { return log_; }
    const Time& time() const { return time_; }
    // Sets the global time scale: a finite number from 0 to Time::kMaxTimeScale. Anything else is
    // refused with a log line, and the scale stays as it was (false).
    bool setTimeScale(float s);
    Scheduler& scheduler() { return scheduler_; }
    Random& random() { return random_; }
    Preferences& prefs() { return prefs_; }
    // Empty when the device has none, and when the folder it was given is held by another process
    // (then dataFolderError says so, and nothing of that folder is read or written).
    const std::filesystem::path& dataDir() const { return config_.dataDir; }
    const std::string& dataFolderError() const { return dataFolderError_; }
    const std::string& systemLanguage() const { return config_.systemLanguage; }
    AssetLibrary& assets() { return *assets_; }

    // ---- objects ----
    // A new, active, empty scene object (a root unless a parent is given).
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // A deep copy of `original` (a template or a scene object) named "<name>(Clone)"; references
    // inside the copied tree point into the copy, references outside stay.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);
    // As above, with `prepare` run on the copy before it comes to life (before any awake).
    GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent,
                            const std::function<void(GameObject&)>& prepare);
    // The template of that name from the assets (loaded on first use); null and a log line when none.
    GameObject* findTemplate(std::string_view name);
    // Makes parked copies of the template `original` until `count` wait for reuse, so that a scene
    // that copies it hundreds of times a second (hit numbers, arrows) allocates them while it loads
    // rather than while it plays. The copies stay outside the scene, and the objects made next take
    // the same id slots as they would without the reserve. Nothing happens for an object that is not a
    // template, or whose copies cannot be reused.
    void reserveCopies(const GameObject& original, size_t count);
    // Copies of the template `original` parked for reuse.
    size_t parkedCopies(const GameObject& original) const;
    // Destroys a scene object (with its children) or a component at the end of the frame, or after
    // `delay` seconds of scaled time.
    void destroy(Object* target, float delay = 0);
    // Keeps a root object when the next scenes load.
    void dontDestroyOnLoad(GameObject& object);

    // Active scene objects only, in creation order.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        // A miss would otherwise read every object; callers that look up an instance once per
        // copy would make building a scene quadratic.
        if (!sceneMayHold(typeid(T))) return nullptr;
        for (auto& o : objects_) {
            if (!o->inScene_ || o->destroying_ || (!includeInactive && !o->activeInHierarchy_)) continue;
            if (auto* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    // How many components of that class (or of classes derived from it) the scene's objects hold,
    // shown or not; SIZE_MAX when components of unregistered classes are in the scene.
    size_t sceneCountOf(std::type_index type) const;

    // Every scene object, active or not, in creation order.
    template <class F>
    void forEachSceneObject(F&& f) const {
        Lock lock(*this);
        // By index: objects made by `f` are appended (and not visited).
        for (size_t i = 0, n = objects_.size(); i < n; ++i)
            if (GameObject& o = *objects_[i]; o.inScene_ && !o.destroying_) f(o);
    }

    // Every behaviour in the scene, in creation order (active or not).
    template <class F>
    void forEachBehaviour(F&& f) const {
        Lock lock(*this);
        for (size_t i = 0, n = behaviours_.size(); i < n && i < behaviours_.size(); ++i)
            if (behaviours_[i]) f(*behaviours_[i]);
    }

    Object* resolve(ObjectId id) const {
        if (id.index == 0 || id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    template <class T>
    Ref<T> ref(T* target) const {
        return Ref<T>(target);
    }

    // Counts changes of where objects are and which exist or are active, so that systems that mirror
    // the scene (physics) can skip re-reading it when nothing changed.
    uint64_t sceneVersion() const { return sceneVersion_; }
    void touchScene(EngineOnly) { ++sceneVersion_; }

    // ---- scenes ----
    // Asks for the scene (by name from the assets, or a .json path) to replace the current one at
    // the end of this frame.
    void loadScene(std::string_view nameOrPath);
    // Replaces the current scene at once; false (and log lines) when it cannot be read. Asked for
    // while the world steps, the scene is read at once (false when it cannot be) and replaces the
    // current one at the end of the frame, as loadScene does.
    bool loadSceneNow(std::string_view nameOrPath);
    // A scene load was asked for and has not run yet.
    bool sceneLoadPending() const { return !pendingScene_.empty() || pendingSceneData_ != nullptr; }
    // True while the world steps, loads a scene or quits: scene loads then wait for the frame's end.
    bool isLocked() const { return lockDepth_ > 0; }
    const std::string& sceneName() const { return sceneName_; }

    // ---- frame ----
    // Where the frames' time went, kept only while timing is on (for benchmarks); seconds of real time
    // summed over the frames since the last reset.
    struct FrameTimings {
        double total = 0;
        double fixedSteps = 0;  // physics steps with their fixed steps of behaviours and contacts
        double updates = 0;     // per-frame steps of behaviours
        double scheduled = 0;   // delayed calls and resumed routines
        double systems = 0;     // the systems' work after the per-frame steps (navigation)
        double lateUpdates = 0;
        uint64_t frames = 0;
    };
    void setTimingEnabled(bool on) { timing_ = on; }
    bool timingEnabled() const { return timing_; }
    const FrameTimings& timings() const { return timings_; }
    void resetTimings() {
        timings_ = {};
        for (auto& t : namedTimings_)
            t.seconds = 0;
    }
    // Time spent in what code marks with a ScopedTiming of that name (a kind of object rather than a
    // phase of the frame), summed while timing is on; inside the phases' own figures.
    struct NamedTiming {
        std::string name;
        double seconds = 0;
        uint64_t count = 0;
    };
    const std::vector<NamedTiming>& namedTimings() const { return namedTimings_; }
    double namedTiming(std::string_view name) const;
    // The index of the named timing, made on first use.
    size_t namedTimingIndex(std::string_view name);
    void addNamedTiming(size_t index, double seconds) {
        namedTimings_[index].seconds += seconds;
        ++namedTimings_[index].count;
    }

    void tick(float realDeltaSeconds);
    // The app-quit notification: behaviours' onApplicationQuit, preferences saved; no more ticks.
    void quit();
    bool hasQuit() const { return quit_; }

    // ---- systems and per-world instance slots ----
    template <class T>
    T& addSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        systemsByType_[typeid(T)] = system.get();
        systems_.push_back(std::move(system));
        return ref;
    }
    template <class T>
    T* system() const {
        auto it = systemsByType_.find(typeid(T));
        return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // The per-world "static instance" of a class (GameManager.instance and the like).
    template <class T>
    Ref<T> instance() const {
        auto it = instances_.find(typeid(T));
        return it == instances_.end() ? Ref<T>() : Ref<T>(const_cast<World*>(this), it->second);
    }
    template <class T>
    void setInstance(T* target) {
        instances_[typeid(T)] = target ? static_cast<Object*>(target)->id() : ObjectId{};
    }

    // ---- used by the engine layer only (scene loading, components) ----
    // A scene object or template object outside the lifecycle, for loaders that build a tree and
    // then bring it to life with `activateTree`.
    GameObject* createDetached(EngineOnly, std::string name, bool asTemplate);
    // A deep copy of `original` outside the lifecycle (for loaders placing a template in a scene).
    GameObject* copyDetached(EngineOnly, const GameObject& original, bool asTemplate);
    void attachChild(EngineOnly, GameObject& parent, GameObject& child);
    void registerComponent(EngineOnly, GameObject& owner, Component& c);
    // Brings newly built trees into the scene: every object enters first, then the creation steps
    // (awake, onEnable) run for the active ones, tree by tree.
    void activateTrees(EngineOnly, std::span<GameObject* const> roots);
    void componentAttached(EngineOnly, GameObject& owner, Component& c);
    void behaviourEnabledChanged(EngineOnly, Behaviour& b, bool on);
    void objectActiveChanged(EngineOnly, GameObject& root);
    size_t behaviourCount() const { return behaviours_.size(); }
    // Copies of templates made so far in the memory of destroyed ones.
    uint64_t reusedCopies() const { return reusedCopies_; }
    size_t objectCount() const { return objects_.size(); }

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    struct DelayedDestroy {
        ObjectId target;
        double due;
    };

    // Holds the world locked for as long as it lives (nested holds count).
    struct Lock {
        explicit Lock(const World& w) : world(w) { ++world.lockDepth_; }
        ~Lock() { --world.lockDepth_; }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        const World& world;
    };

    // Unloads the current scene and builds `scene` in its place.
    void replaceScene(const SceneData& scene);
    void runPendingLoad();
    // False only when no component of that class (or a class derived from it) is in the scene.
    bool sceneMayHold(std::type_index type) const;
    void countInScene(const Component& c, int delta);
    void assignId(Object& o);
    void releaseId(Object& o);
    void enableBehaviour(Behaviour& b);
    void disableBehaviour(Behaviour& b);
    void applyActivation(GameObject& o);
    // Originals' ids (index) to their copies, while a tree is copied.
    using CopyMapping = std::vector<std::pair<uint32_t, Object*>>;
    GameObject* copyTree(const GameObject& src, GameObject* parent, CopyMapping& mapping);
    // A copy of `original` for instantiate: a parked copy of it made fresh again, else a new one.
    GameObject* copyOf(const GameObject& original, CopyMapping& mapping);
    // copyOf with the world's kept mapping (or one of its own when that is in use).
    GameObject* mappedCopyOf(const GameObject& original);
    // Whether a destroyed copy can be made again as a copy of `original`: it still has the tree and
    // the component classes of a fresh copy, each of which can be made fresh in place.
    bool reusable(const GameObject& copy, const GameObject& original) const;
    void park(std::unique_ptr<GameObject> object);
    // Turns the parked tree `dst` into a fresh copy of `src`, as copyTree would make it.
    void reviveTree(const GameObject& src, GameObject& dst, CopyMapping& mapping);
    void clearParked();
    // Sorts the mapping by the original's index, then points references inside the copy at it.
    void remapReferences(GameObject& copy, CopyMapping& mapping);
    void fixedStepAll();
    void startPending();
    void compactPendingStart();
    void flushDestroys();
    void destroyNow(GameObject& o);
    void destroyComponentNow(Component& c);
    void forgetBehaviour(Behaviour& b);
    void unloadScene();
    void savePreferences();
    void compactLists();

    const Registry& registry_;
    WorldConfig config_;
    DataFolderLock dataLock_;
    std::string dataFolderError_;
    Log log_;
    Time time_;
    Scheduler scheduler_;
    Random random_;
    Preferences prefs_;
    std::unique_ptr<AssetLibrary> assets_;

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; templates included
    // Copies of templates destroyed whole, kept so that the next copy of the same template reuses
    // their memory instead of allocating it again (a battle copies arrows and hit numbers many
    // times a second). Each parked object is held at its parkSlot_; a pool lists the parked roots.
    struct TemplatePool {
        ObjectId original;
        std::vector<GameObject*> roots;
    };
    std::vector<TemplatePool> pools_;
    std::vector<std::unique_ptr<GameObject>> parkedObjects_;
    std::vector<uint32_t> freeParkSlots_;
    uint64_t reusedCopies_ = 0;
    bool unloading_ = false;              // scene unload or world end: nothing is parked
    std::vector<Behaviour*> behaviours_;  // creation order; null once destroyed
    std::vector<Behaviour*> pendingStart_;
    std::vector<ObjectId> pendingDestroy_;
    std::vector<DelayedDestroy> delayedDestroy_;
    bool listsDirty_ = false;
    double fixedAccumulator_ = 0;
    bool timing_ = false;
    FrameTimings timings_;
    std::vector<NamedTiming> namedTimings_;
    static constexpr std::string_view kCloneSuffix = "(Clone)";
    // Working lists of copies and destroys, kept so that the frames of a battle allocate less.
    CopyMapping copyMapping_;
    bool copyMappingInUse_ = false;
    std::vector<GameObject*> remapStack_;
    std::vector<GameObject*> activateOrder_;
    std::vector<GameObject*> activateStack_;
    bool activateListsInUse_ = false;
    std::vector<GameObject*> activationStack_;  // objects whose activity changed, per nested call
    std::vector<GameObject*> destroyOrder_;
    std::vector<GameObject*> destroyStack_;
    bool destroyListsInUse_ = false;
    std::string sceneName_;
    std::string pendingScene_;                     // asked for by name; read at the end of the frame
    std::unique_ptr<SceneData> pendingSceneData_;  // asked for while locked; read already
    mutable int lockDepth_ = 0;
    bool quit_ = false;
    uint64_t sceneVersion_ = 0;
    // Components in the scene by class; classes the registry does not know are only counted.
    std::unordered_map<const TypeInfo*, size_t> sceneComponents_;
    size_t unregisteredInScene_ = 0;

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    std::unordered_map<std::type_index, WorldSystem*> systemsByType_;
    std::unordered_map<std::type_index, ObjectId> instances_;
};

}  // namespace hv
