#include <gtest/gtest.h>

#include "app/StartUpFixture.h"
#include "core/LoadingScreen.h"
#include "core/Persistence.h"
#include "core/UpdateUtilities.h"
#include "core/config/Configuration.h"
#include "engine/animation/Animation.h"
#include "engine/ui/Collider.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "lobby/LobbySlotsTutorials.h"
#include "lobby/VerdaneLobby.h"
#include "player/Player.h"
#include "progression/DailyTasksPopups.h"
#include "support/WorldFixture.h"
#include "ui/EscapeButtonHandler.h"

namespace {

TEST(SlotsUpgradeNotice, OnlyAfterAnUpdateFromAVersionWithoutSlotRooms) {
    struct Case {
        const char* previous;
        const char* current;
        bool shown;
    };
    for (const Case& c : {Case{"12.11.0.0", "13.0.0.0", true}, Case{"12.11", "13.0", true},
                          Case{"9.4.2", "13.0", true}, Case{"12.11.0.1", "13.0", false},
                          Case{"12.12", "13.0", false},
                          // what a first installation (nothing stored) reads is the running version
                          Case{"13.0", "13.0", false}, Case{"12.11.0.0", "12.11.0.0", false},
                          Case{"1.0", "1.0", false},
                          // a stored version that is not this build's, whatever this build's number
                          Case{"12.11.0.0", "1.0", true}, Case{"12.11.0.0", "not a version", true},
                          Case{"twelve", "13.0", false}, Case{"", "13.0", false}}) {
        SCOPED_TRACE(std::string(c.previous) + " -> " + c.current);
        EXPECT_EQ(VerdaneLobbyController::NeedsSlotsUpgradeNotice(c.previous, c.current), c.shown);
    }
}

class BingoSlotsTutorialTest : public WorldTest {
protected:
    BingoSlotsTutorialTest() {
        overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        LoadingScreen::Hide("start");
        engine::GameObject* object = engine::GameObject::Create("BingoSlotsTutorial");
        animator = object->AddComponent<engine::Animator>();
        tutorial = object->AddComponent<LobbyBingoSlotsTutorial>();
        tutorial->animator = animator;
        finished = tutorial->Finished.Add([this] { ++finishedCount; });
    }

    LoadingScreen* overlay = nullptr;
    engine::Animator* animator = nullptr;
    LobbyBingoSlotsTutorial* tutorial = nullptr;
    engine::Subscription finished;
    int finishedCount = 0;
};

TEST_F(BingoSlotsTutorialTest, TheLoadingOverlayFreezesTheAnimationUntilItHides) {
    // Before the introduction plays, the overlay leaves the animator alone.
    LoadingScreen::Show("before");
    EXPECT_FLOAT_EQ(animator->speed, 1);
    LoadingScreen::Hide("before");

    tutorial->Show();
    EXPECT_TRUE(tutorial->IsShowing());
    LoadingScreen::Show("scene");
    EXPECT_FLOAT_EQ(animator->speed, 0);
    Frames(3);
    EXPECT_FLOAT_EQ(animator->speed, 0);
    LoadingScreen::Hide("scene");
    EXPECT_FLOAT_EQ(animator->speed, 1);

    // The animation's last event ends it.
    tutorial->gameObject().SendMessage("Animation_Finish");
    EXPECT_FALSE(tutorial->IsShowing());
    EXPECT_EQ(finishedCount, 1);
    LoadingScreen::Show("after");
    EXPECT_FLOAT_EQ(animator->speed, 1);
    LoadingScreen::Hide("after");

    // The plain finish event only reports.
    tutorial->gameObject().SendMessage("OnFinished");
    EXPECT_EQ(finishedCount, 2);
}

// The real launch, then the lobby scene of a second-skin product: its screen holds the second skin's
// lobby, built here the way its template would build it.
class VerdaneLobbyTest : public StartUpTest {
protected:
    static constexpr const char* SCENE = Scene::Lobby;

