/*
 * Steps a TimerController against a hand-driven clock and checks the label text, which of its two
 * views is active and how often Stopped is raised. SetTime takes an absolute moment, so targets
 * are offsets from kStart or from the clock's present time. A countdown of n seconds shows zero
 * after n steps and stops on the step after that, so a test needs n + 1 steps to see it end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/ManualTimeProvider.h"
#include "engine/Time.h"
#include "engine/ui/UILabel.h"
#include "support/WorldFixture.h"
#include "ui/TimerController.h"

namespace {

// A countdown label with its two views on a host, against a game clock that moves with the frames.
class Countdown : public WorldTest {
protected:
    Countdown() {
        host = engine::GameObject::Create("Host")->AddComponent<Host>();
        enabled = engine::GameObject::Create("Enabled", &host->gameObject());
        disabled = engine::GameObject::Create("Disabled", &host->gameObject());
        label = engine::GameObject::Create("Label", enabled)->AddComponent<engine::UILabel>();
        clock = std::make_shared<ManualTimeProvider>(engine::DateTime::FromUnixSeconds(kStart));
        timer = std::make_unique<TimerController>(enabled, disabled, label, host, clock);
        stopped = timer->Stopped.Add([this] { ++stops; });
        Frame();
    }

    // An empty component: the timer only needs something alive in the world to run its routine on.
    class Host : public engine::Component {};

    // One frame of real time, the game clock moving with it.
    void Second(double seconds = 1) {
        // The clock moves first, so a routine that wakes in this frame already reads the new time.
        clock->StepSeconds(seconds);
        Frame(seconds);
    }
    std::string Text() const { return label->text(); }

    static constexpr std::int64_t kStart = 1'720'000'000;
    Host* host = nullptr;
    engine::GameObject* enabled = nullptr;
    engine::GameObject* disabled = nullptr;
    engine::UILabel* label = nullptr;
    std::shared_ptr<ManualTimeProvider> clock;
    // Held by pointer so that a test can delete the timer in the middle of a countdown.
    std::unique_ptr<TimerController> timer;
    engine::Subscription stopped;
    int stops = 0;
};

TEST_F(Countdown, CountsDownOncePerSecondThenSwitchesViewsAndStopsOnce) {
    timer->SetTime(kStart + 3);
    EXPECT_TRUE(enabled->activeSelf());
    EXPECT_FALSE(disabled->activeSelf());
    std::vector<std::string> shown{Text()};
    for (int i = 0; i < 3; ++i) {
        Second();
        shown.push_back(Text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"00:00:03", "00:00:02", "00:00:01", "00:00:00"}));
    // Zero is shown for a full second before the views switch, so the end comes on the fourth step
    // of a three-second countdown.
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(enabled->activeSelf());
    Second();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(enabled->activeSelf());
    EXPECT_TRUE(disabled->activeSelf());
    EXPECT_FALSE(timer->IsCounting());
    for (int i = 0; i < 5; ++i) Second();
    EXPECT_EQ(stops, 1);
}

TEST_F(Countdown, TextsAcrossDaysAndPastTimes) {
    // Hours are not carried into days and may take three digits: 90061 is 25 * 3600 + 60 + 1,
    // which gives 25:01:01. No step is made in the loop, so the clock stays at kStart.
    struct Case {
        std::int64_t ahead;
        const char* text;
    } cases[] = {
        {59, "00:00:59"},         {60, "00:01:00"},         {3599, "00:59:59"}, {3600, "01:00:00"},
        {86399, "23:59:59"},      {86400, "24:00:00"},      {90061, "25:01:01"}, {26 * 3600, "26:00:00"},
        {100 * 3600 + 1, "100:00:01"},
    };
    for (const Case& c : cases) {
        label->SetText("");
        timer->SetTime(kStart + c.ahead);
        EXPECT_EQ(Text(), c.text) << c.ahead;
        EXPECT_TRUE(enabled->activeSelf()) << c.ahead;
    }
    // A moment already reached (or now itself) switches at once and raises nothing.
    for (std::int64_t past : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-86400}}) {
        label->SetText("untouched");
        timer->SetTime(kStart + past);
        EXPECT_EQ(Text(), "untouched");
        EXPECT_FALSE(enabled->activeSelf());
        EXPECT_TRUE(disabled->activeSelf());
    }
    // A late Stopped would still be wrong, so some seconds pass before the count is read.
    for (int i = 0; i < 3; ++i) Second();
    EXPECT_EQ(stops, 0);
}

TEST_F(Countdown, ANewTimeReplacesTheRunningCountdown) {
    timer->SetTime(kStart + 2);
    timer->SetTime(kStart + 5);
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 1u);
    // Three steps are just when the first countdown, set to 2, would stop. The second one then
    // shows 5 - 3 = 2 and ends on the sixth step.
    for (int i = 0; i < 3; ++i) Second();
    EXPECT_EQ(stops, 0) << "the first countdown must not finish";
    EXPECT_EQ(Text(), "00:00:02");
    for (int i = 0; i < 3; ++i) Second();
    EXPECT_EQ(stops, 1);
}

TEST_F(Countdown, APastTimeOrAStopEndsTheRunningCountdown) {
    timer->SetTime(kStart + 2);
    timer->SetTime(kStart - 10);
    for (int i = 0; i < 4; ++i) Second();
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(disabled->activeSelf()) << "an old countdown would switch the views back";

    // The clock has moved on by four seconds, so an offset from kStart would already lie in the
    // past.
    timer->SetTime(clock->GetUtcTime() + 2);
    timer->StopCountdown();
    std::string frozen = Text();
    for (int i = 0; i < 4; ++i) Second();
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(Text(), frozen);
    EXPECT_TRUE(enabled->activeSelf()) << "stopping leaves the views as they are";
}

TEST_F(Countdown, RunsInRealTimeWhileGameTimeIsFrozen) {
    engine::Time::SetTimeScale(0);
    timer->SetTime(kStart + 1);
    Second();
    Second();
    EXPECT_EQ(stops, 1);
}

TEST_F(Countdown, NeitherTheTimerNorItsHostOutlivesTheOther) {
    timer->SetTime(kStart + 2);
    timer.reset();  // the routine must not run on a deleted timer
    for (int i = 0; i < 4; ++i) Second();
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 0u);

    timer = std::make_unique<TimerController>(nullptr, nullptr, nullptr, host, clock);
    // The old subscription belonged to the deleted timer, so the new one needs its own.
    stopped = timer->Stopped.Add([this] { ++stops; });
    timer->SetTime(clock->GetUtcTime() + 1);  // nothing to show: the countdown still ends
    Second();
    Second();
    EXPECT_EQ(stops, 1);

    timer->SetTime(clock->GetUtcTime() + 5);
    engine::Destroy(&host->gameObject());
    Second();
    // With the host gone, stopping has to be harmless even though a countdown was under way.
    timer->StopCountdown();
    timer->SetTime(clock->GetUtcTime() + 5);  // no host: nothing starts
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 0u);
    EXPECT_EQ(stops, 1);
}

TEST_F(Countdown, AStoppedHandlerMaySetTheNextTime) {
    int restarts = 0;
    auto again = timer->Stopped.Add([&] {
        if (restarts++ == 0) timer->SetTime(clock->GetUtcTime() + 2);
    });
    timer->SetTime(kStart + 1);
    Second();
    Second();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(timer->IsCounting());
    // The switch to the disabled view must come before Stopped is raised; otherwise it would hide
    // the view that the handler's SetTime has just shown.
    EXPECT_TRUE(enabled->activeSelf());
    for (int i = 0; i < 3; ++i) Second();
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 0u);
}

}  // namespace
