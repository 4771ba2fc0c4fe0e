#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "StartUpFixture.h"
#include "content/DownloadManager.h"
#include "core/GameLoader.h"
#include "core/config/GameFlow.h"
#include "engine/ui/UIButton.h"
#include "engine/window/Window.h"
#include "game/GameController.h"
#include "player/Player.h"
#include "progression/NewLevelPopup.h"
#include "round_ui/LetsPlayPopupView.h"
#include "round_ui/RoundPopups.h"
#include "ui/Popup.h"

namespace {

// The running game after a headless start: a classic room entered as the lobby enters it.
class RoomRoundTest : public StartUpTest {
protected:
    RoomRoundTest() {
        EXPECT_TRUE(LaunchPastTheStartScene());
        world->Device().screenWidth = 1280;
        world->Device().screenHeight = 720;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(0.1);
    }
    // A tap on the middle of a node of a popup.
    void TapIn(PopupController* popup, const char* path) {
        ASSERT_NE(popup, nullptr) << path;
        engine::GameObject* o = popup->gameObject().Find(path);
        ASSERT_NE(o, nullptr) << path;
        TapOn(*o);
    }
    void TapOn(engine::GameObject& o) {
        auto* widget = o.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << o.name();
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Step();
    }
    template <class T>
    static T* Shown() {
        PopupsManager* popups = PopupsManager::Instance();
        T* popup = popups ? popups->FindPopup<T>() : nullptr;
        return popup && popup->gameObject().activeInHierarchy() ? popup : nullptr;
    }
    // The screen as the window draws it, kept in BINGO_SCREENSHOTS when that names a folder.
    void Paint(const std::string& name) {
        auto painter = engine::Painter::CreateOffscreen(1280, 720);
        if (!painter) return;
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        const char* keep = std::getenv("BINGO_SCREENSHOTS");
        if (keep && *keep) {
            EXPECT_TRUE(painter->SavePng((std::filesystem::path(keep) / (name + ".png")).string()));
        }
    }
};

// From the lobby into a classic room, a round played with taps only, its rewards, the next round's
// setup, and back to the lobby with the back key.
TEST_F(RoomRoundTest, AClassicRoomPlaysARoundWithTapsAndTheBackKeyReturnsToTheLobby) {
    auto flow = GameContext::GameFlow();
    ASSERT_TRUE(flow && !flow->Games().empty());
    GameLoader loader(PopupsManager::Instance(), Player::Instance(), ScenesManager::Instance(), flow,
                      GamePreviewMode::Standard, PopupMode::WaitingInQueue);
    loader.Load(flow->Games()[0], XPMode::Classic, 0, false);
    // The room's bundles open on worker threads.
    LetsPlayPopupController* setup = nullptr;
    ASSERT_TRUE(Until([&] { return (setup = Shown<LetsPlayPopupController>()) != nullptr; }))
        << "the room's setup popup";
    auto* controller = dynamic_cast<GameController*>(GameControllerBase::Instance());
    ASSERT_NE(controller, nullptr);
    Step(2);
    Paint("room-setup");
    // The setup is drawn over the room, not only reachable by taps: its window shows beside its buttons.
    if (auto painter = engine::Painter::CreateOffscreen(1280, 720)) {
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        std::uint8_t px[4];
        ASSERT_TRUE(painter->ReadPixel(290, 520, px));
        EXPECT_NEAR(px[0], 61, 4);  // the window's #3d4f8f
        EXPECT_NEAR(px[1], 79, 4);
        EXPECT_NEAR(px[2], 143, 4);
    }
    Player* player = Player::Instance();
    const std::int64_t chips = player->Bingo();
    if (!setup->gameObject().Find("Window/Cards")->activeInHierarchy()) TapIn(setup, "Window/Modes/Standard");
    TapIn(setup, "Window/Cards/Card1");
    EXPECT_LT(player->Bingo(), chips);
    for (int i = 0; i < 300 && !controller->InPlay; ++i) Step();
    ASSERT_TRUE(controller->InPlay);

    std::vector<engine::Ref<engine::GameObject>> taps;
    auto daub = controller->NumberWasCalled.Add([&](std::uint8_t number) {
        for (auto& ref : controller->ActiveUserBingoCards) {
            BingoCardCellUIController* cell = nullptr;
            if (ref.Get() && ref->TryGetCellByNumber(number, cell)) taps.emplace_back(&cell->gameObject());
        }
    });
    std::vector<int> ready;
    auto bingo = controller->BingoIsReady.Add([&](std::uint8_t index) { ready.push_back(index); });
    bool painted = false;
    for (int i = 0; i < 6000 && controller->InPlay; ++i) {
        for (auto& ref : taps)
            if (engine::GameObject* o = ref.Get()) TapOn(*o);
        taps.clear();
        for (int index : ready)
            if (auto* card = controller->ActiveUserBingoCards.at(static_cast<std::size_t>(index)).Get())
                if (engine::UIButton* b = card->bingoButton.Get()) TapOn(b->gameObject());
        ready.clear();
        if (!painted && controller->CalledBallsCount() >= 12) {
            painted = true;
            Paint("room-round");
        }
        if (auto* offer = Shown<RoundOverExtraTimePopupController>()) TapIn(offer, "Window/Skip");
        Step();
    }
    EXPECT_FALSE(controller->InPlay);
    bool rewardsSeen = false, collected = false;
    int rewardsFrames = 0;
    LetsPlayPopupController* next = nullptr;
    for (int i = 0; i < 1200 && !next; ++i) {
        if (auto* offer = Shown<RoundOverExtraTimePopupController>()) TapIn(offer, "Window/Skip");
        // A level reached shows its popup after the rewards (it waits on the hidden layer until then).
        if (auto* levelUp = Shown<NewLevelPopupController>();
            levelUp && levelUp->gameObject().layer() != engine::Layers::Hidden)
            TapIn(levelUp, "Window/Collect");
        if (auto* rewards = Shown<RoundRewardsPopupController>()) {
            if (!rewardsSeen) Paint("room-rewards");
            rewardsSeen = true;
            // The replay ends with its last widget on screen, and the popup waits for the player.
            if (++rewardsFrames == 100) {
                TapIn(rewards, "Window/Collect");
                Step(3);
                collected = !Shown<RoundRewardsPopupController>();
            }
        }
        Step();
        if (auto* p = Shown<LetsPlayPopupController>(); p && p != setup) next = p;
    }
    EXPECT_TRUE(rewardsSeen);
    EXPECT_TRUE(collected);
    ASSERT_NE(next, nullptr) << "the next round's setup";
    EXPECT_TRUE(controller->RoundRewardsGranted());
    // Without cards bought the back key leaves the room at once.
    engine::Input::Source().PressKey(engine::KeyCode::Escape);
    EXPECT_TRUE(Until([] {
        ScenesManager* scenes = ScenesManager::Instance();
        return scenes && !scenes->IsLoading() && scenes->LoadedScene() == Scene::Lobby;
    }));
}

// A VIP room's setup shows the room's portal as its logo. The portal's bundle belongs to the lobby,
// which may never have opened it (or closed it as the room loaded): the setup opens it itself.
TEST_F(RoomRoundTest, AVipRoomsSetupOpensThePortalBundleItsLogoComesFrom) {
    auto flow = GameContext::GameFlow();
    ASSERT_TRUE(flow && !flow->GamesVIP().empty());
    std::shared_ptr<Game> room = flow->GamesVIP()[0];
    ASSERT_TRUE(room->Portal);
    DownloadManager* downloads = DownloadManager::Instance();
    ASSERT_NE(downloads, nullptr);
    // From the VIP lobby, whose portals open the bundles while it is up.
    ScenesManager::Instance()->LoadLobby(Scene::LobbyVIP, false);
    ASSERT_TRUE(Until([] {
        ScenesManager* scenes = ScenesManager::Instance();
        return scenes && !scenes->IsLoading() && scenes->LoadedScene() == Scene::LobbyVIP;
    }));
    Step(20);
    engine::LogCapture log;
    GameLoader loader(PopupsManager::Instance(), Player::Instance(), ScenesManager::Instance(), flow,
                      GamePreviewMode::Standard, PopupMode::WaitingInQueue);
    loader.Load(room, XPMode::VIP, 0, false);
    // The room's bundles, then the portal's, open on worker threads.
    LetsPlayPopupController* setup = nullptr;
    ASSERT_TRUE(Until([&] { return (setup = Shown<LetsPlayPopupController>()) != nullptr; }))
        << "the room's setup popup";
    auto* view = setup->gameObject().GetComponent<LetsPlayPopupView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Until([&] { return view->Logo() != nullptr; })) << "the setup's logo";
    EXPECT_FALSE(log.ContainsError("Failed to LoadAssetFromAssetBundle"));
    // The setup holds the bundle while it is up.
    EXPECT_FALSE(downloads->IsAssetBundleNeedToBeLoaded(room->Portal->Url));
}

}  // namespace
