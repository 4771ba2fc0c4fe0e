#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "backend/DeviceClock.h"
#include "backend/ManualTimeProvider.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "backend/TimeUtility.h"
#include "core/Dispatcher.h"
#include "services/playfab/PlayFabClient.h"
#include "support/WorldFixture.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

// A world whose device clock moves with its frames, a backend facade on its own stand-in client and
// a time manager. The zone is UTC.
class TimeManagerTest : public WorldTest {
protected:
    void SetUp() override {
        // The reset comes before the subscriptions below, so the counters start from a state no
        // earlier test has touched.
        TimeManager::ResetForTests();
        DeviceClock::Set(device);
        // The function reads the device clock at each call, so the server stays 90 seconds ahead
        // however far the device moves. It holds its own shared pointer, which keeps the clock
        // alive for as long as the client has the function.
        client->SetServerClock([device = device] { return device->UtcNow() + TimeSpan::FromSeconds(90); });
        playFab = engine::GameObject::Create("PlayFabManager")->AddComponent<PlayFabManager>();
        playFab->SetClient(client);
        time = engine::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
        updated = TimeManager::Updated().Add([this] { ++updates; });
        failed = TimeManager::Error().Add([this] { ++errors; });
    }
    void TearDown() override {
        // Calls still running end before the clock and the queued work they might touch are
        // cleared.
        client->WaitForIdle();
        DeviceClock::Set(nullptr);
        TimeManager::ResetForTests();
        Dispatcher::ClearPending();
    }

    void Advance(double seconds) {
        // The device clock moves first, so whatever the step runs already sees the new time, such
        // as a date past midnight.
        device->AdvanceSeconds(seconds);
        world.Step(seconds);
    }
    // Lets the stand-in answer and the answer reach the main loop.
    void Answer() {
        client->WaitForIdle();
        Frame();
    }

    std::shared_ptr<ManualDeviceClock> device =
        std::make_shared<ManualDeviceClock>(DateTime(2024, 7, 3, 14, 5, 9, DateTimeKind::Utc));
    std::shared_ptr<services::PlayFabClient> client = std::make_shared<services::PlayFabClient>();
    PlayFabManager* playFab = nullptr;
    TimeManager* time = nullptr;
    int updates = 0;
    int errors = 0;
    engine::Subscription updated;
    engine::Subscription failed;
};

TEST_F(TimeManagerTest, WithTheBackendDisabledAllTimesAreTheDevicesAndUpdatesComeAtOnce) {
    playFab->Initialize(20, nullptr, nullptr, PlayfabMode::Disabled);
    time->Initialize(playFab, PlayfabMode::Disabled);
    // No Answer is needed here: the disabled mode raises the update inside the call.
    time->UpdateTime();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(client->GetTimeCount(), 0u);
    EXPECT_EQ(TimeManager::UtcTime(), device->UtcNow());
    EXPECT_EQ(TimeManager::UtcTime().Kind(), DateTimeKind::Utc);
    // In the UTC zone both times read the same, so only the kind tells local from UTC.
    EXPECT_EQ(TimeManager::LocalTime(), device->UtcNow());
    EXPECT_EQ(TimeManager::LocalTime().Kind(), DateTimeKind::Local);
    EXPECT_EQ(TimeManager::UnixTime(), device->UtcNow().ToUnixSeconds());
    EXPECT_EQ(time->GetUtcTime(), TimeManager::UnixTime());
}

TEST_F(TimeManagerTest, AServerClockAheadMovesEveryTimeAheadWithOneRequestAtATime) {
    playFab->Initialize(20, nullptr, nullptr, PlayfabMode::Enabled);
    playFab->SetSessionConnected(true);
    time->Initialize(playFab, PlayfabMode::Enabled);

    // Holding the call keeps the first request open while the second UpdateTime runs, which then
    // sends nothing. WaitForIdle in Answer lets the held call finish.
    client->ScriptNextCall({.hold = true, .api = "GetTime"});
    time->UpdateTime();
    time->UpdateTime();
    EXPECT_TRUE(TimeManager::IsUpdating());
    EXPECT_EQ(client->GetTimeCount(), 1u);
    Answer();
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(TimeManager::IsUpdating());
    EXPECT_EQ(TimeManager::DeltaSeconds(), TimeSpan::FromSeconds(90));

    // The offset is added to the current device time at each reading, not frozen with the answer.
    // With the device at 14:05:39 the server time reads 14:07:09.
    Advance(30);
    EXPECT_EQ(TimeManager::UtcTime(), device->UtcNow() + TimeSpan::FromSeconds(90));
    EXPECT_EQ(TimeManager::LocalTime(), device->UtcNow() + TimeSpan::FromSeconds(90));
    EXPECT_EQ(TimeManager::UnixTime(), device->UtcNow().ToUnixSeconds() + 90);
}

