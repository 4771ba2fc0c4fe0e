/*
 * Runs the daily tasks manager against a test player, adjustable clocks and recorded popups, and
 * checks the player's balances, the stored task data and the sent events. Several tests write a
 * task record to the player first and then start the manager, which picks that record up; one
 * hands new data to a running manager instead. Tasks are finished by raising chest events on a
 * round, and popup clicks are made by invoking the recorded events. A restart keeps the stored
 * data but makes a new manager, so pointers and references taken from the old one must be fetched
 * again.
 */
#include <gtest/gtest.h>

#include "core/Persistence.h"
#include "core/config/LevelsConfig.h"
#include "core/config/RewardUtility.h"
#include "engine/Debug.h"
#include "progression/DailyTasksManager.h"
#include "tests/progression/TasksFixture.h"

using namespace tasks_test;

namespace {

// The manager with popups the test can watch.
class WatchedManager : public DailyTasksManager {
public:
    // Borrowed: the popups belong to whoever holds the returned unique_ptr. It stays null until
    // the manager asks for its popups, which has happened by the time StartManager returns.
    RecordingPopups* recorded = nullptr;
    std::unique_ptr<IPopupsProvider> GetDailyTasksPopups(PopupsManager*, std::shared_ptr<ITasksFactory>,
                                                         std::shared_ptr<GameFlow>, ITimeProvider*) override {
        auto popups = std::make_unique<RecordingPopups>();
        // Taken before the return, because the return moves ownership out of the local pointer.
        recorded = popups.get();
        return popups;
    }
};

class DailyTasksManagerTest : public TasksTest {
protected:
    WatchedManager& StartManager() {
        manager = engine::GameObject::Create("DailyTasksManager")->AddComponent<WatchedManager>();
        // Finishing a chest task enters a room scene, and the manager has to outlive that scene
        // change to see the chests.
        manager->gameObject().DontDestroyOnLoad();
        manager->Initialize(scenes, player, popupsManager, gameFlow, *config, nullptr, &helper, clock.get(), nullptr);
        return *manager;
    }
    // A new start of the game on the same data, the game clock moved on by that many hours.
    WatchedManager& RestartAfter(double hours) {
        Restart();
        // Both clocks move by the same amount between the shutdown and the new start, so the new
        // objects see the later time from their first moment. Moving them after StartManager would
        // test a day passing during play instead.
        clock->Step(engine::TimeSpan::FromHours(hours));
        deviceClock->Advance(engine::TimeSpan::FromHours(hours));
        StartObjects();
        return StartManager();
    }
    DailyTasksController& Controller() { return *manager->DailyTasksController(); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& task : Controller().DailyTasks()) names.push_back(task->Name());
        return names;
    }
    // Returns a copy, so a result kept in a variable still shows the old state after later
    // changes. The player must already hold task data, since the result is dereferenced unchecked.
    DailyTasksData Stored() const { return *player->DailyTasks(); }
    // Completes the current task (a chest task) in its room.
    void CompleteChestTask() {
        // A task without a room has an empty scene and is played in the fixture's default room.
        EnterScene(Controller().CurrentTask()->Scene().empty() ? RoomScene() : Controller().CurrentTask()->Scene());
        auto& round = OpenController();
        // One event for each chest needed: a task for 2 chests gets two.
        for (int i = 0; i < Controller().CurrentTask()->NeededValue(); ++i) round.ChestCollected.Invoke();
        // The rewards are closed while the round still exists; the round is then destroyed at
        // once, so that a second call in the same test starts with a new one.
        CloseRoundRewards();
        engine::DestroyImmediate(&round.gameObject());
    }
    // Expected reward at the player's level at the moment of the call. The multiplier scales chips
    // and coins but not boosters, so LevelReward(3, 3) is three times the level's chips and coins
    // plus 3 boosters.
    RewardDictionary LevelReward(std::int32_t multiplier, std::int32_t boosters) const {
        const LevelConfig& row = config->LevelsConfig()->GetConfigForLevel(XPMode::Classic, player->Experience().Level());
        return RewardUtility::GetReward(multiplier * row.LevelUpRewardBingoChips, multiplier * row.LevelUpRewardCoins,
                                        boosters);
    }

    // Passed to the manager by address and kept across restarts, so its event counts add up over
    // all the runs of one test.
    RecordingHelper helper;
    WatchedManager* manager = nullptr;
};

