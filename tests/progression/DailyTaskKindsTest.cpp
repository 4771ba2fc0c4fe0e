/*
 * Checks how daily tasks are made from names and records, and how each kind turns game events into
 * progress. Tasks come from a factory, are started, and are then fed through a round controller's
 * events, changes to the player's balance, puzzles and levels, or closing popups. Reaching the
 * goal and being completed are separate steps for the kinds tested here with a popup: the value
 * grows first, and the closing of the right popup completes the task. Fake cards and controllers
 * near the end supply the progress that exotic and multi-bingo tasks read.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "core/Constants.h"
#include "game/variants/ProgressData.h"
#include "progression/DailyTask.h"
#include "progression/ProgressionPopups.h"
#include "progression/TasksFactory.h"
#include "tests/progression/TasksFixture.h"

using namespace tasks_test;

namespace {

class DailyTaskKindsTest : public TasksTest {
protected:
    // Builds a task through the same record path that TryCreateTask offers for saved data. An
    // empty scene leaves the record's Scene unset, so the task is not tied to one room. The
    // factory is local and already gone when the caller uses the task.
    std::unique_ptr<IDailyTask> Make(const std::string& name, std::int32_t needed, const std::string& scene = "",
                                     std::int32_t current = 0) {
        DailyTasksFactory factory(Services());
        TaskInfo info;
        info.Name = name;
        info.NeededValue = needed;
        info.CurrentValue = current;
        if (!scene.empty()) info.Scene = scene;
        std::unique_ptr<IDailyTask> task;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one. After a failure the caller may receive a null task.
        EXPECT_TRUE(factory.TryCreateTask(info, task)) << name;
        return task;
    }
};

TEST_F(DailyTaskKindsTest, TheFactoryKnowsEveryNameInOrderAndGivesRecordsBack) {
    DailyTasksFactory factory(Services());
    const auto names = factory.GetAvailableTasks();
    // The size and the names at the front, at index 22 and at the back pin the order, so inserting
    // or moving a name shows up here.
    ASSERT_EQ(names.size(), 69u);
    EXPECT_EQ(names.front(), "Empty");
    EXPECT_EQ(names[22], "ClaimBingoWithoutBoostersInRound");
    EXPECT_EQ(names.back(), "PharaohsTreasureClaimMegaBingoXTimes");
    for (const auto& name : names) {
        std::unique_ptr<DailyTask> task = factory.MakeTask(name);
        EXPECT_NE(task, nullptr) << name;
    }

    struct Case {
        const char* name;
        std::int32_t current, needed;
        bool collected;
        TaskState state;
    };
    // The state follows from value, goal and the collected flag: 15 of 15 is Reward until it is
    // collected and Completed afterwards, while 3 of 15 is Locked.
    const Case cases[] = {
        {"ClaimBingoXTimes", 15, 15, false, TaskState::Reward},
        {"ClaimBingoXTimes", 15, 15, true, TaskState::Completed},
        {"EarnXCoins", 3, 15, false, TaskState::Locked},
    };
    for (const Case& c : cases) {
        TaskInfo info{c.name, RoomScene(1), c.current, c.needed, "Claim {WildCell}", true, c.collected};
        std::unique_ptr<IDailyTask> task;
        ASSERT_TRUE(factory.TryCreateTask(info, task));
        EXPECT_EQ(task->GetState(), c.state) << c.name;
        // Compares the whole record, so a field lost on the way into the task or back out fails
        // here.
        EXPECT_EQ(factory.ToTaskInfo(*task), info);
    }

    // The pattern variant is the same kind with the pattern requirement.
    auto pattern = factory.MakeTask("ClaimBingoWithPatternXTimes");
    auto plain = factory.MakeTask("ClaimBingoXTimes");
    ASSERT_TRUE(dynamic_cast<ClaimBingoXTimes*>(pattern.get()) && dynamic_cast<ClaimBingoXTimes*>(plain.get()));
    EXPECT_TRUE(dynamic_cast<ClaimBingoXTimes*>(pattern.get())->RequirePatternMode());
    EXPECT_FALSE(dynamic_cast<ClaimBingoXTimes*>(plain.get())->RequirePatternMode());
    auto cats = factory.MakeTask("CatShowClaimBingoWithBrownCatXTimes");
    auto* exotic = dynamic_cast<ExoticGameProgress*>(cats.get());
    ASSERT_NE(exotic, nullptr);
    EXPECT_EQ(exotic->ProgressIndex(), 2);
    EXPECT_TRUE(exotic->OnlyFullSteps());

    // Each exotic game's tasks are of that game's kind.
    struct Exotic {
        const char* name;
        // A reference is enough, since type_info objects live until the program ends.
        const std::type_info& kind;
        ExoticProgressGame game;
        std::int32_t slot;
        bool wholeSteps;
    };
    const Exotic exotics[] = {
        {"BabyBoomDeliverXBabies", typeid(ExoticAIGameProgress), ExoticProgressGame::AI, -1, false},
        {"MyLittleChameleonCollectXRedFlowers", typeid(ExoticAIGameProgress), ExoticProgressGame::AI, 1, false},
        {"CatShowClaimBingoWithBrownCatXTimes", typeid(ExoticUpgradeGameProgress), ExoticProgressGame::Upgrade, 2, true},
        {"BeeGardenCollectXHoneyJars", typeid(ExoticUpgradeGameProgress), ExoticProgressGame::Upgrade, -1, true},
        {"GiraffeFamilyGrowXGiraffes", typeid(ExoticTwoColumnsGameProgress), ExoticProgressGame::TwoColumns, -1, true},
        {"HappyFlightVisitXCities", typeid(ExoticHappyFlightGameProgress), ExoticProgressGame::HappyFlight, 0, false},
    };
    for (const Exotic& e : exotics) {
        auto made = factory.MakeTask(e.name);
        // Must stop the test on null, because the next line dereferences the pointer.
        ASSERT_NE(made, nullptr) << e.name;
        // typeid compares the exact dynamic class; a dynamic_cast would also accept a class
        // derived from the expected one.
        EXPECT_EQ(typeid(*made), e.kind) << e.name;
        auto* progress = dynamic_cast<ExoticGameProgress*>(made.get());
        ASSERT_NE(progress, nullptr) << e.name;
        EXPECT_EQ(progress->Game(), e.game) << e.name;
        EXPECT_EQ(progress->ProgressIndex(), e.slot) << e.name;
        EXPECT_EQ(progress->OnlyFullSteps(), e.wholeSteps) << e.name;
    }
}

TEST_F(DailyTaskKindsTest, UnknownNamesAndMissingRoomsAreRefused) {
    DailyTasksFactory factory(Services());
    std::unique_ptr<IDailyTask> task;
    // Differs from a known name only in letter case, so names are matched case-sensitively.
    EXPECT_FALSE(factory.TryCreateTask(TaskInfo{"claimbingoxtimes", std::nullopt, 0, 1, std::nullopt, false, false}, task));
    // The name is known here, but its scene belongs to no room, which is enough for a refusal.
    EXPECT_FALSE(factory.TryCreateTask(TaskInfo{"ClaimBingoXTimes", "Atlantis", 0, 1, std::nullopt, false, false}, task));
    EXPECT_EQ(task, nullptr);
}

TEST_F(DailyTaskKindsTest, RoomPicturesFollowTheSkin) {
    auto exotic = gameFlow->ExoticGames().at(0);
    auto classic = gameFlow->Games().at(0);
    struct Case {
        bool verdane;
        std::string scene;
        std::string url, prefab;
        float scale;
        engine::Vector3 position;
    };
    // A game may come without a portal; the expected address is then empty.
    const std::string classicUrl = classic->Portal ? classic->Portal->Url : "";
    const std::string lobbyPortal = exotic->LobbyPortal ? exotic->LobbyPortal->Url : "";
    const std::string exoticPortal = exotic->Portal ? exotic->Portal->Url : "";
    // Without a scene both skins give no picture and scale 0.55. A classic room shows its own
    // portal in both, at 0.55 or 0.5. An exotic room differs more: the default skin takes the
    // lobby portal at 1.3, moved down by 40, and the other skin takes the ordinary portal at 0.6
    // without an offset.
    const Case cases[] = {
        {false, "", "", "", 0.55f, {0, 0, 0}},
        {true, "", "", "", 0.55f, {0, 0, 0}},
        {false, classic->Scene->Name, classicUrl, "Portal", 0.55f, {0, 0, 0}},
        {false, exotic->Scene->Name, lobbyPortal, "LobbyPortal", 1.3f, {0, -40, 0}},
        {true, classic->Scene->Name, classicUrl, "Portal", 0.5f, {0, 0, 0}},
        {true, exotic->Scene->Name, exoticPortal, "Portal", 0.6f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TasksFactory> factory;
        if (c.verdane)
            factory = std::make_unique<DailyTasksFactoryVerdane>(Services());
        else
            factory = std::make_unique<DailyTasksFactory>(Services());
        std::unique_ptr<IDailyTask> task;
        TaskInfo info{"Empty", std::nullopt, 0, 1, std::nullopt, false, false};
        // An unset scene and an empty scene name are different records, so the empty case leaves
        // the field alone.
        if (!c.scene.empty()) info.Scene = c.scene;
        ASSERT_TRUE(factory->TryCreateTask(info, task)) << c.scene;
        EXPECT_EQ(task->IconAssetBundleUrl(), c.url) << c.scene << c.verdane;
        EXPECT_EQ(task->IconPrefabName(), c.prefab) << c.scene << c.verdane;
        EXPECT_FLOAT_EQ(task->IconScale(), c.scale) << c.scene << c.verdane;
        EXPECT_EQ(task->IconPosition(), c.position) << c.scene << c.verdane;
    }
}

// Each round kind with the events of one round, the counts they must reach.
TEST_F(DailyTaskKindsTest, RoundKindsCountTheirEvents) {
    EnterScene(RoomScene());
    struct Case {
        const char* name;
        std::int32_t expected;
    };
    // The round below has four bingos at places 1, 5, 3 and 6, two power-ups and two chests.
    // Places 1, 5 and 3 make three for fifth place or better, and one is first place. The "in one
    // round" kinds count the round once, so four bingos give 1 and not 2 for the pair kind. The
    // power-ups void the kind without boosters, and the pattern kind stays at 0 because no pattern
    // mode is selected.
    const Case cases[] = {
        {"ClaimBingoXTimes", 4},
        {"ClaimBingo3TimesInOneRound", 1},
        {"ClaimBingo2TimesInOneRound", 1},
        {"Claim5PlaceOrBetterBingoXTimes", 3},
        {"Claim1PlaceOrBetterBingoXTimes", 1},
        {"ClaimBingoWithoutBoostersInRound", 0},
        {"UseXBoosters", 2},
        {"UseXWildBoosters", 1},
        {"UseXDoubleWildBoosters", 1},
        {"UseXChestBoosters", 0},
        {"CollectXChests", 2},
        {"ClaimBingoWithPatternXTimes", 0},
    };
    for (const Case& c : cases) {
        auto& controller = OpenController();
        // A goal of 100 is out of reach, so the counts are compared without completion coming into
        // play.
        auto task = Make(c.name, 100);
        task->Start();
        controller.RoundStarted.Invoke();
        // The second argument is the place that the "or better" kinds compare; the first is the
        // card.
        controller.CardBingo.Invoke(0, 1);
        controller.CardBingo.Invoke(1, 5);
        controller.PowerUpWasUsed.Invoke(PowerUpType::WildCell);
        controller.CardBingo.Invoke(0, 3);
        controller.ChestCollected.Invoke();
        controller.PowerUpWasUsed.Invoke(PowerUpType::DoubleWildCell);
        controller.ChestCollected.Invoke();
        controller.CardBingo.Invoke(2, 6);
        controller.RoundFinished.Invoke();
        EXPECT_EQ(task->CurrentValue(), c.expected) << c.name;
        task->Stop();
        // Each case gets its own controller, so the old one has to go before the next is opened.
        engine::DestroyImmediate(&controller.gameObject());
    }
}

TEST_F(DailyTaskKindsTest, BingosWithoutBoostersAndPatternRounds) {
    EnterScene(RoomScene());
    auto& controller = OpenController();
    auto clean = Make("ClaimBingoWithoutBoostersInRound", 100);
    auto pattern = Make("ClaimBingoWithPatternXTimes", 100);
    clean->Start();
    pattern->Start();
    // Two bingos in a clean round count at its end.
    controller.RoundStarted.Invoke();
    controller.CardBingo.Invoke(0, 1);
    controller.CardBingo.Invoke(0, 2);
    // Still 0 during the round, since a power-up used later could void these bingos.
    EXPECT_EQ(clean->CurrentValue(), 0);
    controller.RoundFinished.Invoke();
    EXPECT_EQ(clean->CurrentValue(), 2);
    // Two bingos, a power-up, one more: nothing.
    controller.SelectedMode = PatternsMode::Special;
    // The mode is already set when the round starts. The first round ran without it, so its two
    // bingos do not appear in the pattern count below.
    controller.RoundStarted.Invoke();
    controller.CardBingo.Invoke(0, 1);
    controller.CardBingo.Invoke(0, 2);
    // One power-up voids the whole round for the clean task, including the two bingos claimed
    // before it.
    controller.PowerUpWasUsed.Invoke(PowerUpType::ChestCell);
    controller.CardBingo.Invoke(0, 3);
    controller.RoundFinished.Invoke();
    EXPECT_EQ(clean->CurrentValue(), 2);
    // The pattern task does not mind power-ups and counts the three bingos of this round.
    EXPECT_EQ(pattern->CurrentValue(), 3);
}

TEST_F(DailyTaskKindsTest, RoundTasksCompleteWhenTheRoundRewardsClose) {
    EnterScene(RoomScene());
    auto task = Make("ClaimBingoXTimes", 2);
    int changes = 0;
    auto sub = task->Changed().Add([&](IDailyTask&) { ++changes; });
    task->Start();
    // The controller arrives after the task started.
    auto& controller = OpenController();
    controller.CardBingo.Invoke(0, 1);
    controller.CardBingo.Invoke(0, 2);
    controller.CardBingo.Invoke(0, 3);
    // The value is not capped at the goal of 2, and passing the goal does not complete the task by
    // itself.
    EXPECT_EQ(task->CurrentValue(), 3);
    EXPECT_FALSE(task->IsCompleted());
    // Another popup closing does nothing.
    auto* other = engine::GameObject::Create("Other")->AddComponent<NewLevelPopupController>();
    popupsManager->OnPopupHidden(*other);
    EXPECT_FALSE(task->IsCompleted());
    CloseRoundRewards();
    EXPECT_TRUE(task->IsCompleted());
    EXPECT_EQ(task->GetState(), TaskState::Reward);
    // Three bingos and the completion make four notifications; the popup that did nothing added
    // none.
    EXPECT_EQ(changes, 4);
}

TEST_F(DailyTaskKindsTest, ATaskCountsOnlyInItsRoomAndADestroyedControllerLeavesNothingBehind) {
    auto task = Make("CollectXChests", 10, RoomScene(1));
    // Started before its room is entered, so the task has to pick up the controller when one
    // appears later.
    task->Start();
    EnterScene(RoomScene(0));
    // A pointer, because the controller is destroyed and opened anew several times in this test.
    auto* controller = &OpenController();
    controller->ChestCollected.Invoke();
    EXPECT_EQ(task->CurrentValue(), 0);
    engine::DestroyImmediate(&controller->gameObject());

    EnterScene(RoomScene(1));
    controller = &OpenController();
    controller->ChestCollected.Invoke();
    EXPECT_EQ(task->CurrentValue(), 1);
    // The room ends while the task still runs; stopping afterwards touches nothing of it.
    engine::DestroyImmediate(&controller->gameObject());
    task->Stop();
    // This controller opens in the task's own room, so it is the stop and not the scene that keeps
    // the count at 1.
    controller = &OpenController();
    controller->ChestCollected.Invoke();
    EXPECT_EQ(task->CurrentValue(), 1);
}

TEST_F(DailyTaskKindsTest, CoinsCountInTheRoomAndOutsideRoomsButNotElsewhereNorFromTheServer) {
    auto task = Make("EarnXCoins", 500, RoomScene(0));
    EnterScene("BingoLobby");
    task->Start();
    player->AddCoins(100, std::nullopt, false);
    EXPECT_EQ(task->CurrentValue(), 100);
    // Coins earned in another room do not count, yet they move the balance the task compares with.
    // The next 50 coins therefore bring the count from 100 to 150 and not to 1150.
    EnterScene(RoomScene(1));
    player->AddCoins(1000, std::nullopt, false);
    EXPECT_EQ(task->CurrentValue(), 100);
    EnterScene(RoomScene(0));
    player->AddCoins(50, std::nullopt, false);
    EXPECT_EQ(task->CurrentValue(), 150);
    // Spending lowers the balance but never the count.
    player->SetCoins(player->Coins() - 30);
    EXPECT_EQ(task->CurrentValue(), 150);

    // Server data counts nothing and moves the remembered balance.
    auto snapshot = player->ToData();
    snapshot->SetCoins(player->Coins() + 5000);
    player->SetValues(*snapshot);
    EXPECT_EQ(task->CurrentValue(), 150);
    // Measured from the balance the server data left behind: 150 + 400 = 550. Had the 5000 not
    // moved that balance, they would be counted here as well.
    player->AddCoins(400, std::nullopt, false);
    EXPECT_EQ(task->CurrentValue(), 550);
    // The goal of 500 is passed, but the task still waits for a popup to close.
    EXPECT_FALSE(task->IsCompleted());
    // A level-up popup closing outside a scene load completes it.
    auto* levelUp = engine::GameObject::Create("NewLevel")->AddComponent<NewLevelPopupController>();
    popupsManager->OnPopupHidden(*levelUp);
    EXPECT_TRUE(task->IsCompleted());
}

TEST_F(DailyTaskKindsTest, PuzzleKindsCountPartsAndCompletedSets) {
    EnterScene("BingoLobby");
    auto pieces = Make("CollectXPuzzlePieces", 100);
    auto sets = Make("CollectFullPuzzleSet", 100);
    pieces->Start();
    sets->Start();
    const std::string a = gameFlow->Games().at(0)->Name;
    const std::string b = gameFlow->Games().at(1)->Name;
    // Each set bit is one puzzle part: 0b111 holds three, and 4095 holds all twelve bits of a full
    // set.
    player->AddPartPuzzle(0b111, a);
    player->AddPartPuzzle(4095, b);
    EXPECT_EQ(pieces->CurrentValue(), 3 + 12);
    EXPECT_EQ(sets->CurrentValue(), 1);
    // A cleared set does not lower the count.
    player->ClearProgressForGames({b});
    // This game already owns the three parts from 0b111, so the full mask adds nine new ones: 15 +
    // 9 = 24. It also completes the second set.
    player->AddPartPuzzle(4095, a);
    EXPECT_EQ(sets->CurrentValue(), 2);
    EXPECT_EQ(pieces->CurrentValue(), 15 + 9);
}

TEST_F(DailyTaskKindsTest, LevelUpCountsBothTracksAndWaitsForItsPopupOutsideALoad) {
    EnterScene(RoomScene());
    auto task = Make("LevelUp", 2);
    task->Start();
    // The ordinary level and the VIP level each add one, which together reach the goal of 2.
    player->Experience().SetLevel(player->Experience().Level() + 1);
    player->Experience().SetLevelVIP(player->Experience().LevelVIP() + 1);
    EXPECT_EQ(task->CurrentValue(), 2);
    // The round rewards popup completes the bingo kinds but not this one, even though its goal is
    // reached.
    CloseRoundRewards();
    EXPECT_FALSE(task->IsCompleted());
    auto* popup = engine::GameObject::Create("NewLevel")->AddComponent<NewLevelPopupController>();
    popupsManager->OnPopupHidden(*popup);
    EXPECT_TRUE(task->IsCompleted());
}

TEST_F(DailyTaskKindsTest, AGoalOfZeroCompletesAtTheStart) {
    auto task = Make("CollectXChests", 0);
    // The value 0 already meets a goal of 0, so neither a room nor an event nor a popup is needed.
    task->Start();
    EXPECT_TRUE(task->IsCompleted());
}

// A progress game's card and controller.
class FakeProgressData : public IProgressData {
public:
    std::vector<std::uint8_t> progress = {0, 0, 0, 0};
    // Three points make one whole step: progress 2 is worth none, while 3 and 5 are worth one.
    std::uint8_t steps = 3;
    std::uint8_t StepsForProgress() const override { return steps; }
    const std::vector<std::uint8_t>& Progress() const override { return progress; }
    // From here on the overrides only satisfy the interface; the tests write the progress
    // directly.
    bool DaubCell(std::uint8_t, std::uint8_t&) override { return false; }
    void StartRound(const CardData&) override {}
    int GetBingoProgressIndex() override { return 0; }
    bool IsBingo() const override { return false; }
    bool IsBingo(int) const override { return false; }
    void Clear() override {}
};

class FakeCard : public IExoticProgressCard {
public:
    engine::Event<> finished;
    ProgressDataPtr data = std::make_shared<FakeProgressData>();
    engine::Event<>& AnimationFinished() override { return finished; }
    const ProgressDataPtr& ProgressData() const override { return data; }
    // The cast holds as long as data keeps the FakeProgressData it was created with; putting
    // another type there would make it undefined.
    FakeProgressData& Data() { return static_cast<FakeProgressData&>(*data); }
};

// Joins the ordinary round events with the progress interface, so that a task can find both on one
// component.
class FakeUpgradeController : public FakeRoundController, public IExoticProgressGameController {
public:
    FakeCard card;
    ExoticProgressGame ProgressGame() const override { return ExoticProgressGame::Upgrade; }
    // Hands out the address of a member, which is valid only while this controller lives.
    std::vector<IExoticProgressCard*> ProgressCards() override { return {&card}; }
};

class FakeMultiBingoController : public FakeRoundController, public IMultiBingoGame {
public:
    std::map<std::uint8_t, std::int32_t> counts;
    // A card without an entry has no bingos. The method is const, so it uses at() after the check,
    // as operator[] could insert.
    std::int32_t BingoCountOnCard(std::uint8_t card) const override { return counts.count(card) ? counts.at(card) : 0; }
};

TEST_F(DailyTaskKindsTest, ExoticProgressCountsGrowthInWholeStepsOrRawValues) {
    EnterScene(RoomScene());
    auto& controller = OpenController<FakeUpgradeController>();
    auto whole = Make("CatShowClaimBingoWithWhiteCatXTimes", 100);  // slot 0, whole steps
    auto raw = Make("CatShowCollectXCats", 100);                   // every slot, raw
    whole->Start();
    raw->Start();
    // Starting the round sets the starting point, here four zeros.
    controller.RoundStarted.Invoke();
    FakeProgressData& data = controller.card.Data();
    // Slot 0 holds 2 of 3 points, so there is no whole step yet; the raw task adds up the slots, 2
    // + 1 = 3.
    data.progress = {2, 1, 0, 0};
    controller.card.finished.Invoke();
    EXPECT_EQ(whole->CurrentValue(), 0);
    EXPECT_EQ(raw->CurrentValue(), 3);
    data.progress = {3, 1, 0, 0};
    controller.card.finished.Invoke();
    EXPECT_EQ(whole->CurrentValue(), 1);
    EXPECT_EQ(raw->CurrentValue(), 4);
    // Five points are still one whole step, while the raw count rises by 2 to reach 6.
    data.progress = {5, 1, 0, 0};
    controller.card.finished.Invoke();
    EXPECT_EQ(whole->CurrentValue(), 1);
    // A new round counts from the card's new progress.
    controller.RoundStarted.Invoke();
    // Slot 0 falls from 5 to 3, but the new round measures from zero. The raw count becomes 6 + 3
    // = 9 and the whole steps 1 + 1 = 2.
    data.progress = {3, 0, 0, 0};
    controller.card.finished.Invoke();
    EXPECT_EQ(whole->CurrentValue(), 2);
    EXPECT_EQ(raw->CurrentValue(), 9);
    // A task of another exotic game ignores this one.
    auto flight = Make("HappyFlightVisitXCities", 100);
    flight->Start();
    controller.RoundStarted.Invoke();
    controller.card.finished.Invoke();
    EXPECT_EQ(flight->CurrentValue(), 0);
}

TEST_F(DailyTaskKindsTest, MultiBingoCountsCardsReachingTheirCount) {
    EnterScene(RoomScene());
    auto& controller = OpenController<FakeMultiBingoController>();
    auto doubles = Make("PharaohsTreasureClaimDoubleBingoXTimes", 100);
    doubles->Start();
    // The count is set before the event, because the task looks it up when the bingo arrives.
    controller.counts[0] = 1;
    controller.CardBingo.Invoke(0, 1);
    controller.counts[0] = 2;
    controller.CardBingo.Invoke(0, 2);
    // This card goes straight to three, which is not a double: the count must be exactly two, so
    // the total stays at 1.
    controller.counts[1] = 3;
    controller.CardBingo.Invoke(1, 3);
    EXPECT_EQ(doubles->CurrentValue(), 1);
    // A classic controller is never bound.
    engine::DestroyImmediate(&controller.gameObject());
    auto task = Make("PharaohsTreasureClaimTripleBingoXTimes", 100);
    task->Start();
    // This controller does not implement IMultiBingoGame, so the task has nowhere to read a card's
    // count from.
    auto& classic = OpenController();
    classic.CardBingo.Invoke(0, 1);
    EXPECT_EQ(task->CurrentValue(), 0);
}

}  // namespace
