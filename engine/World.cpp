/*
 * Runs a game world: it owns the tree of objects and their components, and RunFrame drives their
 * callbacks, the clocks, coroutines and scene loads in a fixed order. Destroy only flags and
 * queues; FlushDestroyed frees at the end of the frame. Since a callback may create, disable or
 * destroy objects, the component loops go by index over a count taken at the start, leavers are
 * nulled out of those lists rather than erased, and handles are checked again after calls. A
 * routine's coroutine frames form a stack in its RoutineState: awaiters write there what it waits
 * for, and ResumeRoutines polls that. The static facades reach the world in current_.
 */
#include "engine/World.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "engine/Debug.h"
#include "engine/Guard.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/PreferenceStore.h"

namespace engine {

namespace {
// An exception_ptr cannot be inspected directly, so it is rethrown and caught here. A null pointer
// throws nothing and falls through to the empty text.
std::string Describe(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
    return {};
}

// Engine callbacks never let a failure escape into the frame loop: it is logged and the frame goes on.
template <class F>
void Guarded(const char* callback, Component& c, F&& f) {
    engine::Guarded(callback, &c.gameObject(), std::forward<F>(f));
}
}  // namespace

// The object may be null, as it is for frame hooks; the message then names only the callback.
void LogCallbackFailure(const char* what, const GameObject* object, std::exception_ptr error) {
    std::string text = std::string("Exception in ") + what;
    if (object) text += " of '" + object->Path() + "'";
    Debug::LogError(text + ": " + Describe(error));
}

// --- Object and the handle registry ---

Object::Object() : world_(&World::Current()) {
    id_ = world_->Register(this, generation_);
}

// Unregistering bumps the slot's generation, so handles still held elsewhere stop resolving from
// here on.
Object::~Object() {
    world_->Unregister(this);
}

namespace detail {
// The serial ties a handle to one world: ids and generations start over in another world, and
// without this check an old handle could resolve to an unrelated object there.
Object* ResolveObject(std::uint64_t worldSerial, std::uint32_t id, std::uint32_t generation) {
    World* world = World::CurrentOrNull();
    if (!world || world->Serial() != worldSerial) return nullptr;
    return world->Resolve(id, generation);
}
std::uint64_t WorldSerialOf(const Object* object) {
    return object->GetWorld().Serial();
}
}  // namespace detail

// Ids are the slot index plus one, so 0 is left to mean no object: slot 4 gives id 5. Freed slots
// are reused last in, first out, and the caller's generation is copied from the slot to tell the
// new tenant from earlier ones.
std::uint32_t World::Register(Object* object, std::uint32_t& generation) {
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(registry_.size());
        registry_.push_back({});
    }
    registry_[index].object = object;
    generation = registry_[index].generation;
    return index + 1;
}

void World::Unregister(const Object* object) {
    std::uint32_t index = object->id_ - 1;
    // The slot is released only while it still holds this very object, so a slot that has passed
    // to another object is left alone and is not put on the free list twice.
    if (index >= registry_.size() || registry_[index].object != object) return;
    registry_[index].object = nullptr;
    ++registry_[index].generation;
    freeSlots_.push_back(index);
}

// For id 0 the subtraction wraps to the largest index, which is why 0 is tested as well as the
// range. A slot reused since the handle was taken has a higher generation and yields null.
Object* World::Resolve(std::uint32_t id, std::uint32_t generation) const {
    std::uint32_t index = id - 1;
    if (id == 0 || index >= registry_.size()) return nullptr;
    const Slot& slot = registry_[index];
    return slot.generation == generation ? slot.object : nullptr;
}

// Runs before the Object part is destroyed, so the world pointer is still usable. The entries are
// nulled instead of erased because the lists may be in the middle of a walk and the other
// components remember their positions.
Component::~Component() {
    World& world = GetWorld();
    if (updateIndex_ < world.updateList_.size() && world.updateList_[updateIndex_] == this) {
        world.updateList_[updateIndex_] = nullptr;
        ++world.updateNulls_;
    }
    for (int phase = 0; phase < 3; ++phase) world.LeavePhase(*this, phase);
}

namespace {
constexpr int kFixedPhase = 0, kUpdatePhase = 1, kLatePhase = 2;
}

// The base versions are reached only by components that do not override the callback; the first
// call takes the component off that phase's list, so it costs nothing in later frames. An override
// that calls its base version therefore gets no further calls in that phase.
void Component::FixedUpdate() { GetWorld().LeavePhase(*this, kFixedPhase); }
void Component::Update() { GetWorld().LeavePhase(*this, kUpdatePhase); }
void Component::LateUpdate() { GetWorld().LeavePhase(*this, kLatePhase); }

void World::LeavePhase(Component& component, int phase) {
    PhaseList& list = phases_[phase];
    std::size_t& index = component.phaseIndex_[phase];
    // Once the slot is nulled this test fails, so leaving twice, first through the base callback
    // and later through the destructor, counts a single hole.
    if (index < list.components.size() && list.components[index] == &component) {
        list.components[index] = nullptr;
        ++list.nulls;
    }
}

// Compacts only when there are more than 64 holes and they fill over half of the list: 65 holes in
// 100 entries are squeezed out, 65 in 200 stay. It moves entries, so it must not run while a phase
// is walking the list, and the stored positions have to be rewritten afterwards.
void World::Compact(PhaseList& list, int phase) {
    if (list.nulls <= 64 || list.nulls * 2 <= list.components.size()) return;
    std::erase(list.components, nullptr);
    for (std::size_t i = 0; i < list.components.size(); ++i) list.components[i]->phaseIndex_[phase] = i;
    list.nulls = 0;
}

