#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/StartUpFixture.h"
#include "content/AssetBundleData.h"
#include "content/DownloadManager.h"
#include "core/GameLoader.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/SpecialPattern.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/window/Window.h"
#include "lobby/ExoticAdOffer.h"
#include "lobby/LobbyPopups.h"
#include "lobby/RoomPopups.h"
#include "monetization/ActionsFactory.h"
#include "monetization/OfferPopupAction.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "round_ui/PatternView.h"
#include "ui/MessagePopupControllers.h"
#include "ui/Popup.h"
#include "ui/PuzzleViews.h"

namespace {

// The screen as a window would draw it, kept in BINGO_SCREENSHOTS when that names a folder.
void Paint(const std::string& name) {
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    if (!keep || !*keep) return;
    const engine::DeviceInfo& device = engine::World::Current().Device();
    auto painter = engine::Painter::CreateOffscreen(device.screenWidth, device.screenHeight);
    if (!painter) return;
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    painter->SavePng((std::filesystem::path(keep) / (name + ".png")).string());
}

using exotictest::ReportingAction;

// The room-entry popups in the running game after a headless first launch, opened where the game
// opens them: by the game loaders.
class RoomPopupsTest : public StartUpTest {
protected:
    ~RoomPopupsTest() override { exotictest::ForgetExoticAdOffer(); }

    void Start() {
        ASSERT_TRUE(LaunchPastTheStartScene());
        flow = GameContext::GameFlow();
        player = Player::Instance();
        scenes = ScenesManager::Instance();
        popups = PopupsManager::Instance();
        downloads = DownloadManager::Instance();
        ASSERT_TRUE(flow && player && scenes && popups && downloads);
        ASSERT_TRUE(Until([this] { return !scenes->IsLoading(); }));
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
    }

    static void OfferAnAdBeforeExoticRooms() { exotictest::OfferAnAdBeforeExoticRooms(); }

    std::unique_ptr<VerdaneGameLoader> VerdaneLoader() {
        auto loader = std::make_unique<VerdaneGameLoader>(popups, player, scenes, flow, GamePreviewMode::Standard,
                                                          downloads, OffersManager::Instance());
        loading = loader->StartLoading.Add([this] { ++started; });
        return loader;
    }

    std::shared_ptr<Game> ClassicRoom() const { return flow->Games()[0]; }
    std::shared_ptr<Game> ExoticRoom() const { return std::static_pointer_cast<Game>(flow->ExoticGames()[0]); }

    // A room whose scene must still be fetched (registered, not in the cache), with the art of a
    // room shipped with the game.
    std::shared_ptr<Game> RoomStillToFetch(const std::shared_ptr<Game>& art) {
        auto room = std::make_shared<Game>();
        room->Name = "Faraway";
        room->Scene = std::make_shared<Scene>("faraway", "Faraway");
        room->Scene->Url = MissingBundle("faraway_scene.bundle");
        room->Portal = art->Portal;
        room->Splash = art->Splash;
        room->Logo = art->Logo;
        room->Puzzle = art->Puzzle;
        return room;
    }
    std::string MissingBundle(const std::string& file) {
        std::string url = "https://content.invalid/" + file;
        downloads->RegisterAllAssetBundles({{file, AssetBundleData(url, file, 0, false, false)}}, false);
        return url;
    }

    std::shared_ptr<GameFlow> flow;
    Player* player = nullptr;
    ScenesManager* scenes = nullptr;
    PopupsManager* popups = nullptr;
    DownloadManager* downloads = nullptr;
    int started = 0;
    engine::Subscription loading;
};

// A classic room of the built-in catalogue has a special pattern: its room info is the tabbed one,
// with the pattern drawn from the player's count and the configured maximum, its name and a tooltip
// that opens and closes. An exotic room has none and gets the plain room info.
TEST_F(RoomPopupsTest, TheRoomInfoOfARoomWithASpecialPatternShowsThePatternItsNameAndItsTooltip) {
    Start();
    auto room = ClassicRoom();
    ASSERT_NE(room->SpecialPattern, nullptr);
    player->AddSpecialPattern(room->Name, 3);
    const std::int32_t maximum = GameContext::BingoConfig()->RoomsConfig()->SpecialPatternTaskCount;
    ASSERT_GT(maximum, 3);
    GameLoader loader(popups, player, scenes, flow, GamePreviewMode::Standard, PopupMode::WaitingInQueue);
    auto exotic = ExoticRoom();
    ASSERT_EQ(exotic->SpecialPattern, nullptr);
    loader.Load(exotic, XPMode::Classic, 0, true);
    EXPECT_EQ(TopPath(), "Popups/PortalInfo");
    auto* plain = dynamic_cast<PortalInfoPopupController*>(Top());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<PortalInfoPopupViewTabbed*>(plain->View()), nullptr);
    Press("Window/Close");

