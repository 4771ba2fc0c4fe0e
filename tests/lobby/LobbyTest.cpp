/*
 * Plays the lobby end to end without a visible window: a test opens it at a chosen level, taps
 * widgets or presses popup buttons by path, lets frames run, and then looks at the top popup, the
 * player's state and the analytics sent. Open has to come first, because it fills in player and
 * waits for a LobbyController. Portals and buttons belong to the lobby scene that made them, so
 * tests look them up again after a reload. Scenes and art load over several frames, which is why
 * checks follow Until or a number of Frames. A second fixture adds application games to the
 * configuration on top of the same opening.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/StartUpFixture.h"
#include "core/FormatUtility.h"
#include "core/GameContext.h"
#include "core/InputManager.h"
#include "core/Persistence.h"
#include "core/config/ApplicationGames.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/BingoTasksConfig.h"
#include "core/config/BuiltInTags.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "engine/Application.h"
#include "engine/runtime/Format.h"
#include "engine/storage/TextResources.h"
#include "engine/ui/Collider.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "engine/ui/UIWidget.h"
#include "engine/window/Window.h"
#include "game/GameController.h"
#include "lobby/ExoticBingoButton.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/InputHelper.h"
#include "lobby/LobbyButtons.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyPopups.h"
#include "lobby/Portals.h"
#include "lobby/RoomPopups.h"
#include "lobby/TutorialController.h"
#include "lobby/TutorialPopups.h"
#include "player/Player.h"
#include "player/PurchasesStatistic.h"
#include "progression/DailyTaskViews.h"
#include "progression/DailyTasksManager.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/LetsPlayPopupView.h"
#include "round_ui/PatternView.h"
#include "services/android/AndroidPlatform.h"
#include "social/CrossPromotionPopup.h"
#include "social/FriendsPopups.h"
#include "social/InstallReferrerHandler.h"
#include "ui/MessagePopupControllers.h"

namespace {

// The lobby as a window would draw it, kept in BINGO_SCREENSHOTS when that names a folder.
void Paint(const std::string& name) {
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    if (!keep || !*keep) return;
    const engine::DeviceInfo& device = engine::World::Current().Device();
    auto painter = engine::Painter::CreateOffscreen(device.screenWidth, device.screenHeight);
    // A picture is an extra: where no offscreen painter can be made, the test carries on without
    // one.
    if (!painter) return;
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    painter->SavePng((std::filesystem::path(keep) / (name + ".png")).string());
}

// The real lobby after a headless first launch, the test playing from there.
class LobbyTest : public StartUpTest {
protected:
    // Bundle reads still in flight when the world ends would be lost with it: let them finish.
    ~LobbyTest() override {
        // This body runs before the StartUpTest base is destroyed, so the world can still be
        // stepped here. Without a world there is nothing to wait for.
        if (!world) return;
        // The result of Until is dropped on purpose: this is clean-up, not a check. A visible
        // image portal holds the wait until its image is loaded and IsDone is true; hidden portals
        // do not hold it.
        Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            if (scenes && scenes->IsLoading()) return false;
            // The portals near the screen load their art one after another.
            if (LobbyController* lobby = LobbyController::Instance(); lobby && lobby->lobbyScroll)
                for (auto& p : lobby->lobbyScroll->Portals())
                    if (ImagePortal* portal = p.Get(); portal && !portal->IsHided() && (!portal->ImageLoaded() || !portal->IsDone()))
                        return false;
            return true;
        });
        Frames(5);
    }

    // Open(1, false) is the one combination that keeps the lobby of the first launch, with the
    // tutorial still to be offered. Other arguments change the player and load the lobby a second
    // time. With tutorialDone false the completed flag is left as it is, not cleared, so Open(2,
    // false) shows what the lobby itself does with a player above level one.
    void Open(std::int32_t level = 1, bool tutorialDone = true) {
        ASSERT_TRUE(LaunchPastTheStartScene());
        // A new player's free spin opens the bonus wheel first; the lobby follows it.
        if (!LobbyController::Instance()) ScenesManager::Instance()->LoadLobby(Scene::Lobby, false);
        ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
        player = Player::Instance();
        if (level != 1 || tutorialDone) {
            // The level and the tutorial flag go in before the second load, because the portals
            // and the opening popups are worked out from the player as the lobby comes up.
            player->Experience().SetLevel(level);
            if (tutorialDone) player->Statistic().SetTutorialCompleted(true);
            // A fresh lobby screen for the new level.
            while (Top()) {
                // Popups are taken down one at a time until Top() is null, with two frames after
                // each for the closing to go through. One left open would cover the new lobby or
                // be mistaken for a popup that it opened.
                Top()->HideInternal(false);
                Frames(2);
            }
            // The second argument is true wherever a test asks for the scene that is already up;
            // the first load and the move to the VIP lobby pass false.
            ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
            ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
        }
        Frames(5);
    }

    // Returns the room portals in the order of the lobby's list, leaving out the coming-soon and
    // application portals. The pointers are not owned and hold only for the current lobby, so call
    // it again after a reload. With no lobby or no scroll list the result is empty, which callers
    // check before indexing.
    std::vector<SimplePortal*> RoomPortals() const {
        std::vector<SimplePortal*> rooms;
        auto* lobby = LobbyController::Instance();
        if (!lobby || !lobby->lobbyScroll) return rooms;
        for (auto& p : lobby->lobbyScroll->Portals())
            if (auto* room = dynamic_cast<SimplePortal*>(p.Get())) rooms.push_back(room);
        return rooms;
    }

    // A tap at the middle of a scene object's widget, through the toolkit's input.
    void TapOn(engine::GameObject& object) {
        // The object itself has to carry the UIWidget, as its children are not searched. The
        // centre goes from world to screen coordinates and the tap enters as ordinary input, so
        // whatever lies on top at that point receives it; the tutorial tests depend on this. Three
        // frames let the tap be handled before the caller looks at the result.
        auto* widget = object.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr);
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Frames(3);
    }

    Player* player = nullptr;
};

// A room is open once the player's level reaches its own, and an open room costs no keys. At level
// 3 the third room opens and its price drops from 5 to 0, while the fourth, now the first locked
// one, still costs 5.
TEST_F(LobbyTest, PortalsOfTheBuiltInCatalogueByLevel) {
    struct Case {
        std::int32_t level;
        std::vector<bool> opened;
        std::vector<std::int32_t> prices;
    };
    // Four rooms are released at first (levels 1, 1, 3, 5); the keys price the locked ones in turn.
    for (const Case& c : {Case{1, {true, true, false, false}, {0, 0, 5, 5}},
                          Case{3, {true, true, true, false}, {0, 0, 0, 5}},
                          Case{12, {true, true, true, true}, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.level);
        Open(c.level);
        auto rooms = RoomPortals();
        ASSERT_EQ(rooms.size(), c.opened.size());
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            EXPECT_EQ(rooms[i]->IsOpened(), c.opened[i]) << i;
            EXPECT_EQ(rooms[i]->KeysCountToUnlock, c.prices[i]) << i;
            EXPECT_EQ(rooms[i]->lockedView->gameObject().activeSelf(), !c.opened[i]) << i;
        }
        // The coming-soon portal names the next room's level.
        auto& portals = LobbyController::Instance()->lobbyScroll->Portals();
        bool comingSoon = false;
        for (auto& p : portals) comingSoon = comingSoon || dynamic_cast<ComingSoonPortal*>(p.Get());
        EXPECT_TRUE(comingSoon);
        // Open launches the application from the start, so the next case needs a fresh world. The
        // portals gathered above are of no use after this call.
        NewWorld();
    }
}

// A room portal draws the room's special pattern with the player's progress towards the configured
// count, once the portal's art is in.
TEST_F(LobbyTest, ARoomPortalDrawsItsSpecialPatternWithThePlayersProgress) {
    Open(1);
    auto rooms = RoomPortals();
    ASSERT_FALSE(rooms.empty());
    // The game's definition is used on both sides of the reload, unlike the portals, which are
    // fetched again for the new scene.
    auto room = rooms[0]->PortalGame;
    ASSERT_NE(room->SpecialPattern, nullptr);
    // The count is stored before the reload so that the portal built next shows it: 4 collected
    // gives a label of "4/" followed by the configured task count.
    player->AddSpecialPattern(room->Name, 4);
    ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
    ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
    rooms = RoomPortals();
    ASSERT_FALSE(rooms.empty());
    auto* portal = dynamic_cast<Portal*>(rooms[0]);
    ASSERT_NE(portal, nullptr);
    ASSERT_TRUE(Until([portal] { return portal->ImageLoaded(); }));
    PatternView* pattern = portal->pattern.Get();
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(pattern->gameObject().activeInHierarchy());
    // The view makes one item for each entry of the pattern's value, so a missing or doubled item
    // shows up in the sizes.
    EXPECT_EQ(pattern->Items().size(), room->SpecialPattern->GetValue().size());
    const std::int32_t maximum = GameContext::BingoConfig()->RoomsConfig()->SpecialPatternTaskCount;
    EXPECT_EQ(pattern->progressLabel->text(), "4/" + std::to_string(maximum));
    Paint("lobby-portal-pattern");
}

// Halfway from Sea Breeze (level 1) to Candy Town (level 3), the bar fills from its left end.
TEST_F(LobbyTest, ARoomsProgressBarFillsFromItsStart) {
    Open(2);
    auto rooms = RoomPortals();
    ASSERT_GE(rooms.size(), 2u);
    engine::UIProgressBar* bar = rooms[1]->roomProgress.Get();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    // Corner 0 is the bottom left and corner 2 the top right. A value of 0.5 alone would not tell
    // where the fill sits: a bar filled around its middle has the right width but the wrong left
    // edge. The edge may be off by half a unit and the width by one.
    auto whole = bar->backgroundWidget->worldCorners();
    auto fill = bar->foregroundWidget->worldCorners();
    EXPECT_NEAR(fill[0].x, whole[0].x, 0.5f);
    EXPECT_NEAR(fill[2].x - fill[0].x, (whole[2].x - whole[0].x) * 0.5f, 1.0f);
}

// Follows one number through the whole path: the player count drawn for the room info is read from
// its label, checked against the bots' range and then expected unchanged as the count of the game
// that Play enters.
TEST_F(LobbyTest, ATapOnAnOpenPortalOpensTheRoomInfoWithItsCardCostAndPlayEntersTheRoom) {
    Open(1);
    auto rooms = RoomPortals();
    ASSERT_GE(rooms.size(), 2u);
    TapOn(rooms[0]->PlayButton()->gameObject());
    auto* info = dynamic_cast<PortalInfoPopupController*>(Top());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->CurrentGame(), rooms[0]->PortalGame);
    auto* view = info->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cardCostTextUILabel->text(), "Card cost");
    EXPECT_EQ(view->priceUILabel->text(), "1");
    EXPECT_FALSE(view->lockGroup->activeSelf());
    auto config = std::dynamic_pointer_cast<BingoRoomConfig>(rooms[0]->PortalGame->RoomConfig);
    // The count varies within the room's configured limits, both ends included, so the test reads
    // what is shown rather than expecting a fixed number.
    int shown = std::stoi(view->playersCountUILabel->text());
    EXPECT_GE(shown, config->BotsCountMin);
    EXPECT_LE(shown, config->BotsCountMax);
    // Built-in rooms are shipped, so Play shows at once.
    EXPECT_TRUE(view->playUIButton->gameObject().activeSelf());
    // The path is looked up in the popup on top, which is still the room info here.
    Press("Window/Play");
    EXPECT_EQ(GameContext::CurrentGamePlayerCount(), shown);
    EXPECT_EQ(ScenesManager::Instance()->LastGame(), rooms[0]->PortalGame);
}

// The cases share one player and one portal, so their order matters: the three that leave the room
// locked come first, and the one that unlocks it comes last, since the unlock stays with the
// player.
TEST_F(LobbyTest, ALockedRoomShowsItsLevelAndUnlocksWithKeysOnlyByTheConfirmButton) {
    Open(1);
    auto rooms = RoomPortals();
    ASSERT_EQ(rooms.size(), 4u);
    SimplePortal* locked = rooms[2];
    ASSERT_FALSE(locked->IsOpened());
    struct Case {
        std::int64_t keys;
        std::string answer;  // how the confirmation is closed
        bool unlocked;
    };
    // The price is 5. Four keys are one short and lead to the shop's hint; exactly five are enough
    // to be asked, and leaving by the back key or Cancel takes none. Seven keys with Ok leave 7 -
    // 5 = 2.
    for (const Case& c : {Case{4, "", false}, Case{5, "back", false}, Case{5, "Window/Cancel", false},
                          Case{7, "Window/Ok", true}}) {
        SCOPED_TRACE(c.keys);
        SCOPED_TRACE(c.answer);
        player->SetKeys(c.keys);
        TapOn(locked->PlayButton()->gameObject());
        auto* info = dynamic_cast<PortalInfoPopupController*>(Top());
        ASSERT_NE(info, nullptr);
        auto* view = info->View();
        EXPECT_TRUE(view->lockGroup->activeSelf());
        EXPECT_FALSE(view->playUIButton->gameObject().activeSelf());
        EXPECT_EQ(view->lockedTextUILabel->text(), "Unlocks at level 3");
        EXPECT_EQ(view->unlockedTextUILabel->text(), "Unlock with 5x");
        // Unlock alone spends nothing. It opens either the hint about missing keys or the
        // confirmation, and the keys go only when that is answered with Ok.
        Press("Window/Lock/Unlock");
        if (c.keys < 5) {
            EXPECT_EQ(TopPath(), "Popups/Shop/YouNeedMoreKeys");
        } else {
            ASSERT_EQ(TopPath(), "Popups/UnlockRoomWithKeys");
            auto* confirm = dynamic_cast<UnlockRoomWithKeysPopupController*>(Top());
            // The confirmation names the keys the player holds, not the price: 7 in the last case,
            // not 5.
            EXPECT_EQ(confirm->MessagePopupView()->messageLabel->text(), engine::Format("Keys Available: {0}x", c.keys));
            if (c.answer == "back") {
                // The back key enters through the input source like a tap, so it also tests the
                // way from the key to the top popup. It needs its own frames, as it does not go
                // through Press.
                engine::Input::Source().PressKey(engine::KeyCode::Escape);
                Frames(3);
            } else {
                Press(c.answer);
            }
        }
        Frames(3);
        // The purchase record, the keys and the portal have to agree: a refusal changes none of
        // them, and a confirmation changes all three without reloading the lobby.
        EXPECT_EQ(player->Purchases().HasUnlockedGame(locked->PortalGame->Name), c.unlocked);
        EXPECT_EQ(player->Keys(), c.unlocked ? c.keys - 5 : c.keys);
        // The portal follows the room's unlock at once.
        EXPECT_EQ(locked->IsOpened(), c.unlocked);
        // The room info may still be open under the confirmation. It is closed too, because the
        // next case begins with a tap on the portal beneath.
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
    }
}

TEST_F(LobbyTest, TheTutorialRunsFromTheStartPopupWithTheBlockerRefusingTapsOutsideTheOpening) {
    Open(1, false);
    ASSERT_EQ(TopPath(), "Popups/TutorialStart");
    Press("Window/Ok");
    TutorialController* tutorial = TutorialController::Instance();
    ASSERT_TRUE(tutorial->IsActive());
    // While the tutorial is active the back key is off, so it cannot close a popup that a step is
    // pointing at.
    EXPECT_FALSE(InputManager::Instance()->EscapeButtonEnabled());
    Frames(3);
    auto* step1 = dynamic_cast<TutorialPortalPopup*>(Top());
    ASSERT_NE(step1, nullptr);
    auto rooms = RoomPortals();
    // The step has to aim at this very button object, because the opening in the blocker is laid
    // over its target.
    ASSERT_EQ(step1->Target(), &rooms[0]->PlayButton()->gameObject());
    // The daily tasks no longer open from the lobby's icon.
    auto* column = LobbyController::Instance()->additionalButtons.Get();
    ASSERT_TRUE(column && column->dailyTaskIcon);
    EXPECT_TRUE(column->dailyTaskIcon->IsDisabled());
    // A tap on the second room lands on the frame: nothing opens.
    TapOn(rooms[1]->PlayButton()->gameObject());
    EXPECT_EQ(tutorial->CurrentStage(), 0);
    EXPECT_EQ(dynamic_cast<PortalInfoPopupController*>(Top()), nullptr);
    // The opening lets the first room's tap through.
    TapOn(rooms[0]->PlayButton()->gameObject());
    EXPECT_EQ(tutorial->CurrentStage(), 1);
    // Stage 1 begins with the tap, but its hint appears only after the room info is up, so the
    // test waits for the popup itself. Both are open by then, which is why they are found by type
    // and not through Top().
    ASSERT_TRUE(Until([] {
        PopupsManager* popups = PopupsManager::Instance();
        return popups->FindPopup<TutorialPortalPlayPopup>() != nullptr;
    }));
    auto* info = PopupsManager::Instance()->FindPopup<PortalInfoPopupController>();
    ASSERT_NE(info, nullptr);
    // The hint's bubble leaves the whole Play button free to read and to tap.
    auto* step2 = PopupsManager::Instance()->FindPopup<TutorialPortalPlayPopup>();
    Frames(3);
    // Both boxes are the absolute bounds of a whole object with its children, so the bubble's text
    // and frame count as well as its root.
    engine::Bounds play = engine::CalculateAbsoluteWidgetBounds(info->View()->playUIButton->gameObject());
    engine::Bounds bubble = engine::CalculateAbsoluteWidgetBounds(*step2->View()->alertRootObject);
    // Two boxes are clear of each other as soon as they are separated along one axis, so one true
    // condition of the four is enough. Touching edges count as clear.
    EXPECT_TRUE(bubble.max().x <= play.min().x || bubble.min().x >= play.max().x ||
                bubble.max().y <= play.min().y || bubble.min().y >= play.max().y)
        << "bubble " << bubble.min().x << ".." << bubble.max().x << " x " << bubble.min().y << ".."
        << bubble.max().y << ", Play " << play.min().x << ".." << play.max().x << " x " << play.min().y
        << ".." << play.max().y;
    TapOn(info->View()->playUIButton->gameObject());
    EXPECT_EQ(ScenesManager::Instance()->LastGame(), rooms[0]->PortalGame);
}

// Covers the whole first game of the tutorial, from the start popup to the first hint inside a
// running round. Each tap goes to the button the current step points at, since the blocker refuses
// the rest.
TEST_F(LobbyTest, TheTutorialsCardTapInTheFrameTheRoundSetupAppearsBuysTheCardAndStartsTheRound) {
    Open(1, false);
    Press("Window/Ok");
    TutorialController* tutorial = TutorialController::Instance();
    Frames(3);
    TapOn(RoomPortals()[0]->PlayButton()->gameObject());
    ASSERT_TRUE(Until([] { return PopupsManager::Instance()->FindPopup<TutorialPortalPlayPopup>() != nullptr; }));
    TapOn(PopupsManager::Instance()->FindPopup<PortalInfoPopupController>()->View()->playUIButton->gameObject());
    // The player's finger comes down at once: the tap is taken in the next frame, before the
    // setup's own components have run their first frame.
    ASSERT_TRUE(Until([] { return PopupsManager::Instance()->FindPopup<TutorialLetsPlayPopup>() != nullptr; }));
    // No Frames call may come between the wait above and the tap below: extra frames would let the
    // setup settle and lose the early tap this test is about.
    auto* setup = PopupsManager::Instance()->FindPopup<LetsPlayPopupController>();
    ASSERT_NE(setup, nullptr);
    // Read before the tap, since the card is paid for while the tap's frames run.
    const std::int64_t chips = player->Bingo();
    engine::GameObject* first = setup->View()->FistPlayButton();
    ASSERT_NE(first, nullptr);
    TapOn(*first);
    EXPECT_LT(player->Bingo(), chips) << "the card was not paid";
    // The count-down to the round runs on game time alone.
    auto inPlay = [] {
        // Instance() may be null or another kind of controller before the round's scene is ready;
        // the cast then gives null and the answer is simply false.
        auto* game = dynamic_cast<GameController*>(GameControllerBase::Instance());
        return game && game->InPlay;
    };
    // The frames are stepped one by one and stop as soon as the round is in play. The limit of 600
    // turns a round that does not start into a failure rather than an endless loop.
    for (int i = 0; i < 600 && !inPlay(); ++i) Frame();
    ASSERT_TRUE(inPlay()) << "the round did not start";
    ASSERT_NE(tutorial->CurrentTutorial(), nullptr);
    EXPECT_EQ(tutorial->CurrentTutorial()->StepNameForAnalytic(), "combinations");
    // The step is already current when the round begins, but it points only later, so the hint
    // gets a wait of its own.
    EXPECT_TRUE(Until([tutorial] { return tutorial->CurrentTutorial()->IsPointing(); })) << "no winning-lines hint";
}

// Refusing has to leave its mark in three places: the player's statistics, the running controller
// and the stored setting. Otherwise the offer or one of its steps could come back.
TEST_F(LobbyTest, DecliningTheTutorialMarksItDoneAndBringsNoStepPopup) {
    Open(1, false);
    ASSERT_EQ(TopPath(), "Popups/TutorialStart");
    Press("Window/Close");
    EXPECT_TRUE(player->Statistic().TutorialCompleted());
    EXPECT_TRUE(TutorialController::Instance()->IsSkipped());
    // The fallback is false, so a setting that was not written fails the check instead of passing
    // by default.
    EXPECT_TRUE(PersistenceManager::GetBool("tutorial_completed_or_skipped", false));
    EXPECT_EQ(dynamic_cast<TutorialPopup*>(Top()), nullptr);
}

// Open leaves the completed flag alone here, so finding it set proves that the lobby marks the
// tutorial done by itself for a player at level 2.
TEST_F(LobbyTest, APlayerPastLevelOneNeverGetsTheTutorial) {
    Open(2, false);
    EXPECT_NE(TopPath(), "Popups/TutorialStart");
    EXPECT_TRUE(player->Statistic().TutorialCompleted());
}

}  // namespace

namespace {

TEST_F(LobbyTest, AStepWhoseAwaitedMomentNeverComesIsSkippedAndGivesInputAndTheBackKeyBack) {
    Open(1, false);
    ASSERT_EQ(TopPath(), "Popups/TutorialStart");
    Press("Window/Ok");
    TutorialController* tutorial = TutorialController::Instance();
    // On to the bingo step while no round runs: it switches input off and waits for a power-up's daub
    // that cannot come.
    while (tutorial->CurrentStage() < 8) tutorial->CompleteCurrent();
    ASSERT_EQ(tutorial->CurrentTutorial()->StepNameForAnalytic(), "bingo");
    EXPECT_EQ(InputHelper::State(), InputHelper::StateOfInput::OFF);
    EXPECT_FALSE(InputManager::Instance()->EscapeButtonEnabled());
    // The capture has to start before the time-out, as the error is logged in the frame that gives
    // the step up.
    engine::LogCapture log;
    // Each frame advances the game by one second. After 29 of them the step is still current and
    // after 31 it is gone, which places the time-out between the two without depending on the
    // exact frame.
    for (int i = 0; i < 29; ++i) Frame(1.0);
    EXPECT_EQ(tutorial->CurrentStage(), 8) << "still waiting before the time-out";
    for (int i = 0; i < 2; ++i) Frame(1.0);
    EXPECT_EQ(tutorial->CurrentStage(), 9);
    EXPECT_TRUE(log.ContainsError("bingo waited too long"));
    // Giving a step up has to undo what it switched off; a step that kept the back key or the
    // input would leave the player stuck.
    EXPECT_TRUE(InputManager::Instance()->EscapeButtonEnabled());
    // The next step waits for the round rewards with input off again, and is skipped in its turn.
    for (int i = 0; i < 31; ++i) Frame(1.0);
    EXPECT_EQ(tutorial->CurrentStage(), 10);
    EXPECT_EQ(InputHelper::State(), InputHelper::StateOfInput::ON);
    // Puts input back on even when the expectation above has failed, since EXPECT_EQ does not end
    // the test.
    InputHelper::SwitchOn();
}

}  // namespace

namespace {


TEST_F(LobbyTest, TheExoticTutorialLendsTheButtonUntilItIsUsedAndThePopupPagesEveryExoticGame) {
    Open(3);
    // The rounds are set before the reload, because the lobby decides on its opening popups while
    // it comes up.
    player->Statistic().RoundsPlayed = 6;
    ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
    ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
    Frames(5);
    auto* tutorial = dynamic_cast<ExoticBingo::TutorialExoticNewGamesPopupController*>(Top());
    ASSERT_NE(tutorial, nullptr) << TopPath();
    // The tutorial counts as done as soon as it is shown, before the player has used the button.
    EXPECT_TRUE(player->Statistic().ExoticBingoTutorialCompleted());
    auto* exotic = LobbyController::Instance()->exoticBingoButton.Get();
    ASSERT_NE(exotic, nullptr);
    EXPECT_FALSE(exotic->LoadGameAutomatically) << "the tutorial holds the button's clicks";
    // The button is drawn and touched above the tutorial's dim.
    auto* own = exotic->GetComponent<engine::UIPanel>();
    ASSERT_NE(own, nullptr);
    // The depths are compared because the higher panel is drawn and hit first: with the dim on
    // top, the tap below would not reach the button.
    EXPECT_GT(own->depth(), tutorial->GetComponent<engine::UIPanel>()->depth());
    Paint("exotic-tutorial");
    // A small portal's tap opens the exotic-games popup instead of its room.
    ExoticBingo::LobbyExoticPortal* portal = exotic->portals.front().Get();
    ASSERT_NE(portal, nullptr);
    TapOn(portal->trigger->gameObject());
    Frames(3);
    EXPECT_TRUE(Sent("tutorial_exotic_complete"));
    auto* popup = dynamic_cast<ExoticBingo::ExoticBingoControllerBase*>(Top());
    ASSERT_NE(popup, nullptr) << TopPath();
    // LoadGameAutomatically was false during the tap, so the portal reported the click instead of
    // entering its room. The next check finds the flag true again, as the tutorial returns it once
    // the button is used.
    EXPECT_EQ(ScenesManager::Instance()->LastGame(), nullptr) << "no room was loaded";
    EXPECT_TRUE(exotic->LoadGameAutomatically);
    auto* view = popup->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Items().size(), GameContext::GameFlow()->ExoticGames().size());
    // Each page is full: items and fillers together take exactly pages times cells per page. An
    // item takes PortalSize cells and at least one, so items of sizes 2 and 0 with one filler make
    // 2 + 1 + 1 = 4 cells. A gap or an overhang on the last page breaks the equality.
    EXPECT_EQ(view->Pages().size() * static_cast<std::size_t>(view->ItemsPerPage()),
              [&] {
                  std::size_t cells = view->Fillers().size();
                  for (auto& item : view->Items()) cells += std::max<int>(1, item->Model().Game->PortalSize);
                  return cells;
              }());
    EXPECT_TRUE(exotic->InPopup);
    Frames(30);
    Paint("exotic-popup");
    // A cell in view opens its game's room info above the popup, which stays until the room loads.
    ExoticBingo::PortalItem* first = view->Items().front().Get();
    // An item exists before its view does, so the test waits for the view before tapping its
    // button.
    ASSERT_TRUE(Until([&] { return first->View() != nullptr; }));
    TapOn(first->View()->button->gameObject());
    auto* info = dynamic_cast<PortalInfoPopupController*>(Top());
    ASSERT_NE(info, nullptr) << TopPath();
    EXPECT_EQ(info->CurrentGame(), first->Model().Game);
    Press("Window/Close");
    // The same popup object has to be on top again, which proves that the room info was stacked
    // over it and did not replace it.
    EXPECT_EQ(Top(), popup);
    // Closing gives the button back to the lobby.
    Press("Window/Close");
    Frames(10);
    // The popup borrows the lobby's own button, so the flag has to fall again on closing; the ten
    // frames give the closing time to end.
    EXPECT_FALSE(exotic->InPopup);
    EXPECT_EQ(Top(), nullptr);
}

}  // namespace

namespace {

TEST_F(LobbyTest, TheTutorialsBubbleStaysOnTheScreenBesideATargetAtItsEdge) {
    Open(1, false);
    Press("Window/Ok");
    Frames(3);
    auto* step = dynamic_cast<TutorialPortalPopup*>(Top());
    ASSERT_NE(step, nullptr);
    TutorialWidgetBlocker* blocker = step->View()->WidgetBlocker();
    engine::GameObject* bubble = step->View()->alertRootObject.Get();
    ASSERT_TRUE(blocker && bubble);
    engine::UISystem& ui = engine::UISystem::Get();
    // The screen's left and right edges are turned into world coordinates, the units that widget
    // bounds use. 1280 is the width of the test's screen.
    const float left = ui.ScreenToWorld({0, 0}).x, right = ui.ScreenToWorld({1280, 0}).x;
    // The bubble goes on the target's right: beside a target at the left edge it fits, beside one at
    // the right edge it moves to the target's left; either way the whole bubble stays readable.
    ASSERT_EQ(step->View()->pointerDirection, TutorialWidgetBlocker::Direction::Right);
    // A plain widget stands in as the target so that it can be put at either edge, where no real
    // button of the lobby needs to be.
    auto* edge = engine::GameObject::Create("Edge", &LobbyController::Instance()->gameObject())
                     ->AddComponent<engine::UIWidget>();
    edge->SetDimensions(100, 100);
    // The target is 100 wide and its centre lies 60 from the edge, so 10 units stay free beside
    // it. On the right that is no room for a bubble, which forces the change of side.
    for (float x : {left + 60, right - 60}) {
        edge->gameObject().SetPosition({x, 0, 0});
        // The same side is asked for both times; switching to the left is the blocker's own
        // decision. Calling Init again moves both the opening and the bubble to the new target.
        blocker->Init(bubble, &edge->gameObject(), true, TutorialWidgetBlocker::Direction::Right);
        engine::Bounds shown = engine::CalculateAbsoluteWidgetBounds(*bubble);
        EXPECT_GE(shown.min().x, left - 0.5f) << x;
        EXPECT_LE(shown.max().x, right + 0.5f) << x;
        // Never over the target itself.
        EXPECT_FALSE(shown.Contains({x, 0, 0})) << x;
        // The opening stays over the target.
        EXPECT_NEAR(blocker->blockedWidget->gameObject().position().x, x, 0.5f);
    }
}

// A configuration refreshed while the lobby is up that asks for a newer version opens the update
// popup with the configured bonus, as the start-up chain does.
TEST_F(LobbyTest, ARefreshedConfigurationAskingForAnUpdateShowsTheUpdatePopupWithItsBonus) {
    Open(1);
    // The lobby's own opening popups are closed first, so that the one found on top afterwards
    // comes from the refreshed configuration.
    while (Top()) {
        Top()->HideInternal(false);
        Frames(2);
    }
    const std::int32_t bonus = GameContext::BingoConfig()->PlayerConfig()->UpdateBonus();
    // With a bonus of zero the message would prove little about the reward, so the configured
    // value has to be positive.
    ASSERT_GT(bonus, 0);
    ASSERT_TRUE(RefreshConfiguration(
        [](Json& tags) { tags["full_version_" + Configuration::Instance().bundleIdentifier] = "99.0"; }));
    Frames(3);
    auto* update = dynamic_cast<UpdatePopupController*>(Top());
    ASSERT_NE(update, nullptr) << TopPath();
    auto* view = dynamic_cast<UpdatePopupView*>(update->PopupView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->messageLabel->text(), engine::Format("A new version is out!\nUpdate now and get {0} coins.", bonus));
}

// The classic room list draws its panels, the portals' among them, in the order of their depths.
TEST_F(LobbyTest, TheClassicRoomListsPanelsSortByTheirDepths) {
    Open(1);
    auto* lobby = LobbyController::Instance();
    ASSERT_NE(lobby->lobbyScroll.Get(), nullptr);
    // Passing true takes in inactive panels too, so those of portals hidden at the moment are
    // checked as well.
    auto panels = lobby->lobbyScroll->gameObject().GetComponentsInChildren<engine::UIPanel>(true);
    // Without this check an empty list would pass the loop below with nothing tested.
    ASSERT_FALSE(panels.empty());
    for (engine::UIPanel* panel : panels) {
        SCOPED_TRACE(panel->gameObject().name());
        EXPECT_TRUE(panel->useSortingOrder());
        EXPECT_EQ(panel->sortingOrder(), panel->depth());
    }
}

// Level 4 is below the configured level and level 5 reaches it. The two need separate worlds
// because a world keeps its player, and Open starts from a launch.
TEST_F(LobbyTest, RateUsWaitsForBothLevelsAndADeclineMovesItOnByTheFrequency) {
    Open(4);
    EXPECT_NE(TopPath(), "Popups/RateUs") << "below the configured level";
    NewWorld();
    Open(5);
    ASSERT_EQ(TopPath(), "Popups/RateUs");
    Press("Window/Close");
    EXPECT_FALSE(player->Statistic().RateUsMissionComplete());
    // Declining does not finish the mission; it moves the next question to the current level plus
    // the frequency, 5 + 10 = 15. The reload below is still at level 5, under 15, and so stays
    // quiet.
    EXPECT_EQ(player->Statistic().RateUsPopupsLevel(), 5 + 10);
    EXPECT_TRUE(Sent("rate_in_store_no"));
    // The next lobby at the same level asks nothing.
    ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
    ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
    Frames(5);
    EXPECT_NE(TopPath(), "Popups/RateUs");
}

TEST_F(LobbyTest, TheButtonColumnClosesUpWithoutTheSaleButtonAndHidesWhatHasNoList) {
    Open(3);
    auto* column = dynamic_cast<ScalableLobbyAdditionalButtons*>(LobbyController::Instance()->additionalButtons.Get());
    ASSERT_NE(column, nullptr);
    // Gives the buttons time to settle their own state, such as the quest button switching itself
    // off, before the places are compared.
    Frames(60);
    Paint("lobby");
    ASSERT_GE(column->items.size(), 3u);
    // No offer with a lobby icon: the second place moves to the top.
    EXPECT_FALSE(column->saleButton->State());
    // The places are counted over what is shown: the first shown item sits at itemStartPosition
    // and the next one itemHeight lower. With the sale button off, item 1 takes the top; switching
    // it on pushes item 1 down by one height, and the change is immediate, with no frame in
    // between.
    EXPECT_FLOAT_EQ(column->items[1]->localPosition().y, column->itemStartPosition);
    EXPECT_FLOAT_EQ(column->items[2]->localPosition().y, column->itemStartPosition - column->itemHeight);
    column->saleButton->SetState(true);
    EXPECT_FLOAT_EQ(column->items[0]->localPosition().y, column->itemStartPosition);
    EXPECT_FLOAT_EQ(column->items[1]->localPosition().y, column->itemStartPosition - column->itemHeight);
    column->saleButton->SetState(false);
    // The quest button switched itself off; friends and gifts show, their badges wait for the backend.
    EXPECT_FALSE(column->questButton->gameObject().activeSelf());
    ASSERT_TRUE(GameContext::FriendsList() && GameContext::GiftsList());
    EXPECT_TRUE(column->friendsButton->gameObject().activeSelf());
    EXPECT_TRUE(column->giftsButton->gameObject().activeSelf());
    EXPECT_FALSE(column->friendsButton->badge->activeSelf());
    EXPECT_FALSE(column->giftsButton->badge->activeSelf());

    // The daily-tasks icon counts the day's open tasks and opens their list.
    DailyTaskIconController* icon = column->dailyTaskIcon.Get();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(column->items[1].Get(), &icon->gameObject());
    DailyTasksController* tasks = DailyTasksManager::Instance()->DailyTasksController();
    ASSERT_NE(tasks, nullptr);
    ASSERT_GT(tasks->TasksCount(), 0);
    auto* view = icon->GetComponent<DailyTaskIconView>();
    ASSERT_TRUE(view && view->taskCountLabel && view->checkMark);
    EXPECT_TRUE(view->taskCountLabel->gameObject().activeSelf());
    // The label shows the tasks still open. None is done yet, so it equals the total, and the
    // check mark that would replace the number stays hidden.
    EXPECT_EQ(view->taskCountLabel->text(), std::to_string(tasks->TasksCount()));
    EXPECT_FALSE(view->checkMark->activeSelf());
    EXPECT_FALSE(icon->IsDisabled());
    // The lobby's opening popups would take the tap meant for the icon.
    while (Top()) {
        Top()->HideInternal(false);
        Frames(2);
    }
    TapOn(icon->gameObject());
    EXPECT_EQ(TopPath(), "Popups/Progression/DailyTasks");
}

// The column's buttons and their badges, with the sale and quest places in use, keep clear of the
// lobby's other buttons and of the rooms' row, which scrolls its last room (the VIP lobby's) above the
// column, on the usual and on wider screens.
TEST_F(LobbyTest, TheButtonColumnKeepsClearOfTheOtherButtonsAndTheRooms) {
    Open(3);
    auto* lobby = dynamic_cast<BingoLobbyController*>(LobbyController::Instance());
    ASSERT_NE(lobby, nullptr);
    auto* column = dynamic_cast<ScalableLobbyAdditionalButtons*>(lobby->additionalButtons.Get());
    ASSERT_NE(column, nullptr);
    ASSERT_TRUE(lobby->vipButton && lobby->freeCoins && lobby->spinButton && lobby->lobbyScroll);
    engine::UIScrollView* scroll = lobby->lobbyScroll->lobbyScrollView.Get();
    engine::UIGrid* rooms = lobby->lobbyScroll->portalsGrid.Get();
    ASSERT_TRUE(scroll && rooms);
    // A running quest takes the last place, and the tasks' badge shows its count.
    column->questButton->gameObject().SetActive(true);
    struct Box {
        std::string name;
        float left, bottom, right, top;
    };
    auto boxOf = [](const engine::UIWidget& widget) {
        const auto corners = widget.worldCorners();
        return Box{widget.gameObject().name(), corners[0].x, corners[0].y, corners[2].x, corners[2].y};
    };
    // Boxes are apart when one ends where the other begins or earlier, on either axis. Sharing an
    // edge is allowed.
    auto apart = [](const Box& a, const Box& b) {
        return a.right <= b.left || b.right <= a.left || a.top <= b.bottom || b.top <= a.bottom;
    };
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{1440, 720}, std::pair{1560, 720}}) {
        // The device's size is changed in the running world, and the layout follows in the frames
        // stepped below, so the boxes may be measured only after those.
        world->Device().screenWidth = width;
        world->Device().screenHeight = height;
        for (bool sale : {false, true}) {
            column->saleButton->SetState(sale);
            // Scrolls the list to its far end, where the last room comes to lie above the column.
            // At the start of the list the rooms would not be put to the test there.
            scroll->SetDragAmount(1, 0, false);
            Frames(3);
            const std::string where = std::to_string(width) + "x" + std::to_string(height) + (sale ? " with the sale button" : "");
            // The rooms' boxes are gathered anew for each size and sale state, since both the
            // scrolling and the screen's width move them.
            std::vector<Box> others;
            for (engine::UIButton* button : {lobby->vipButton.Get(), lobby->freeCoins.Get(), lobby->spinButton.Get()})
                others.push_back(boxOf(*button->GetComponent<engine::UIWidget>()));
            std::size_t portals = 0;
            for (engine::GameObject* portal : rooms->GetChildList())
                if (auto* widget = portal->GetComponent<engine::UIWidget>(); widget && portal->activeInHierarchy()) {
                    others.push_back(boxOf(*widget));
                    ++portals;
                }
            // The count makes sure that there are rooms to compare with; an empty row would make
            // the overlap checks pass for nothing.
            ASSERT_GE(portals, 2u) << where;
            std::vector<Box> buttons;
            // All widgets below an item are measured, not just its root, because a badge can stick
            // out of its button. Those two units or less in width or height are left out.
            for (auto& item : column->items)
                if (item && item->activeInHierarchy())
                    for (engine::UIWidget* widget : item->GetComponentsInChildren<engine::UIWidget>())
                        if (widget->width() > 2 && widget->height() > 2) buttons.push_back(boxOf(*widget));
            ASSERT_GE(buttons.size(), 5u) << where;
            // The interface's origin is the middle of the screen, so the right edge lies at half
            // the width and the bottom at minus half the height.
            const engine::Vector2 screen = engine::UISystem::Get().VirtualScreenSize();
            for (const Box& button : buttons) {
                EXPECT_LE(button.right, screen.x / 2) << button.name << " " << where;
                EXPECT_GE(button.bottom, -screen.y / 2) << button.name << " " << where;
                for (const Box& other : others)
                    EXPECT_TRUE(apart(button, other)) << button.name << " overlaps " << other.name << " at " << where;
            }
            Paint("lobby-column-" + std::to_string(width) + (sale ? "-sale" : ""));
        }
    }
    // Puts back the usual size, so that what still runs in this world, the fixture's clean-up
    // included, sees the screen it began with.
    world->Device().screenWidth = 1280;
    world->Device().screenHeight = 720;
}

TEST_F(LobbyTest, TheFriendsButtonOpensTheFriendsPopupSetUpWithTheLaunchsList) {
    Open(3);
    auto* column = LobbyController::Instance()->additionalButtons.Get();
    ASSERT_TRUE(column && column->friendsButton && column->friendsButton->friendsButton);
    while (Top()) {
        Top()->HideInternal(false);
        Frames(2);
    }
    int friendsShown = 0;
    // Showings are counted as they happen, so a popup opened twice is noticed, which a look at
    // Top() alone would miss.
    auto shown = PopupsManager::Instance()->PopupShown.Add([&](PopupController& popup) {
        if (dynamic_cast<FriendsPopupController*>(&popup)) ++friendsShown;
    });
    TapOn(column->friendsButton->friendsButton->gameObject());
    EXPECT_EQ(friendsShown, 1);
    // Its set-up is what announces it and hands it the list it asks for its friends.
    EXPECT_TRUE(Sent("friends_popup"));
}

// Walks over the border of the configured launch number: one launch early brings nothing, the
// launch itself brings the promotion, and the same launch after closing it brings nothing again.
TEST_F(LobbyTest, TheDailyTasksPromotionEndsTheChainFromItsLaunchNumberUntilClosedOnce) {
    Open(3);
    player->Statistic().SetGotFreeBonusHints(true);
    // The launch number has to be set before this is called, since the chain of opening popups
    // runs while the lobby loads. Open popups are removed first so that TopPath() speaks of the
    // new lobby.
    auto reopen = [this] {
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
        ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
        Frames(5);
    };
    const std::int32_t promoLaunch = GameContext::BingoConfig()->TasksConfig()->PromoLaunchNumber;
    // The test goes one launch below this number, so it has to be above 1 for that to be a real
    // launch.
    ASSERT_GT(promoLaunch, 1);
    player->Statistic().SetLaunchNumber(promoLaunch - 1);
    reopen();
    EXPECT_NE(TopPath(), "Popups/Progression/DailyTasksPromo") << "before its launch";
    player->Statistic().SetLaunchNumber(promoLaunch);
    reopen();
    ASSERT_EQ(TopPath(), "Popups/Progression/DailyTasksPromo");
    // Showing the promotion does not mark it as seen; closing it does. A player who leaves while
    // it is open would therefore get it again.
    EXPECT_FALSE(DailyTasksManager::Instance()->DailyTasksPopupWasShown());
    Press("Window/Close");
    EXPECT_TRUE(DailyTasksManager::Instance()->DailyTasksPopupWasShown());
    reopen();
    EXPECT_NE(TopPath(), "Popups/Progression/DailyTasksPromo") << "closed once, it is not offered again";
}

}  // namespace

namespace {

TEST_F(LobbyTest, TheVIPLobbyOffersTheClubToAPlayerOutsideItAndHidesItsExoticGames) {
    Open(3);
    ScenesManager::Instance()->LoadLobby(Scene::LobbyVIP, false);
    // The wait asks for the controller's type as well, because a plain check for an instance could
    // be met by the classic lobby that is being left.
    ASSERT_TRUE(Until([] {
        return !ScenesManager::Instance()->IsLoading() && dynamic_cast<VIPLobbyController*>(LobbyController::Instance());
    }));
    Frames(5);
    auto* lobby = dynamic_cast<VIPLobbyController*>(LobbyController::Instance());
    Paint("LobbyVIP");
    // Its column of buttons, as in the classic lobby, clear of the bottom row.
    auto* column = dynamic_cast<ScalableLobbyAdditionalButtons*>(lobby->additionalButtons.Get());
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->friendsButton->gameObject().activeSelf());
    EXPECT_TRUE(column->giftsButton->gameObject().activeSelf());
    std::vector<engine::UIWidget*> shown;
    // A path that is missing or switched off simply drops out here, and the count of six below
    // then fails, so both cases are caught in one place.
    for (const char* path : {"BackButton", "OfferButton", "SpinGroup/Spin", "Buttons/DailyTasks", "Buttons/Friends",
                             "Buttons/Gifts"})
        if (engine::GameObject* o = lobby->gameObject().Find(path); o && o->activeInHierarchy())
            shown.push_back(o->GetComponent<engine::UIWidget>());
    ASSERT_EQ(shown.size(), 6u);
    // Starting j after i compares each pair once and keeps a button from being compared with
    // itself.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            auto a = shown[i]->worldCorners(), b = shown[j]->worldCorners();
            bool apart = a[2].x <= b[0].x || b[2].x <= a[0].x || a[2].y <= b[0].y || b[2].y <= a[0].y;
            EXPECT_TRUE(apart) << shown[i]->gameObject().name() << " / " << shown[j]->gameObject().name();
        }
    // What follows holds for a player outside the club: the offer button is shown, the exotic
    // group is hidden, and its button does not load games by itself.
    ASSERT_FALSE(player->InVIPClub());
    ASSERT_TRUE(lobby->offerButton);
    ASSERT_TRUE(lobby->exoticBingoGroup);
    ASSERT_TRUE(lobby->exoticBingoButton);
    EXPECT_TRUE(lobby->offerButton->gameObject().activeSelf());
    EXPECT_FALSE(lobby->exoticBingoGroup->activeSelf());
    EXPECT_FALSE(lobby->exoticBingoButton->LoadGameAutomatically);
    // No VIP offer can be shown offline: the offer button says why.
    TapOn(lobby->offerButton->gameObject());
    Frames(3);
    EXPECT_NE(dynamic_cast<MessagePopupController*>(Top()), nullptr) << TopPath();
}

}  // namespace

namespace {

// The lobby with other games of the maker in the configuration ("com.maker.*"), some of them on the
// phone. Their portal art is a room's, the only bundles this machine ships.
class ApplicationPortalTest : public LobbyTest {
protected:
    // The platform object is shared and outlives the test, so the list of installed apps is
    // emptied here. This runs before the base fixture's destructor.
    ~ApplicationPortalTest() override { services::AndroidPlatform::Instance().SetInstalledApps({}); }

    // Sets up the phone and the configuration first and loads the lobby last, because the
    // application portal is chosen while the lobby is built. Open has to have run before, as the
    // art is taken from the first room of the loaded catalogue.
    void Reopen(const std::vector<std::string>& apps, const std::set<std::string>& installed) {
        services::AndroidPlatform::Instance().SetInstalledApps(installed);
        const GameList& rooms = GameContext::GameFlow()->Games();
        Json list = Json::array();
        for (const std::string& id : apps)
            list.push_back({{"BundleId", id},
                            {"Portal", {{"Url", rooms[0]->Portal->Url}, {"Crc", 0}}},
                            {"Splash", {{"Url", rooms[0]->Splash->Url}, {"Crc", 0}}}});
        // Starts from the built-in tags and changes just the two for application games. Only that
        // part of the configuration is initialised from them, so the rooms and the rest stay as
        // they were.
        Json tags = BuiltInTags();
        tags["application_games"] = list;
        tags["application_games_coins_reward"] = 700;
        GameContext::BingoConfig()->ApplicationGames()->Initialize(*ProviderOf(tags));
        ScenesManager::Instance()->LoadLobby(Scene::Lobby, true);
        ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
        Frames(5);
    }

    // Gives the first application portal in the lobby's list, or null when there is none. The
    // position counts all kinds of portals and is written only on success, so callers keep their
    // own starting value otherwise.
    static ApplicationPortal* Find(std::size_t* index = nullptr) {
        auto& portals = LobbyController::Instance()->lobbyScroll->Portals();
        for (std::size_t i = 0; i < portals.size(); ++i)
            if (auto* app = dynamic_cast<ApplicationPortal*>(portals[i].Get())) {
                if (index) *index = i;
                return app;
            }
        return nullptr;
    }
};

TEST_F(ApplicationPortalTest, TheFirstGameNotOnThePhoneFollowsTheRoomsAndIsNeverCentredOn) {
    struct Case {
        std::vector<std::string> apps;
        std::set<std::string> installed;
        const char* shown;  // nullptr: no portal
    };
    Open(1);
    // The configured order decides and installed games are passed over: with one.installed the
    // second is offered, and with both installed, or none configured, there is no portal at all.
    for (const Case& c : {Case{{"com.maker.one", "com.maker.two"}, {}, "com.maker.one"},
                          Case{{"com.maker.one", "com.maker.two"}, {"com.maker.one"}, "com.maker.two"},
                          Case{{"com.maker.one", "com.maker.two"}, {"com.maker.one", "com.maker.two"}, nullptr},
                          Case{{}, {}, nullptr}}) {
        SCOPED_TRACE(c.shown ? c.shown : "none");
        Reopen(c.apps, c.installed);
        LobbyScrollController* list = LobbyController::Instance()->lobbyScroll.Get();
        std::size_t index = 0;
        ApplicationPortal* app = Find(&index);
        std::size_t rooms = RoomPortals().size();
        if (!c.shown) {
            EXPECT_EQ(app, nullptr);
            // Without an application portal, each portal in the list can be centred on, so the two
            // sizes agree. With one, the centring list is shorter by exactly that portal.
            EXPECT_EQ(list->CenteringPortals().size(), list->Portals().size());
            continue;
        }
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->Item.BundleId, c.shown);
        // Reopen gave the game the first room's art address, so finding it on the portal shows
        // that the image comes from the configured entry.
        EXPECT_EQ(app->Image()->Url, GameContext::GameFlow()->Games()[0]->Portal->Url);
        // After the rooms, before the coming-soon portal; listed, but not a centring target.
        EXPECT_EQ(index, rooms);
        ASSERT_GT(list->Portals().size(), index + 1);
        EXPECT_NE(dynamic_cast<ComingSoonPortal*>(list->Portals()[index + 1].Get()), nullptr);
        EXPECT_EQ(list->CenteringPortals().size(), list->Portals().size() - 1);
        for (auto& target : list->CenteringPortals()) EXPECT_NE(target.Get(), &app->gameObject());
    }
}

TEST_F(ApplicationPortalTest, ItsPlayButtonOpensTheOtherGamesPopupOnlyWhileShown) {
    Open(12);
    Reopen({"com.maker.one"}, {});
    ApplicationPortal* app = Find();
    ASSERT_NE(app, nullptr);
    // The art and the portal's own set-up both have to be finished, or Art() and the play button
    // might not be there yet.
    ASSERT_TRUE(Until([app] { return app->ImageLoaded() && app->IsDone(); }));
    Frames(3);
    Paint("LobbyApplicationPortal");
    ASSERT_NE(app->Art(), nullptr);
    engine::GameObject* play = app->buttonPlay.Get();
    ASSERT_NE(play, nullptr);
    auto* button = play->GetComponent<engine::UIButton>();
    ASSERT_NE(button, nullptr);

    // A play button switched off (a portal scrolled away hides its children) offers nothing.
    play->SetActive(false);
    // The click handlers are run directly, because a tap cannot reach a button that is switched
    // off. This tests the handler's own check rather than the input.
    engine::EventDelegate::Execute(button->onClick);
    Frames(3);
    EXPECT_FALSE(Sent(BingoLobbyScrollController::CLICK_ON_ADDITIONAL_PORTAL_EVENT));
    EXPECT_EQ(dynamic_cast<UnlockMoreLevelsPopupController*>(Top()), nullptr) << TopPath();

    play->SetActive(true);
    Frames(2);
    TapOn(*play);
    Frames(10);
    // The count covers the whole test, so exactly one event also proves that the click on the
    // hidden button sent nothing.
    EXPECT_EQ(std::count(analytic->events.begin(), analytic->events.end(), "click_on_additional_portal"), 1);
    ASSERT_NE(dynamic_cast<UnlockMoreLevelsPopupController*>(Top()), nullptr) << TopPath();
    // The popup is the other game's, with the configured reward: its download carries both.
    engine::Application::State().openedUrls.clear();
    Press("Window/DownloadPanel/Download");
    Frames(3);
    ASSERT_EQ(engine::Application::State().openedUrls.size(), 1u);
    const std::string& url = engine::Application::State().openedUrls[0];
    const std::string prefix = "market://details?id=com.maker.one&referrer=bingoId";
    // A result of 0 from rfind with start position 0 means that the address begins with the
    // prefix. The rest of it is then the encoded parameters.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    // Decodes the referrer with the same classes the receiving side uses, so the reward is checked
    // as the other game would read it: 700, the value Reopen put into the tags.
    auto params = InstallReferrerParams::FromString(FormatUtility::FromBase64EscapedString(url.substr(prefix.size())));
    ASSERT_TRUE(params);
    EXPECT_EQ(params->CoinsReward, 700);
}

}  // namespace
