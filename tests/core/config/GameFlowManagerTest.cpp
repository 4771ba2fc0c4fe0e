#include "core/config/GameFlowManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/GameContext.h"
#include "core/config/GameFlow.h"
#include "engine/Debug.h"
#include "player/PlayerFixture.h"
#include "services/playfab/PlayFabClient.h"

namespace {

using engine::DateTime;
using engine::TimeSpan;
using player_test::PlayerFixture;

constexpr double kHour = 3600;
constexpr double kDay = 86400;

// The built-in configuration: 8 classic rooms (4 released at the start, a new one every 2 days) and
// 2 VIP rooms (1 at the start, every 7 days).
class GameFlowManagerTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        player = &StartPlayer();
        manager = engine::GameObject::Create("GameFlowManager")->AddComponent<GameFlowManager>();
    }
    void TearDown() override {
        // The client answers from a worker, so it has to finish before the base class takes down
        // the objects an answer could reach.
        client->WaitForIdle();
        PlayerFixture::TearDown();
    }

    // Both tracks were last released this long ago.
    void ReleasedAgo(double classicSeconds, double vipSeconds) {
        // Call this before Start when the first check should see these times, since Start makes
        // that check.
        player->GamesData().SetLastGameUtcDateTime(deviceClock->UtcNow().AddSeconds(-classicSeconds));
        player->GamesData().SetLastGameUtcDateTimeVIP(deviceClock->UtcNow().AddSeconds(-vipSeconds));
    }

    std::shared_ptr<GameFlow> Start(PlayfabMode mode) {
        // playFab() is evaluated before Initialize runs, so with the backend enabled the
        // TimeManager already exists when the manager starts.
        auto gameFlow = manager->Initialize(*config, player, tags.get(), MakeCatalogue(),
                                            mode == PlayfabMode::Enabled ? playFab() : nullptr, mode);
        // Subscribed after Initialize has returned, so changes made by the first check are not
        // counted in releases.
        changed = gameFlow->Changed.Add([this] { ++releases; });
        return gameFlow;
    }

    // The backend with its stand-in client, logged in, and the clock that asks it.
    PlayFabManager* playFab() {
        // Built on first use and reused afterwards. The client is set before Initialize, and the
        // server clock starts out equal to the device clock until a test shifts it.
        if (!backend) {
            backend = engine::GameObject::Create("PlayFabManager")->AddComponent<PlayFabManager>();
            backend->SetClient(client);
            backend->Initialize(20, player, config, PlayfabMode::Enabled);
            engine::GameObject::Create("TimeManager")
                ->AddComponent<TimeManager>()
                ->Initialize(backend, PlayfabMode::Enabled);
            client->SetServerClock([device = deviceClock] { return device->UtcNow(); });
        }
        return backend;
    }

    // Lets the stand-in answer and the answer reach the main loop.
    void Answer() {
        client->WaitForIdle();
        // A step of zero seconds delivers the waiting answer without moving any countdown.
        world->Step(0);
    }

    Player* player = nullptr;
    GameFlowManager* manager = nullptr;
    PlayFabManager* backend = nullptr;
    std::shared_ptr<services::PlayFabClient> client = std::make_shared<services::PlayFabClient>();
    int releases = 0;
    engine::Subscription changed;
};

TEST_F(GameFlowManagerTest, TheCatalogueIsFilledFromTheTags) {
    auto gameFlow = Start(PlayfabMode::Disabled);
    EXPECT_EQ(GameContext::GameFlow(), gameFlow);
    EXPECT_EQ(manager->GetGameFlow(), gameFlow);
    EXPECT_TRUE(manager->IsInitialized());
    EXPECT_EQ(gameFlow->AllGames().size(), 8u);
    EXPECT_EQ(gameFlow->Games().size(), 4u);
    EXPECT_EQ(gameFlow->GamesVIP().size(), 1u);
    EXPECT_EQ(gameFlow->ExoticGames().size(), 5u);
    EXPECT_EQ(gameFlow->Games()[0]->Name, "MeadowFair");
    // Bundle addresses carry the content server in front.
    EXPECT_EQ(gameFlow->Games()[0]->Scene->Url,
              "https://assets.gloamfest.example/bingo/android/rooms/meadowfair/scene.bundle");
}