    loader.Load(room, XPMode::Classic, 0, true);
    ASSERT_EQ(TopPath(), "Popups/PortalInfoTabbed");
    auto* info = dynamic_cast<PortalInfoPopupController*>(Top());
    ASSERT_NE(info, nullptr);
    auto* view = dynamic_cast<PortalInfoPopupViewTabbed*>(info->View());
    ASSERT_NE(view, nullptr);
    Frames(2);

    ASSERT_NE(view->patternView.Get(), nullptr);
    EXPECT_EQ(view->patternView->Items().size(), room->SpecialPattern->GetValue().size());
    EXPECT_EQ(view->patternView->progressLabel->text(), "3/" + std::to_string(maximum));
    EXPECT_EQ(view->patternNameLabel->text(), room->SpecialPattern->Name);
    EXPECT_EQ(view->patternTooltipLabel->text(),
              "This room has a special pattern game mode.\x03\n\nClaim bingo with this pattern " +
                  std::to_string(maximum) + " times to get a reward.");
    // The room's puzzle still shows beside it.
    EXPECT_NE(view->PuzzlePanel(), nullptr);
    EXPECT_EQ(view->PuzzlePanel(), view->puzzlePanel.Get());

    EXPECT_FALSE(view->patternTooltipPanel->activeSelf());
    Frames(30);
    // The tooltip's button stays clear of the progress it sits beside, inside the pattern's panel.
    {
        auto box = [](const engine::UIWidget& widget) {
            const auto corners = widget.worldCorners();
            return std::array<float, 4>{corners[0].x, corners[0].y, corners[2].x, corners[2].y};
        };
        auto* info = view->patternTooltipButton->gameObject().GetComponent<engine::UIWidget>();
        auto* back = info ? info->gameObject().parent()->Find("Back") : nullptr;
        ASSERT_TRUE(info && back && back->GetComponent<engine::UIWidget>());
        const auto button = box(*info), progress = box(*view->patternView->progressLabel),
                   panel = box(*back->GetComponent<engine::UIWidget>());
        EXPECT_TRUE(button[2] <= progress[0] || progress[2] <= button[0] || button[3] <= progress[1] ||
                    progress[3] <= button[1]);
        EXPECT_TRUE(panel[0] <= button[0] && panel[1] <= button[1] && button[2] <= panel[2] && button[3] <= panel[3]);
    }
    Paint("room-info-tabbed");
    Press("Window/Pattern/Info");
    EXPECT_TRUE(view->patternTooltipPanel->activeSelf());
    Paint("room-info-tabbed-tooltip");
    Press("Window/PatternTooltip/Close");
    EXPECT_FALSE(view->patternTooltipPanel->activeSelf());
    // The room info still does its work.
    Press("Window/Play");
    EXPECT_EQ(scenes->LastGame(), room);
}

// The bar's share of a room: splash, logo and puzzle weigh 0.1 each when the room has them (an
// empty address counts as a bundle that brings nothing), the scene the rest.
TEST_F(RoomPopupsTest, TheLoadProgressWeighsTheArtAtATenthEachAndTheSceneTheRest) {
    Start();
    auto shipped = ClassicRoom();
    ASSERT_TRUE(shipped->Splash && shipped->Logo && shipped->Puzzle && shipped->Scene);
    const std::string ready = shipped->Scene->Url;
    ASSERT_TRUE(downloads->IsFileCachedOrLocal(ready));
    const std::string missing = MissingBundle("weights_missing.bundle");
    struct Case {
        const char* name;
        bool sceneReady;
        std::optional<std::string> splash, logo, puzzle;
        float progress;
    };
    const Case cases[] = {
        {"the scene is there, three pieces of art are not", true, missing, missing, missing, 0.7f},
        {"the scene is there, the only art is not", true, missing, std::nullopt, std::nullopt, 0.9f},
        {"the scene is there and nothing else is asked for", true, std::nullopt, std::nullopt, std::nullopt, 1.0f},
        {"the art is there, the scene is not", false, ready, ready, ready, 0.3f},
        {"a splash without an address", true, std::string(), std::nullopt, std::nullopt, 0.9f},
        {"nothing is there", false, missing, missing, missing, 0.0f},
    };
    RoomLoadingPopupController* popup = popups->ShowRoomLoadingPopup(RoomStillToFetch(shipped), PopupMode::Unique);
    ASSERT_NE(popup, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto room = std::make_shared<Game>();
        room->Scene = std::make_shared<Scene>("weights", "Weights");
        room->Scene->Url = c.sceneReady ? ready : missing;
        if (c.splash) room->Splash = AssetBundleObject(*c.splash);
        if (c.logo) room->Logo = AssetBundleObject(*c.logo);
        if (c.puzzle) room->Puzzle = AssetBundleObject(*c.puzzle);
        popup->SetGame(room);
        EXPECT_NEAR(popup->GetGameLoadProgress(), c.progress, 1e-5f);
    }
}