// --- World ---

World::World(WorldOptions options)
    : serial_(nextSerial_++), previous_(current_), clock_(std::move(options.clock)) {
    if (!clock_) clock_ = std::make_unique<RealClock>();
    // Starting lastClock_ at the present reading makes the first frame measure from the world's
    // creation rather than from the clock's zero.
    clockStart_ = lastClock_ = clock_->Now();
    current_ = this;
}

World::~World() {
    // OnDestroy hooks may use the static facades, which must then find this world even if another
    // one is current. The previous world is put back at the end, so nested worlds are expected to
    // end in reverse order of creation.
    current_ = this;
    // Tear down the tree the way a scene unload does, so OnDestroy hooks run while everything exists.
    while (!roots_.empty()) DestroyImmediate(roots_.back().get());
    // Handles whatever the OnDestroy hooks above queued with Destroy; entries already deleted with
    // the tree no longer resolve and are skipped.
    FlushDestroyed();
    for (auto& state : routines_)
        if (!state->stopped) FinishRoutine(*state);
    routines_.clear();
    // The static store pointers are cleared while the stores still exist, because the members they
    // point at die right after this body.
    if (preferences_) PreferenceStore::SetMain(nullptr);
    if (sharedPreferences_) PreferenceStore::SetSharedDefault(nullptr);
    current_ = previous_;
}

World& World::Current() {
    if (!current_) {
        Debug::LogError("No world exists");
        std::terminate();
    }
    return *current_;
}

World* World::CurrentOrNull() {
    return current_;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    MarkDrawingChanged();
    if (parent) {
        // A child takes its layer and activity from the parent at creation. Under an inactive
        // parent it starts inactive, and components attached to it get no Awake until the branch
        // is activated.
        raw->parent_ = parent;
        raw->layer_ = parent->layer_;
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(object));
    } else {
        roots_.push_back(std::move(object));
    }
    return raw;
}

namespace {
// Searches depth first, testing a node before its children, so the earliest match in tree order
// wins. An inactive node ends the search of its whole branch unless inactive ones are asked for.
GameObject* FindByName(GameObject& node, std::string_view name, bool includeInactive) {
    if (!includeInactive && !node.activeInHierarchy()) return nullptr;
    if (node.name() == name && !node.IsDestroyed()) return &node;
    for (auto& child : node.children())
        if (auto* found = FindByName(*child, name, includeInactive)) return found;
    return nullptr;
}
}  // namespace

GameObject* World::FindObject(std::string_view name, bool includeInactive) const {
    for (auto& root : roots_)
        if (auto* found = FindByName(*root, name, includeInactive)) return found;
    return nullptr;
}

void World::OnAttached(Component* component) {
    // The component joins the phase lists before its Awake runs, because Awake may already destroy
    // it and the destructor looks for these positions. RunPhase still passes over it until
    // started_ is set.
    component->updateIndex_ = updateList_.size();
    updateList_.push_back(component);
    for (int phase = 0; phase < 3; ++phase) {
        component->phaseIndex_[phase] = phases_[phase].components.size();
        phases_[phase].components.push_back(component);
    }
    if (component->gameObject_->activeInHierarchy_ && !component->gameObject_->IsDestroyed())
        AwakeAndEnable(*component);
}

// Awake runs once, even for a component that is disabled; OnEnable needs both the component and
// its object active. The flags are set before the calls, so a callback that toggles activity and
// comes back here does not get the same call twice.
void World::AwakeAndEnable(Component& c) {
    Ref<Component> ref(&c);
    if (!c.awoken_) {
        c.awoken_ = true;
        Guarded("Awake", c, [&] { c.Awake(); });
        if (!ref) return;
    }
    // Checked after Awake, not before, since Awake may have disabled or destroyed the component or
    // deactivated its object. enableNotified_ keeps OnEnable and OnDisable strictly paired.
    if (c.IsDestroyed() || !c.enabled_ || c.enableNotified_ || !c.gameObject_->activeInHierarchy_) return;
    c.enableNotified_ = true;
    Guarded("OnEnable", c, [&] { c.OnEnable(); });
    if (ref && !c.started_) pendingStart_.push_back(ref);
}

void World::CallDisable(Component& c) {
    // Without a preceding OnEnable there is no OnDisable, so this can be called freely on
    // components that were never enabled or were disabled already.
    if (!c.enableNotified_) return;
    c.enableNotified_ = false;
    Guarded("OnDisable", c, [&] { c.OnDisable(); });
}

namespace {
void CollectChanging(GameObject& object, bool becomeActive, std::vector<Ref<GameObject>>& out) {
    // Only objects whose own flag allows it follow their parent.
    if (becomeActive && !object.activeSelf()) return;
    // Parents are added before their children, which is the order in which the callbacks later
    // run. The entries are handles, as a callback may delete objects further down the list.
    out.emplace_back(&object);
    for (auto& child : object.children()) CollectChanging(*child, becomeActive, out);
}
}  // namespace

// The lists of objects changing activity are kept for reuse (lists swap views every frame); a
// callback that changes activity again takes the next list.
struct World::ScratchList {
    World& w;
    // The reference stays valid when nested use grows scratchLists_, because the vectors sit
    // behind unique_ptr and only the pointers move.
    std::vector<Ref<GameObject>>& list;
    explicit ScratchList(World& world) : w(world), list(Take(world)) {}
    ~ScratchList() {
        list.clear();
        --w.scratchDepth_;
    }
    static std::vector<Ref<GameObject>>& Take(World& world) {
        if (world.scratchDepth_ == world.scratchLists_.size())
            world.scratchLists_.push_back(std::make_unique<std::vector<Ref<GameObject>>>());
        // The depth serves as a stack pointer: the outermost change uses list 0, a change made
        // from one of its callbacks uses list 1, and the destructor hands them back in reverse.
        return *world.scratchLists_[world.scratchDepth_++];
    }
};