TEST_F(GameFlowManagerTest, AFirstRunStartsBothPeriodsAtTheCheckAndReleasesNothing) {
    auto gameFlow = Start(PlayfabMode::Disabled);
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(player->GamesData().GetLastGameUtcDateTime(), deviceClock->UtcNow());
    EXPECT_EQ(player->GamesData().GetLastGameUtcDateTimeVIP(), deviceClock->UtcNow());
    EXPECT_EQ(player->GamesData().GamesCount(), 4);
    EXPECT_FLOAT_EQ(gameFlow->RemainingSeconds, 2 * kDay);
    EXPECT_FLOAT_EQ(gameFlow->RemainingSecondsVIP, 7 * kDay);
    // The stored release times survive a restart with the rest of the player.
    EXPECT_EQ(Store().GetString("GamesData"),
              R"({"GamesCount":4,"LastGameUtcTime":"03.07.24 14:05:09","GamesCountVIP":1,)"
              R"("LastGameUtcTimeVIP":"03.07.24 14:05:09"})");
}

TEST_F(GameFlowManagerTest, ARoomIsReleasedUpToAMinuteBeforeItsTime) {
    // Exactly 60 seconds remain at the start, and that is still too early: the limit is strict.
    // After the 30-second step 30 remain, and the room comes out. The next period starts at that
    // moment, not at the planned time.
    ReleasedAgo(2 * kDay - 60, kHour);
    auto gameFlow = Start(PlayfabMode::Disabled);
    EXPECT_EQ(gameFlow->Games().size(), 4u);
    EXPECT_FLOAT_EQ(gameFlow->RemainingSeconds, 60);

    Step(30);  // 47 h 59 min 30 s after the last release
    EXPECT_EQ(gameFlow->Games().size(), 5u);
    EXPECT_EQ(player->GamesData().GamesCount(), 5);
    EXPECT_EQ(player->GamesData().GetLastGameUtcDateTime(), deviceClock->UtcNow());
    EXPECT_FLOAT_EQ(gameFlow->RemainingSeconds, 2 * kDay);
    EXPECT_EQ(gameFlow->GamesVIP().size(), 1u);
}

TEST_F(GameFlowManagerTest, ACheckTwoMinutesEarlyReleasesNothing) {
    ReleasedAgo(2 * kDay - 120, kHour);
    auto gameFlow = Start(PlayfabMode::Disabled);
    EXPECT_EQ(gameFlow->Games().size(), 4u);
    EXPECT_FLOAT_EQ(gameFlow->RemainingSeconds, 120);
    EXPECT_EQ(player->GamesData().GamesCount(), 4);
}

TEST_F(GameFlowManagerTest, AfterALongAbsenceOneRoomIsReleasedAndTheNextIsDueAFullPeriodLater) {
    // The tag must be changed and read again before Start, which takes the period from config.
    // Five days at one room a day would make five releases, yet a single one is expected.
    tags->SetObjectByTag("new_game_time", 1.0f);
    ReadConfig();
    ReleasedAgo(5 * kDay, kHour);
    auto gameFlow = Start(PlayfabMode::Disabled);
    EXPECT_EQ(gameFlow->Games().size(), 5u);
    EXPECT_FLOAT_EQ(gameFlow->RemainingSeconds, kDay);
    // This leaves 61 seconds, just outside the one-minute allowance; the two-second step after it
    // leaves 59 and releases the room.
    Step(kDay - 61);
    EXPECT_EQ(gameFlow->Games().size(), 5u);
    Step(2);
    EXPECT_EQ(gameFlow->Games().size(), 6u);
}