// The second skin's loader shows the room-loading popup for a room still to fetch: the room's portal
// art under the standard anchor, the template's title, the bar at the share already there; the room
// does not start meanwhile. A room already there loads without the popup's wait.
TEST_F(RoomPopupsTest, TheRoomLoadingPopupShowsTheRoomsArtBesideTheBarWhileTheSceneIsFetched) {
    Start();
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        popups->SetCurrentMode(mode);
        auto room = RoomStillToFetch(ClassicRoom());
        auto loader = VerdaneLoader();
        started = 0;
        loader->Load(room, XPMode::Classic, 0, true);
        auto* popup = dynamic_cast<RoomLoadingPopupController*>(Top());
        ASSERT_NE(popup, nullptr);
        SCOPED_TRACE(popup->Path);
        EXPECT_EQ(popup->Path, mode == XPMode::VIP ? "Popups/Verdane/RoomLoading" : "Popups/RoomLoading");
        auto* view = dynamic_cast<RoomLoadingPopupView*>(popup->PopupView());
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->IsExotic());
        EXPECT_EQ(view->PortalUrl(), room->Portal->Url);
        ASSERT_TRUE(Until([view] { return view->standardPortalAnchor->childCount() > 0; }));
        EXPECT_EQ(view->exoticPortalAnchor->childCount(), 0u);
        EXPECT_EQ(view->title->text(), "Loading the room...");
        Frames(10);
        Paint(mode == XPMode::VIP ? "room-loading-verdane" : "room-loading");
        // Splash, logo and puzzle are shipped, the scene is not.
        EXPECT_NEAR(view->loadingGameProgressBar->value(), 0.3f, 1e-4f);
        EXPECT_EQ(started, 0);
        EXPECT_EQ(Top(), popup);
        popup->HideInternal(false);
        Frames(2);
    }
    // A shipped room: no wait, the room starts.
    auto loader = VerdaneLoader();
    started = 0;
    loader->Load(ClassicRoom(), XPMode::Classic, 0, true);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(dynamic_cast<RoomLoadingPopupController*>(Top()), nullptr);
}

// The view of an exotic room puts the art under the exotic anchor; the slot title replaces the
// template's only for a slot room.
TEST_F(RoomPopupsTest, AnExoticRoomsArtGoesUnderTheExoticAnchorAndOnlyASlotRoomTakesTheSlotTitle) {
    Start();
    auto path = popups->GetPath(Popup::ROOM_LOADING);
    ASSERT_TRUE(path);
    for (bool slot : {false, true}) {
        auto* popup = popups->GetPopup<RoomLoadingPopupController>(*path, PopupMode::AllowDuplication);
        ASSERT_NE(popup, nullptr);
        auto* view = dynamic_cast<RoomLoadingPopupView*>(popup->PopupView());
        ASSERT_NE(view, nullptr);
        view->Initialize(ExoticRoom(), true, slot);
        popups->ShowPopup(popup, PopupMode::AllowDuplication);
        ASSERT_TRUE(Until([view] { return view->exoticPortalAnchor->childCount() > 0; }));
        EXPECT_EQ(view->standardPortalAnchor->childCount(), 0u);
        EXPECT_EQ(view->title->text(), slot ? view->titleTextForSlots : std::string("Loading the room..."));
        popup->HideInternal(false);
        Frames(2);
    }
}

