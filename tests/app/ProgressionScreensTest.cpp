#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "StartUpFixture.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/DailyPrizeConfig.h"
#include "core/config/GameFlow.h"
#include "engine/ui/UILabel.h"
#include "engine/window/Window.h"
#include "player/Player.h"
#include "progression/BonusWheel.h"
#include "progression/BonusWheelEntry.h"
#include "progression/DailyTasksManager.h"
#include "progression/DailyTasksPopupViews.h"
#include "progression/DailyTasksPopups.h"
#include "progression/KittyGiftShopControllerBase.h"
#include "progression/TaskView.h"
#include "server/BackendServer.h"
#include "services/playfab/PlayFabClient.h"
#include "ui/PopupsManager.h"

namespace {

// The progression screens as a player meets them after a headless launch: the wheel, the lobby's spin
// button, the daily tasks and their promotion, in both products.
class ProgressionScreensTest : public StartUpTest {
protected:
    ~ProgressionScreensTest() override {
        services::PlayFabClient::DefaultInstance()->SetServerUrl("");
        BonusWheelController::freeSpin = false;
    }

    static bool SceneReady(const std::string& scene) {
        ScenesManager* scenes = ScenesManager::Instance();
        return scenes && scenes->LoadedScene() == scene && !scenes->IsLoading() &&
               !LoadingScreen::Instance()->IsShowing();
    }
    void Ready(const std::string& scene) {
        ASSERT_TRUE(Until([scene] { return SceneReady(scene); })) << scene;
        Frames(2);
    }
    // A player past the tutorial and the welcome hints, so the lobby opens on its own screen.
    static void SeasonedPlayer() {
        Player::Instance()->Statistic().SetTutorialCompleted(true);
        Player::Instance()->Statistic().SetGotFreeBonusHints(true);
    }
    void TapOn(engine::GameObject* object) {
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->activeInHierarchy()) << object->name();
        auto* widget = object->GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << object->name();
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Frames(3);
    }
    void Back() {
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
        Frames(2);
    }
    static SpinGroupBaseController* SpinGroup() {
        return engine::World::Current().FindObjectOfType<SpinGroupBaseController>();
    }
    // Pictures for a person to look at, at two screen shapes, when BINGO_SCREENSHOTS names a folder.
    void Shots(const std::string& name) {
        const char* keep = std::getenv("BINGO_SCREENSHOTS");
        if (!keep || !*keep) return;
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}}) {
            world->Device().screenWidth = w;
            world->Device().screenHeight = h;
            Frames(2);
            if (auto painter = engine::Painter::CreateOffscreen(w, h)) {
                painter->Paint(engine::UISystem::Get().BuildDrawList());
                painter->SavePng((std::filesystem::path(keep) / (name + "-" + std::to_string(w) + ".png")).string());
            }
        }
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
        Frames(2);
    }
    static std::string Product(bool verdane) { return verdane ? Product::VERDANE_ID : Product::CLASSIC_ID; }
    static std::string Tag(bool verdane) { return verdane ? "verdane" : "classic"; }
};

class EachProduct : public ProgressionScreensTest, public ::testing::WithParamInterface<bool> {};