void World::Activate(GameObject& object) {
    ScratchList scratch(*this);
    auto& changed = scratch.list;
    CollectChanging(object, true, changed);
    // The flags are set on the whole branch before the first callback, so an Awake or OnEnable
    // that looks at a parent or child sees the final state.
    for (auto& o : changed) o->activeInHierarchy_ = true;
    for (auto& ref : changed) {
        GameObject* o = ref.Get();
        // An earlier callback may have deleted, destroyed or deactivated this object again; it
        // then gets no Awake or OnEnable from this pass.
        if (!o || !o->activeInHierarchy_ || o->IsDestroyed()) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->IsDestroyed()) AwakeAndEnable(*c);
            if (!ref) break;
        }
    }
}

void World::Deactivate(GameObject& object) {
    ScratchList scratch(*this);
    auto& changed = scratch.list;
    CollectChanging(object, false, changed);
    for (auto& o : changed) {
        // Children that were already inactive on their own stay as they are.
        if (o->activeInHierarchy_) o->activeInHierarchy_ = false;
    }
    // Objects that were inactive beforehand are in the list too, but CallDisable ignores their
    // components since these had no OnEnable outstanding. Routines are stopped here for good;
    // activating the object again does not bring them back.
    for (auto& ref : changed) {
        GameObject* o = ref.Get();
        if (!o) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            CallDisable(*c);
            if (c->routineCount_ > 0) StopRoutinesOf(*c);
            if (!ref) break;
        }
    }
}

template <class F>
void World::ForEachLiveComponent(F&& f) {
    // The count is fixed, so components added by a callback are not called in this round. Unlike
    // RunPhase it asks only for awoken_, which means that a component can get these callbacks
    // before its Start.
    std::size_t n = updateList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (c && c->awoken_ && c->isActiveAndEnabled()) f(*c);
    }
}

// --- destroy ---

void World::MarkDestroyed(GameObject& object) {
    // The whole branch is flagged and its routines stopped at once, while OnDisable, OnDestroy and
    // the freeing come later. In between, the memory is still valid.
    MarkDrawingChanged();
    object.destroyed_ = true;
    for (auto& c : object.components_) {
        c->destroyed_ = true;
        if (c->routineCount_ > 0) StopRoutinesOf(*c);
    }
    for (auto& child : object.children_) MarkDestroyed(*child);
}

// The flag makes a second Destroy do nothing, which also covers a child whose parent was destroyed
// first. A child destroyed before its parent is queued separately, and its handle has gone stale
// if the parent is deleted first.
void World::Destroy(Object* object) {
    if (!object || object->destroyed_) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        MarkDestroyed(*go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        MarkDrawingChanged();
        c->destroyed_ = true;
        if (c->routineCount_ > 0) StopRoutinesOf(*c);
    }
    destroyQueue_.push_back(object);
}

// Visits the object's own components before its children, with OnDisable ahead of OnDestroy. The
// done flags are set before the callbacks, so a hook that destroys the same object again does not
// run them a second time. A component that never had its Awake gets no OnDestroy.
void World::RunDestroyCallbacks(GameObject& object) {
    if (object.destroyCallbacksDone_) return;
    object.destroyCallbacksDone_ = true;
    Ref<GameObject> self(&object);
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (c->destroyCallbacksDone_) continue;
        c->destroyCallbacksDone_ = true;
        CallDisable(*c);
        if (c->awoken_) Guarded("OnDestroy", *c, [&] { c->OnDestroy(); });
        if (!self) return;
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) RunDestroyCallbacks(*object.children_[i]);
}

void World::DeleteObject(Object* object) {
    MarkDrawingChanged();
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // The owning list holds the unique_ptr, so erasing the entry is what frees the object,
        // together with the components and children it owns. Roots are owned by the world itself.
        auto& list = go->parent_ ? go->parent_->children_ : roots_;
        auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
        if (it != list.end()) list.erase(it);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        auto& list = c->gameObject_->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
        if (it != list.end()) list.erase(it);
    }
}

void World::DestroyImmediate(Object* object) {
    if (!object) return;
    // The callbacks below may delete this same object, so it is resolved through the handle again
    // before DeleteObject instead of trusting the pointer.
    Ref<Object> ref(object);
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (!go->destroyed_) MarkDestroyed(*go);
        RunDestroyCallbacks(*go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        c->destroyed_ = true;
        if (c->routineCount_ > 0) StopRoutinesOf(*c);
        if (!c->destroyCallbacksDone_) {
            c->destroyCallbacksDone_ = true;
            CallDisable(*c);
            if (c->awoken_) Guarded("OnDestroy", *c, [&] { c->OnDestroy(); });
        }
    }
    if (Object* alive = ref.Get()) DeleteObject(alive);
}

void World::FlushDestroyed() {
    // Resolved by handle: a child destroyed together with its parent must not be deleted twice.
    while (!destroyQueue_.empty()) {
        std::vector<Ref<Object>> batch;
        // The queue is swapped out because OnDestroy may call Destroy and append to it; the outer
        // loop then picks those up in the same flush.
        batch.swap(destroyQueue_);
        for (auto& ref : batch)
            if (Object* o = ref.Get()) DestroyImmediate(o);
    }
}

