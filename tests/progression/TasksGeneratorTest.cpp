/*
 * Checks how TasksGenerator turns a configuration into a day of tasks, and how BingoScenesProvider
 * picks the room for a task. Each generator is built from the fixture's services, the built-in or
 * a hand-made configuration, the manual clock and a recording analytics helper. The tests ask it
 * for the first-time tasks or for the next day, with or without a running sequence, and inspect
 * the returned data, the sent event or the log. Randomness comes from the shared MathUtility seed,
 * so tests that compare drawn days set it first.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/MathUtility.h"
#include "engine/Debug.h"
#include "progression/TasksGenerator.h"
#include "tests/progression/TasksFixture.h"

using namespace tasks_test;

namespace {

class TasksGeneratorTest : public TasksTest {
protected:
    // Null selects the built-in configuration. The generator receives plain pointers to the clock
    // and the helper, so it must not outlive the fixture.
    std::unique_ptr<TasksGenerator> Generator(std::shared_ptr<const ITasksConfig> tasks = nullptr) {
        DailyTasksFactory factory(Services());
        return std::make_unique<TasksGenerator>(std::make_shared<BingoScenesProvider>(gameFlow, player),
                                                factory.GetAvailableTasks(), tasks ? tasks : config->TasksConfig(),
                                                clock.get(), &helper);
    }
    static TaskTemplate Template(const std::string& name, SceneType type, std::int32_t needed, bool first = false,
                                 const std::string& scene = "", bool big = false) {
        TaskTemplate t;
        // Equal weights give each template the same chance in a draw; a test that needs other odds
        // changes the field afterwards.
        t.Weight = 1;
        t.Name = name;
        t.Scene = scene;
        t.SceneType = type;
        t.NeededValue = needed;
        t.Description = name;
        t.IsBigReward = big;
        t.FirstTask = first;
        return t;
    }
    RecordingHelper helper;
};

TEST_F(TasksGeneratorTest, TheFirstSequenceComesFromTheConfiguredFirstTasks) {
    auto generator = Generator();
    const DailyTasksData data = generator->GetFirstTimeTasks();
    const DailyTasksSequence& s = data.DailyTasksSequence;
    EXPECT_TRUE(s.IsFirstTimeTasks);
    EXPECT_EQ(s.DaysCount, 3);
    EXPECT_EQ(s.NeededValue, 7);
    EXPECT_EQ(s.StartDate, clock->GetUtcTime());
    EXPECT_EQ(s.DayIndex, 0);
    ASSERT_EQ(data.DailyTasks.size(), 3u);
    // "Last" ties the first task to the newest unlocked room; "Any" leaves the room open.
    EXPECT_EQ(data.DailyTasks[0].Name, "ClaimBingoXTimes");
    // The unlocked amount is a count, so the newest open room sits one below it: with two rooms
    // unlocked the index is 1.
    EXPECT_EQ(data.DailyTasks[0].Scene, RoomScene(gameFlow->GetUnlockedGamesAmount(player->Experience().Level()) - 1));
    EXPECT_EQ(data.DailyTasks[1].Name, "UseXBoosters");
    EXPECT_FALSE(data.DailyTasks[1].Scene.has_value());
    // The needed amount is written into the description with a thousands separator.
    EXPECT_EQ(data.DailyTasks[2].Description, "Earn 1,000 coins");

    const auto* sent = helper.Last("daily_tasks_creation");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(Text(sent->parameters, "days_count"), "3");
    EXPECT_EQ(Text(sent->parameters, "tasks_count"), "3");
    // The task_N parameters count from 0 and carry the description, not the name: task_0 is "Claim
    // 3 bingos", while its Name is ClaimBingoXTimes.
    EXPECT_EQ(Text(sent->parameters, "task_0"), "Claim 3 bingos");
    EXPECT_EQ(Text(sent->parameters, "task_2"), "Earn 1,000 coins");
}

// Seeded days of the built-in pools: the counts, the order (big tasks last) and the rooms.
TEST_F(TasksGeneratorTest, GeneratedDaysFollowTheConfiguration) {
    auto generator = Generator();
    const auto& tasks = *config->TasksConfig();
    std::set<std::int32_t> lengths;
    for (int seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
        MathUtility::SetSeed(seed);
        // No running sequence is passed, so the generator starts a new one and draws its length.
        const DailyTasksData data = generator->GenerateTasksForNextDay(std::nullopt);
        const DailyTasksSequence& s = data.DailyTasksSequence;
        lengths.insert(s.DaysCount);
        EXPECT_GE(s.DaysCount, tasks.minDaysCount);
        EXPECT_LE(s.DaysCount, tasks.maxDaysCount);
        // Only standard tasks count towards the sequence: 3 days with 2 standard tasks each need
        // 6, however many difficult ones are added.
        EXPECT_EQ(s.NeededValue, s.DaysCount * tasks.standardTasksInDayCount) << seed;
        EXPECT_FALSE(s.IsFirstTimeTasks);
        ASSERT_EQ(data.DailyTasks.size(),
                  static_cast<std::size_t>(tasks.standardTasksInDayCount + tasks.difficultTasksInDayCount));
        for (std::size_t i = 0; i < data.DailyTasks.size(); ++i) {
            const TaskInfo& info = data.DailyTasks[i];
            // With 2 standard tasks and 1 difficult one, indexes 0 and 1 must be ordinary and
            // index 2 big.
            EXPECT_EQ(info.IsBigReward, i >= static_cast<std::size_t>(tasks.standardTasksInDayCount)) << seed;
            EXPECT_EQ(info.CurrentValue, 0);
            // Every room it names is one the player can open.
            if (info.Scene) {
                auto game = gameFlow->GetGameByScene(*info.Scene);
                ASSERT_NE(game, nullptr) << *info.Scene;
                EXPECT_LE(game->Level(), player->Experience().Level()) << info.Name;
            }
        }
    }
    // At least two different lengths must turn up over the eight seeds, so a draw stuck on one
    // value fails even when it lies within the range.
    EXPECT_GT(lengths.size(), 1u);

    // The same seed makes the same day.
    MathUtility::SetSeed(11);
    const DailyTasksData a = generator->GenerateTasksForNextDay(std::nullopt);
    // Seeded again because the first call has already used up numbers from the shared random
    // sequence.
    MathUtility::SetSeed(11);
    const DailyTasksData b = generator->GenerateTasksForNextDay(std::nullopt);
    EXPECT_EQ(a, b);
}

TEST_F(TasksGeneratorTest, ARunningFirstSequenceTakesThatDaysFirstTasks) {
    auto generator = Generator();
    DailyTasksData first = generator->GetFirstTimeTasks();
    // The day index starts at 0, so 2 is the third and last day of the first sequence.
    first.DailyTasksSequence.DayIndex = 2;
    const DailyTasksData day = generator->GenerateTasksForNextDay(first.DailyTasksSequence);
    // A running sequence comes back unchanged; only the tasks are new.
    EXPECT_EQ(day.DailyTasksSequence, first.DailyTasksSequence);
    ASSERT_EQ(day.DailyTasks.size(), 2u);
    EXPECT_EQ(day.DailyTasks[0].Name, "UseXWildBoosters");
    // Past the first-task days the pools are used.
    first.DailyTasksSequence.DayIndex = 3;
    // Raised from 3 so that day index 3 still lies inside the sequence. The configured first days
    // are 0 to 2, so the three tasks expected next come from the pools.
    first.DailyTasksSequence.DaysCount = 5;
    EXPECT_EQ(generator->GenerateTasksForNextDay(first.DailyTasksSequence).DailyTasks.size(), 3u);
}

TEST_F(TasksGeneratorTest, TemplatesThatDoNotFitArePlacedByOthers) {
    auto tasks = std::make_shared<BingoTasksConfig>();
    tasks->standardTasksInDayCount = 2;
    tasks->minDaysCount = tasks->maxDaysCount = 4;
    // A first-only task, a locked room, a puzzle task for more parts than a puzzle has.
    tasks->firstTasks = {{Template("CollectXChests", SceneType::Any, 1, true),
                          Template("CollectXChests", SceneType::Any, 2, true),
                          Template("ClaimBingoXTimes", SceneType::Specific, 3, false, RoomScene(gameFlow->Games().size() - 1)),
                          Template("CollectXPuzzlePieces", SceneType::Last, 13),
                          Template("CollectXPuzzlePieces", SceneType::Any, 13),
                          Template("CollectXPuzzlePieces", SceneType::Previous, 12)}};
    // The pool that fills the slots of rejected templates. Only UseXBoosters can be built, so a
    // draw of NoSuchKind has to be passed over, and each replaced slot has a known name.
    tasks->standardTemplates = {Template("UseXBoosters", SceneType::Any, 9), Template("NoSuchKind", SceneType::Any, 1)};
    auto generator = Generator(tasks);
    const DailyTasksData data = generator->GetFirstTimeTasks();
    ASSERT_EQ(data.DailyTasks.size(), 6u);
    EXPECT_EQ(data.DailyTasks[0].Name, "CollectXChests");
    EXPECT_EQ(data.DailyTasks[0].NeededValue, 1);
    // Slot 1 repeats a first-only task away from the first place, slot 2 names a locked room, and
    // slots 3 and 4 ask for 13 pieces. The replacements keep the slot order, so the day still has
    // six tasks.
    for (std::size_t i : {1u, 2u, 3u, 4u}) EXPECT_EQ(data.DailyTasks[i].Name, "UseXBoosters") << i;
    EXPECT_EQ(data.DailyTasks[5].Name, "CollectXPuzzlePieces");
    ASSERT_TRUE(data.DailyTasks[5].Scene.has_value());

    // A player holding every part of the rooms: the puzzle task has nowhere to go.
    for (const auto& game : gameFlow->Games()) player->AddPartPuzzle(4095, game->Name);
    // 4095 has its twelve low bits set, one for each puzzle part, so the 12-piece task that found
    // a room above finds none now.
    const DailyTasksData later = generator->GetFirstTimeTasks();
    EXPECT_EQ(later.DailyTasks[5].Name, "UseXBoosters");
    // Sequences of a fixed length.
    EXPECT_EQ(generator->GenerateTasksForNextDay(std::nullopt).DailyTasksSequence.DaysCount, 4);
}

TEST_F(TasksGeneratorTest, PoolsWithNothingThatFitsEndWithoutTasksAndALog) {
    auto tasks = std::make_shared<BingoTasksConfig>();
    tasks->standardTasksInDayCount = 2;
    tasks->difficultTasksInDayCount = 1;
    tasks->minDaysCount = tasks->maxDaysCount = 1;
    // The only pool template is of an unknown kind, so neither the daily draw nor the replacement
    // of a rejected first task has anything to fall back on.
    tasks->standardTemplates = {Template("NoSuchKind", SceneType::Any, 1)};
    tasks->firstTasks = {{Template("ClaimBingoXTimes", SceneType::Specific, 1, false, "Atlantis")}};
    auto generator = Generator(tasks);

    // Has to exist before the generator is called, since the errors of both calls are read from
    // it.
    engine::LogCapture log;
    const DailyTasksData day = generator->GenerateTasksForNextDay(std::nullopt);
    EXPECT_TRUE(day.DailyTasks.empty());
    const DailyTasksData first = generator->GetFirstTimeTasks();
    EXPECT_TRUE(first.DailyTasks.empty());
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors()[0].find("[DAILY_TASK] FAILURE: CreateTasks"), std::string::npos);

    // Weights that never pick the buildable template end after a bounded number of draws.
    tasks->standardTemplates = {Template("NoSuchKind", SceneType::Any, 1), Template("UseXBoosters", SceneType::Any, 1)};
    // With weights 1 and 0 each draw lands on NoSuchKind, so a loop that waited for a buildable
    // template would not end.
    tasks->standardTemplates[1].Weight = 0;
    generator->SetConfig(tasks);
    EXPECT_TRUE(generator->GenerateTasksForNextDay(std::nullopt).DailyTasks.empty());
}

TEST_F(TasksGeneratorTest, ScenesForEachSceneType) {
    BingoScenesProvider provider(gameFlow, player);
    const std::int32_t unlocked = gameFlow->GetUnlockedGamesAmount(player->Experience().Level());
    // With no room unlocked, unlocked - 1 would be -1 and turn into a huge index in RoomScene.
    ASSERT_GE(unlocked, 1);
    std::optional<std::string> scene;
    // Success with an empty scene means that the task may be done in any room; a false return
    // means that it has no place at all.
    EXPECT_TRUE(provider.TryGetScene("", SceneType::Any, "ClaimBingoXTimes", 1, scene));
    EXPECT_FALSE(scene.has_value());
    EXPECT_TRUE(provider.TryGetScene("", SceneType::Last, "ClaimBingoXTimes", 1, scene));
    EXPECT_EQ(scene, RoomScene(unlocked - 1));
    EXPECT_TRUE(provider.TryGetScene(RoomScene(0), SceneType::Specific, "ClaimBingoXTimes", 1, scene));
    EXPECT_EQ(scene, RoomScene(0));
    EXPECT_FALSE(provider.TryGetScene("Atlantis", SceneType::Specific, "ClaimBingoXTimes", 1, scene));
    // Only the existence of the room is checked here, not which one is picked.
    EXPECT_TRUE(provider.TryGetScene("", SceneType::Previous, "ClaimBingoXTimes", 1, scene));
    ASSERT_TRUE(scene.has_value());
    EXPECT_NE(provider.GetGameByScene(*scene), nullptr);
    // An unknown scene type throws instead of returning false, so it is not mistaken for a room
    // that does not fit.
    EXPECT_THROW(provider.TryGetScene("", static_cast<SceneType>(7), "ClaimBingoXTimes", 1, scene), std::out_of_range);
}

}  // namespace
