/*
 * Checks the text of a quest countdown and the text and fill of a quest progress bar by running
 * world frames under a manually driven device clock. The fixture installs that clock and resets
 * TimeManager around each test. Deadlines are built from TimeManager's own time, and Pass moves it
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "backend/DeviceClock.h"
#include "backend/TimeManager.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "lobby/QuestScreens.h"
#include "support/WorldFixture.h"

namespace {

class QuestScreensTest : public WorldTest {
protected:
    // Member initializers run before this body, so the manual clock is already in place at the
    // reset; the destructor resets before the members go.
    QuestScreensTest() { TimeManager::ResetForTests(); }
    ~QuestScreensTest() override { TimeManager::ResetForTests(); }

    engine::UILabel* Label() {
        return engine::GameObject::Create("Label")->AddComponent<engine::UILabel>();
    }
    // The device clock and the game clock move together.
    void Pass(double seconds) {
        // The device clock moves first, so the frame already sees the later time.
        device->AdvanceSeconds(seconds);
        Frame(seconds);
    }

    std::shared_ptr<ManualDeviceClock> device = std::make_shared<ManualDeviceClock>(
        engine::DateTime(2024, 7, 3, 12, 0, 0, engine::DateTimeKind::Utc));
    // Must stay declared after device, from which it is initialized.
    ScopedDeviceClock scoped{device};
};

TEST_F(QuestScreensTest, TheTimerCountsInDaysThenHoursThenMinutesAndStopsUnderAMinute) {
    auto* timer = engine::GameObject::Create("Timer")->AddComponent<QuestTimerView>();
    timer->timeLeftLabel = Label();
    auto left = [&] { return timer->timeLeftLabel->text(); };
    engine::DateTime now = TimeManager::UtcTime();
    // 27 hours hold one whole day, so only the days are shown and the rest is dropped.
    timer->Initialize(now + engine::TimeSpan(1, 3, 0, 0));
    Frame();
    EXPECT_EQ(left(), "1 days left");
    // A full day later: the three hours.
    Pass(86400);
    EXPECT_EQ(left(), "3 hours left");

    // One minute short of a day still reads 23: hours are cut, not rounded.
    timer->Initialize(TimeManager::UtcTime() + engine::TimeSpan(0, 23, 59, 0));
    Frame();
    EXPECT_EQ(left(), "23 hours left");

    // A marker text: if it survives three frames, the timer wrote nothing for the 59 seconds left.
    timer->timeLeftLabel->SetText("kept");
    timer->Initialize(TimeManager::UtcTime() + engine::TimeSpan(0, 0, 0, 59));
    Frames(3);
    EXPECT_EQ(left(), "kept");
    EXPECT_FALSE(timer->IsRunning());
}

TEST_F(QuestScreensTest, ProgressTextRoundsHalvesToEvenAndBarsFillUpToTheirMaximum) {
    auto* bar = engine::GameObject::Create("Bar")->AddComponent<QuestOverProgressBarView>();
    // These calls need neither bar nor label, which are assigned only further down.
    EXPECT_EQ(bar->ConvertToProgressString(0.25f, 10), "2/10");  // 2.5
    EXPECT_EQ(bar->ConvertToProgressString(0.5f, 7), "4/7");     // 3.5
    EXPECT_EQ(bar->ConvertToProgressString(0.3f, 10), "3/10");

    bar->taskProgressBar = engine::GameObject::Create("Progress")->AddComponent<engine::UIProgressBar>();
    bar->taskProgressCount = Label();
    // More than the maximum fills to the maximum.
    bar->Initialize(14, 10, 1, 0.01f, 0.035f);
    // 200 frames of 0.02 make 4 seconds for the bar to fill; 14 of 10 then ends at 1 and "10/10".
    for (int i = 0; i < 200; ++i) Frame(0.02);
    EXPECT_FLOAT_EQ(bar->taskProgressBar->value(), 1);
    EXPECT_EQ(bar->taskProgressCount->text(), "10/10");

    // A maximum of 0 shows an empty bar, never NaN.
    bar->taskProgressBar->SetValue(0.5f);
    // The bar stands at 0.5 beforehand, so the 0 read below proves it was written. Dividing 0 by 0
    // in floating point would give NaN.
    bar->Initialize(0, 0, 1, 0.01f, 0.035f);
    for (int i = 0; i < 10; ++i) Frame(0.02);
    EXPECT_FALSE(std::isnan(bar->taskProgressBar->value()));
    EXPECT_FLOAT_EQ(bar->taskProgressBar->value(), 0);
    EXPECT_EQ(bar->taskProgressCount->text(), "0/0");
}

}  // namespace
