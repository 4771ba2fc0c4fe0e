/*
 * Checks when coroutines started on a component go on: after a frame, scaled or real time, a
 * condition, a nested routine or the end of the frame. StartCoroutine runs a routine to its first
 * wait at once, and Frame() resumes it from there. Routines append to the fixture's log as they
 * pass a wait, so its contents after a known number of frames tell when each resumed. The later
 * tests cover how a routine ends early: by its host, by StopCoroutine or by an exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {
class Host : public Component {};

class RoutineTest : public WorldTest {
protected:
    // Initialised after the WorldTest base is constructed, so the world exists by the time the
    // object is created.
    Host* host = GameObject::Create("Host")->AddComponent<Host>();
    std::vector<std::string> log;

    // The tag is taken by value so that the suspended routine owns its copy; a reference to the
    // caller's temporary would dangle after the first wait.
    Routine Seconds(float s, std::string tag) {
        co_await WaitForSeconds{s};
        log.push_back(tag);
    }
};
}  // namespace

TEST_F(RoutineTest, RunsToTheFirstWaitAtOnceThenOncePerFrame) {
    // Kept in a named local because a coroutine lambda reaches its captures through the lambda
    // object, which must outlive the last resume.
    auto counter = [this]() -> Routine {
        for (int i = 0; i < 3; ++i) {
            log.push_back("tick" + std::to_string(i));
            co_await NextFrame{};
        }
    };
    host->StartCoroutine(counter());
    EXPECT_EQ(log, (std::vector<std::string>{"tick0"}));
    Frame();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"tick0", "tick1", "tick2"}));
    // "tick2" was logged before the third wait; this frame leaves that wait, ends the loop and
    // lets the routine finish.
    Frame();
    EXPECT_EQ(world.RunningRoutines(), 0u);
}

TEST_F(RoutineTest, ScaledWaitsFreezeAtTimeScaleZeroWhileRealtimeWaitsGoOn) {
    host->StartCoroutine(Seconds(1.0f, "scaled"));
    auto real = [this]() -> Routine {
        co_await WaitForSecondsRealtime{1.0f};
        log.push_back("real");
    };
    host->StartCoroutine(real());
    world.SetTimeScale(0);
    Frames(120, 1.0 / 60);  // two real seconds
    EXPECT_EQ(log, (std::vector<std::string>{"real"}));
    world.SetTimeScale(2);
    Frames(29, 1.0 / 60);  // 0.97 s of scaled time
    EXPECT_EQ(log.size(), 1u);
    // Now 31 frames at double speed, 31 * 2 / 60 = 1.03 s, which passes the one second.
    Frames(2, 1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(RoutineTest, AReusedWaitValueMeasuresFromEachAwait) {
    auto twice = [this]() -> Routine {
        // The duration is fixed here, but the time is measured from each co_await. A deadline set
        // at construction would let the second wait pass almost at once.
        WaitForSeconds wait{0.5f};
        co_await wait;
        log.push_back("first");
        co_await wait;
        log.push_back("second");
    };
    host->StartCoroutine(twice());
    Frames(29, 1.0 / 60);
    EXPECT_TRUE(log.empty());
    Frames(2, 1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    // The first wait ended at about frame 30, so the second is due at about frame 60: still
    // pending after 59 frames, over after 63.
    Frames(28, 1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    Frames(4, 1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RoutineTest, ConditionsNestedRoutinesAndOperations) {
    bool flag = false;
    auto op = std::make_shared<AsyncOperation>();
    auto body = [&]() -> Routine {
        co_await WaitUntil{[&] { return flag; }};
        log.push_back("until");
        // The outer routine stays suspended until the nested one has ended, hence "child" before
        // "after child".
        co_await Seconds(0.1f, "child");
        log.push_back("after child");
        co_await op;
        log.push_back("op");
    };
    host->StartCoroutine(body());
    Frames(3);
    EXPECT_TRUE(log.empty());
    flag = true;
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"until"}));
    Frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"until", "child", "after child"}));
    op->Complete();
    Frame();
    EXPECT_EQ(log.back(), "op");
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    // Stays -1 if the routine has not resumed by the end of that single frame, which would fail
    // the comparison.
    std::int64_t resumedIn = -1;
    auto body = [&]() -> Routine {
        co_await EndOfFrame{};
        resumedIn = world.frameCount();
    };
    host->StartCoroutine(body());
    Frame();
    EXPECT_EQ(resumedIn, world.frameCount());
}

TEST_F(RoutineTest, RoutinesDieWithTheirHost) {
    host->StartCoroutine(Seconds(0.1f, "a"));
    // Ends the routine inside this call. Switching the object on again does not revive it: "a"
    // never reaches the log.
    host->gameObject().SetActive(false);
    EXPECT_EQ(world.RunningRoutines(), 0u);
    host->gameObject().SetActive(true);

    // Disabling only the component keeps them running.
    host->StartCoroutine(Seconds(0.1f, "b"));
    host->SetEnabled(false);
    Frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));

    host->StartCoroutine(Seconds(0.1f, "c"));
    Destroy(&host->gameObject());
    Frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(RoutineTest, StopOneAndAHostThatDestroysItselfMidRoutine) {
    auto h = host->StartCoroutine(Seconds(0.1f, "stopped"));
    host->StartCoroutine(Seconds(0.1f, "kept"));
    // The handle names a single routine; the other one on the same host goes on.
    host->StopCoroutine(h);
    Frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"kept"}));

    auto suicide = [this]() -> Routine {
        co_await NextFrame{};
        // Deletes the host while its own routine is executing. The body runs on to the next wait
        // and is not resumed from there.
        DestroyImmediate(&host->gameObject());
        co_await NextFrame{};
        log.push_back("never");
    };
    host->StartCoroutine(suicide());
    Frames(3);
    EXPECT_EQ(log.back(), "kept");
    EXPECT_EQ(world.RunningRoutines(), 0u);
}

TEST_F(RoutineTest, FailuresEndTheRoutineAndReachTheAwaitingRoutine) {
    LogCapture capture;
    auto failing = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("inner failure");
    };
    auto outer = [&]() -> Routine {
        try {
            // The exception surfaces at this co_await, as from an ordinary call, so the outer
            // routine can catch it and continue.
            co_await failing();
        } catch (const std::exception& e) {
            log.push_back(std::string("caught ") + e.what());
        }
        // Nothing catches this one: it ends the outer routine too and is reported in the log.
        co_await failing();
        log.push_back("unreachable");
    };
    host->StartCoroutine(outer());
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"caught inner failure"}));
    EXPECT_TRUE(capture.ContainsError("inner failure"));
    EXPECT_EQ(world.RunningRoutines(), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    LogCapture capture;
    host->gameObject().SetActive(false);
    // The returned handle tests false, and no routine body gets as far as its wait.
    EXPECT_FALSE(host->StartCoroutine(Seconds(0.1f, "x")));
    EXPECT_TRUE(capture.ContainsError("inactive"));
}