// --- frame ---

int World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    // The hook sits behind a shared_ptr so that RunHooks can hold on to it while its function
    // runs, even when the list grows or the hook removes itself.
    hooks_.push_back(std::make_shared<Hook>(Hook{nextHook_, phase, std::move(hook)}));
    return nextHook_++;
}

void World::RemoveFrameHook(int token) {
    for (auto& h : hooks_)
        if (h->token == token) h->removed = true;
    // While hooks run, the list is walked by position: it is tidied afterwards.
    if (runningHooks_ == 0) std::erase_if(hooks_, [](const std::shared_ptr<Hook>& h) { return h->removed; });
}

void World::RunHooks(FramePhase phase) {
    if (hooks_.empty()) return;
    // Hooks added meanwhile wait for the next frame; removed ones no longer run. No copy of the list:
    // this runs three times a frame.
    struct Running {
        World& w;
        explicit Running(World& world) : w(world) { ++w.runningHooks_; }
        ~Running() {
            if (--w.runningHooks_ == 0)
                std::erase_if(w.hooks_, [](const std::shared_ptr<Hook>& h) { return h->removed; });
        }
    } running(*this);
    // Indexed by the numeric value of the phase, so the order must follow that of FramePhase.
    static constexpr const char* names[] = {"an Input frame hook", "an Animate frame hook",
                                            "a Render frame hook"};
    std::size_t n = hooks_.size();
    for (std::size_t i = 0; i < n && i < hooks_.size(); ++i) {
        std::shared_ptr<Hook> h = hooks_[i];  // alive through its own call, even if removed there
        if (h->phase == phase && !h->removed) engine::Guarded(names[static_cast<int>(phase)], nullptr, h->fn);
    }
}

void World::Post(std::function<void()> work) {
    posted_->Post(std::move(work));
}

void World::RunPosted() {
    if (posted_->Empty()) return;
    // Takes the waiting work in one go. Anything posted while it runs is not in this vector and
    // waits for a later frame, so work that posts itself again cannot hold up the frame.
    std::vector<std::function<void()>> work = posted_->Take();
    for (auto& w : work) {
        try {
            if (w) w();
        } catch (...) {
            Debug::LogError("Exception in main-thread work: " + Describe(std::current_exception()));
        }
    }
}

void World::RunStarts() {
    if (pendingStart_.empty()) return;
    // The two lists trade places, so neither is made anew each frame.
    std::vector<Ref<Component>> batch;
    // After these swaps batch holds the waiting components, and pendingStart_ has the emptied old
    // buffer to collect those enabled by the Start calls below; they wait for the next RunStarts.
    batch.swap(startBatch_);
    batch.clear();
    batch.swap(pendingStart_);
    for (auto& ref : batch) {
        Component* c = ref.Get();
        // A component enabled, disabled and enabled again before its Start is listed twice, and
        // started_ drops the second entry. One that is disabled now leaves the list, but its next
        // OnEnable queues it again because started_ is still false.
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        Guarded("Start", *c, [&] { c->Start(); });
    }
    batch.clear();
    startBatch_.swap(batch);
}

// Components added during the phase wait for the next frame, as they wait for their Start.
template <class F>
void World::RunPhase(int phase, const char* callback, F&& call) {
    // The list is indexed afresh on each pass because a callback that adds a component may
    // reallocate it. It cannot shrink meanwhile: leavers are nulled, and Compact runs at the end
    // of the frame.
    const std::size_t n = phases_[phase].components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = phases_[phase].components[i];
        if (c && c->started_ && c->isActiveAndEnabled()) Guarded(callback, *c, [&] { call(*c); });
    }
}

// The world makes itself current for the frame so the static facades read its clocks, then
// restores whichever world was current before.
void World::RunFrame() {
    World* saved = current_;
    current_ = this;
    inFrame_ = true;
    double now = clock_->Now();
    // Clamped at zero so that a clock that steps back cannot produce negative time.
    double unscaled = std::max(0.0, now - lastClock_);
    lastClock_ = now;
    unscaledDeltaTime_ = static_cast<float>(unscaled);
    unscaledTime_ += unscaled;
    // Half a second of real time at a scale of 0.5 adds 0.25 to time_ and 0.5 to unscaledTime_. At
    // scale 0 Update still runs, but with a deltaTime of 0 and no time added for the fixed steps.
    deltaTime_ = static_cast<float>(unscaled * timeScale_);
    time_ += unscaled * timeScale_;
    ++frameCount_;

    RunPosted();
    ProcessSceneLoad();
    // What came up since the last frame starts before a tap can reach it; what the input enables
    // starts in this frame as well.
    RunStarts();
    RunHooks(FramePhase::Input);
    RunStarts();
    RunFixedSteps();
    RunPhase(kUpdatePhase, "Update", [](Component& c) { c.Update(); });
    // Ordinary waits resume between Update and LateUpdate, so LateUpdate sees what the routines
    // changed. The second pass, after the Render hooks, is only for EndOfFrame.
    ResumeRoutines(false);
    RunHooks(FramePhase::Animate);
    RunPhase(kLatePhase, "LateUpdate", [](Component& c) { c.LateUpdate(); });
    RunHooks(FramePhase::Render);
    ResumeRoutines(true);
    // Freed after the last callbacks of the frame, so pointers to objects destroyed earlier in it
    // stay usable until here. Compacting follows because it moves entries in lists that the passes
    // above walk by index.
    FlushDestroyed();
    CompactRoutines();
    if (updateNulls_ > 64 && updateNulls_ * 2 > updateList_.size()) {
        std::erase(updateList_, nullptr);
        for (std::size_t i = 0; i < updateList_.size(); ++i) updateList_[i]->updateIndex_ = i;
        updateNulls_ = 0;
    }
    for (int phase = 0; phase < 3; ++phase) Compact(phases_[phase], phase);
    inFrame_ = false;
    current_ = saved;
}

