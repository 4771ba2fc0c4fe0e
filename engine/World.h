#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/AsyncOperation.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/MainThreadQueue.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace engine {

class PreferenceStore;

// Where later layers (input, animation, drawing) join the frame.
enum class FramePhase { Input, Animate, Render };

struct WorldOptions {
    // Null: the real clock. Tests pass a ManualClock and drive frames with Step.
    std::unique_ptr<IClock> clock;
};

// Started routines and their waits.
struct RoutineState {
    enum class Wait { None, NextFrame, EndOfFrame, Seconds, Realtime, Until, While, Operation };
    std::uint64_t id = 0;
    Component* host = nullptr;
    std::vector<Routine::Handle> stack;  // innermost last
    Wait wait = Wait::None;
    double until = 0;
    std::function<bool()> condition;
    AsyncOperationPtr operation;
    std::int64_t suspendedFrame = 0;
    bool running = false;
    bool stopped = false;
};

// One world per process: the object tree, the clock, routines, scenes and the application state. All of
// it is main-thread only, except Post.
class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();
    std::uint64_t Serial() const { return serial_; }

    // --- frames ---
    void RunFrame();
    // Manual clock only: advance by seconds, then run one frame.
    void Step(double seconds);
    void StepFrames(int frames, double secondsPerFrame = 1.0 / 60.0);
    IClock& Clock() { return *clock_; }
    ManualClock* manualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }
    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int token);

    // --- time ---
    float deltaTime() const { return deltaTime_; }
    double time() const { return time_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double unscaledTime() const { return unscaledTime_; }
    double realtimeSinceStartup() const { return clock_->Now() - clockStart_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    std::int64_t frameCount() const { return frameCount_; }
    // Steps of physics: every fixedDeltaTime of scaled time runs FixedUpdate once, at most
    // maximumFixedSteps times in one frame (the rest of a long frame is dropped).
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds > 0.0001f ? seconds : 0.0001f; }
    static constexpr int maximumFixedSteps = 16;

    // --- objects ---
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Deferred to the end of the frame; the target stops updating at once.
    void Destroy(Object* object);
    void DestroyImmediate(Object* object);
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
    // First object anywhere with this name (active ones only unless told).
    GameObject* FindObject(std::string_view name, bool includeInactive = false) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // --- scenes ---
    using SceneBuilder = std::function<void(World&)>;
    void RegisterScene(const std::string& name, SceneBuilder builder);
    // A scene brought by content (an asset bundle) under its owner's id: while registered it is built
    // in place of a scene of that name registered in code; the latest registration wins.
    void RegisterContentScene(const std::string& name, std::uint64_t owner, SceneBuilder builder);
    void UnregisterContentScene(const std::string& name, std::uint64_t owner);
    bool HasScene(const std::string& name) const {
        return scenes_.count(name) > 0 || contentScenes_.count(name) > 0;
    }
    // Single mode, at least one frame later: everything not marked to survive is destroyed, the scene
    // is built and becomes active.
    AsyncOperationPtr LoadSceneAsync(const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene_; }
    Event<const std::string&> SceneLoaded;

    // --- routines ---
    RoutineHandle StartRoutine(Component& host, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(Component& host);
    std::size_t RunningRoutines() const;

    // --- application ---
    ApplicationState& App() { return app_; }
    DeviceInfo& Device() { return device_; }
    Event<int> QuitRequested;
    // A link Application::OpenURL accepted that the platform could not open (no program for it): the
    // game shows the address instead.
    Event<const std::string&> LinkNotOpened;
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    // OnApplicationQuit on every component, then the preference stores are saved.
    void SendApplicationQuit();
    void SendLowMemory();

    // --- storage ---
    // Opens the preference stores in the folder ("prefs.db", and "shared_prefs.db" for the platform's
    // default shared preferences) and makes it the persistent data path.
    void SetDataPath(const std::string& folder);
    PreferenceStore& Preferences();
    PreferenceStore& SharedPreferences();

    // Any thread: run on the main thread at the start of the next frame. The engine's own hand-over for
    // worker completions; the game's code uses the Dispatcher.
    void Post(std::function<void()> work);
    // For workers that may outlive the world.
    MainThreadPoster Poster() const { return posted_; }

    // Registry behind Ref.
    Object* Resolve(std::uint32_t id, std::uint32_t generation) const;

private:
    friend class Object;
    friend class GameObject;
    friend class Component;

    std::uint32_t Register(Object* object, std::uint32_t& generation);
    void Unregister(const Object* object);

    void OnAttached(Component* component);
    void Activate(GameObject& object);    // hierarchy became active
    void Deactivate(GameObject& object);  // hierarchy became inactive
    void AwakeAndEnable(Component& component);
    void CallDisable(Component& component);
    void MarkDestroyed(GameObject& object);
    void RunDestroyCallbacks(GameObject& object);
    void DeleteObject(Object* object);
    void FlushDestroyed();
    void ProcessSceneLoad();
    void RunPosted();
    void RunHooks(FramePhase phase);
    void RunStarts();
    void RunFixedSteps();
    void ResumeRoutines(bool endOfFrame);
    void Resume(RoutineState& state);
    void FinishRoutine(RoutineState& state);
    void CompactRoutines();
    template <class F>
    void ForEachLiveComponent(F&& f);

    static inline World* current_ = nullptr;
    static inline std::uint64_t nextSerial_ = 1;
    std::uint64_t serial_;
    World* previous_;

    std::unique_ptr<IClock> clock_;
    double clockStart_ = 0;
    double lastClock_ = 0;
    float deltaTime_ = 0;
    double time_ = 0;
    float unscaledDeltaTime_ = 0;
    double unscaledTime_ = 0;
    float timeScale_ = 1;
    float fixedDeltaTime_ = 0.02f;
    double fixedAccumulator_ = 0;
    std::int64_t frameCount_ = 0;
    bool inFrame_ = false;

    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> registry_;
    std::vector<std::uint32_t> freeSlots_;

    std::vector<std::unique_ptr<GameObject>> roots_;
    // Every live component (for the application notices), and apart the components of each frame
    // phase (FixedUpdate, Update, LateUpdate): a component leaves a phase's list the first time its
    // empty base callback runs, so a frame visits only the components with something to run.
    std::vector<Component*> updateList_;
    std::size_t updateNulls_ = 0;
    struct PhaseList {
        std::vector<Component*> components;
        std::size_t nulls = 0;
    };
    PhaseList phases_[3];
    void LeavePhase(Component& component, int phase);
    template <class F>
    void RunPhase(int phase, const char* callback, F&& call);
    static void Compact(PhaseList& list, int phase);
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_;
    std::vector<Ref<Object>> destroyQueue_;

    std::map<std::string, SceneBuilder> scenes_;
    std::map<std::string, std::vector<std::pair<std::uint64_t, SceneBuilder>>> contentScenes_;
    std::string activeScene_;
    struct PendingLoad {
        std::string name;
        AsyncOperationPtr operation;
        std::int64_t requestedFrame;
    };
    std::vector<PendingLoad> pendingLoads_;

    std::vector<std::unique_ptr<RoutineState>> routines_;
    // Finished states kept for the next routines, so starting one allocates nothing once warm.
    std::vector<std::unique_ptr<RoutineState>> freeRoutines_;
    std::uint64_t nextRoutineId_ = 1;
    bool routinesDirty_ = false;

    struct Hook {
        int token;
        FramePhase phase;
        std::function<void()> fn;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Hook>> hooks_;
    struct ScratchList;
    std::vector<std::unique_ptr<std::vector<Ref<GameObject>>>> scratchLists_;
    std::size_t scratchDepth_ = 0;
    int runningHooks_ = 0;
    int nextHook_ = 1;

    std::shared_ptr<MainThreadQueue> posted_ = std::make_shared<MainThreadQueue>();

    ApplicationState app_;
    DeviceInfo device_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<PreferenceStore> sharedPreferences_;
};

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (auto& root : roots_) {
        auto found = root->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (auto& root : roots_)
        if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

// Static entry points, as the game's code expects them.
inline void Destroy(Object* object) {
    World::Current().Destroy(object);
}
inline void DestroyImmediate(Object* object) {
    World::Current().DestroyImmediate(object);
}

class SceneManager {
public:
    static AsyncOperationPtr LoadSceneAsync(const std::string& name) {
        return World::Current().LoadSceneAsync(name);
    }
    static const std::string& GetActiveSceneName() { return World::Current().ActiveSceneName(); }
};

}  // namespace engine