TEST_F(GameFlowManagerTest, AnEmptyTimeOnOneTrackLeavesTheOthersTimeAlone) {
    const DateTime classic = deviceClock->UtcNow().AddSeconds(-10 * kHour);
    player->GamesData().SetLastGameUtcDateTime(classic);
    auto gameFlow = Start(PlayfabMode::Disabled);
    EXPECT_EQ(player->GamesData().GetLastGameUtcDateTime(), classic);
    EXPECT_EQ(player->GamesData().GetLastGameUtcDateTimeVIP(), deviceClock->UtcNow());
    // 48 hours less the 10 already passed leaves 38. Stepping those 38 hours releases the classic
    // room, while the VIP track still has 130 of its 168 hours to go.
    EXPECT_FLOAT_EQ(gameFlow->RemainingSeconds, 2 * kDay - 10 * kHour);
    EXPECT_FLOAT_EQ(gameFlow->RemainingSecondsVIP, 7 * kDay);

    // And the classic track still releases on its own schedule.
    Step(2 * kDay - 10 * kHour);
    EXPECT_EQ(gameFlow->Games().size(), 5u);
    EXPECT_EQ(gameFlow->GamesVIP().size(), 1u);
}

TEST_F(GameFlowManagerTest, TheCountdownFollowsRealTimeAtLongPeriods) {
    // A day left on the classic track, seven on the VIP one: each frame's time must still count.
    ReleasedAgo(kDay, 0);
    auto gameFlow = Start(PlayfabMode::Disabled);
    const double classic = gameFlow->RemainingSeconds;
    const double vip = gameFlow->RemainingSecondsVIP;
    ASSERT_NEAR(classic, kDay, 0.01);
    ASSERT_NEAR(vip, 7 * kDay, 0.01);
    // A 32-bit float near 604800 moves in steps of 0.0625, so subtracting 1/60 of a second would
    // round away to nothing and the VIP countdown would stand still. The 600 frames add up to 10
    // seconds on both tracks.
    for (int frame = 0; frame < 600; ++frame) world->Step(1.0 / 60.0);
    EXPECT_NEAR(classic - gameFlow->RemainingSeconds, 10.0, 0.001);
    EXPECT_NEAR(vip - gameFlow->RemainingSecondsVIP, 10.0, 0.001);
}

TEST_F(GameFlowManagerTest, AReleaseTimeThatDoesNotReadCountsAsNeverSet) {
    player->GamesData().SetLastGameUtcTime(std::string("yesterday"));
    // The VIP time is valid, so the logged error comes from the classic text. The capture must
    // exist before Start, where that text is first checked.
    player->GamesData().SetLastGameUtcDateTimeVIP(deviceClock->UtcNow());
    engine::LogCapture capture;
    Start(PlayfabMode::Disabled);
    EXPECT_FALSE(capture.Errors().empty());
    EXPECT_EQ(player->GamesData().GetLastGameUtcDateTime(), deviceClock->UtcNow());
}

TEST_F(GameFlowManagerTest, WhenEveryRoomIsOutTheCountdownStops) {
    // 8 and 2 are the full sizes of the two lists. Both tracks are 30 days overdue, yet there is
    // no room left to release.
    player->GamesData().SetGamesCount(8);
    player->GamesData().SetGamesCountVIP(2);
    ReleasedAgo(30 * kDay, 30 * kDay);
    auto gameFlow = Start(PlayfabMode::Disabled);
    releases = 0;
    EXPECT_FALSE(gameFlow->IsNeedToWaitGame());
    EXPECT_FALSE(gameFlow->IsNeedToWaitGameVIP());
    const double remaining = gameFlow->RemainingSeconds;
    Step(10 * kDay);
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(gameFlow->RemainingSeconds, remaining);
    EXPECT_EQ(player->GamesData().GamesCount(), 8);
}

TEST_F(GameFlowManagerTest, WithTheBackendEnabledAndNotConnectedNothingIsReleased) {
    ReleasedAgo(10 * kDay, 10 * kDay);
    auto gameFlow = Start(PlayfabMode::Enabled);
    // Both tracks are long overdue, but without a session the device clock is not trusted as a
    // substitute, and no time request is sent either.
    Step(kHour);
    Step(kHour);
    EXPECT_EQ(gameFlow->Games().size(), 4u);
    EXPECT_EQ(gameFlow->GamesVIP().size(), 1u);
    EXPECT_EQ(client->GetTimeCount(), 0u);
}