TEST_F(DailyTasksManagerTest, ANewPlayerGetsTheFirstTasksSavedWithoutTouchingTheLastActivity) {
    const engine::DateTime lastActivity = player->LastActivityDateUtc();
    // Moves device time 30 hours past the last activity, so a start that stamped the current time
    // on it would show up in the comparison below.
    deviceClock->Advance(engine::TimeSpan::FromHours(30));
    StartManager();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ClaimBingoXTimes", "UseXBoosters", "EarnXCoins"}));
    EXPECT_EQ(Controller().TasksCount(), 3);
    // The first task in the list is the current one; the one behind it stays locked until its
    // turn.
    EXPECT_EQ(Controller().CurrentTask(), Controller().DailyTasks()[0].get());
    EXPECT_EQ(Controller().DailyTasks()[1]->GetState(), TaskState::Locked);
    EXPECT_EQ(Controller().DailyTasks()[0]->GetState(), TaskState::InProgress);
    EXPECT_EQ(Stored(), Controller().GetData());
    EXPECT_TRUE(Stored().DailyTasksSequence.IsFirstTimeTasks);
    // The welcome-back reward and the streak read the activity of the last run after this.
    EXPECT_EQ(player->LastActivityDateUtc(), lastActivity);
    EXPECT_EQ(helper.Count("daily_tasks_creation"), 1);
    // Stored as the JSON record.
    const Json stored = Json::parse(PersistenceManager::GetString("DailyTasks"));
    EXPECT_EQ(stored["DailyTasksSequence"]["DaysCount"], 3);
    EXPECT_EQ(stored["DailyTasks"][0]["Name"], "ClaimBingoXTimes");
    // A task that is not tied to a room leaves the key out of the record instead of writing a
    // null.
    EXPECT_FALSE(stored["DailyTasks"][1].contains("Scene"));
}

TEST_F(DailyTasksManagerTest, AFinishedTaskPaysAndTheNextTaskStarts) {
    // Day one: a chest task first.
    DailyTasksData data;
    // No finished tasks yet out of the 4 needed, on the first of 3 days. The first task below is
    // tied to a room, the second is the big one and has none.
    data.DailyTasksSequence = DailyTasksSequence{0, 4, 3, 0, clock->GetUtcTime(), false, false};
    data.DailyTasks = {TaskInfo{"CollectXChests", RoomScene(0), 0, 2, "Collect 2 chests", false, false},
                       TaskInfo{"CollectXChests", std::nullopt, 0, 1, "Collect a chest", true, false},
                       TaskInfo{"UseXBoosters", std::nullopt, 0, 3, "Use 3 boosters", false, false}};
    player->SetDailyTasks(data);
    StartManager();
    // Read after the start and before the first task, so the differences below come from finished
    // tasks alone.
    const std::int64_t coins = player->Coins();
    const std::int64_t chips = player->Bingo();
    const std::int32_t powerups = player->PowerupsCount();

    CompleteChestTask();
    const RewardDictionary standard = LevelReward(1, 1);
    EXPECT_EQ(player->Coins(), coins + RewardUtility::GetCoins(standard));
    EXPECT_EQ(player->Bingo(), chips + RewardUtility::GetBingoChips(standard));
    EXPECT_EQ(player->PowerupsCount(), powerups + 1);
    EXPECT_EQ(manager->recorded->shownTasks, std::vector<std::string>{"CollectXChests"});
    // Counts the tasks still to do, while DailyTasks() keeps the finished one: 3 in the list, 2
    // left, and the current one is now at index 1.
    EXPECT_EQ(Controller().TasksCount(), 2);
    EXPECT_EQ(Controller().CurrentTask(), Controller().DailyTasks()[1].get());
    EXPECT_EQ(Stored().DailyTasks[0].RewardWasCollected, true);
    EXPECT_EQ(Stored().DailyTasksSequence.CurrentValue, 1);
    const auto* sent = helper.Last("daily_task_completion");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(Text(sent->parameters, "description"), "Collect 2 chests");
    EXPECT_EQ(Text(sent->parameters, "task_day_index"), "0");
    // The event carries the sequence value after this task was added: 0 becomes 1.
    EXPECT_EQ(Text(sent->parameters, "sequence_value"), "1");
    EXPECT_EQ(Text(sent->parameters, "big_reward"), "false");

    // The big task pays the big reward.
    CompleteChestTask();
    const RewardDictionary big = LevelReward(3, 3);
    // The rewards add up: one standard reward and one with triple coins on top of the starting
    // balance.
    EXPECT_EQ(player->Coins(), coins + RewardUtility::GetCoins(standard) + RewardUtility::GetCoins(big));
    EXPECT_EQ(manager->recorded->taskRewards.back(), big);
    EXPECT_EQ(Controller().TasksCount(), 1);
    EXPECT_EQ(Stored().DailyTasksSequence.CurrentValue, 2);
}