    void SetUp() override {
        Launch({.headless = true});
        ASSERT_TRUE(Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            return scenes && !scenes->IsStartScene() && !scenes->IsLoading();
        }));
        StopHeadlessPlayer();
        player = Player::Instance();
        ASSERT_NE(player, nullptr);
        // The popups of the rest of the chain have been seen, so only the skin's own tutorials remain.
        PlayerStatistic& statistic = player->Statistic();
        statistic.SetTutorialCompleted(true);
        statistic.SetGotFreeBonusHints(true);
        statistic.SetRateUsMissionComplete(true);
        PersistenceManager::SetInt(DailyTasksPopups::DAILY_TASKS_POPUP_WAS_SHOWN_KEY, 1);
        world->RegisterScene(SCENE, [](engine::World&) { Build(); });
    }

    static void Build() {
        engine::GameObject* root = engine::GameObject::Create("VerdaneLobby");
        root->SetActive(false);
        engine::GameObject* strip = engine::GameObject::Create("SlotsScroll", root);
        strip->SetLayer(engine::Layers::UI);
        auto* slots = strip->AddComponent<VerdaneLobbySlotScrollController>();
        engine::GameObject* view = engine::GameObject::Create("View", strip);
        view->AddComponent<engine::UIPanel>();
        view->AddComponent<engine::UIScrollView>();
        engine::GameObject* grid = engine::GameObject::Create("Grid", view);
        grid->AddComponent<engine::UICenterOnChild>();
        engine::GameObject* slot = engine::GameObject::Create("Slot", grid);
        slot->AddComponent<engine::UISprite>();
        slot->AddComponent<engine::BoxCollider>();

        engine::GameObject* introduction = engine::GameObject::Create("BingoSlotsTutorial", root);
        auto* bingoSlots = introduction->AddComponent<LobbyBingoSlotsTutorial>();
        bingoSlots->animator = introduction->AddComponent<engine::Animator>();

        engine::GameObject* notice = engine::GameObject::Create("SlotsUpgradeTutorial", root);
        auto* upgrade = notice->AddComponent<LobbySlotsUpgradeTutorial>();
        upgrade->animator = notice->AddComponent<engine::Animator>();
        upgrade->_closeButton = engine::GameObject::Create("Close", notice)->AddComponent<engine::UIButton>();
        upgrade->_mainButton = engine::GameObject::Create("Main", notice)->AddComponent<engine::UIButton>();

        auto* lobby = root->AddComponent<VerdaneLobbyController>();
        lobby->slotsScroll = slots;
        lobby->lobbyBingoSlotsTutorial = bingoSlots;
        lobby->lobbySlotsUpgradeTutorial = upgrade;
        root->SetActive(true);
    }

    VerdaneLobbyController* OpenVerdaneLobby() {
        EXPECT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading(); }));
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        ScenesManager::Instance()->LoadLobby(SCENE, true);
        EXPECT_TRUE(Until([] {
            return !ScenesManager::Instance()->IsLoading() &&
                   dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
        }));
        Frames(3);
        return dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
    }

    static bool AllColliders(engine::GameObject& root, bool enabled) {
        auto colliders = root.GetComponentsInChildren<engine::BoxCollider>(true);
        if (colliders.empty()) return false;
        for (auto* c : colliders)
            if (c->enabled() != enabled) return false;
        return true;
    }

    Player* player = nullptr;
};