TEST_F(GameFlowManagerTest, TheServersClockConfirmsTheRelease) {
    ReleasedAgo(2 * kDay - 90, kHour);
    auto gameFlow = Start(PlayfabMode::Enabled);
    // The connection asks for the time at once. Held, the stand-in reads its clock only when the
    // test lets it answer; otherwise its worker may read it before the clock below is set.
    client->ScriptNextCall({.hold = true, .api = "GetTime"});
    backend->SetSessionConnected(true);
    // The server is two minutes behind the device: the room is not due on its clock yet.
    client->SetServerClock([device = deviceClock] { return device->UtcNow().AddSeconds(-120); });
    // On the device clock 90 - 31 = 59 seconds remain, so the room looks due here and only the
    // held answer keeps it back.
    Step(31);
    EXPECT_TRUE(manager->IsGettingServerTime());
    Step(1);
    EXPECT_EQ(client->GetTimeCount(), 1u);  // one request while one is pending
    Answer();
    EXPECT_FALSE(manager->IsGettingServerTime());
    EXPECT_EQ(gameFlow->Games().size(), 4u);
    // The server sees 120 seconds less elapsed: 90 - 32 + 120 = 178 seconds remain, well over the
    // one-minute limit.
    EXPECT_NEAR(gameFlow->RemainingSeconds, 120 + 90 - 32, 0.01);

    // A time update asked for by anyone checks the tracks again.
    client->SetServerClock([device = deviceClock] { return device->UtcNow(); });
    TimeManager::Instance()->UpdateTime();
    Answer();
    EXPECT_EQ(gameFlow->Games().size(), 5u);
    EXPECT_EQ(player->GamesData().GetLastGameUtcDateTime(), TimeManager::UtcTime());
}

TEST_F(GameFlowManagerTest, AFailedServerTimeRequestDoesNotStopTheReleases) {
    // The room is already inside the one-minute limit, so the missing server time is all that
    // delays it.
    ReleasedAgo(2 * kDay - 30, kHour);
    auto gameFlow = Start(PlayfabMode::Enabled);
    client->ScriptNextCall({.fail = true, .api = "GetTime"});
    engine::LogCapture capture;
    backend->SetSessionConnected(true);  // the connection asks at once
    EXPECT_TRUE(manager->IsGettingServerTime());
    Answer();
    EXPECT_FALSE(manager->IsGettingServerTime());
    EXPECT_EQ(gameFlow->Games().size(), 4u);

    // No request for a while after the failure, then the next one releases the room.
    Step(GameFlowManager::SERVER_TIME_RETRY_SECONDS / 2);
    EXPECT_EQ(client->GetTimeCount(), 1u);
    Step(GameFlowManager::SERVER_TIME_RETRY_SECONDS);
    EXPECT_EQ(client->GetTimeCount(), 2u);
    Answer();
    EXPECT_EQ(gameFlow->Games().size(), 5u);
}

TEST_F(GameFlowManagerTest, AConnectionAppliesTheStoredCountsAndDerivesMissingOnes) {
    player->Experience().SetLevel(3);
    auto gameFlow = Start(PlayfabMode::Enabled);
    ASSERT_EQ(gameFlow->Games().size(), 4u);
    // No release time yet: the counts come from the level (two old rooms open at level 1).
    backend->SetSessionConnected(true);
    // The counts change as soon as the session connects, before the time request is answered. That
    // answer then starts the release period without adding a room.
    EXPECT_EQ(player->GamesData().GamesCount(), 6);
    EXPECT_EQ(gameFlow->Games().size(), 6u);
    Answer();
    EXPECT_EQ(player->GamesData().GetLastGameUtcDateTime(), TimeManager::UtcTime());
    EXPECT_EQ(gameFlow->Games().size(), 6u);
}