TEST_F(TimeManagerTest, AFailedRequestRaisesTheErrorKeepsTheOffsetAndAllowsTheNext) {
    playFab->Initialize(20, nullptr, nullptr, PlayfabMode::Enabled);
    playFab->SetSessionConnected(true);
    time->Initialize(playFab, PlayfabMode::Enabled);
    time->UpdateTime();
    Answer();
    ASSERT_EQ(updates, 1);

    client->ScriptNextCall({.fail = true, .api = "GetTime"});
    // The server moves to 500 seconds ahead together with the failure, so an offset still at 90
    // proves that the failed call changed nothing. The third request then picks up the 500.
    client->SetServerClock([device = device] { return device->UtcNow() + TimeSpan::FromSeconds(500); });
    time->UpdateTime();
    Answer();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(TimeManager::DeltaSeconds(), TimeSpan::FromSeconds(90));
    EXPECT_FALSE(TimeManager::IsUpdating());

    time->UpdateTime();
    Answer();
    EXPECT_EQ(client->GetTimeCount(), 3u);
    EXPECT_EQ(TimeManager::DeltaSeconds(), TimeSpan::FromSeconds(500));
}

TEST_F(TimeManagerTest, NotLoggedInThereIsNoTimeToAskFor) {
    playFab->Initialize(20, nullptr, nullptr, PlayfabMode::Enabled);
    time->Initialize(playFab, PlayfabMode::Enabled);
    // Without a connection the error is raised inside the call, and the updating flag is left
    // clear so that a later request is not blocked.
    time->UpdateTime();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(client->GetTimeCount(), 0u);
    EXPECT_FALSE(TimeManager::IsUpdating());

    // Initialize accepts a mode outside the known ones; it is UpdateTime that throws.
    time->Initialize(playFab, static_cast<PlayfabMode>(7));
    EXPECT_THROW(time->UpdateTime(), std::out_of_range);
}

// The clock holds the backend facade weakly: once the facade's object is gone an update reports the
// error and a resume asks nothing.
TEST_F(TimeManagerTest, WithTheBackendFacadeGoneThereIsNoTimeToAskFor) {
    playFab->Initialize(20, nullptr, nullptr, PlayfabMode::Enabled);
    playFab->SetSessionConnected(true);
    time->Initialize(playFab, PlayfabMode::Enabled);
    // The object goes at once, not at the end of the frame, and the raw pointer is cleared because
    // it would dangle.
    engine::DestroyImmediate(&playFab->gameObject());
    playFab = nullptr;
    time->UpdateTime();
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(TimeManager::IsUpdating());
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    // Four frames are what a resume takes to send its request when connected, as the pause test
    // below shows.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(client->GetTimeCount(), 0u);
    EXPECT_EQ(errors, 1);
}

TEST_F(TimeManagerTest, ALocalMidnightRaisesTheDayChangeOnceAtTheNextCheck) {
    // Three seconds before midnight, so the date changes between Initialize and the first check,
    // which is due after five.
    device->SetUtc(DateTime(2024, 12, 31, 23, 59, 57, DateTimeKind::Utc));
    int changes = 0;
    auto watching = time->LocalDayChanged().Add([&] { ++changes; });
    time->Initialize(playFab, PlayfabMode::Disabled);
    // Month times 100 plus day: 31 December gives 1231, and 1 January gives 101.
    EXPECT_EQ(time->GetTimeMD(), 1231);
    Advance(4);  // 00:00:01, the check is not due yet
    EXPECT_EQ(changes, 0);
    Advance(1);  // five game seconds after Initialize
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(time->GetTimeMD(), 101);
    // Two more checks on the same date raise nothing, so the day already announced is remembered.
    Advance(5);
    Advance(5);
    EXPECT_EQ(changes, 1);
}

