/*
 * Checks the second skin's lobby tutorials and locked portals, from a plain version rule up to
 * whole scenes in the launched game. The tests build small object trees by hand, assign the links
 * between components themselves, and drive them with frames, messages and button clicks. One
 * fixture runs the bingo-slots introduction alone against the loading overlay; another launches
 * the game and loads a hand-built lobby; the portal fixture extends that one and adds a locked
 * room. Stored state such as the previous version has to be set before a lobby is opened, because
 * opening it reads that state and then updates it.
 */
#include <gtest/gtest.h>

#include "app/StartUpFixture.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/Persistence.h"
#include "core/UpdateUtilities.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "engine/animation/Animation.h"
#include "engine/template/Template.h"
#include "engine/ui/Collider.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "lobby/LobbyPopups.h"
#include "lobby/LobbySlotsTutorials.h"
#include "lobby/VerdaneLobby.h"
#include "lobby/VerdanePortal.h"
#include "player/Player.h"
#include "player/PurchasesStatistic.h"
#include "progression/DailyTasksPopups.h"
#include "support/WorldFixture.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/PopupsManager.h"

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
        // Names the version pair in a failure message, since EXPECT lets the loop go on to the
        // remaining cases.
        SCOPED_TRACE(std::string(c.previous) + " -> " + c.current);
        EXPECT_EQ(VerdaneLobbyController::NeedsSlotsUpgradeNotice(c.previous, c.current), c.shown);
    }
}

// Holds the introduction on a bare object with no lobby around it, so its animator speed and its
// Finished event can be observed directly.
class BingoSlotsTutorialTest : public WorldTest {
protected:
    BingoSlotsTutorialTest() {
        overlay = engine::GameObject::Create("LoadingScreen")->AddComponent<LoadingScreen>();
        LoadingScreen::Hide("start");
        engine::GameObject* object = engine::GameObject::Create("BingoSlotsTutorial");
        animator = object->AddComponent<engine::Animator>();
        tutorial = object->AddComponent<LobbyBingoSlotsTutorial>();
        // No template fills the link here, so the fixture assigns the same animator whose speed
        // the test reads.
        tutorial->animator = animator;
        // The handler captures the fixture and counts into it; the subscription is a member so
        // that it lasts through the test body.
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
    // Looks again a few frames later, so a freeze that lasted just for the moment of Show would
    // fail.
    Frames(3);
    EXPECT_FLOAT_EQ(animator->speed, 0);
    LoadingScreen::Hide("scene");
    EXPECT_FLOAT_EQ(animator->speed, 1);

    // The animation's last event ends it.
    tutorial->gameObject().SendMessage("Animation_Finish");
    EXPECT_FALSE(tutorial->IsShowing());
    EXPECT_EQ(finishedCount, 1);
    // Once the animation has ended, the overlay must leave the animator's speed alone again, as it
    // did before Show.
    LoadingScreen::Show("after");
    EXPECT_FLOAT_EQ(animator->speed, 1);
    LoadingScreen::Hide("after");

    // The plain finish event only reports.
    tutorial->gameObject().SendMessage("OnFinished");
    // The count goes from 1 to 2 although the introduction is already over: OnFinished raises
    // Finished without looking at whether it is showing.
    EXPECT_EQ(finishedCount, 2);
}

// The real launch, then the lobby scene of a second-skin product: its screen holds the second skin's
// lobby, built here the way its template would build it.
class VerdaneLobbyTest : public StartUpTest {
protected:
    static constexpr const char* SCENE = Scene::Lobby;