TEST_F(GameFlowManagerTest, TheRoomALevelUpUnlocked) {
    // With all eight classic rooms released, the classic results below depend on levels alone.
    player->GamesData().SetGamesCount(8);
    Start(PlayfabMode::Disabled);
    // Classic rooms unlock at levels 1, 1, 3, 5, 8, 11, 15, 20.
    player->Experience().SetLevel(6);
    // The argument is the level before the gain and is itself excluded. From 3 to 6 the level-5
    // room opens; from 5 to 7 none does. From 0 several qualify, and the first in the list is
    // returned.
    auto unlocked = manager->CheckUnlockedGame(3);
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(unlocked->Name, "AutumnHarvest");
    player->Experience().SetLevel(7);
    EXPECT_FALSE(manager->CheckUnlockedGame(5));
    EXPECT_EQ(manager->CheckUnlockedGame(0)->Name, "MeadowFair");

    player->ExperienceMode = XPMode::VIP;
    player->Experience().SetLevelVIP(5);
    EXPECT_FALSE(manager->CheckUnlockedGame(1));  // the level-5 VIP room is not released yet
    player->ExperienceMode = static_cast<XPMode>(3);
    EXPECT_THROW(manager->CheckUnlockedGame(1), std::out_of_range);
}

TEST_F(GameFlowManagerTest, PuzzlesOfRoomsAboveThePlayersLevelAreCleared) {
    Start(PlayfabMode::Disabled);
    player->AddPartPuzzle(3, "SnowPeak");      // level 8
    player->AddPartPuzzle(1, "MeadowFair");    // level 1
    player->AddPartPuzzle(1, "GoldenCastle");  // level 20
    // The rooms at levels 8 and 20 are not among the four released ones, so the clearing must go
    // through the whole list, not just the released rooms.
    manager->ClearProgressForUnavailableGames();
    EXPECT_EQ(player->GetPuzzlesValue("SnowPeak"), 0);
    EXPECT_EQ(player->GetPuzzlesValue("GoldenCastle"), 0);
    EXPECT_EQ(player->GetPuzzlesValue("MeadowFair"), 1);
}

TEST_F(GameFlowManagerTest, NewTagsFillTheListsAgain) {
    auto gameFlow = Start(PlayfabMode::Disabled);
    // A copy is edited, so the change takes effect through SetObjectByTag. ReadConfig and
    // UpdateTags must follow in that order; the GameFlow obtained from Start is then refilled in
    // place, and the former fourth room moves to index 2.
    Json games = tags->Tags()["games_com.tarnvell.gloamfestbingo"];
    games.erase(games.begin() + 2);
    tags->SetObjectByTag("games_com.tarnvell.gloamfestbingo", games);
    ReadConfig();
    manager->UpdateTags(*config);
    EXPECT_EQ(gameFlow->AllGames().size(), 7u);
    EXPECT_EQ(gameFlow->Games()[2]->Name, "AutumnHarvest");
}

TEST_F(GameFlowManagerTest, AMissingRoomListIsLoggedAndLeftEmpty) {
    // Replaced before Start, because the manager is given a raw pointer to the tags. The classic
    // list is present but empty, while the exotic one is absent, and that absence is what gets
    // logged.
    tags = std::make_unique<LocalTagConfigProvider>(R"({"games_com.tarnvell.gloamfestbingo": []})");
    engine::LogCapture capture;
    auto gameFlow = Start(PlayfabMode::Disabled);
    EXPECT_TRUE(capture.ContainsError("games_exotic_bingo not found in tagConfig"));
    EXPECT_TRUE(gameFlow->ExoticGames().empty());
}

TEST(GameContextTest, TheChosenPlayerCountSetsTheOpponents) {
    // The chosen count is static and outlives a test, so it is reset at both ends. While it is -1
    // the argument is returned as it is; a choice of 5 players leaves 4 opponents.
    GameContext::Reset();
    EXPECT_EQ(GameContext::CurrentGamePlayerCount(), -1);
    EXPECT_EQ(GameContext::GetOpponentsCount(7), 7);
    GameContext::SetCurrentGamePlayerCount(5);
    EXPECT_EQ(GameContext::GetOpponentsCount(7), 4);
    GameContext::Reset();
}

}  // namespace
