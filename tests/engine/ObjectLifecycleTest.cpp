/*
 * Drives a world frame by frame and checks which component callbacks run, in what order and in
 * which frame. Probes append "tag.Callback" strings to one shared journal, which the tests compare
 * with exact lists or search for single entries, clearing it when only later events matter.
 * SetActive and AddComponent deliver their callbacks inside the call, whereas Destroy only marks
 * its target and the deletion follows in the next Frame(). Tests of handles, queries, placement,
 * messages and fixed steps read return values and counters instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {
// Shared by the probes of every test here, so SetUp empties it; entries left by an earlier test
// would break the exact comparisons.
std::vector<std::string> journal;

// Writes the journal entry before calling a hook, so the entry exists even when the hook throws,
// destroys an object or adds a component.
class Probe : public Component {
public:
    explicit Probe(std::string tag = "p") : tag_(std::move(tag)) {}
    // Optional: calling an empty std::function throws, so each callback tests its hook first.
    std::function<void()> onAwake, onUpdate, onDestroy;

protected:
    void Awake() override {
        journal.push_back(tag_ + ".Awake");
        if (onAwake) onAwake();
    }
    void OnEnable() override { journal.push_back(tag_ + ".OnEnable"); }
    void Start() override { journal.push_back(tag_ + ".Start"); }
    void Update() override {
        journal.push_back(tag_ + ".Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { journal.push_back(tag_ + ".LateUpdate"); }
    void OnDisable() override { journal.push_back(tag_ + ".OnDisable"); }
    void OnDestroy() override {
        journal.push_back(tag_ + ".OnDestroy");
        if (onDestroy) onDestroy();
    }

private:
    std::string tag_;
};

// A separate kind, so queries can tell an exact match from a derived one. It inherits no tagged
// constructor and therefore reports with the default tag "p".
class Derived : public Probe {};

class LifecycleTest : public WorldTest {
protected:
    void SetUp() override { journal.clear(); }
};
}  // namespace

TEST_F(LifecycleTest, CallbacksRunInTheEngineOrder) {
    auto* go = GameObject::Create("A");
    go->AddComponent<Probe>("a");
    // Awake and OnEnable have already run inside AddComponent because the object is active; Start
    // waits for a frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Frame();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
    journal.clear();
    // Both switches report at once, and coming back repeats neither Awake nor Start.
    go->SetActive(false);
    go->SetActive(true);
    Destroy(go);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
    // The missing a.Update shows the effect of the mark. Deletion disables the component first,
    // hence the second OnDisable ahead of OnDestroy.
    Frame();
    // Marked objects stop updating at once; the callbacks come at the end of the frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, AwakeWaitsForTheObjectToBecomeActive) {
    auto* parent = GameObject::Create("Parent");
    // The child's own flag is never touched; it counts as inactive only because its parent is.
    parent->SetActive(false);
    auto* child = GameObject::Create("Child", parent);
    child->AddComponent<Probe>("c");
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    Frame();
    EXPECT_TRUE(journal.empty());
    // Waking the parent wakes the child's component inside this call, without a frame: Awake was
    // postponed, not dropped.
    parent->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    // Destroying an object that was never active runs no OnDestroy.
    journal.clear();
    auto* dormant = GameObject::Create("Dormant");
    // Must come before AddComponent. On an active object Awake would run immediately, and the case
    // of a component that never woke would not be tested.
    dormant->SetActive(false);
    dormant->AddComponent<Probe>("d");
    Destroy(dormant);
    Frame();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "d.OnDestroy"), 0);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    auto* go = GameObject::Create("A");
    auto* a = go->AddComponent<Probe>("a");
    bool added = false;
    a->onUpdate = [&] {
        // Without this guard every later Update would add another "b" and the second frame's list
        // would not match.
        if (!added) {
            added = true;
            go->AddComponent<Probe>("b");
        }
    };
    Frame();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.Update"), 0);
    // The late phase comes after the moment "b" was added, yet it skips "b" too: a component that
    // has not started gets neither callback.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.LateUpdate"), 0);
    journal.clear();
    Frame();
    // Pending starts are worked off before any Update, so b.Start comes even before a.Update.
    // After that each phase goes through the components in the order they were added.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, WeakHandlesTellWhenTheTargetIsGone) {
    auto* go = GameObject::Create("A");
    auto* child = GameObject::Create("B", go);
    auto* probe = child->AddComponent<Probe>("b");
    Ref<GameObject> goRef(go);
    Ref<Probe> probeRef(probe);
    // A handle to a derived kind converts to one of its base and goes stale together with it.
    Ref<Component> asBase = probeRef;
    Destroy(go);
    // Still there until the end of the frame, but already marked.
    EXPECT_TRUE(goRef);
    // The two tests differ for the rest of the frame: conversion to bool asks whether the object
    // still exists, IsAlive() also whether it is unmarked.
    EXPECT_FALSE(goRef.IsAlive());
    // Only the root was passed to Destroy; the mark reaches the components of its children as
    // well.
    EXPECT_TRUE(probe->IsDestroyed());
    Frame();
    // From here the raw pointers go, child and probe dangle, so only the handles may be asked.
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(asBase);
    EXPECT_EQ(probeRef.Get(), nullptr);
    // A new object may reuse the slot; the old handle must not see it.
    auto* reused = GameObject::Create("C");
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(Ref<GameObject>(reused));
}

TEST_F(LifecycleTest, DestroyingParentAndChildInOneFrameDeletesEachOnce) {
    auto* parent = GameObject::Create("P");
    auto* child = GameObject::Create("C", parent);
    child->AddComponent<Probe>("c");
    parent->AddComponent<Probe>("p");
    // The child is now due for deletion twice, by its own call and as part of its parent's
    // subtree. Its OnDestroy must still run once.
    Destroy(child);
    Destroy(parent);
    Frame();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "c.OnDestroy"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.OnDestroy"), 1);
    EXPECT_TRUE(world.Roots().empty());
}

TEST_F(LifecycleTest, DestroyFromOnDestroyIsHandledInTheSameFrame) {
    auto* a = GameObject::Create("A");
    auto* b = GameObject::Create("B");
    b->AddComponent<Probe>("b");
    // Runs while the end-of-frame deletion is already under way, so "b" is marked in the middle of
    // it. The pointer is captured by value because the lambda runs long after this statement.
    a->AddComponent<Probe>("a")->onDestroy = [b] { Destroy(b); };
    Destroy(a);
    Frame();
    // One frame is enough only if deletion goes on until no marked object is left, rather than
    // working through a list fixed at its start.
    EXPECT_TRUE(world.Roots().empty());
}

TEST_F(LifecycleTest, ThrowingCallbackIsLoggedAndTheFrameGoesOn) {
    LogCapture log;
    auto* go = GameObject::Create("Bad");
    go->AddComponent<Probe>("bad")->onUpdate = [] { throw std::runtime_error("boom"); };
    // Created after "Bad", so its Update is due after the throwing one and proves that the
    // exception ended only that one callback.
    GameObject::Create("Good")->AddComponent<Probe>("good");
    Frame();
    EXPECT_TRUE(log.ContainsError("boom"));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "good.Update"), journal.end());
}

TEST_F(LifecycleTest, ComponentQueriesAcceptDerivedKindsAndExactKinds) {
    auto* root = GameObject::Create("Root");
    auto* child = GameObject::Create("Child", root);
    auto* hidden = GameObject::Create("Hidden", root);
    hidden->SetActive(false);
    auto* derived = child->AddComponent<Derived>();
    auto* inactive = hidden->AddComponent<Probe>("h");
    // A query for the base kind accepts the derived component. The Probe under "Hidden" is passed
    // over because its object is inactive.
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), derived);
    // The exact query refuses the same component, since its kind is Derived and not Probe.
    EXPECT_EQ(child->GetComponentExact<Probe>(), nullptr);
    EXPECT_EQ(child->GetComponentExact<Derived>(), derived);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 1u);
    // The flag adds inactive objects: one match becomes two.
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
    // The upward search begins at the object itself and finds the component although the object is
    // inactive.
    EXPECT_EQ(hidden->GetComponentInParent<Probe>(), inactive);
    EXPECT_EQ(root->Find("Child"), child);
    // A slash separates the levels of a path; a missing first level gives null even though a
    // "Child" exists directly under the root.
    EXPECT_EQ(root->Find("Missing/Child"), nullptr);
    EXPECT_EQ(root->FindContaining("idd"), hidden);
}

TEST_F(LifecycleTest, PlacementFollowsParentsAndCanKeepWorldPosition) {
    auto* parent = GameObject::Create("P");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 1});
    parent->SetLocalRotationZ(90);
    auto* child = GameObject::Create("C", parent);
    child->SetLocalPosition({1, 0, 0});
    // Scale, then rotation, then translation of the parent: (1,0) doubles to (2,0), turns by 90
    // degrees to (0,2) and moves to (10,2).
    Vector3 p = child->position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    // Undoes the same steps backwards: (10,2) becomes (0,2), turns back to (2,0) and halves to
    // (1,0).
    Vector3 back = parent->InverseTransformPoint(p);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);

    auto* other = GameObject::Create("O");
    other->SetLocalPosition({-5, 0, 0});
    // True keeps the world position, so the local one is recomputed. The new parent sits at -5
    // without rotation or scale, which makes it (15,2).
    child->SetParent(other, true);
    EXPECT_NEAR(child->position().x, 10, 1e-4);
    EXPECT_NEAR(child->position().y, 2, 1e-4);
    // False keeps the local (15,2) and lets the world position jump, here to (6,30) under the
    // scaled and rotated parent.
    child->SetParent(parent, false);
    EXPECT_NEAR(child->localPosition().x, 15, 1e-4);
}

TEST_F(LifecycleTest, NamedMessagesReachRegisteredHandlers) {
    LogCapture log;
    auto* go = GameObject::Create("A");
    auto* probe = go->AddComponent<Probe>();
    // Stays empty until the handler runs, so the comparison below proves both the delivery and the
    // argument.
    std::optional<std::string> got;
    probe->RegisterMessage("OnEvent",
                           [&](const std::optional<std::string>& arg) { got = arg.value_or("-"); });
    EXPECT_TRUE(go->SendMessage("OnEvent", std::string("x")));
    EXPECT_EQ(got, "x");
    EXPECT_FALSE(go->SendMessage("Missing"));
    EXPECT_TRUE(log.Errors().empty());
    // With the last argument true a message nobody handles is also logged as an error; the result
    // is false either way.
    EXPECT_FALSE(go->SendMessage("Missing", std::nullopt, true));
    EXPECT_TRUE(log.ContainsError("Missing"));
}

namespace {
class Stepper : public Component {
public:
    int steps = 0;
    int updates = 0;
    // Borrowed from the test; while null, only the counters run.
    std::vector<std::string>* order = nullptr;

protected:
    void FixedUpdate() override {
        ++steps;
        if (order) order->push_back("Fixed");
    }
    void Update() override {
        ++updates;
        if (order) order->push_back("Update");
    }
};
}  // namespace

TEST_F(LifecycleTest, PhysicsStepsFollowScaledTimeInFixedSteps) {
    auto* s = GameObject::Create("S")->AddComponent<Stepper>();
    std::vector<std::string> order;
    s->order = &order;
    Frame(0.05);  // first frame starts the component: 0.05 s = two steps, 0.01 s carried over
    EXPECT_EQ(s->steps, 2);
    EXPECT_EQ(order, (std::vector<std::string>{"Fixed", "Fixed", "Update"}));
    Frame(0.01);  // 0.02 reached
    EXPECT_EQ(s->steps, 3);
    // Adds to the carried time but stays below the 0.02 s that one step needs.
    Frame(0.005);
    EXPECT_EQ(s->steps, 3);
    // Frozen time runs no step.
    Time::SetTimeScale(0);
    Frame(1);
    EXPECT_EQ(s->steps, 3);
    Time::SetTimeScale(1);
    // A very long frame runs a bounded number of steps and leaves no debt behind.
    Frame(10);
    EXPECT_EQ(s->steps, 3 + World::maximumFixedSteps);
    // Had the surplus been kept, even this tiny frame would run more steps.
    Frame(0.001);
    EXPECT_EQ(s->steps, 3 + World::maximumFixedSteps);
    // Inactive objects take no step.
    s->gameObject().SetActive(false);
    // Enough time for five steps if the object were active.
    Frame(0.1);
    EXPECT_EQ(s->steps, 3 + World::maximumFixedSteps);
}

TEST_F(LifecycleTest, AComponentStartsBeforeTheInputOfItsFirstFrameAndOneTheInputAddsStartsInThatFrame) {
    auto* go = GameObject::Create("A");
    go->AddComponent<Probe>("a");
    bool add = false;
    int hook = world.AddFrameHook(FramePhase::Input, [&] {
        journal.push_back("input");
        if (add) {
            add = false;
            go->AddComponent<Probe>("b");
        }
    });
    // Drops the Awake and OnEnable entries that AddComponent has just written.
    journal.clear();
    Frame();
    // A tap taken in this frame reaches a component that has started.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "input", "a.Update", "a.LateUpdate"}));
    journal.clear();
    add = true;
    Frame();
    // Starts are worked off again after the input phase, so "b" joins this frame's Update, unlike
    // a component added during Update, which waits for the next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"input", "b.Awake", "b.OnEnable", "b.Start", "a.Update",
                                                 "b.Update", "a.LateUpdate", "b.LateUpdate"}));
    // The hook refers to locals of this test, so it has to go before they do.
    world.RemoveFrameHook(hook);
}

namespace {
// Runs only in the late phase; the other two are the engine's empty ones.
class LateOnly : public Component {
public:
    int late = 0;

protected:
    void LateUpdate() override { ++late; }
};
class Silent : public Component {};
}  // namespace

// A frame visits only the components with something to run in each phase: those without a callback
// leave that phase's list, which is compacted as they go, and the ones left (of any kind, derived or
// added later) keep being called every frame in their order.
TEST_F(LifecycleTest, EachPhaseKeepsCallingTheComponentsThatHaveSomethingToRun) {
    std::vector<GameObject*> silent;
    for (int i = 0; i < 300; ++i) silent.push_back(GameObject::Create("S" + std::to_string(i)));
    for (auto* go : silent) go->AddComponent<Silent>();
    auto* a = GameObject::Create("A");
    a->AddComponent<Probe>("a");
    // With silent components on both sides, the entry of "a" has to survive while its neighbours
    // are dropped from the lists.
    for (int i = 0; i < 300; ++i) GameObject::Create("T" + std::to_string(i))->AddComponent<Silent>();
    auto* late = GameObject::Create("L")->AddComponent<LateOnly>();
    auto* d = GameObject::Create("D");
    d->AddComponent<Derived>();
    Frames(3);
    journal.clear();
    // Objects go and come while the lists are compacted around them.
    for (int i = 0; i < 200; ++i) Destroy(silent[static_cast<std::size_t>(i)]);
    GameObject::Create("B")->AddComponent<Probe>("b");
    Frames(2);
    // The "p" entries come from the Derived component. The older components keep their places and
    // "b" joins at the end of each phase.
    EXPECT_EQ(journal, (std::vector<std::string>{"b.Awake", "b.OnEnable", "b.Start", "a.Update", "p.Update",
                                                 "b.Update", "a.LateUpdate", "p.LateUpdate", "b.LateUpdate",
                                                 "a.Update", "p.Update", "b.Update", "a.LateUpdate", "p.LateUpdate",
                                                 "b.LateUpdate"}));
    // Three frames before the change and two after it: none was missed or counted twice.
    EXPECT_EQ(late->late, 5);
    // Switched off and on again, a component is called again.
    journal.clear();
    a->SetActive(false);
    Frame();
    a->SetActive(true);
    Frame();
    // Two frames but one call: the frame spent switched off adds none, and the return adds the
    // component just once.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.Update"), 1);
}
