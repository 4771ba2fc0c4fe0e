/*
 * Runs the daily tasks, the bonus wheel and the gift shop through loaded scenes, popups and
 * simulated taps, then compares what the player holds with what was shown. A shared fixture keeps
 * the player, popups and managers alive across scene loads, because the tests go on using the same
 * pointers after a load. Time moves forward by stepping frames, so a test acts, steps, and then
 * reads the result. Order matters: random seeds, tags and saved player data are set before the
 * step that reads them, and balances are noted before the action that pays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "backend/ManualTimeProvider.h"
#include "core/FormatUtility.h"
#include "core/InputManager.h"
#include "core/MathUtility.h"
#include "core/ScenesManager.h"
#include "core/config/RewardUtility.h"
#include "engine/World.h"
#include "engine/ui/Input.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "engine/window/Window.h"
#include "progression/BonusWheel.h"
#include "progression/DailyTasksManager.h"
#include "progression/DailyTasksPopups.h"
#include "progression/KittyGiftShopControllerBase.h"
#include "progression/ProgressionComponents.h"
#include "tests/game/RoundFixture.h"
#include "tests/progression/TasksFixture.h"
#include "tests/support/ProductScope.h"
#include "ui/GameCharacterProvider.h"

namespace {

using round_test::RoundTest;

// A real seeded round in the room's scene while the day's first task counts bingos, with the game's
// own popups.
class TaskFromRoundTest : public RoundTest {
protected:
    // The base SetUp comes first because the objects marked below are inherited from the round
    // fixture. The scenes manager and the clock are ready before a test body runs, while the tasks
    // manager waits for StartTasks.
    void SetUp() override {
        RoundTest::SetUp();
        RegisterProgressionComponents();
        // A scene load destroys objects that are not marked to survive it, and these are still
        // used afterwards. The list is typed as Component pointers because its entries have
        // different classes, and null entries are skipped.
        for (engine::Component* kept : std::initializer_list<engine::Component*>{
                 player, overlay, popups, audio, application, GameCharacterProvider::Instance()})
            if (kept) kept->gameObject().DontDestroyOnLoad();
        scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
        scenes->gameObject().DontDestroyOnLoad();
        clock = std::make_unique<ManualTimeProvider>(Start());
    }

    // Registers the room's scene with an empty builder, so loading it changes the current scene's
    // name without adding objects; the round itself is opened later by the test. It returns void
    // because the ASSERT macros need that.
    void EnterRoom() {
        const std::string name = Room()->Scene->Name;
        world->RegisterScene(name, [](engine::World&) {});
        engine::SceneManager::LoadSceneAsync(name);
        Step(kFrame);
        Step(kFrame);
        ASSERT_EQ(scenes->LoadedScene(), name);
        // The test raises this event by hand once the load has been confirmed, as Enter does for
        // the other scenes.
        scenes->LevelLoaded.Invoke();
    }

    // Gives the player two tasks, the first with the caller's goal, and starts a manager on them.
    // The data is stored on the player before Initialize receives that player. The returned
    // reference belongs to a component on a persistent object, so it stays usable across scene
    // loads.
    DailyTasksManager& StartTasks(std::int32_t bingosNeeded) {
        DailyTasksData data;
        data.DailyTasksSequence = DailyTasksSequence{0, 2, 3, 0, clock->GetUtcTime(), false, false};
        data.DailyTasks = {TaskInfo{"ClaimBingoXTimes", std::nullopt, 0, bingosNeeded, "Claim Bingo", false, false},
                           TaskInfo{"UseXBoosters", std::nullopt, 0, 3, "Use 3 boosters", false, false}};
        player->SetDailyTasks(data);
        manager = engine::GameObject::Create("DailyTasksManager")->AddComponent<DailyTasksManager>();
        manager->gameObject().DontDestroyOnLoad();
        // The manager receives plain pointers to the fixture's helper and clock, which the fixture
        // goes on owning.
        manager->Initialize(scenes, player, popups, GameContext::GameFlow(), *config, nullptr, &helper, clock.get(),
                            nullptr);
        return *manager;
    }

    // A missing object and a missing label both give "<missing>", so a wrong path shows up as a
    // readable mismatch instead of a null access.
    static std::string Text(engine::Component& root, const char* path) {
        engine::GameObject* o = root.gameObject().Find(path);
        auto* l = o ? o->GetComponent<engine::UILabel>() : nullptr;
        return l ? l->text() : "<missing>";
    }

    // Loads one of the game's scenes as the scene loader would and waits for its controller.
    template <class T>
    T* Enter(const std::string& name) {
        // The game's scenes are registered first, so that the gift shop's own registration below
        // comes after and is the one in force. Its builder runs during the load and hands over the
        // tags as they stand then, so a test must set them before calling Enter.
        RegisterProgressionScenes(*world);
        if (name == Scene::KittyGiftShop)
            // The same scene, reading the test's tags.
            world->RegisterScene(name, [this](engine::World&) {
                engine::GameObject* root = engine::Instantiate(engine::Template::Load("Screens/KittyGiftShop"), nullptr);
                if (auto* shop = root ? root->GetComponent<KittyGiftShopControllerBase>() : nullptr)
                    shop->tagConfigProvider = tags.get();
            });
        engine::SceneManager::LoadSceneAsync(name);
        // The frames let the load finish before the event is raised and the controller is looked
        // up. The result is null when the scene holds no such controller, so callers check it.
        for (int i = 0; i < 5; ++i) Step(kFrame);
        scenes->LevelLoaded.Invoke();
        return world->FindObjectOfType<T>();
    }
    // A tap on the middle of an object's widget.
    void Tap(engine::Component& root, const char* path) {
        // The tap goes through the input source at the widget's screen position rather than
        // calling a handler, so it also covers hit testing. Two frames pass before returning,
        // which lets callers check the effect at once.
        engine::GameObject* o = root.gameObject().Find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* widget = o->GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << path;
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Step(kFrame);
        Step(kFrame);
    }

    // The raw pointers here refer to components owned by their game objects; the clock is owned by
    // the fixture.
    ScenesManager* scenes = nullptr;
    std::unique_ptr<ManualTimeProvider> clock;
    tasks_test::RecordingHelper helper;
    // Null until StartTasks runs.
    DailyTasksManager* manager = nullptr;
};

TEST_F(TaskFromRoundTest, TheBingosOfASeededRoundCountAndTheFinishedTaskPaysWhenTheRewardsClose) {
    EnterRoom();
    DailyTasksController& tasks = *StartTasks(2).DailyTasksController();
    IDailyTask* task = tasks.CurrentTask();
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->Name(), "ClaimBingoXTimes");

    // Seeding before the room opens makes the random choices that follow repeat from run to run,
    // which the minimum of two bingos below relies on.
    MathUtility::SetSeed(11);
    OpenRoom();
    int bingos = 0;
    // An independent tally taken from the round's own event, to be compared with the task's
    // progress.
    engine::Subscription counted = controller->CardBingo.Add([&](auto, auto) { ++bingos; });
    std::vector<std::string> shown;
    engine::Ref<PopupController> last;
    // Listening starts before the round so the full order of popups is recorded. The latest popup
    // is also kept for the closing loop.
    engine::Subscription watch = popups->PopupShown.Add([&](PopupController& p) {
        shown.push_back(p.Path);
        last = &p;
    });
    StartRound(4, 0);
    PlayAlong();
    RunToRewards();
    // The goal is two, and progress is compared with the full tally: three bingos would have to
    // read as three, not be capped at two.
    ASSERT_GE(bingos, 2) << "the seeded round claims at least the goal";
    // Counted in the round, paid only once the round's rewards have been seen.
    EXPECT_EQ(task->CurrentValue(), bingos);
    EXPECT_FALSE(task->RewardWasCollected());
    EXPECT_EQ(tasks.TasksCount(), 2);
    const std::int64_t coins = player->Coins();

    // Each popup is closed as it comes up: the round's rewards, the level-up when the round brought
    // one, the completed task's card, its reward, until the list opens again.
    DailyTasksPopupController* list = nullptr;
    bool paid = false;
    // The frame limit turns a popup that never comes into a failed check on the list below instead
    // of an endless loop.
    for (int i = 0; i < 400 && !list; ++i) {
        Step(kFrame);
        PopupController* top = last.Get();
        if (!top) continue;
        // Cleared before the popup is hidden, because hiding it may show the next one at once and
        // set this again. Clearing it afterwards would lose that popup.
        last = nullptr;
        list = dynamic_cast<DailyTasksPopupController*>(top);
        if (list) break;
        // The popup's kind is worked out while it is still open, since it may be gone after
        // HidePopup.
        const bool rewards = dynamic_cast<RoundRewardsPopupController*>(top) != nullptr;
        if (auto* completed = dynamic_cast<DailyTaskCompletedPopupController*>(top)) {
            EXPECT_EQ(completed->Task().get(), task);
        }
        popups->HidePopup(top, false);
        if (rewards) {
            // Read straight after the hide with no frame between, so the payment has to happen as
            // the round's rewards close, before the completed card is dealt with.
            paid = task->RewardWasCollected();
            EXPECT_EQ(tasks.TasksCount(), 1);
            EXPECT_EQ(tasks.CurrentTask()->Name(), "UseXBoosters");
            EXPECT_GT(player->Coins(), coins);
        }
    }
    EXPECT_TRUE(paid);
    // The finished task stays in the saved list as entry 0, marked as collected. That is why the
    // list popup still shows two tasks although the count of remaining ones fell to one.
    EXPECT_EQ(player->DailyTasks()->DailyTasks[0].RewardWasCollected, true);
    EXPECT_EQ(player->DailyTasks()->DailyTasksSequence.CurrentValue, 1);
    EXPECT_EQ(helper.Count("daily_task_completion"), 1);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> tasksPopups;
    // The level-up popup is left out because it depends on how much the round earned; the order of
    // the task popups does not.
    for (const auto& path : shown)
        if (path.find("Progression/") != std::string::npos && path.find("NewLevel") == std::string::npos)
            tasksPopups.push_back(path);
    EXPECT_EQ(tasksPopups, (std::vector<std::string>{"Popups/Progression/DailyTaskCompleted", "Popups/Progression/Reward",
                                                     "Popups/Progression/DailyTasks"}));
    EXPECT_EQ(list->Tasks().size(), 2u);
    EXPECT_EQ(list->CurrentTask()->Name(), "UseXBoosters");
}

TEST_F(TaskFromRoundTest, TheBonusWheelSceneSpinsFromItsButtonAndPaysTheSectorUnderThePointer) {
    // One spin is granted before the scene loads, and the count must be back at zero after the
    // spin.
    player->DailyPrizes().Spins = 1;
    BonusWheelController* wheel = Enter<BonusWheelController>(Scene::BonusWheel);
    ASSERT_NE(wheel, nullptr);
    // Every sector shows its amount: the card price of the last unlocked room times its multiplier.
    const std::int32_t price = BonusWheelController::GetCardPrice(*GameContext::GameFlow(), *player);
    const auto& multipliers = config->DailyPrizeConfig()->Sectors;
    ASSERT_EQ(wheel->rouletSectorsUIControllers.size(), multipliers.size());
    // A sector whose rounded amount falls below the minimum shows the minimum instead.
    for (std::size_t i = 0; i < multipliers.size(); ++i)
        EXPECT_EQ(wheel->rouletSectorsUIControllers[i]->BingoChips(),
                  std::max(BonusWheelController::RoundValue(price * multipliers[i]), BonusWheelController::MIN_SECTOR_AMOUNT));
    EXPECT_FALSE(wheel->gameObject().Find("Result")->activeSelf());

    // Set just before the tap so the spin ends the same way in each run.
    MathUtility::SetSeed(5);
    const std::int64_t chips = player->Bingo();
    Tap(*wheel, "Wheel/Spin");
    ASSERT_TRUE(wheel->IsSpinning());
    for (int i = 0; i < 400 && wheel->IsSpinning(); ++i) Step(kFrame);
    ASSERT_FALSE(wheel->IsSpinning());
    RouletSectorUIController* won = wheel->GetClosesSector();
    // The angle wraps at 360, so the distance to the pointer is the shorter way round: 359.8 gives
    // 0.2 and passes, while 358 gives 2 and fails.
    const float angle = won->GetAngle();
    EXPECT_LT(std::min(angle, 360 - angle), 0.5f);
    EXPECT_EQ(wheel->BingoChipsWon(), won->BingoChips());
    // The chips are already on the player here, before Collect is tapped; the later popup only
    // displays them.
    EXPECT_EQ(player->Bingo(), chips + won->BingoChips());
    EXPECT_EQ(player->DailyPrizes().Spins, 0);
    Step(kFrame);
    EXPECT_TRUE(wheel->gameObject().Find("Result")->activeSelf());

    // Collect shows the prize; closing it ends the visit.
    Tap(*wheel, "Result/Collect");
    auto* prize = popups->FindPopup<BonusWheelRewardPopupController>();
    ASSERT_NE(prize, nullptr);
    EXPECT_EQ(RewardUtility::GetBingoChips(prize->Reward()), won->BingoChips());
    EXPECT_EQ(Text(*prize, "Window/Reward/Bingos/Label"), FormatUtility::FormatWithThousandsSeparator(won->BingoChips()));
    // Counted while the prize is still open, so the one extra event must come from closing it.
    const int sent = analytics->Count("bonus_wheel");
    popups->HidePopup(prize, false);
    Step(kFrame);
    EXPECT_EQ(analytics->Count("bonus_wheel"), sent + 1);
}

// Each product loads its own skin of the two scenes: the second one's wheel marks the days with its
// own view, and its gift shop shows the prize through its reward view.
TEST_F(TaskFromRoundTest, EachProductLoadsItsOwnWheelAndGiftShop) {
    for (const ProductInfo* product : {&Product::Classic(), &Product::Verdane()}) {
        SCOPED_TRACE(product->bundleIdentifier);
        // The product is switched before the scenes are registered, and they are registered again
        // on each pass so that they follow it.
        testsupport::ProductScope scope(*product);
        const bool verdane = product == &Product::Verdane();
        RegisterProgressionScenes(*world);
        // The gift shop is loaded last, so it is the current scene when its controller is looked
        // up. The wheel is loaded again further down for its own checks.
        for (const char* name : {Scene::BonusWheel, Scene::KittyGiftShop}) {
            engine::SceneManager::LoadSceneAsync(name);
            for (int i = 0; i < 5; ++i) Step(kFrame);
            ASSERT_EQ(scenes->LoadedScene(), name);
        }
        auto* shop = world->FindObjectOfType<KittyGiftShopControllerBase>();
        ASSERT_NE(shop, nullptr);
        // The two checks are opposites: each product must have its own controller and must not
        // have the other's.
        EXPECT_EQ(dynamic_cast<KittyGiftShopControllerVerdane*>(shop) != nullptr, verdane);
        EXPECT_EQ(dynamic_cast<KittyGiftShopController*>(shop) != nullptr, !verdane);
        engine::SceneManager::LoadSceneAsync(Scene::BonusWheel);
        for (int i = 0; i < 5; ++i) Step(kFrame);
        EXPECT_EQ(world->FindObjectOfType<VerdaneDaysView>() != nullptr, verdane);
        EXPECT_EQ(world->FindObjectOfType<ClassicDaysView>() != nullptr, !verdane);
    }
}

TEST_F(TaskFromRoundTest, TheKittyGiftShopSceneOpensThreeTappedBoxesAndPaysThem) {
    auto* shop = Enter<KittyGiftShopControllerBase>(Scene::KittyGiftShop);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->boxes.size(), 6u);
    const std::int64_t coins = player->Coins();
    const std::int64_t chips = player->Bingo();
    // Five taps open three boxes: box 0 makes one, box 3 two, the second tap on box 3 changes
    // nothing, box 5 makes three, and box 1 comes too late.
    for (const char* box : {"Boxes/Box0/Lid", "Boxes/Box3/Lid", "Boxes/Box3/Lid", "Boxes/Box5/Lid", "Boxes/Box1/Lid"})
        Tap(*shop, box);
    EXPECT_EQ(shop->OpenedBoxesCount(), 3);
    EXPECT_TRUE(shop->boxes[0]->IsOpened);
    EXPECT_FALSE(shop->boxes[1]->IsOpened);
    // The opened boxes lose their lids; the others are revealed at the end.
    EXPECT_FALSE(shop->gameObject().Find("Boxes/Box0/Lid")->activeSelf());
    // These frames give the ending time to reveal the remaining boxes and pay out.
    for (int i = 0; i < 16; ++i) Step(kFrame);
    ASSERT_TRUE(shop->IsRewarded());
    EXPECT_FALSE(shop->gameObject().Find("Boxes/Box1/Lid")->activeSelf());
    EXPECT_TRUE(shop->gameObject().Find("Result")->activeSelf());
    EXPECT_EQ(player->Coins(), coins + shop->Coins());
    EXPECT_EQ(player->Bingo(), chips + shop->Bingo());
    // The winnings come from the three opened boxes alone; what the revealed ones held is not
    // paid.
    EXPECT_EQ(shop->Coins() + shop->Bingo(),
              shop->boxes[0]->RewardCount + shop->boxes[3]->RewardCount + shop->boxes[5]->RewardCount);
}

// A short "kitty_shop" list leaves empty boxes that never open: the game still ends once every box
// that holds something is open (at once when none does), Collect shows, and the back key leaves.
TEST_F(TaskFromRoundTest, AKittyGiftShopWithAShortListReachesItsEndAndTheBackKeyLeaves) {
    // Handles the back key, and is kept because the loop loads the scene three times.
    auto* input = engine::GameObject::Create("InputManager")->AddComponent<InputManager>();
    input->gameObject().DontDestroyOnLoad();
    const Json entries = Json::parse(R"([{"Reward": 1, "Multiplier": 1}, {"Reward": 6, "Multiplier": 2}])");
    // Takes the first 0, 1 or 2 entries of the list, so the shop is tried empty, with one filled
    // box and with two.
    for (std::size_t count : {0u, 1u, 2u}) {
        SCOPED_TRACE(count);
        tags->SetObjectByTag("kitty_shop", Json(std::vector<Json>(entries.begin(), entries.begin() + count)));
        auto* shop = Enter<KittyGiftShopControllerBase>(Scene::KittyGiftShop);
        ASSERT_NE(shop, nullptr);
        ASSERT_EQ(shop->boxes.size(), 6u);
        ASSERT_EQ(shop->BoxesToOpen(), static_cast<std::int32_t>(count));
        const std::int64_t coins = player->Coins();
        const std::int64_t chips = player->Bingo();
        // Every lid is tapped; only the boxes that hold something open.
        for (const char* box : {"Boxes/Box0/Lid", "Boxes/Box1/Lid", "Boxes/Box2/Lid", "Boxes/Box3/Lid",
                                "Boxes/Box4/Lid", "Boxes/Box5/Lid"})
            if (shop->gameObject().Find(box)->activeInHierarchy()) Tap(*shop, box);
        // Lids that the ending had already hidden were skipped above, since an inactive object
        // cannot be tapped.
        EXPECT_EQ(shop->OpenedBoxesCount(), static_cast<std::int32_t>(count));
        for (int i = 0; i < 16; ++i) Step(kFrame);
        ASSERT_TRUE(shop->IsRewarded());
        EXPECT_TRUE(shop->gameObject().Find("Result/Collect")->activeInHierarchy());
        EXPECT_EQ(player->Coins(), coins + shop->Coins());
        EXPECT_EQ(player->Bingo(), chips + shop->Bingo());
        // The first entry pays coins and the second pays chips: a count of 0 gives neither, 1
        // gives coins only, and 2 gives both.
        EXPECT_EQ(shop->Coins() > 0, count >= 1);
        EXPECT_EQ(shop->Bingo() > 0, count >= 2);
        // Pictures are saved only when the variable names a folder and an offscreen painter can be
        // made; otherwise the test runs on without them.
        if (const char* keep = std::getenv("BINGO_SCREENSHOTS"); keep && *keep)
            if (auto painter = engine::Painter::CreateOffscreen(1280, 720)) {
                painter->Paint(engine::UISystem::Get().BuildDrawList());
                EXPECT_TRUE(painter->SavePng(std::string(keep) + "/kitty-gift-shop-" + std::to_string(count) + ".png"));
            }

        // No room was unlocked and none was played: the back key leaves for the lobby.
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
        Step(kFrame);
        EXPECT_TRUE(scenes->IsLoading());
        EXPECT_EQ(scenes->LastLobby(), Scene::Lobby);
        // Lets the move to the lobby finish, within ten frames, before the next pass loads the
        // shop again.
        for (int i = 0; i < 10 && scenes->IsLoading(); ++i) Step(kFrame);
    }
}

}  // namespace