    // Launches the game, marks the competing popups as seen, then registers the builder for the
    // lobby scene. A test can still change the stored version or the player afterwards, because
    // the lobby is loaded later, by OpenVerdaneLobby.
    void SetUp() override {
        ASSERT_TRUE(LaunchPastTheStartScene());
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
        // The root stays inactive until the last field is assigned, so the lobby becomes active
        // with its strip and both tutorials already linked.
        root->SetActive(false);
        engine::GameObject* strip = engine::GameObject::Create("SlotsScroll", root);
        // This is the layer the strip must return to once the notice has gone.
        strip->SetLayer(engine::Layers::UI);
        auto* slots = strip->AddComponent<VerdaneLobbySlotScrollController>();
        engine::GameObject* view = engine::GameObject::Create("View", strip);
        view->AddComponent<engine::UIPanel>();
        view->AddComponent<engine::UIScrollView>();
        engine::GameObject* grid = engine::GameObject::Create("Grid", view);
        grid->AddComponent<engine::UICenterOnChild>();
        engine::GameObject* slot = engine::GameObject::Create("Slot", grid);
        slot->AddComponent<engine::UISprite>();
        // At least one collider is needed, since AllColliders fails on a tree that has none.
        slot->AddComponent<engine::BoxCollider>();

        engine::GameObject* introduction = engine::GameObject::Create("BingoSlotsTutorial", root);
        auto* bingoSlots = introduction->AddComponent<LobbyBingoSlotsTutorial>();
        bingoSlots->animator = introduction->AddComponent<engine::Animator>();

        engine::GameObject* notice = engine::GameObject::Create("SlotsUpgradeTutorial", root);
        auto* upgrade = notice->AddComponent<LobbySlotsUpgradeTutorial>();
        upgrade->animator = notice->AddComponent<engine::Animator>();
        // Tests fire the onClick of these buttons directly, so they need no collider or sprite.
        upgrade->_closeButton = engine::GameObject::Create("Close", notice)->AddComponent<engine::UIButton>();
        upgrade->_mainButton = engine::GameObject::Create("Main", notice)->AddComponent<engine::UIButton>();

        auto* lobby = root->AddComponent<VerdaneLobbyController>();
        lobby->slotsScroll = slots;
        lobby->lobbyBingoSlotsTutorial = bingoSlots;
        lobby->lobbySlotsUpgradeTutorial = upgrade;
        root->SetActive(true);
    }

    // Waits out a running load, closes what is open, loads the lobby scene and returns its
    // controller. It uses EXPECT because ASSERT works only in functions returning void; callers
    // therefore check the result for null before using it. It can be called repeatedly in one test
    // to play the part of later visits.
    VerdaneLobbyController* OpenVerdaneLobby() {
        EXPECT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading(); }));
        // Popups can be stacked, so this closes the top one and gives it two frames to go before
        // looking for the next.
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        ScenesManager::Instance()->LoadLobby(SCENE, true);
        EXPECT_TRUE(Until([] {
            return !ScenesManager::Instance()->IsLoading() &&
                   dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
        }));
        // Gives the lobby a few frames to work through its chain of popups, since callers check
        // the tutorials straight after this returns.
        Frames(3);
        return dynamic_cast<VerdaneLobbyController*>(LobbyController::Instance());
    }

    // True when each collider under the root has the given state. An empty tree gives false for
    // either state, so a check cannot pass merely because nothing was found.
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
    // While the notice shows, the strip is lifted to the loading screen's layer, children
    // included, and its touch and scrolling are switched off.
    EXPECT_EQ(strip.layer(), loadingLayer);
    EXPECT_EQ(strip.Find("View/Grid/Slot")->layer(), loadingLayer);
    EXPECT_TRUE(AllColliders(strip, false));
    EXPECT_FALSE(strip.GetComponentInChildren<engine::UIScrollView>(true)->enabled());
    EXPECT_FALSE(strip.GetComponentInChildren<engine::UICenterOnChild>(true)->enabled());
    // A slot the strip adds meanwhile cannot be touched either.
    engine::GameObject* late = engine::GameObject::Create("Late", strip.Find("View/Grid"));
    late->AddComponent<engine::UISprite>();
    late->AddComponent<engine::BoxCollider>();
    // The new slot's collider starts enabled; the frames give the notice time to find it and
    // switch it off.
    Frames(2);
    EXPECT_TRUE(AllColliders(strip, false));

    int finished = 0;
    auto subscription = notice->Finished.Add([&] { ++finished; });
    engine::EventDelegate::Execute(notice->_closeButton->onClick);
    EXPECT_FALSE(notice->IsVisibleTutorial());
    // Until the hide animation has played, the strip stays lifted.
    EXPECT_EQ(strip.layer(), loadingLayer);
    EXPECT_EQ(finished, 0);
    // Sent by hand in place of the event at the end of the hide animation. Only now does Finished
    // fire and the strip get its layer, colliders and scrolling back, the late slot included.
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
    // 12.3 is older than 12.11 because 3 is less than 11; compared as text it would be newer and
    // the notice would stay away.
    PersistenceManager::SetString(UpdateUtilities::PREVIOUS_VERSION_KEY, "12.3");
    VerdaneLobbyController* lobby = OpenVerdaneLobby();
    ASSERT_NE(lobby, nullptr);
    LobbySlotsUpgradeTutorial* notice = lobby->lobbySlotsUpgradeTutorial.Get();
    ASSERT_TRUE(notice->IsVisibleTutorial());
    engine::EventDelegate::Execute(notice->_mainButton->onClick);
    EXPECT_FALSE(notice->IsVisibleTutorial());
}