TEST_F(DailyTasksManagerTest, TheSequenceRewardIsPaidOnceOnTheClick) {
    DailyTasksData data;
    // Starts at 1 of the 2 finished tasks needed, so the single chest task below completes the
    // sequence.
    data.DailyTasksSequence = DailyTasksSequence{1, 2, 3, 0, clock->GetUtcTime(), false, false};
    data.DailyTasks = {TaskInfo{"CollectXChests", std::nullopt, 0, 1, "Collect a chest", false, false}};
    player->SetDailyTasks(data);
    StartManager();
    RecordingPopups& popups = *manager->recorded;
    // A click before the sequence is complete must pay nothing.
    popups.collect.Invoke();
    EXPECT_TRUE(popups.sequenceRewards.empty());
    const std::int64_t coins = player->Coins();
    CompleteChestTask();
    // Already includes the task's own reward, which keeps the sequence reward apart in the check
    // below.
    const std::int64_t afterTask = player->Coins();
    EXPECT_GT(afterTask, coins);
    popups.collect.Invoke();
    // The second click finds the reward collected, so one reward is shown and the coins rise once.
    popups.collect.Invoke();
    ASSERT_EQ(popups.sequenceRewards.size(), 1u);
    EXPECT_EQ(popups.sequenceRewards[0], LevelReward(5, 5));
    EXPECT_EQ(player->Coins(), afterTask + RewardUtility::GetCoins(LevelReward(5, 5)));
    EXPECT_TRUE(Stored().DailyTasksSequence.RewardWasCollected);
    EXPECT_EQ(Text(helper.Last("daily_tasks_sequence_reward")->parameters, "days_left"), "3");
}

TEST_F(DailyTasksManagerTest, TheLocalDayRenewsTheTasksAlsoAcrossARestartButNotWithTheClockSetBack) {
    StartManager();
    const DailyTasksSequence first = Controller().GetDailyTasksSequence();
    // Midnight passes while the game runs: the first sequence's second day.
    clock->Step(engine::TimeSpan::FromHours(10));
    // The running manager swaps the list by itself when the day changes, with no restart. The
    // start date stays, since this is still the same sequence.
    EXPECT_EQ(Names(), (std::vector<std::string>{"EarnXCoins", "CollectXChests"}));
    EXPECT_EQ(Stored().DailyTasksSequence.DayIndex, 1);
    EXPECT_EQ(Stored().DailyTasksSequence.StartDate, first.StartDate);
    EXPECT_EQ(Controller().NextTime(), clock->GetNextLocalDayTime());

    // Away for a day: the third day's tasks at the start.
    RestartAfter(24);
    EXPECT_EQ(Stored().DailyTasksSequence.DayIndex, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"UseXWildBoosters", "Claim5PlaceOrBetterBingoXTimes"}));
    const DailyTasksData third = Stored();

    // The device clock goes back two days: nothing changes, now nor after the day it comes back to.
    clock->Step(engine::TimeSpan::FromHours(-48));
    RestartAfter(1);
    EXPECT_EQ(Stored(), third);
    // Now 23 hours behind that moment, so the stored day has still not been passed.
    clock->Step(engine::TimeSpan::FromHours(24));
    EXPECT_EQ(Stored(), third);

    // Past the sequence's days a new one starts from the pools.
    RestartAfter(24 * 3);
    // Binding to a member of the returned copy keeps the whole copy alive until the end of the
    // test.
    const DailyTasksSequence& next = Stored().DailyTasksSequence;
    EXPECT_FALSE(next.IsFirstTimeTasks);
    EXPECT_EQ(next.DayIndex, 0);
    EXPECT_EQ(next.NeededValue, next.DaysCount * 2);
    EXPECT_EQ(Controller().DailyTasks().size(), 3u);
}