void World::RunFixedSteps() {
    // Collects scaled time and spends it in whole steps, carrying the rest over: with steps of
    // 0.25, a frame of 0.625 runs two and leaves 0.125 for the next.
    fixedAccumulator_ += static_cast<double>(deltaTime_);
    int steps = 0;
    while (fixedAccumulator_ >= fixedDeltaTime_ && steps < maximumFixedSteps) {
        fixedAccumulator_ -= fixedDeltaTime_;
        ++steps;
        RunPhase(kFixedPhase, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
    }
    // A frame too long for the steps allowed does not leave a debt for the frames after it.
    if (steps == maximumFixedSteps && fixedAccumulator_ >= fixedDeltaTime_) fixedAccumulator_ = 0;
}

void World::Step(double seconds) {
    auto* manual = manualClock();
    if (!manual) {
        Debug::LogError("World::Step needs a manual clock");
        return;
    }
    manual->Advance(seconds);
    RunFrame();
}

void World::StepFrames(int frames, double secondsPerFrame) {
    for (int i = 0; i < frames; ++i) Step(secondsPerFrame);
}

// --- scenes ---

void World::RegisterScene(const std::string& name, SceneBuilder builder) {
    scenes_[name] = std::move(builder);
}

// Several owners may register the same name, and the one added last is used. When it unregisters,
// the one before it takes over again.
void World::RegisterContentScene(const std::string& name, std::uint64_t owner, SceneBuilder builder) {
    contentScenes_[name].emplace_back(owner, std::move(builder));
}

void World::UnregisterContentScene(const std::string& name, std::uint64_t owner) {
    auto it = contentScenes_.find(name);
    if (it == contentScenes_.end()) return;
    std::erase_if(it->second, [owner](const auto& entry) { return entry.first == owner; });
    // An empty list must not stay behind, because ProcessSceneLoad takes back() of any entry it
    // finds.
    if (it->second.empty()) contentScenes_.erase(it);
}

AsyncOperationPtr World::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    if (!HasScene(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it is not registered");
        op->Fail(1, "Scene '" + name + "' is not registered");
        return op;
    }
    // The frame number lets ProcessSceneLoad hold the request back. Posted work runs just before
    // it in the same frame, so a load asked for there in frame 11 would otherwise run in frame 11
    // instead of 12.
    pendingLoads_.push_back({name, op, frameCount_});
    return op;
}

void World::ProcessSceneLoad() {
    // One load per frame, never in the frame that asked for it.
    if (pendingLoads_.empty() || pendingLoads_.front().requestedFrame >= frameCount_) return;
    PendingLoad load = std::move(pendingLoads_.front());
    pendingLoads_.erase(pendingLoads_.begin());

    // The builder is copied: building may unregister it (a bundle closed by the new scene).
    SceneBuilder builder;
    // Content scenes take precedence over a plain registered scene of the same name.
    if (auto content = contentScenes_.find(load.name); content != contentScenes_.end())
        builder = content->second.back().second;
    else if (auto found = scenes_.find(load.name); found != scenes_.end())
        builder = found->second;
    if (!builder) {
        // Its bundle was closed after the load was asked for: the current scene stays.
        Debug::LogError("Scene '" + load.name + "' couldn't be loaded because it is no longer registered");
        load.operation->Fail(1, "Scene '" + load.name + "' is not registered");
        return;
    }

    // Collected as handles first, since destroying a root changes roots_ and its OnDestroy hooks
    // may destroy other roots. They go immediately, so the old scene is gone before the builder
    // runs.
    std::vector<Ref<GameObject>> doomed;
    for (auto& root : roots_)
        if (!root->dontDestroyOnLoad_) doomed.emplace_back(root.get());
    for (auto& ref : doomed)
        if (GameObject* o = ref.Get()) DestroyImmediate(o);

    activeScene_ = load.name;
    try {
        builder(*this);
    } catch (...) {
        Debug::LogError("Exception while building scene '" + load.name +
                        "': " + Describe(std::current_exception()));
    }
    // Completed only after the builder has run, so a routine awaiting the load finds the new
    // scene's objects. It resumes later in this same frame, because scene loads come before
    // ResumeRoutines.
    load.operation->Complete();
    SceneLoaded.Invoke(activeScene_);
}

// --- routines ---

RoutineHandle World::StartRoutine(Component& host, Routine routine) {
    if (!routine) return {};
    if (host.IsDestroyed() || !host.gameObject().activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + host.gameObject().Path() +
                        "' is inactive");
        return {};
    }
    std::unique_ptr<RoutineState> state;
    if (!freeRoutines_.empty()) {
        state = std::move(freeRoutines_.back());
        freeRoutines_.pop_back();
        // A recycled state needs only these fields reset: FinishRoutine emptied its stack and
        // host, and CompactRoutines cleared its condition and operation.
        state->wait = RoutineState::Wait::None;
        state->until = 0;
        state->suspendedFrame = 0;
        state->running = false;
        state->stopped = false;
    } else {
        state = std::make_unique<RoutineState>();
    }
    state->id = nextRoutineId_++;
    state->host = &host;
    // From here the state's stack owns the coroutine frame. The promise must point at the state
    // before the first resume, as the awaiters find it through there.
    Routine::Handle h = routine.Release();
    h.promise().state = state.get();
    state->stack.push_back(h);
    ++host.routineCount_;
    // The first part of the routine runs inside this call and may start others, which can
    // reallocate routines_. The state itself is on the heap and does not move, so the raw pointer
    // stays good.
    RoutineState* raw = state.get();
    routines_.push_back(std::move(state));
    RoutineHandle handle{raw->id};
    Resume(*raw);
    return handle;
}