// A granted spin left unused (the wheel left with the back key) is still the player's: the lobby keeps
// its spin button, and the button opens the wheel again without granting another. With a connected
// backend the button asks the server's time first and grants the day's spin.
TEST_P(EachProduct, ASpinLeftUnusedStaysAndTheButtonOpensTheWheelAgain) {
    const bool verdane = GetParam();
    backendserver::ServiceOptions serverOptions;
    serverOptions.databasePath = (folder / "server.db").string();
    backendserver::BackendServer server(serverOptions);
    ASSERT_GT(server.Start(0), 0);
    services::PlayFabClient::DefaultInstance()->SetServerUrl(server.Url());
    Launch({.headless = true, .product = Product(verdane)});
    // A new player's first scene is the wheel of the start's free spin.
    Ready(Scene::BonusWheel);
    StopHeadlessPlayer();
    SeasonedPlayer();
    DailyPrizes& prizes = Player::Instance()->DailyPrizes();
    ASSERT_EQ(prizes.Spins, 1);
    Shots(Tag(verdane) + "-wheel");
    // The second skin's wheel marks its days with its own view.
    if (verdane) EXPECT_NE(world->FindObjectOfType<VerdaneDaysView>(), nullptr);
    else EXPECT_NE(world->FindObjectOfType<ClassicDaysView>(), nullptr);

    Back();
    Ready(Scene::Lobby);
    ASSERT_TRUE(Until([] { return PlayFabManager::Instance() && PlayFabManager::Instance()->IsConnected(); }));
    PopupsManager::Instance()->HideAllPopups(false);
    Frames(2);
    SpinGroupBaseController* group = SpinGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->spinButtonGroupObject->activeInHierarchy());
    // The day's spin is due: the tap asks the server's time and grants it beside the unused one.
    const std::int32_t granted = prizes.GetDayInRow() > 4 ? 2 : 1;
    TapOn(group->spinButtonGroupObject.Get());
    Ready(Scene::BonusWheel);
    EXPECT_EQ(prizes.Spins, 1 + granted);
    ASSERT_GT(prizes.GetRemainingTime(*GameContext::BingoConfig()->DailyPrizeConfig()).Ticks(), 0);

    // Left again without spinning: the button, not the countdown, and it opens the wheel at once.
    for (int visit = 0; visit < 2; ++visit) {
        Back();
        Ready(Scene::Lobby);
        PopupsManager::Instance()->HideAllPopups(false);
        Frames(30);
        group = SpinGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->spinButtonGroupObject->activeInHierarchy()) << visit;
        EXPECT_FALSE(group->nextSpinTimerGroupObject->activeInHierarchy()) << visit;
        if (visit == 0) Shots(Tag(verdane) + "-lobby-spin-kept");
        TapOn(group->spinButtonGroupObject.Get());
        Ready(Scene::BonusWheel);
        EXPECT_EQ(prizes.Spins, 1 + granted) << visit;
    }
}

// One spin, played through the screen's own buttons with the animations running as in the window:
// the prize shows under the wheel, Collect opens one popup, and closing it leads on.
TEST_P(EachProduct, OneSpinShowsOnePrizePopup) {
    const bool verdane = GetParam();
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    Launch({.headless = true, .product = Product(verdane)});
    Ready(Scene::BonusWheel);
    StopHeadlessPlayer();
    SeasonedPlayer();
    PopupsManager* popups = PopupsManager::Instance();
    int opened = 0;
    std::vector<std::string> paths;
    engine::Subscription counted = popups->PopupShown.Add([&](PopupController& popup) {
        ++opened;
        paths.push_back(popup.Path);
    });
    auto* wheel = world->FindObjectOfType<BonusWheelController>();
    ASSERT_NE(wheel, nullptr);
    TapOn(wheel->gameObject().Find("Wheel/Spin"));
    ASSERT_TRUE(wheel->IsSpinning());
    for (int i = 0; i < 3000 && wheel->IsSpinning(); ++i) Frame();
    ASSERT_FALSE(wheel->IsSpinning());
    Frames(60);
    EXPECT_EQ(opened, 0);
    Shots(Tag(verdane) + "-wheel-result");
    engine::GameObject* collect = wheel->gameObject().Find("Result/Collect");
    ASSERT_NE(collect, nullptr);
    const engine::Vector2 at = engine::UISystem::Get().WorldToScreen(collect->GetComponent<engine::UIWidget>()->worldCenter());
    TapOn(collect);
    // A second tap while the popup opens reaches nothing under it.
    engine::Input::Source().Tap(at);
    Frames(3);
    Frames(60);
    Shots(Tag(verdane) + "-wheel-prize");
    ASSERT_EQ(opened, 1) << ::testing::PrintToString(paths);
    auto* prize = dynamic_cast<BonusWheelRewardPopupController*>(Top());
    ASSERT_NE(prize, nullptr) << TopPath();
    Press("Window/Collect");
    Ready(Scene::Lobby);
    Frames(120);
    // Nothing more of the wheel's prize follows in the lobby.
    int prizes = 0;
    for (const std::string& path : paths) prizes += path.find("BonusWheelReward") != std::string::npos;
    EXPECT_EQ(prizes, 1) << ::testing::PrintToString(paths);
    EXPECT_EQ(Player::Instance()->DailyPrizes().Spins, 0);
}