// Opens the lobby three times: the introduction plays, plays again because it was left early, and
// then stays away once its last event has marked it completed.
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
    // The second lobby has its own introduction object, so the pointer is fetched again before the
    // finishing message is sent.
    introduction = lobby->lobbyBingoSlotsTutorial.Get();
    ASSERT_TRUE(introduction->IsShowing());
    introduction->gameObject().SendMessage("Animation_Finish");
    EXPECT_TRUE(player->Statistic().BingoSlotsTutorialCompleted());

    lobby = OpenVerdaneLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_FALSE(lobby->lobbyBingoSlotsTutorial->IsShowing());
    EXPECT_FALSE(lobby->lobbySlotsUpgradeTutorial->IsVisibleTutorial());
}


// A second-skin room list that lets the test click a portal the way the list's click handler does.
class ClickableVerdaneScroll : public VerdaneLobbyScrollController {
public:
    using VerdaneLobbyScrollController::ProcessPortalClick;
};

// A locked second-skin portal in the running game, with the real player and popups: the room of level 3
// for a player at level 1, unlocked early for 5 keys.
class VerdanePortalTest : public VerdaneLobbyTest {
protected:
    // Works in the scene reached by the launch and does not open the lobby. The order matters:
    // popups are closed, a level 3 room is found, the tooltip template is made, and the portal's
    // views are linked before Setup is called on it.
    void SetUp() override {
        VerdaneLobbyTest::SetUp();
        ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading(); }));
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        auto rooms = GameContext::GameFlow()->GetGamesWithLevel(3);
        ASSERT_FALSE(rooms.empty());
        room = rooms.front();
        // The tests rely on the room starting out locked; a room already bought would give an open
        // portal.
        ASSERT_FALSE(player->Purchases().HasUnlockedGame(room->Name));

        // The tooltip's template, made from a live tree.
        engine::GameObject* source = engine::GameObject::Create("Tooltip");
        auto* tip = source->AddComponent<TooltipView>();
        tip->tooltipLabel = engine::GameObject::Create("Label", source)->AddComponent<engine::UILabel>();
        tip->tooltipUnlockKeyLabel = engine::GameObject::Create("Keys", source)->AddComponent<engine::UILabel>();
        tip->unlockKeyButton = engine::GameObject::Create("Unlock", source)->AddComponent<engine::UIButton>();
        auto tooltipTemplate = engine::Template::FromObject(*source);
        // The template is all that is needed, so the source is removed at once and no stray
        // tooltip is left in the scene.
        engine::DestroyImmediate(source);

        engine::GameObject* object = engine::GameObject::Create("VerdanePortal");
        object->SetLayer(engine::Layers::UI);
        portal = object->AddComponent<VerdanePortal>();
        engine::GameObject* lockedObject = engine::GameObject::Create("Locked", object);
        locked = lockedObject->AddComponent<VerdanePortalLockedView>();
        locked->lockedLevelRequiredLabel =
            engine::GameObject::Create("Level", lockedObject)->AddComponent<engine::UILabel>();
        locked->tooltipAnchor = engine::GameObject::Create("TooltipAnchor", lockedObject);
        locked->tooltipPrefab = tooltipTemplate;
        portal->lockedView = locked;
        portal->puzzleView = engine::GameObject::Create("Puzzle", object)->AddComponent<PortalPuzzleView>();
        // The last argument is the price in keys: the tooltip shows it as "5x", and a confirmed
        // unlock takes 5 from the player.
        portal->Setup(room, nullptr, player->Level(), 4, 12, 0, 0, false, 5);
        scroll = engine::GameObject::Create("Scroll")->AddComponent<ClickableVerdaneScroll>();
    }

    TooltipView* Tooltip() const { return locked->Tooltip(); }
    // Counts live tooltips under the anchor, skipping those already marked as destroyed that the
    // search may still return.
    int TooltipsOnScreen() const {
        int count = 0;
        for (auto* t : locked->tooltipAnchor->GetComponentsInChildren<TooltipView>(true))
            if (!t->gameObject().IsDestroyed()) ++count;
        return count;
    }

    std::shared_ptr<Game> room;
    VerdanePortal* portal = nullptr;
    VerdanePortalLockedView* locked = nullptr;
    ClickableVerdaneScroll* scroll = nullptr;
};