// Runs the innermost coroutine until the whole chain waits, ends or is stopped. If A awaits B, the
// awaiter pushes B and A's resume returns; the loop sees a new top and runs B. When B ends it is
// popped and A goes on in the same call.
void World::Resume(RoutineState& state) {
    state.running = true;
    state.wait = RoutineState::Wait::None;
    std::exception_ptr failure;
    while (!state.stopped && !state.stack.empty()) {
        Routine::Handle top = state.stack.back();
        top.resume();
        // The routine, or something it called, stopped it while it ran. Its frames could not be
        // destroyed then; now the coroutine is suspended, and FinishRoutine below does it.
        if (state.stopped) break;
        if (top.done()) {
            // The error lives in the promise, inside the coroutine frame, so it must be copied out
            // before destroy.
            std::exception_ptr error = top.promise().error;
            top.destroy();
            state.stack.pop_back();
            if (state.stack.empty()) {
                failure = error;
                break;
            }
            state.stack.back().promise().childError = error;
            continue;  // the awaiting routine goes on at once
        }
        if (state.stack.back() != top) continue;  // it started a nested routine: run that now
        break;                                    // waiting
    }
    state.running = false;
    if (failure) {
        std::string where = state.host ? state.host->gameObject().Path() : std::string("?");
        Debug::LogError("Exception in routine on '" + where + "': " + Describe(failure));
    }
    if (state.stopped || state.stack.empty()) FinishRoutine(state);
}

// A running coroutine cannot be destroyed under its own feet, so it is only flagged and Resume
// calls back here once it has yielded. Otherwise the frames go innermost first, which runs the
// destructors of their locals. The state itself stays in routines_ until CompactRoutines.
void World::FinishRoutine(RoutineState& state) {
    if (state.running) {
        state.stopped = true;
        return;
    }
    while (!state.stack.empty()) {
        state.stack.back().destroy();
        state.stack.pop_back();
    }
    if (state.host) {
        --state.host->routineCount_;
        state.host = nullptr;
    }
    state.stopped = true;
    routinesDirty_ = true;
}

void World::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& state : routines_)
        if (state->id == handle.id && !state->stopped) {
            if (state->running) {
                state->stopped = true;
            } else {
                FinishRoutine(*state);
            }
            return;
        }
}

void World::StopRoutinesOf(Component& host) {
    for (auto& state : routines_) {
        if (state->host != &host || state->stopped) continue;
        if (state->running) {
            // The frame is destroyed once the routine yields; the host may be gone by then.
            state->stopped = true;
            // The count is settled here and the host cleared, so the later FinishRoutine does not
            // touch a host that may be freed or count the routine twice.
            --host.routineCount_;
            state->host = nullptr;
        } else {
            FinishRoutine(*state);
        }
    }
}

std::size_t World::RunningRoutines() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](auto& s) { return !s->stopped; }));
}

void World::ResumeRoutines(bool endOfFrame) {
    // Routines started during the pass are beyond this count; they have already run up to their
    // first wait. Compacting waits until both passes are over, so the indexes hold.
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState& s = *routines_[i];
        if (s.stopped || s.running) continue;
        bool due = false;
        try {
            if (endOfFrame) {
                // There is no check of the suspended frame, so a wait for EndOfFrame made in
                // Update ends in that same frame. One made during this pass waits for the next
                // frame, as its index is already behind.
                due = s.wait == RoutineState::Wait::EndOfFrame;
            } else if (s.suspendedFrame < frameCount_) {
                // Reached only in a later frame than the one that suspended, so even a wait of
                // zero seconds or a condition already true lasts until the next frame.
                switch (s.wait) {
                    case RoutineState::Wait::NextFrame:
                        due = true;
                        break;
                    case RoutineState::Wait::Seconds:
                        due = time_ >= s.until;
                        break;
                    case RoutineState::Wait::Realtime:
                        due = realtimeSinceStartup() >= s.until;
                        break;
                    case RoutineState::Wait::Until:
                        due = s.condition();
                        break;
                    case RoutineState::Wait::While:
                        due = !s.condition();
                        break;
                    case RoutineState::Wait::Operation:
                        due = !s.operation || s.operation->IsDone();
                        break;
                    default:
                        break;
                }
            }
        } catch (...) {
            // Ends the whole routine, including those awaiting inside it, and does not rethrow
            // into them. A WaitUntil with an empty function ends up here too, because calling it
            // throws.
            Debug::LogError("Exception in a routine's wait condition: " + Describe(std::current_exception()));
            FinishRoutine(s);
            continue;
        }
        if (due) Resume(s);
    }
}

void World::CompactRoutines() {
    if (!routinesDirty_) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        auto& s = routines_[i];
        if (s->stopped && !s->running && s->stack.empty()) {
            // The state lives on in the free list, so what the condition captured and the
            // operation must be let go here or they would be held until reuse.
            s->condition = nullptr;
            s->operation = nullptr;
            freeRoutines_.push_back(std::move(s));
        } else {
            // Survivors slide down in order, so routines go on resuming in the order they were
            // started. The slots cut off by the resize below hold only moved-from pointers.
            if (kept != i) routines_[kept] = std::move(s);
            ++kept;
        }
    }
    routines_.resize(kept);
    routinesDirty_ = false;
}