// What a player meets after a spin that finishes his day's task: the wheel's prize once, then, back
// in the lobby, the finished task's popups as his product's skin has them: the classic skin shows the
// task's card and then its prize in the reward popup, the second skin the card with its prize; both end
// on the task list. Each popup closes with its own button.
TEST_P(EachProduct, ASpinThatFinishesADailyTaskShowsEachPrizeOnce) {
    const bool verdane = GetParam();
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    Launch({.headless = true, .product = Product(verdane)});
    Ready(Scene::BonusWheel);
    StopHeadlessPlayer();
    SeasonedPlayer();
    // A returning player's day: his first task counts the coins he earns, the wheel's among them.
    DailyTasksData tasks = *Player::Instance()->DailyTasks();
    tasks.DailyTasks = {TaskInfo{"EarnXCoins", std::string(), 0, 1, std::string("Earn 1 coin"), false, false},
                        TaskInfo{"ClaimBingoXTimes", std::string(), 0, 3, std::string("Claim 3 bingos"), false, false}};
    Player::Instance()->SetDailyTasks(tasks);
    Frames(5);
    ASSERT_EQ(DailyTasksManager::Instance()->DailyTasksController()->CurrentTask()->Name(), "EarnXCoins");

    // The popups as they come up, and which of them is on the screen.
    PopupsManager* popups = PopupsManager::Instance();
    std::vector<std::string> shown;
    std::vector<engine::Ref<PopupController>> visible;
    engine::Subscription onShown = popups->PopupShown.Add([&](PopupController& popup) {
        shown.push_back(popup.Path);
        visible.emplace_back(&popup);
    });
    engine::Subscription onHidden = popups->PopupHidden.Add([&](PopupController& popup) {
        std::erase_if(visible, [&](const engine::Ref<PopupController>& v) { return v.Get() == &popup; });
    });
    bool cardShowsPrize = false;
    // The player taps a button of the popup on the screen once it is there.
    const auto close = [&](const std::string& path, const char* button) {
        ASSERT_TRUE(Until([&] { return !visible.empty() && visible.back().Get() && visible.back()->Path == path; }))
            << path << " after " << ::testing::PrintToString(shown);
        Frames(60);
        Shots(Tag(verdane) + "-after-spin-" + path.substr(path.rfind('/') + 1));
        PopupController* popup = visible.back().Get();
        if (dynamic_cast<DailyTaskCompletedPopupController*>(popup))
            cardShowsPrize = popup->gameObject().Find("Window/Reward") != nullptr;
        engine::GameObject* object = popup->gameObject().Find(button);
        ASSERT_NE(object, nullptr) << path << " has no " << button;
        TapOn(object);
        Frames(60);
    };

    auto* wheel = world->FindObjectOfType<BonusWheelController>();
    ASSERT_NE(wheel, nullptr);
    TapOn(wheel->gameObject().Find("Wheel/Spin"));
    for (int i = 0; i < 3000 && wheel->IsSpinning(); ++i) Frame();
    ASSERT_FALSE(wheel->IsSpinning());
    Frames(60);
    TapOn(wheel->gameObject().Find("Result/Collect"));
    const std::string folder = verdane ? "Popups/Progression/Verdane/" : "Popups/Progression/";
    close(folder + "BonusWheelReward", "Window/Collect");
    Ready(Scene::Lobby);
    close(folder + "DailyTaskCompleted", "Window/Card/Reward/Collect");
    if (!verdane) close(folder + "Reward", "Window/Collect");
    close(folder + "DailyTasks", "Window/Close");
    Frames(120);

    std::vector<std::string> expected{folder + "BonusWheelReward", folder + "DailyTaskCompleted"};
    if (!verdane) expected.push_back(folder + "Reward");
    expected.push_back(folder + "DailyTasks");
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(visible.empty());
    // The classic card stands alone, its prize comes in the reward popup; the second skin's card carries it.
    EXPECT_EQ(cardShowsPrize, verdane);
    EXPECT_EQ(Player::Instance()->DailyPrizes().Spins, 0);
    EXPECT_TRUE(Player::Instance()->DailyTasks()->DailyTasks[0].RewardWasCollected);
}