TEST_F(VerdanePortalTest, AClickOnTheLockedPortalShowsOneTooltipForFiveSecondsOfGameTime) {
    ASSERT_FALSE(portal->IsOpened());
    EXPECT_TRUE(locked->gameObject().activeSelf());
    EXPECT_FALSE(portal->puzzleView->gameObject().activeSelf());
    // The fixture sets only lockedView; the portal finds the second-skin view from it by itself.
    EXPECT_EQ(portal->verdaneLockedView.Get(), locked);

    scroll->ProcessPortalClick(*portal, false);
    TooltipView* tip = Tooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->gameObject().parent(), locked->tooltipAnchor.Get());
    EXPECT_EQ(tip->tooltipLabel->text(), "Reach Level 3\nto Unlock\nthis Room or");
    EXPECT_EQ(tip->tooltipUnlockKeyLabel->text(), "Unlock with 5x");

    // A second click while it is on screen adds none.
    Frame(2.0);
    // This click at 2.0 seconds must not restart the timer either, or the tooltip would last until
    // 7.0.
    scroll->ProcessPortalClick(*portal, false);
    EXPECT_EQ(TooltipsOnScreen(), 1);
    EXPECT_EQ(Tooltip(), tip);

    // Five seconds after it was set up it is gone, and the next click shows a fresh one.
    Frame(2.9);
    // The clock stands at 2.0 + 2.9 = 4.9 seconds, just short of five; the next 0.2 brings it to
    // 5.1, and one more frame lets the removal take effect.
    EXPECT_EQ(TooltipsOnScreen(), 1);
    Frame(0.2);
    Frame();
    EXPECT_EQ(TooltipsOnScreen(), 0);
    scroll->ProcessPortalClick(*portal, false);
    EXPECT_EQ(TooltipsOnScreen(), 1);
    // A locked room opens no popup of its own.
    EXPECT_EQ(PopupsManager::Instance()->GetCurrentPopup(), nullptr);
}

// Runs four attempts on one portal and one player. The successful one has to stay last, because it
// opens the portal for good and later cases expect it locked.
TEST_F(VerdanePortalTest, TheTooltipUnlocksWithKeysOnlyByTheConfirmButton) {
    struct Case {
        std::int64_t keys;
        // "back" stands for the Escape key and other values are the path of the button to press.
        // It is empty for 4 keys, where no confirmation appears.
        std::string answer;  // how the confirmation is closed
        bool unlocked;
    };
    for (const Case& c : {Case{4, "", false}, Case{5, "back", false}, Case{5, "Window/Cancel", false},
                          Case{7, "Window/Ok", true}}) {
        SCOPED_TRACE(c.keys);
        SCOPED_TRACE(c.answer);
        player->SetKeys(c.keys);
        portal->ShowTooltip();
        TooltipView* tip = Tooltip();
        ASSERT_NE(tip, nullptr);
        engine::EventDelegate::Execute(tip->unlockKeyButton->onClick);
        Frames(3);
        // Below the price of 5, the tooltip's button leads to the popup about missing keys instead
        // of the confirmation.
        if (c.keys < 5) {
            EXPECT_EQ(TopPath(), "Popups/Shop/YouNeedMoreKeys");
        } else {
            ASSERT_EQ(TopPath(), "Popups/UnlockRoomWithKeys");
            if (c.answer == "back") {
                engine::Input::Source().PressKey(engine::KeyCode::Escape);
                Frames(3);
            } else {
                Press(c.answer);
            }
        }
        Frames(3);
        EXPECT_EQ(player->Purchases().HasUnlockedGame(room->Name), c.unlocked);
        // Keys are taken only on confirmation: 7 becomes 2, while backing out or cancelling leaves
        // all 5.
        EXPECT_EQ(player->Keys(), c.unlocked ? c.keys - 5 : c.keys);
        EXPECT_EQ(portal->IsOpened(), c.unlocked);
        EXPECT_EQ(locked->gameObject().activeSelf(), !c.unlocked);
        EXPECT_EQ(portal->puzzleView->gameObject().activeSelf(), c.unlocked);
        if (c.unlocked) {
            EXPECT_NE(dynamic_cast<UnlockSuccessfulPopupController*>(Top()), nullptr);
        }
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        // Six seconds outlast the tooltip's five, so the next case gets a new tooltip and not the
        // one left from this case.
        Frame(6.0);
        Frame();
    }
}

}  // namespace