namespace {

// Frames up to 4 KB are kept by size class (64 bytes apart) in singly linked lists threaded through
// the freed blocks; larger ones go straight to the heap. Any thread may end a routine's frame, so the
// lists take a lock.
struct FramePool {
    static constexpr std::size_t kStep = 64;
    static constexpr std::size_t kClasses = 64;
    // Overlays the first bytes of a block that is not in use; the smallest class is 64 bytes, so
    // the link fits.
    struct Block {
        Block* next;
    };
    std::mutex mutex;
    Block* lists[kClasses] = {};
};

FramePool& Frames() {
    static FramePool* pool = new FramePool();  // never destroyed: frames may end after static teardown
    return *pool;
}

}  // namespace

// The address sanitizer must see every frame freed, or a routine resumed after its end would go
// unreported: its builds take frames straight from the heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

void* Routine::promise_type::operator new(std::size_t size) {
    // Rounds up to whole steps of 64: a frame of 200 bytes gives index 4, a 256-byte block and
    // list 3. 4096 bytes give 64 and are still pooled, while 4097 give 65 and go to the heap.
    const std::size_t index = (size + FramePool::kStep - 1) / FramePool::kStep;
    if (!kPoolFrames || index == 0 || index > FramePool::kClasses) return ::operator new(size);
    FramePool& pool = Frames();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (FramePool::Block* block = pool.lists[index - 1]) {
            pool.lists[index - 1] = block->next;
            return block;
        }
    }
    // Allocates the full size of the class, not the size asked for, because the block may later be
    // handed to a bigger frame of the same class.
    return ::operator new(index * FramePool::kStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    // Must round exactly as operator new does, or a block would land in the wrong list or go back
    // to the heap by the wrong path.
    const std::size_t index = (size + FramePool::kStep - 1) / FramePool::kStep;
    if (!kPoolFrames || index == 0 || index > FramePool::kClasses) {
        ::operator delete(frame);
        return;
    }
    FramePool& pool = Frames();
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto* block = static_cast<FramePool::Block*>(frame);
    block->next = pool.lists[index - 1];
    pool.lists[index - 1] = block;
}

// Moves the child's frame from the awaiter to the stack of the shared state, so there is one
// owner. Sharing the state makes a wait inside the child suspend the whole chain, and returning
// nothing hands control back to Resume, which then runs the child.
void Routine::ChildAwaiter::await_suspend(Handle parent) {
    parent_ = parent;
    Handle h = std::exchange(child, {});
    RoutineState* state = parent.promise().state;
    h.promise().state = state;
    state->stack.push_back(h);
}

// For an empty routine await_ready skips the suspension, parent_ stays null and nothing is thrown.
// The stored error is cleared as it is rethrown, so a later await in the same parent does not
// throw it again.
void Routine::ChildAwaiter::await_resume() {
    // The scheduler parks a nested routine's failure on the awaiting routine.
    if (parent_ && parent_.promise().childError)
        std::rethrow_exception(std::exchange(parent_.promise().childError, nullptr));
}

// Even an operation that is already done goes through the scheduler, so a wait inside a loop
// always gives the frame back.
bool Routine::WaitAwaiter::await_ready() const noexcept {
    return false;
}

void Routine::WaitAwaiter::await_suspend(Handle h) {
    RoutineState* s = h.promise().state;
    World& world = World::Current();
    s->suspendedFrame = world.frameCount();
    // Drops what an earlier wait left behind, including anything its condition captured, before
    // the new wait fills in only its own fields.
    s->condition = nullptr;
    s->operation = nullptr;
    std::visit(
        [&](auto& w) {
            using W = std::decay_t<decltype(w)>;
            if constexpr (std::is_same_v<W, NextFrame>) {
                s->wait = RoutineState::Wait::NextFrame;
            } else if constexpr (std::is_same_v<W, EndOfFrame>) {
                s->wait = RoutineState::Wait::EndOfFrame;
            } else if constexpr (std::is_same_v<W, WaitForSeconds>) {
                s->wait = RoutineState::Wait::Seconds;
                // Stores an end time rather than counting down. Waiting 0.5 from time 2.0 sets
                // 2.5, and with frames of 0.2 the routine resumes at 2.6, the first frame at or
                // past it.
                s->until = world.time() + w.seconds;
            } else if constexpr (std::is_same_v<W, WaitForSecondsRealtime>) {
                s->wait = RoutineState::Wait::Realtime;
                s->until = world.realtimeSinceStartup() + w.seconds;
            } else if constexpr (std::is_same_v<W, WaitUntil>) {
                s->wait = RoutineState::Wait::Until;
                s->condition = std::move(w.condition);
            } else if constexpr (std::is_same_v<W, WaitWhile>) {
                s->wait = RoutineState::Wait::While;
                s->condition = std::move(w.condition);
            } else {
                s->wait = RoutineState::Wait::Operation;
                s->operation = std::move(w);
            }
        },
        spec);
}

// --- application ---

void World::SendApplicationPause(bool paused) {
    ForEachLiveComponent(
        [&](Component& c) { Guarded("OnApplicationPause", c, [&] { c.OnApplicationPause(paused); }); });
}

