/*
 * Tests the services of the world as a whole, such as clocks, scene loading, posted work and frame
 * hooks, and then the Event type on its own. Scene loads and posted work wait for the next
 * Frame(), while Quit and OpenURL answer inside the call. Events and hooks share one rule for
 * changes made while they run: what is removed is not called any more, and what is added waits for
 * the next round.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/Debug.h"
#include "engine/Event.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {
class Marker : public Component {
public:
    // The counter belongs to the test because the component itself is gone when the result is
    // read.
    int* destroyed = nullptr;

protected:
    void OnDestroy() override {
        if (destroyed) ++*destroyed;
    }
};
}  // namespace

TEST_F(WorldTest, ClocksFollowTheTimeScaleAndCountFrames) {
    Frame(0.5);
    EXPECT_EQ(world.frameCount(), 1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
    Time::SetTimeScale(0);
    Frame(0.25);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
    // Scaled time stands still at 0.5 during the frozen frame, while real time adds its 0.25.
    EXPECT_DOUBLE_EQ(Time::time(), 0.5);
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.75);
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(WorldTest, SceneLoadTakesAFrameAndKeepsOnlySurvivors) {
    int destroyed = 0;
    world.RegisterScene("Lobby", [](World&) { GameObject::Create("LobbyRoot"); });
    auto* keeper = GameObject::Create("Manager");
    keeper->DontDestroyOnLoad();
    auto* child = GameObject::Create("Child", keeper);
    child->DontDestroyOnLoad();  // marks its root
    GameObject::Create("Scenery")->AddComponent<Marker>()->destroyed = &destroyed;

    std::string loaded;
    auto sub = world.SceneLoaded.Add([&](const std::string& name) { loaded = name; });
    auto op = SceneManager::LoadSceneAsync("Lobby");
    // The request alone changes nothing: the old scene can still be found until the frame has run.
    EXPECT_FALSE(op->IsDone());
    EXPECT_NE(world.FindObject("Scenery"), nullptr);
    Frame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(loaded, "Lobby");
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "Lobby");
    // The old scene's objects are fully destroyed, callbacks included, within the frame that loads
    // the new one.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(world.FindObject("Scenery"), nullptr);
    EXPECT_NE(world.FindObject("Manager"), nullptr);
    EXPECT_NE(world.FindObject("LobbyRoot"), nullptr);
}

TEST_F(WorldTest, UnknownSceneFailsWithAnError) {
    LogCapture log;
    auto op = world.LoadSceneAsync("Nowhere");
    // Nothing is left to wait for, so the operation is done at once. Being done does not mean
    // success; Failed() has to be asked too.
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    EXPECT_TRUE(log.ContainsError("Nowhere"));
}

TEST_F(WorldTest, WorkPostedFromAnotherThreadRunsOnTheNextFrame) {
    int ran = 0;
    std::thread worker([&] { world.Post([&] { ++ran; }); });
    // Joining first makes sure the work is queued before Frame() and that reading the counter does
    // not race with the worker.
    worker.join();
    EXPECT_EQ(ran, 0);
    Frame();
    EXPECT_EQ(ran, 1);
}

TEST_F(WorldTest, QuitIsAnObservableRequest) {
    int code = -1;
    auto sub = Application::QuitRequested().Add([&](int c) { code = c; });
    Application::Quit(3);
    EXPECT_TRUE(Application::IsQuitRequested());
    // The handler received the code inside Quit(), without a frame in between.
    EXPECT_EQ(code, 3);
}

TEST_F(WorldTest, OpenUrlAcceptsOnlyAllowedSchemes) {
    LogCapture log;
    EXPECT_TRUE(Application::OpenURL("mailto:support@example.com"));
    EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(Application::OpenURL("no scheme"));
    // Refused requests are not recorded; the one entry is the accepted mailto address.
    EXPECT_EQ(world.App().openedUrls.size(), 1u);
}

TEST(EventTest, HandlersChangingDuringARaiseAreSafe) {
    Event<int> event;
    std::vector<std::string> calls;
    // Declared before the first handler, which captures it by reference and resets it although it
    // is assigned only later.
    Subscription second;
    auto first = event.Add([&](int) {
        calls.push_back("first");
        second.Reset();  // removed during the raise: not called afterwards
        event.AddToken([&](int) { calls.push_back("late"); });
    });
    second = event.Add([&](int) { calls.push_back("second"); });
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    // Otherwise the first handler would run again and add another "late".
    first.Reset();
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(EventTest, SubscriptionOutlivingItsEventAndIsolatedInvoke) {
    Subscription sub;
    {
        Event<> event;
        sub = event.Add([] {});
    }
    sub.Reset();  // must not touch the dead event

    Event<> event;
    int after = 0, errors = 0;
    event.AddToken([] { throw std::runtime_error("x"); });
    event.AddToken([&] { ++after; });
    // Hands the exception to the callback and goes on with the next handler, so both counters
    // reach one. Plain Invoke() below lets it through to the caller.
    event.InvokeIsolated([&](std::exception_ptr) { ++errors; });
    EXPECT_EQ(after, 1);
    EXPECT_EQ(errors, 1);
    EXPECT_THROW(event.Invoke(), std::runtime_error);

    int owner = 0;
    event.Clear();
    // The address serves only as a key by which RemoveOwner() finds the handlers to drop; no
    // subscription is needed.
    event.AddToken([&] { ++after; }, &owner);
    event.RemoveOwner(&owner);
    EXPECT_TRUE(event.Empty());
}

TEST(EventTest, ManyHandlersRaiseFromASnapshotToo) {
    Event<> event;
    std::vector<int> calls;
    std::vector<Subscription> subs;
    for (int i = 0; i < 6; ++i)
        subs.push_back(event.Add([&, i] {
            calls.push_back(i);
            if (i == 1) subs[5].Reset();  // removed during the raise: not called afterwards
            if (i == 2) event.AddToken([&] { calls.push_back(99); });
        }));
    event.Invoke();
    // Handler 5 is removed by handler 1 before its turn, and the 99 added by handler 2 misses this
    // raise.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(WorldTest, FrameHooksAddedOrRemovedWhileHooksRun) {
    std::vector<std::string> calls;
    // The hooks read these ids by reference, since the ids are known only after registration. Zero
    // in late means that hook has not been added yet.
    int second = 0, late = 0;
    int first = world.AddFrameHook(FramePhase::Animate, [&] {
        calls.push_back("first");
        world.RemoveFrameHook(second);  // not called afterwards
        if (late == 0)
            late = world.AddFrameHook(FramePhase::Animate, [&] { calls.push_back("late"); });  // next frame
    });
    second = world.AddFrameHook(FramePhase::Animate, [&] { calls.push_back("second"); });
    world.AddFrameHook(FramePhase::Render, [&] { calls.push_back("render"); });
    Frame();
    // "late" misses this frame although its phase was still running when it was added; the later
    // Render phase is unaffected.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "render"}));
    calls.clear();
    world.RemoveFrameHook(first);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "render"}));
    // A hook removing itself while it runs.
    int self = 0;
    self = world.AddFrameHook(FramePhase::Input, [&] {
        calls.push_back("self");
        world.RemoveFrameHook(self);
    });
    calls.clear();
    Frame();
    Frame();
    // Two frames, one call: the removal takes effect even when it comes from the running hook
    // itself.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "self"), 1);
}
