/*
 * Exercises the dispatcher's queue against engine frames: how the count delays an action, what
 * becomes of actions queued by a running action or by other threads, and how a throwing one is
 * reported. Tests queue lambdas that append to ran, step the world with Frame and compare the
 * order. The pending list is static and separate from the component, so the fixture empties it
 * around each test. A recording analytic service is registered so that reported errors can be read
 * back as text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "analytics/Analytic.h"
#include "core/Dispatcher.h"
#include "engine/Debug.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {
// Stores an error as "name:text", so one string comparison covers both the error's name and the
// exception's message. Events are dropped.
class RecordingAnalytic : public IBingoAnalytic {
public:
    std::vector<std::string> errors;
    std::string Name() const override { return "recording"; }
    void SendEvent(const std::string&, const AnalyticParameters*) override {}
    void SendError(const std::string& name, std::exception_ptr e) override {
        errors.push_back(name + ":" + ExceptionText(e));
    }
};

class DispatcherTest : public WorldTest {
protected:
    void SetUp() override {
        // Must come before the test queues anything: actions left over from elsewhere would
        // otherwise run in its first frame.
        Dispatcher::ClearPending();
        Dispatcher::Initialize();
        analytic = std::make_shared<RecordingAnalytic>();
        Analytic::SetServices({analytic});
    }
    void TearDown() override {
        Analytic::ClearServices();
        // Queued lambdas capture the fixture, so one that stayed in the list would point at a
        // destroyed object when run later.
        Dispatcher::ClearPending();
    }
    std::shared_ptr<RecordingAnalytic> analytic;
    std::vector<std::string> ran;
};

// A component updated before the dispatcher, so a call it makes is seen by the same frame's dispatcher.
class EarlyCaller : public Component {
public:
    std::function<void()> onUpdate;

protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
};
}  // namespace

TEST_F(DispatcherTest, CountsAreDispatcherFramesToWait) {
    // Queued from outside any frame: count n runs in the (n+1)-th frame.
    for (int count : {-1, 0, 1, 2})
        Dispatcher::ExecuteInUpdate([this, count] { ran.push_back(std::to_string(count)); }, count);
    Frame();
    // A negative count waits no longer than zero, and actions due in the same frame run in the
    // order they were queued.
    EXPECT_EQ(ran, (std::vector<std::string>{"-1", "0"}));
    Frame();
    EXPECT_EQ(ran.back(), "1");
    Frame();
    EXPECT_EQ(ran.back(), "2");
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(Dispatcher::PendingCount(), 0u);
}

TEST_F(DispatcherTest, ActionQueuedByARunningActionWaitsForTheNextFrame) {
    Dispatcher::ExecuteInUpdate(
        [this] {
            ran.push_back("outer");
            // Count 0 from inside a running action means the next frame, not the rest of the
            // current pass.
            Dispatcher::ExecuteInUpdate([this] { ran.push_back("inner0"); }, 0);
            Dispatcher::ExecuteInUpdate([this] { ran.push_back("inner2"); }, 2);
        },
        0);
    Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer"}));
    Frame();
    EXPECT_EQ(ran.back(), "inner0");
    Frame();
    EXPECT_EQ(ran.back(), "inner0");
    Frame();  // queued during frame 1 with count 2: three dispatcher frames later
    EXPECT_EQ(ran.back(), "inner2");
}

TEST_F(DispatcherTest, QueuedByAnEarlierComponentRunsInTheSameEngineFrame) {
    // The dispatcher exists already; a component created after it updates after it, so build the caller
    // first in a fresh dispatcher's absence.
    Dispatcher::Instance()->gameObject().SetActive(false);  // disabling drops the instance
    EXPECT_EQ(Dispatcher::Instance(), nullptr);
    auto* caller = GameObject::Create("Caller")->AddComponent<EarlyCaller>();
    Dispatcher::Initialize();
    bool done = false;
    // The flag limits this to one queued action. It is captured by reference, which holds because
    // the only Frame call comes before the local goes out of scope.
    caller->onUpdate = [&] {
        if (!done) Dispatcher::ExecuteInUpdate([this] { ran.push_back("same frame"); }, 0);
        done = true;
    };
    Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"same frame"}));
}

TEST_F(DispatcherTest, AThrowingActionIsReportedAndTheNextStillRuns) {
    LogCapture log;
    Dispatcher::ExecuteInUpdate([] { throw std::runtime_error("bad action"); }, 0);
    // An empty function is passed over quietly: the lists below hold one error, from the throwing
    // action.
    Dispatcher::ExecuteInUpdate(nullptr, 0);
    Dispatcher::ExecuteInUpdate([this] { ran.push_back("after"); }, 0);
    Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
    EXPECT_EQ(analytic->errors, (std::vector<std::string>{"error_dispatcher:bad action"}));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"[UNGROUPED] Failed to Dispatch function bad action"}));
}

TEST_F(DispatcherTest, ActionsFromManyThreadsAreNeverLost) {
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The counts cycle through 0, 1 and 2, so the last actions are due in the third frame
            // after the joins; four frames leave one to spare.
            for (int i = 0; i < 250; ++i) Dispatcher::ExecuteInUpdate([&] { ++count; }, i % 3);
        });
    for (auto& t : threads) t.join();
    Frames(4);
    EXPECT_EQ(count.load(), 1000);
}

TEST_F(DispatcherTest, InitializeCreatesOneSurvivingObject) {
    Dispatcher* first = Dispatcher::Instance();
    Dispatcher::Initialize();
    EXPECT_EQ(Dispatcher::Instance(), first);
    EXPECT_EQ(first->gameObject().name(), "Dispatcher");
    EXPECT_TRUE(first->gameObject().survivesSceneLoad());
    // The pending list outlives the component.
    Dispatcher::ExecuteInUpdate([this] { ran.push_back("kept"); }, 0);
    Destroy(&first->gameObject());
    Frame();
    Dispatcher::Initialize();
    EXPECT_NE(Dispatcher::Instance(), nullptr);
    Frame();
    // A single entry shows that the action queued before the destruction ran exactly once across
    // the change of component.
    EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
}