void World::SendApplicationFocus(bool focused) {
    ForEachLiveComponent(
        [&](Component& c) { Guarded("OnApplicationFocus", c, [&] { c.OnApplicationFocus(focused); }); });
}

void World::SendApplicationQuit() {
    ForEachLiveComponent(
        [&](Component& c) { Guarded("OnApplicationQuit", c, [&] { c.OnApplicationQuit(); }); });
    // Saved after the callbacks so that preferences written in OnApplicationQuit are included; the
    // wait for pending writes comes last to cover what the saves may have queued.
    if (preferences_) preferences_->Save();
    if (sharedPreferences_) sharedPreferences_->Save();
    FileSystem::WaitForPendingWrites();
}

void World::SendLowMemory() {
    ForEachLiveComponent([&](Component& c) { Guarded("OnLowMemory", c, [&] { c.OnLowMemory(); }); });
}

// --- storage ---

void World::SetDataPath(const std::string& folder) {
    app_.persistentDataPath = folder;
    FileSystem::SetPersistentDataPath(folder);
    std::filesystem::path dir(folder);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Debug::LogError("Cannot create the data folder " + folder + ": " + ec.message());
    // The folder holds login tokens among the preferences: only its user may enter it.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    if (ec) Debug::LogError("Cannot make the data folder " + folder + " private: " + ec.message());
    // Replaces any stores made earlier, so references obtained from Preferences or
    // SharedPreferences before this call are no longer valid. The static pointers are set right
    // after to match.
    preferences_ = std::make_unique<PreferenceStore>(dir / "prefs.db");
    sharedPreferences_ = std::make_unique<PreferenceStore>(dir / "shared_prefs.db");
    PreferenceStore::SetMain(preferences_.get());
    PreferenceStore::SetSharedDefault(sharedPreferences_.get());
}

// Makes a store without a path on first use if SetDataPath has not been called, so callers always
// get a usable reference.
PreferenceStore& World::Preferences() {
    if (!preferences_) {
        preferences_ = std::make_unique<PreferenceStore>();
        PreferenceStore::SetMain(preferences_.get());
    }
    return *preferences_;
}

PreferenceStore& World::SharedPreferences() {
    if (!sharedPreferences_) {
        sharedPreferences_ = std::make_unique<PreferenceStore>();
        PreferenceStore::SetSharedDefault(sharedPreferences_.get());
    }
    return *sharedPreferences_;
}

// --- static facades ---

float Time::deltaTime() {
    return World::Current().deltaTime();
}
double Time::time() {
    return World::Current().time();
}
float Time::unscaledDeltaTime() {
    return World::Current().unscaledDeltaTime();
}
double Time::unscaledTime() {
    return World::Current().unscaledTime();
}
double Time::realtimeSinceStartup() {
    return World::Current().realtimeSinceStartup();
}
float Time::timeScale() {
    return World::Current().timeScale();
}
void Time::SetTimeScale(float scale) {
    World::Current().SetTimeScale(scale);
}
float Time::fixedDeltaTime() {
    return World::Current().fixedDeltaTime();
}
void Time::SetFixedDeltaTime(float seconds) {
    World::Current().SetFixedDeltaTime(seconds);
}
std::int64_t Time::frameCount() {
    return World::Current().frameCount();
}

ApplicationState& Application::State() {
    return World::Current().App();
}
DeviceInfo& SystemInfo::State() {
    return World::Current().Device();
}

int QualitySettings::GetQualityLevel() {
    // Clamped on reading as well as on writing, since the field in the device state can be set
    // directly and the result is used as an array index.
    return std::clamp(SystemInfo::State().qualityLevel, 0, LevelCount - 1);
}
void QualitySettings::SetQualityLevel(int level) {
    SystemInfo::State().qualityLevel = std::clamp(level, 0, LevelCount - 1);
}
const char* QualitySettings::LevelName(int level) {
    static const char* const names[LevelCount] = {"Low", "Medium", "High"};
    return names[std::clamp(level, 0, LevelCount - 1)];
}
float QualitySettings::ParticleBudget() {
    static const float budgets[LevelCount] = {0.25f, 0.5f, 1.0f};
    return budgets[GetQualityLevel()];
}
Event<int>& Application::QuitRequested() {
    return World::Current().QuitRequested;
}

// Only records the request and raises the event; ending the frame loop is left to whoever listens
// or reads the state. A second call overwrites the exit code.
void Application::Quit(int exitCode) {
    auto& state = State();
    state.quitRequested = true;
    state.exitCode = exitCode;
    World::Current().QuitRequested.Invoke(exitCode);
}

bool Application::OpenURL(std::string_view url) {
    auto& state = State();
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        Debug::LogError("OpenURL refused a text without a scheme");
        return false;
    }
    std::string scheme(url.substr(0, colon));
    // Schemes ignore case, so HTTPS is compared as https and the allowed list must hold lower-case
    // names. The cast to unsigned char is needed because tolower is undefined for negative values.
    for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (std::find(state.allowedUrlSchemes.begin(), state.allowedUrlSchemes.end(), scheme) ==
        state.allowedUrlSchemes.end()) {
        Debug::LogError("OpenURL refused the scheme " + scheme);
        return false;
    }
    // Recorded once the scheme is accepted and before the opener runs, so links it fails to open
    // are listed too. Without an opener, recording counts as success.
    state.openedUrls.emplace_back(url);
    if (!state.urlOpener) return true;
    const std::string link(url);
    if (state.urlOpener(link)) return true;
    // Raised only when the opener declined the link, not for a refused scheme.
    World::Current().LinkNotOpened.Invoke(link);
    return false;
}

}  // namespace engine
