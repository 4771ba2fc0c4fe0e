#include <gtest/gtest.h>

#include "core/Constants.h"
#include "core/ScenesManager.h"
#include "engine/Debug.h"
#include "game/GameControllerBase.h"
#include "progression/KittyGiftShopControllerBase.h"
#include "ScenesFixture.h"
#include "ui/MessagePopupControllers.h"
#include "core/startup/PopupComponents.h"
#include "ui/PopupsManager.h"

using Outcome = ScriptedBundlesAction::Outcome;

namespace {

class ScenesManagerTest : public ScenesTest {};

TEST_F(ScenesManagerTest, LoadsThroughTheChainAndReleasesTheOverlayAfterTheLoadedEvent) {
    scenes->LoadScene("BingoLobby", false);
    // The first step runs at once: the overlay is held, the load announced.
    EXPECT_TRUE(scenes->IsLoading());
    EXPECT_EQ(scenes->PreviousScene(), "Start");
    EXPECT_EQ(overlay->Sources(), std::vector<std::string>{Constants::LoadingSource::SCENE_LOADER});
    EXPECT_EQ(events, std::vector<std::string>{"start Start"});
    Settle();
    EXPECT_EQ(built, std::vector<std::string>{"BingoLobby"});
    // LevelLoaded listeners run while IsLoading is still true and before the overlay goes.
    EXPECT_EQ(events.back(), "loaded BingoLobby loading overlay");
    EXPECT_FALSE(scenes->IsLoading());
    EXPECT_FALSE(overlay->IsShowing());
    EXPECT_EQ(scenes->LoadedScene(), "BingoLobby");
    EXPECT_TRUE(scenes->IsLobby());
    EXPECT_FALSE(scenes->IsStartScene());
}

TEST_F(ScenesManagerTest, TheSceneStepWaitsAFrameAndItsEndBeforeAnnouncing) {
    scenes->LoadScene("BingoLobby", false);
    Frame();  // the engine loads the scene in the frame after the request
    EXPECT_EQ(built.size(), 1u);
    EXPECT_EQ(events.size(), 1u);
    Frame();  // the operation's completion is seen
    Frame();  // one frame, then its end
    Frame();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ScenesManagerTest, ALoadRequestedDuringALoadIsIgnored) {
    scenes->LoadScene("BingoLobby", false);
    scenes->LoadScene("LobbyVIP", false);
    scenes->LoadLobby("LobbyVIP", false);
    scenes->LoadGame(flow->Games()[0]);
    scenes->LoadKittyGiftShop(3);
    Settle();
    EXPECT_EQ(built, std::vector<std::string>{"BingoLobby"});
    EXPECT_EQ(scenes->LastGame(), nullptr);
    EXPECT_EQ(scenes->LastLobby(), "");
}

TEST_F(ScenesManagerTest, TheActiveSceneReloadsOnlyWhenForced) {
    scenes->LoadScene("BingoLobby", false);
    Settle();
    scenes->LoadScene("BingoLobby", false);
    Settle();
    EXPECT_EQ(built.size(), 1u);
    scenes->LoadScene("lobby", true);  // by id
    Settle();
    EXPECT_EQ(built, (std::vector<std::string>{"BingoLobby", "BingoLobby"}));
}

TEST_F(ScenesManagerTest, TheLastLobbyIsTheClassicOneFromInsideALobby) {
    scenes->LoadLastLobby(false);
    Settle();
    EXPECT_EQ(scenes->LoadedScene(), "BingoLobby");
    scenes->LoadLobby("LobbyVIP", false);
    Settle();
    EXPECT_EQ(scenes->LastLobby(), "LobbyVIP");
    // From inside a lobby the classic lobby is loaded, not the remembered one.
    scenes->LoadLastLobby(false);
    Settle();
    EXPECT_EQ(scenes->LoadedScene(), "BingoLobby");
    // From elsewhere the remembered lobby.
    scenes->LoadLobby("LobbyVIP", false);
    Settle();
    scenes->LoadScene("BonusWheel", false);
    Settle();
    scenes->LoadLastLobby(false);
    Settle();
    EXPECT_EQ(scenes->LoadedScene(), "LobbyVIP");
}

TEST_F(ScenesManagerTest, AnUnknownOrUnregisteredSceneFailsWithoutHoldingTheOverlay) {
    engine::LogCapture log;
    scenes->LoadScene("Nowhere", false);
    EXPECT_FALSE(scenes->IsLoading());
    EXPECT_TRUE(overlay->Sources().empty());
    EXPECT_TRUE(log.ContainsError("Scene with id Nowhere was not found"));

    // Known to the catalogue but not to the engine: the load ends, the source is released.
    scenes->LoadScene("SeaBreeze", false);
    EXPECT_TRUE(scenes->IsLoading());
    Settle();
    EXPECT_FALSE(scenes->IsLoading());
    EXPECT_TRUE(overlay->Sources().empty());
    EXPECT_FALSE(overlay->IsShowing());
    EXPECT_TRUE(log.ContainsError("[SCENES] The scene SeaBreeze failed to load"));
    // The next load goes through.
    scenes->LoadScene("BingoLobby", false);
    Settle();
    EXPECT_EQ(scenes->LoadedScene(), "BingoLobby");
}

class ScenesWithPopupsTest : public ScenesManagerTest {
protected:
    ScenesWithPopupsTest() {
        RegisterPopupComponents();
        popups = engine::GameObject::Create("PopupsManager")->AddComponent<PopupsManager>();
        popups->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, overlay);
    }
    PopupsManager* popups = nullptr;
};