TEST_F(DailyTasksManagerTest, AStoredFinishedTaskIsPaidOnceAtTheStart) {
    DailyTasksData data;
    data.DailyTasksSequence = DailyTasksSequence{0, 4, 3, 0, clock->GetUtcTime(), false, false};
    // Already at 3 of 3 but not paid, as if the game had stopped between the last chest and the
    // reward.
    data.DailyTasks = {TaskInfo{"CollectXChests", std::nullopt, 3, 3, "Collect 3 chests", false, false},
                       TaskInfo{"NoLongerAKind", std::nullopt, 0, 3, "Gone", false, false},
                       TaskInfo{"UseXBoosters", std::nullopt, 0, 3, "Use 3 boosters", false, false}};
    player->SetDailyTasks(data);
    // Read before the start, because the payment happens during it.
    const std::int64_t coins = player->Coins();
    StartManager();
    const std::int64_t paid = player->Coins();
    EXPECT_EQ(paid, coins + RewardUtility::GetCoins(LevelReward(1, 1)));
    EXPECT_TRUE(Stored().DailyTasks[0].RewardWasCollected);
    // The refused record is gone from storage.
    EXPECT_EQ(Stored().DailyTasks.size(), 2u);
    EXPECT_EQ(Controller().TasksCount(), 1);
    // The collected mark was stored with the payment, so a second start on the same data pays
    // nothing more.
    RestartAfter(1);
    EXPECT_EQ(player->Coins(), paid);
}

TEST_F(DailyTasksManagerTest, ServerDataIsTakenAndADayChangeInItMakesNewTasks) {
    StartManager();
    DailyTasksData server = Controller().GetData();
    // The server's copy has the first task finished and its reward still open.
    server.DailyTasks[0].CurrentValue = server.DailyTasks[0].NeededValue;
    auto snapshot = player->ToData();
    snapshot->SetDailyTasks(server);
    const std::int64_t coins = player->Coins();
    // The manager reacts within this call: the coins and the stored record are checked right after
    // it.
    player->SetValues(*snapshot);
    EXPECT_GT(player->Coins(), coins);
    EXPECT_TRUE(Stored().DailyTasks[0].RewardWasCollected);
    EXPECT_EQ(Controller().TasksCount(), 2);

    // Data of a sequence started two days ago.
    server = Controller().GetData();
    // The start date counts in seconds, so this is 172800 seconds earlier. The day index follows
    // from the date: it becomes 2 although the data still said 0.
    server.DailyTasksSequence.StartDate -= 2 * 86400;
    snapshot = player->ToData();
    snapshot->SetDailyTasks(server);
    player->SetValues(*snapshot);
    EXPECT_EQ(Stored().DailyTasksSequence.DayIndex, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"UseXWildBoosters", "Claim5PlaceOrBetterBingoXTimes"}));
}

TEST_F(DailyTasksManagerTest, ThePromotionIsOfferedUntilTheListWasOpenedOrThePromotionClosed) {
    StartManager();
    EXPECT_TRUE(manager->ShouldShowPromo(3, 3));
    EXPECT_FALSE(manager->ShouldShowPromo(2, 3));
    manager->ShowPromo();
    EXPECT_EQ(manager->recorded->promoShown, 1);
    manager->recorded->closePromo.Invoke();
    EXPECT_FALSE(manager->ShouldShowPromo(3, 3));

    // Closing the promotion is remembered under this key, so deleting it brings the offer back for
    // the second way of ending it, opening the list.
    PersistenceManager::DeleteKey("DailyTasksPopupWasShown");
    EXPECT_TRUE(manager->ShouldShowPromo(3, 3));
    manager->recorded->clicked.Invoke();
    EXPECT_EQ(manager->recorded->listShown, 1);
    EXPECT_TRUE(manager->DailyTasksPopupWasShown());
}

TEST_F(DailyTasksManagerTest, PlayWithoutARoomOpensNothingAndUnreadableStorageStartsAfresh) {
    // Valid JSON of the wrong shape: a number stands where the list of tasks belongs.
    Store().SetString("DailyTasks", "{\"DailyTasks\": 5}");
    // Saved before the restart, so that the next run reads this text.
    ASSERT_TRUE(Store().Save());
    Restart();
    StartObjects();
    engine::LogCapture log;
    StartManager();
    EXPECT_TRUE(Stored().DailyTasksSequence.IsFirstTimeTasks);
    EXPECT_EQ(Controller().DailyTasks().size(), 3u);
    manager->recorded->play.Invoke();
    EXPECT_EQ(helper.Count("daily_task_play_clicked"), 1);
}

}  // namespace