TEST_F(TimeManagerTest, CalendarQuestions) {
    device->SetUtc(DateTime(2024, 2, 5, 10, 30, 0, DateTimeKind::Utc));
    EXPECT_EQ(time->GetTimeMD(), 205);
    EXPECT_EQ(time->GetNextLocalDayTime(), DateTime(2024, 2, 6, 0, 0, 0, DateTimeKind::Utc).ToUnixSeconds());
    EXPECT_EQ(time->GetLocalDaysCount(DateTime(2024, 2, 5, 0, 0, 1, DateTimeKind::Utc).ToUnixSeconds()), 0);
    // Calendar dates are counted, not spans of 24 hours: 23:59:59 the evening before is 1 day ago
    // at 10:30, though less than 11 hours have passed. A later date gives a negative count.
    EXPECT_EQ(time->GetLocalDaysCount(DateTime(2024, 2, 4, 23, 59, 59, DateTimeKind::Utc).ToUnixSeconds()),
              1);
    EXPECT_EQ(time->GetLocalDaysCount(DateTime(2024, 2, 7, 1, 0, 0, DateTimeKind::Utc).ToUnixSeconds()), -2);

    EXPECT_EQ(TimeUtility::ToUnixTime(TimeUtility::EpochStart.AddMilliseconds(1900)), 1);
    // Fractions are cut towards zero: -0.5 s gives 0, where rounding down would give -1.
    EXPECT_EQ(TimeUtility::ToUnixTime(TimeUtility::EpochStart.AddMilliseconds(-500)), 0);
    EXPECT_EQ(TimeManager::FromUnixTime(86400), DateTime(1970, 1, 2, 0, 0, 0, DateTimeKind::Utc));
}

TEST_F(TimeManagerTest, ComingBackFromAPauseRefreshesTheOffsetWhenConnected) {
    // Work left in the static queue would run during the frames counted below, so it is emptied
    // first.
    Dispatcher::ClearPending();
    Dispatcher::Initialize();
    playFab->Initialize(20, nullptr, nullptr, PlayfabMode::Enabled);
    time->Initialize(playFab, PlayfabMode::Enabled);
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    Frames(5);
    EXPECT_EQ(client->GetTimeCount(), 0u);  // not connected

    playFab->SetSessionConnected(true);
    // The pause alone asks nothing, however many frames pass; only the resume starts the wait.
    world.SendApplicationPause(true);
    Frames(5);
    EXPECT_EQ(client->GetTimeCount(), 0u);
    world.SendApplicationPause(false);
    // The request goes out on the fourth frame after the resume, so three frames must still show
    // none.
    Frames(3);
    EXPECT_EQ(client->GetTimeCount(), 0u);
    Frames(1);
    EXPECT_EQ(client->GetTimeCount(), 1u);
    Answer();
    EXPECT_EQ(updates, 1);
}

TEST(ManualTimeProviderTest, SteppingAcrossMidnightRaisesTheDayChange) {
    ManualTimeProvider provider(DateTime(2024, 3, 9, 22, 0, 0, DateTimeKind::Utc));
    int changes = 0;
    auto watching = provider.LocalDayChanged().Add([&] { ++changes; });
    provider.StepSeconds(3600);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(provider.GetTimeMD(), 309);
    // This step lands exactly on 00:00:00, which already counts as the new day. The event comes
    // inside the step, with no interval between checks as in TimeManager.
    provider.StepSeconds(3600);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(provider.GetTimeMD(), 310);
    EXPECT_EQ(provider.GetUtcTime(), DateTime(2024, 3, 10, 0, 0, 0, DateTimeKind::Utc).ToUnixSeconds());
    EXPECT_EQ(provider.GetNextLocalDayTime(),
              DateTime(2024, 3, 11, 0, 0, 0, DateTimeKind::Utc).ToUnixSeconds());
    // Noon on 8 March to midnight on 10 March is 36 hours but two dates.
    EXPECT_EQ(provider.GetLocalDaysCount(DateTime(2024, 3, 8, 12, 0, 0, DateTimeKind::Utc).ToUnixSeconds()),
              2);
    // One step over three midnights raises a single event, so the count goes from 1 to 2, not to
    // 4.
    provider.Step(TimeSpan::FromDays(3));
    EXPECT_EQ(changes, 2);
}

}  // namespace