TEST_F(VerdaneLobbyTest, AnUpdateFromTheLastVersionWithoutSlotsShowsTheNoticeOnceAndEndsTheChain) {
    const std::string current = Configuration::Instance().applicationVersion;
    PersistenceManager::SetString(UpdateUtilities::PREVIOUS_VERSION_KEY, "12.11.0.0");
    VerdaneLobbyController* lobby = OpenVerdaneLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->PreviousVersion(), "12.11.0.0");
    // The update-bonus step stored the running version after it was read.
    EXPECT_EQ(PersistenceManager::GetString(UpdateUtilities::PREVIOUS_VERSION_KEY), current);

    LobbySlotsUpgradeTutorial* notice = lobby->lobbySlotsUpgradeTutorial.Get();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->IsVisibleTutorial());
    // The chain ends at the notice: the bingo-slots introduction waits for the next lobby.
    EXPECT_FALSE(lobby->lobbyBingoSlotsTutorial->IsShowing());

    engine::GameObject& strip = lobby->SlotsScroll()->gameObject();
    const int loadingLayer = engine::Layers::NameToLayer("LoadingScreen");
    EXPECT_EQ(strip.layer(), loadingLayer);
    EXPECT_EQ(strip.Find("View/Grid/Slot")->layer(), loadingLayer);
    EXPECT_TRUE(AllColliders(strip, false));
    EXPECT_FALSE(strip.GetComponentInChildren<engine::UIScrollView>(true)->enabled());
    EXPECT_FALSE(strip.GetComponentInChildren<engine::UICenterOnChild>(true)->enabled());
    // A slot the strip adds meanwhile cannot be touched either.
    engine::GameObject* late = engine::GameObject::Create("Late", strip.Find("View/Grid"));
    late->AddComponent<engine::UISprite>();
    late->AddComponent<engine::BoxCollider>();
    Frames(2);
    EXPECT_TRUE(AllColliders(strip, false));

    int finished = 0;
    auto subscription = notice->Finished.Add([&] { ++finished; });
    engine::EventDelegate::Execute(notice->_closeButton->onClick);
    EXPECT_FALSE(notice->IsVisibleTutorial());
    // Until the hide animation has played, the strip stays lifted.
    EXPECT_EQ(strip.layer(), loadingLayer);
    EXPECT_EQ(finished, 0);
    notice->gameObject().SendMessage("OnDisappearAnimationFinished");
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(strip.layer(), engine::Layers::UI);
    EXPECT_EQ(late->layer(), engine::Layers::UI);
    EXPECT_TRUE(AllColliders(strip, true));
    EXPECT_TRUE(strip.GetComponentInChildren<engine::UIScrollView>(true)->enabled());
    EXPECT_TRUE(strip.GetComponentInChildren<engine::UICenterOnChild>(true)->enabled());

    // The next lobby reads the running version: no notice, and the introduction plays.
    lobby = OpenVerdaneLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->PreviousVersion(), current);
    EXPECT_FALSE(lobby->lobbySlotsUpgradeTutorial->IsVisibleTutorial());
    EXPECT_TRUE(lobby->lobbyBingoSlotsTutorial->IsShowing());
}

TEST_F(VerdaneLobbyTest, TheMainButtonAlsoHidesTheNotice) {
    PersistenceManager::SetString(UpdateUtilities::PREVIOUS_VERSION_KEY, "12.3");
    VerdaneLobbyController* lobby = OpenVerdaneLobby();
    ASSERT_NE(lobby, nullptr);
    LobbySlotsUpgradeTutorial* notice = lobby->lobbySlotsUpgradeTutorial.Get();
    ASSERT_TRUE(notice->IsVisibleTutorial());
    engine::EventDelegate::Execute(notice->_mainButton->onClick);
    EXPECT_FALSE(notice->IsVisibleTutorial());
}

TEST_F(VerdaneLobbyTest, AFirstInstallationGetsTheBingoSlotsIntroductionOnceAndNeverTheNotice) {
    // Nothing stored: a first installation.
    PersistenceManager::DeleteKey(UpdateUtilities::PREVIOUS_VERSION_KEY);
    ASSERT_FALSE(player->Statistic().BingoSlotsTutorialCompleted());
    VerdaneLobbyController* lobby = OpenVerdaneLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_FALSE(lobby->lobbySlotsUpgradeTutorial->IsVisibleTutorial());
    LobbyBingoSlotsTutorial* introduction = lobby->lobbyBingoSlotsTutorial.Get();
    ASSERT_TRUE(introduction->IsShowing());
    // Leaving before it ends records nothing: the next lobby plays it again.
    EXPECT_FALSE(player->Statistic().BingoSlotsTutorialCompleted());
    lobby = OpenVerdaneLobby();
    ASSERT_NE(lobby, nullptr);
    introduction = lobby->lobbyBingoSlotsTutorial.Get();
    ASSERT_TRUE(introduction->IsShowing());
    introduction->gameObject().SendMessage("Animation_Finish");
    EXPECT_TRUE(player->Statistic().BingoSlotsTutorialCompleted());

    lobby = OpenVerdaneLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_FALSE(lobby->lobbyBingoSlotsTutorial->IsShowing());
    EXPECT_FALSE(lobby->lobbySlotsUpgradeTutorial->IsVisibleTutorial());
}

}  // namespace