// On the fifth day of a streak the day's grant is two spins: each shows its prize once, the wheel
// comes again between them, and the lobby follows the second.
TEST_P(EachProduct, TwoSpinsOfAStreakShowOnePrizeEach) {
    const bool verdane = GetParam();
    Launch({.headless = true, .product = Product(verdane)});
    Ready(Scene::BonusWheel);
    StopHeadlessPlayer();
    SeasonedPlayer();
    DailyPrizes& prizes = Player::Instance()->DailyPrizes();
    prizes.Spins = 2;
    prizes.StartTrackingDateUtc = TimeManager::UtcTime() - engine::TimeSpan::FromDays(4);
    std::vector<std::string> shown;
    engine::Subscription onShown =
        PopupsManager::Instance()->PopupShown.Add([&](PopupController& popup) { shown.push_back(popup.Path); });
    for (int spin = 0; spin < 2; ++spin) {
        SCOPED_TRACE(spin);
        // The wheel reloads for the second spin.
        Ready(Scene::BonusWheel);
        auto* wheel = world->FindObjectOfType<BonusWheelController>();
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(BonusWheelController::freeSpin, spin == 1);
        TapOn(wheel->gameObject().Find("Wheel/Spin"));
        for (int i = 0; i < 3000 && wheel->IsSpinning(); ++i) Frame();
        Frames(10);
        TapOn(wheel->gameObject().Find("Result/Collect"));
        ASSERT_NE(dynamic_cast<BonusWheelRewardPopupController*>(Top()), nullptr) << TopPath();
        Press("Window/Collect");
        Frames(10);
        EXPECT_EQ(prizes.Spins, 1 - spin);
    }
    Ready(Scene::Lobby);
    Frames(60);
    const std::string prize = verdane ? "Popups/Progression/Verdane/BonusWheelReward" : "Popups/Progression/BonusWheelReward";
    EXPECT_EQ(shown, (std::vector<std::string>{prize, prize}));
}

// From the player's third start the lobby opens the promotion: its cards show the samples, one state
// panel each, and its button opens the task list.
TEST_P(EachProduct, ThePromotionShowsItsSamplesAndOpensTheList) {
    const bool verdane = GetParam();
    Launch({.headless = true, .product = Product(verdane)});
    Ready(Scene::BonusWheel);
    // The wheel's spin used, so the later starts open on the lobby.
    SeasonedPlayer();
    while (Player::Instance()->DailyPrizes().Spins > 0) Player::Instance()->AddBonusWheelReward(0, 0);
    Frames(10);
    // The second start only looks at the lobby, and the promotion waits for the third.
    NewWorld();
    Launch({.headless = true, .product = Product(verdane)});
    Ready(Scene::Lobby);
    StopHeadlessPlayer();
    Frames(60);
    EXPECT_EQ(Player::Instance()->Statistic().LaunchNumber(), 2);
    EXPECT_FALSE(PopupsManager::Instance()->IsOpen(Popup::DAILY_TASKS_PROMO)) << TopPath();
    NewWorld();
    Launch({.headless = true, .product = Product(verdane)});
    Ready(Scene::Lobby);
    StopHeadlessPlayer();
    EXPECT_EQ(Player::Instance()->Statistic().LaunchNumber(), 3);
    ASSERT_TRUE(Until([this] { return dynamic_cast<DailyTasksPromoPopupController*>(Top()) != nullptr; }))
        << TopPath() << " launch " << Player::Instance()->Statistic().LaunchNumber() << " shown "
        << DailyTasksManager::Instance()->DailyTasksPopupWasShown();
    Frames(60);
    auto* promo = dynamic_cast<DailyTasksPromoPopupController*>(Top());
    Shots(Tag(verdane) + "-promo");
    auto* view = promo->gameObject().GetComponent<DailyTasksPromoPopupView>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->taskViews.size(), 3u);
    for (std::size_t i = 0; i < view->taskViews.size(); ++i) {
        TaskView* card = view->taskViews[i].Get();
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->Task(), nullptr) << i;
        int shown = 0;
        for (const char* panel : {"Locked", "InProgress", "Reward", "Completed"})
            shown += card->gameObject().Find(panel)->activeInHierarchy();
        EXPECT_EQ(shown, 1) << i;
        // A sample has no reward of its own and no "0/0".
        EXPECT_FALSE(card->gameObject().Find("RewardRow")->activeInHierarchy()) << i;
        EXPECT_FALSE(card->gameObject().Find("Image/Default")->activeInHierarchy()) << i;
    }
    // The classic samples: two locked tasks and one waiting for its reward; the second skin's are done.
    const TaskState last = verdane ? TaskState::Completed : TaskState::Reward;
    EXPECT_EQ(view->taskViews[2]->Task()->GetState(), last);
    EXPECT_EQ(view->taskViews[0]->Task()->GetState(), verdane ? TaskState::Completed : TaskState::Locked);

    Press("Window/Open");
    Frames(30);
    EXPECT_NE(dynamic_cast<DailyTasksPopupController*>(Top()), nullptr) << TopPath();
    EXPECT_TRUE(DailyTasksManager::Instance()->DailyTasksPopupWasShown());
    Shots(Tag(verdane) + "-tasks");
}

INSTANTIATE_TEST_SUITE_P(Products, EachProduct, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Verdane" : "Classic"; });

}  // namespace