// The second skin asks for an ad before an exotic room, but never of a VIP club member. The ad button
// shows once the room is there; an offer of another place changes nothing; a watched ad lets the
// player in. The VIP button, with no VIP offer to show, asks to check the connection.
TEST_F(RoomPopupsTest, TheSecondSkinAsksForAnAdBeforeAnExoticRoomAndEntersItOnceWatched) {
    OfferAnAdBeforeExoticRooms();
    Start();
    OffersManager* offers = OffersManager::Instance();
    ASSERT_TRUE(offers->CanShowOffer(ScenarioLocation::WatchAdToPlayExoticBingo));
    auto exotic = ExoticRoom();

    // A club member goes in at once: the room's bundles are shipped.
    player->Purchases().InVIPClub = true;
    EXPECT_FALSE(ExoticBingoUtility::CanShowOffer(player, offers));
    {
        auto loader = VerdaneLoader();
        loader->Load(exotic, XPMode::Classic, 0, true);
        EXPECT_EQ(started, 1);
        EXPECT_EQ(dynamic_cast<WatchAdToPlayExoticPopupController*>(Top()), nullptr);
        ASSERT_TRUE(Until([this] { return !scenes->IsLoading(); }));
        ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
        ASSERT_TRUE(Until([this] { return !scenes->IsLoading(); }));
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
    }
    player->Purchases().InVIPClub = false;
    EXPECT_TRUE(ExoticBingoUtility::CanShowOffer(player, offers));

    popups->SetCurrentMode(XPMode::VIP);
    started = 0;
    auto loader = VerdaneLoader();
    loader->Load(exotic, XPMode::Classic, 0, true);
    auto* popup = dynamic_cast<WatchAdToPlayExoticPopupController*>(Top());
    ASSERT_NE(popup, nullptr) << TopPath();
    EXPECT_EQ(popup->Path, "Popups/Verdane/WatchAdToPlayExotic");
    WatchAdToPlayExoticPopupView* view = popup->View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsExotic());
    ASSERT_TRUE(Until([view] { return view->exoticPortalAnchor->childCount() > 0; }));
    // Shipped: preloaded at once, so the ad can be asked for now.
    EXPECT_TRUE(view->watchAdToPlayButton->gameObject().activeSelf());
    EXPECT_FALSE(view->loadingGroup->activeSelf());
    EXPECT_TRUE(view->vipClubButton->gameObject().activeSelf());
    Frames(30);
    Paint("watch-ad-to-play-verdane");

    Press("Window/Vip");
    ASSERT_NE(popups->FindErrorMessage(), nullptr) << "no VIP offer: check the connection";
    EXPECT_EQ(started, 0);
    popups->FindErrorMessage()->HideInternal(false);
    Frames(2);
    EXPECT_EQ(Top(), popup) << "and the popup stays";

    Press("Window/WatchAd");
    ASSERT_TRUE(offers->IsOfferShowing());
    ASSERT_EQ(offers->Actions().size(), 1u);
    auto* action = dynamic_cast<ReportingAction*>(offers->Actions()[0].get());
    ASSERT_NE(action, nullptr);
    // Another place's result is not this popup's.
    offers->OfferFinished.Invoke(*offers, OffersManager::OfferFinishedEventArgs{ScenarioLocation::GameRoundOver, true, nullptr});
    EXPECT_EQ(started, 0);
    action->Report(true);
    ASSERT_TRUE(Until([this] { return started == 1; }));
    EXPECT_EQ(scenes->LastGame(), exotic);
    Frames(2);
    EXPECT_EQ(dynamic_cast<WatchAdToPlayExoticPopupController*>(Top()), nullptr);
}

// Before the room's bundles are there the ad button waits and the loading group shows; the VIP
// button can be used at once.
TEST_F(RoomPopupsTest, TheAdButtonWaitsForTheRoomWhileTheVipButtonIsThereAtOnce) {
    Start();
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        popups->SetCurrentMode(mode);
        auto* popup = popups->ShowWatchAdToPlayExotic(RoomStillToFetch(ExoticRoom()), PopupMode::Unique);
        ASSERT_NE(popup, nullptr);
        SCOPED_TRACE(popup->Path);
        EXPECT_EQ(popup->Path,
                  mode == XPMode::VIP ? "Popups/Verdane/WatchAdToPlayExotic" : "Popups/WatchAdToPlayExotic");
        WatchAdToPlayExoticPopupView* view = popup->View();
        ASSERT_NE(view, nullptr);
        Frames(30);
        Paint(mode == XPMode::VIP ? "watch-ad-to-play-loading-verdane" : "watch-ad-to-play-loading");
        EXPECT_FALSE(view->watchAdToPlayButton->gameObject().activeSelf());
        EXPECT_TRUE(view->loadingGroup->activeSelf());
        EXPECT_TRUE(view->vipClubButton->gameObject().activeSelf());
        int canStart = 0;
        auto sub = popup->CanStartGame.Add([&canStart] { ++canStart; });
        Press("Window/Vip");
        EXPECT_NE(popups->FindErrorMessage(), nullptr) << "the VIP button answered: no offer to show";
        EXPECT_EQ(canStart, 0);
        popups->HideAllPopups(false);
        Frames(2);
    }
}

// The unlock confirmation is drawn by its own view kind, a message view.
TEST_F(RoomPopupsTest, TheUnlockConfirmationHasItsOwnMessageView) {
    Start();
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        popups->SetCurrentMode(mode);
        UnlockRoomWithKeysPopupController* confirm = popups->ShowUnlockRoomWithKeys(flow->Games()[2], player, 5);
        ASSERT_NE(confirm, nullptr);
        auto* view = dynamic_cast<UnlockRoomWithKeysPopupView*>(confirm->PopupView());
        ASSERT_NE(view, nullptr) << confirm->Path;
        EXPECT_NE(dynamic_cast<MessagePopupView*>(confirm->PopupView()), nullptr);
        confirm->HideInternal(false);
        Frames(2);
    }
}

}  // namespace