TEST_F(ScenesWithPopupsTest, ALobbyWhoseBundlesFailEndsTheLoadAndOffersARetry) {
    engine::LogCapture log;
    scenes->script["BingoLobby"] = {Outcome::Fail};
    scenes->LoadScene("BingoLobby", false);
    // No soft lock: the load has ended and the overlay's source is released.
    EXPECT_FALSE(scenes->IsLoading());
    EXPECT_TRUE(overlay->Sources().empty());
    EXPECT_FALSE(overlay->IsShowing());
    EXPECT_TRUE(log.ContainsError("[SCENES] The content of the scene BingoLobby could not be loaded"));
    Settle();
    EXPECT_TRUE(built.empty());
    // The error message offers the retry: closing it loads the lobby again, which now goes through.
    auto* message = dynamic_cast<MessagePopupController*>(popups->GetCurrentPopup());
    ASSERT_NE(message, nullptr);
    popups->HidePopup(message, false);
    EXPECT_TRUE(scenes->IsLoading());
    Settle();
    EXPECT_EQ(built, std::vector<std::string>{"BingoLobby"});
    EXPECT_FALSE(overlay->IsShowing());
}

TEST_F(ScenesWithPopupsTest, ASecondLoadAfterABundleFailureGoesThroughAndTheOldRetryStaysQuiet) {
    scenes->script["LobbyVIP"] = {Outcome::Fail};
    scenes->LoadScene("LobbyVIP", false);
    auto* message = popups->GetCurrentPopup();
    ASSERT_NE(message, nullptr);
    scenes->LoadScene("BingoLobby", false);
    Settle();
    EXPECT_EQ(scenes->LoadedScene(), "BingoLobby");
    // The player has moved on: closing the old message retries nothing.
    popups->HidePopup(message, false);
    Settle();
    EXPECT_EQ(built, std::vector<std::string>{"BingoLobby"});
}

TEST_F(ScenesManagerTest, ARoomLoadsItsSceneAndRemembersTheGame) {
    auto room = flow->Games()[0];
    scenes->LoadGame(room);
    EXPECT_TRUE(scenes->IsLoading());
    EXPECT_EQ(scenes->LastGame(), room);
    Settle();
    EXPECT_EQ(scenes->LoadedScene(), "MeadowFair");
    EXPECT_TRUE(scenes->IsGame());
    EXPECT_EQ(scenes->GetCurrentGame(), room);
    EXPECT_FALSE(overlay->IsShowing());
}

class FakeRound : public GameControllerBase {
public:
    void ApplyDaubStyle(const DaubStyle&) override {}
    DaubStyle GetDaubStyle() override { return {}; }
    bool HasBoughtCards() const override { return false; }
};

TEST_F(ScenesManagerTest, TheRoomsRoundControllerStartsWithTheRoomOnceLoaded) {
    world.RegisterScene("MeadowFair", [](engine::World&) { engine::GameObject::Create("Round")->AddComponent<FakeRound>(); });
    auto room = flow->Games()[0];
    scenes->LoadGame(room);
    Settle();
    ASSERT_NE(GameControllerBase::Instance(), nullptr);
    EXPECT_EQ(GameControllerBase::Instance()->Game, room);
}

TEST_F(ScenesManagerTest, AFailedRoomGoesBackToTheLastLobbyAndOnlyThenReleasesTheOverlay) {
    scenes->LoadLobby("LobbyVIP", false);
    Settle();
    scenes->script["MeadowFair"] = {Outcome::Hold};
    scenes->LoadGame(flow->Games()[0]);
    auto step = scenes->made.back();
    Settle();
    EXPECT_TRUE(overlay->IsShowing());
    step->Finish(false);
    // The lobby's load has started and holds the overlay.
    EXPECT_TRUE(scenes->IsLoading());
    EXPECT_TRUE(overlay->IsShowing());
    Settle();
    // The room never became active: from inside a lobby the last lobby is the classic one.
    EXPECT_EQ(scenes->LoadedScene(), "BingoLobby");
    EXPECT_FALSE(overlay->IsShowing());
}

TEST_F(ScenesManagerTest, ARoomWhoseSceneTheEngineLacksGoesBackToTheLastLobby) {
    engine::LogCapture log;
    scenes->LoadLobby("LobbyVIP", false);
    Settle();
    scenes->LoadGame(flow->Games()[1]);  // SeaBreeze is not registered
    Settle(10);
    EXPECT_TRUE(log.ContainsError("The scene SeaBreeze failed to load"));
    EXPECT_EQ(scenes->LoadedScene(), "BingoLobby");
    EXPECT_FALSE(scenes->IsLoading());
    EXPECT_FALSE(overlay->IsShowing());
}

TEST_F(ScenesManagerTest, TheGiftShopGetsTheOldLevelOnceLoaded) {
    world.RegisterScene("KittyGiftShop", [](engine::World&) {
        engine::GameObject::Create("Shop")->AddComponent<KittyGiftShopControllerBase>();
    });
    scenes->LoadKittyGiftShop(7);
    Settle();
    ASSERT_NE(KittyGiftShopControllerBase::Instance(), nullptr);
    EXPECT_EQ(KittyGiftShopControllerBase::Instance()->oldPlayerLevel, 7);
    // Already there: nothing more.
    scenes->LoadKittyGiftShop(8);
    EXPECT_FALSE(scenes->IsLoading());
}

}  // namespace
