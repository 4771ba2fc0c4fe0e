#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/StartUpFixture.h"
#include "core/GameContext.h"
#include "core/LoadingScreen.h"
#include "core/Persistence.h"
#include "core/UpdateUtilities.h"
#include "core/config/GameFlow.h"
#include "engine/Debug.h"
#include "engine/template/Template.h"
#include "engine/ui/Collider.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIAnchor.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "engine/window/Window.h"
#include "lobby/ExoticBingoButton.h"
#include "lobby/LobbyButtons.h"
#include "lobby/LobbyPopups.h"
#include "lobby/LobbySlotsTutorials.h"
#include "lobby/RoomPopups.h"
#include "lobby/VerdaneLobby.h"
#include "lobby/VerdaneLobbyButtons.h"
#include "lobby/VerdanePortal.h"
#include "player/Player.h"
#include "player/PurchasesStatistic.h"
#include "progression/BonusWheelEntry.h"
#include "progression/DailyTasksPopups.h"
#include "ui/HudUIController.h"
#include "ui/PopupsManager.h"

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

struct Box {
    std::string name;
    float left, bottom, right, top;
};

Box BoxOf(const engine::UIWidget& widget) {
    const auto corners = widget.worldCorners();
    return Box{widget.gameObject().name(), corners[0].x, corners[0].y, corners[2].x, corners[2].y};
}

bool Apart(const Box& a, const Box& b) {
    return a.right <= b.left || b.right <= a.left || a.top <= b.bottom || b.top <= a.bottom;
}

// The real launch, then the second skin's shipped lobby screens in the lobby scenes, every room of the
// catalogue released so the room list runs over several pages.
class VerdaneLobbyScreenTest : public StartUpTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(LaunchPastTheStartScene());
        player = Player::Instance();
        ASSERT_NE(player, nullptr);
        // The popups of the chain have been seen, so only what a test asks for shows.
        PlayerStatistic& statistic = player->Statistic();
        statistic.SetTutorialCompleted(true);
        statistic.SetGotFreeBonusHints(true);
        statistic.SetRateUsMissionComplete(true);
        statistic.SetBingoSlotsTutorialCompleted(true);
        PersistenceManager::SetInt(DailyTasksPopups::DAILY_TASKS_POPUP_WAS_SHOWN_KEY, 1);
        world->RegisterScene(Scene::Lobby, [](engine::World&) {
            engine::Instantiate(engine::Template::Load("Screens/VerdaneLobby"), nullptr);
        });
        world->RegisterScene(Scene::LobbyVIP, [](engine::World&) {
            engine::Instantiate(engine::Template::Load("Screens/VerdaneLobbyVIP"), nullptr);
        });
        std::shared_ptr<GameFlow> flow = GameContext::GameFlow();
        while (flow->Games().size() < flow->AllGames().size()) flow->AddGame();
    }

    // Bundle reads still in flight when the world ends would be lost with it: let them finish.
    void TearDown() override {
        if (!world) return;
        Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            if (scenes && scenes->IsLoading()) return false;
            if (LobbyController* lobby = LobbyController::Instance(); lobby && lobby->lobbyScroll)
                for (auto& p : lobby->lobbyScroll->Portals())
                    if (ImagePortal* portal = p.Get(); portal && !portal->IsHided() && !portal->IsDone()) return false;
            return true;
        });
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
        Frames(5);
    }

    // A fresh lobby screen of that scene, no popup over it.
    LobbyController* Open(const char* scene = Scene::Lobby) {
        EXPECT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading(); }));
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        ScenesManager::Instance()->LoadLobby(scene, true);
        EXPECT_TRUE(Until([scene] {
            return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance() &&
                   ScenesManager::Instance()->LoadedScene() == scene;
        }));
        Frames(3);
        return LobbyController::Instance();
    }

    VerdaneLobbyController* OpenVerdane() { return dynamic_cast<VerdaneLobbyController*>(Open()); }

    VerdaneLobbyScrollController* Rooms() const {
        LobbyController* lobby = LobbyController::Instance();
        return lobby ? dynamic_cast<VerdaneLobbyScrollController*>(lobby->lobbyScroll.Get()) : nullptr;
    }

    std::vector<VerdanePortal*> RoomPortals() const {
        std::vector<VerdanePortal*> rooms;
        if (LobbyController* lobby = LobbyController::Instance(); lobby && lobby->lobbyScroll)
            for (auto& p : lobby->lobbyScroll->Portals())
                if (auto* room = dynamic_cast<VerdanePortal*>(p.Get())) rooms.push_back(room);
        return rooms;
    }

    // The list at rest: the springs of the centring and of the bounds have done their work.
    void Settle() {
        for (int i = 0; i < 40; ++i) Frame(0.05);
    }

    std::int32_t Centred() const {
        VerdaneLobbyScrollController* rooms = Rooms();
        return rooms ? rooms->IndexOfPortal(rooms->CalculateCenteringObject()) : -1;
    }

    void TapAt(const engine::Vector3& world) {
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(world));
        Frames(3);
    }
    void TapOn(engine::GameObject& object) {
        auto* widget = object.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr) << object.name();
        TapAt(widget->worldCenter());
    }

    // A tap on a portal's card below its art, away from the locked face's key button.
    void TapCard(VerdanePortal& portal) {
        TapAt(portal.gameObject().Find("Progress")->GetComponent<engine::UIWidget>()->worldCenter());
    }

    // Room portals whose whole card lies inside the list's clipping.
    int WholePortalsInView() const {
        VerdaneLobbyScrollController* rooms = Rooms();
        engine::UIPanel* panel = rooms ? rooms->lobbyScrollView->panel() : nullptr;
        if (!panel) return -1;
        const auto clip = panel->worldCorners();
        int whole = 0;
        for (auto& p : rooms->Portals()) {
            ImagePortal* portal = p.Get();
            auto* frame = portal ? portal->gameObject().Find("Frame") : nullptr;
            auto* widget = frame ? frame->GetComponent<engine::UIWidget>() : nullptr;
            if (!widget || !portal->gameObject().activeInHierarchy()) continue;
            const Box box = BoxOf(*widget);
            if (box.left >= clip[0].x - 0.5f && box.right <= clip[2].x + 0.5f) ++whole;
        }
        return whole;
    }

    void SetScreen(int width, int height) {
        world->Device().screenWidth = width;
        world->Device().screenHeight = height;
    }

    Player* player = nullptr;
};

TEST_F(VerdaneLobbyScreenTest, TheShippedLobbyHoldsEveryPartOfTheSecondSkin) {
    engine::LogCapture log;
    VerdaneLobbyController* lobby = OpenVerdane();
    ASSERT_NE(lobby, nullptr);
    for (const std::string& line : log.Errors()) ADD_FAILURE() << line;

    VerdaneLobbyScrollController* rooms = Rooms();
    ASSERT_NE(rooms, nullptr);
    EXPECT_TRUE(rooms->centerOnChild && rooms->leftScrollButton && rooms->rightScrollButton && rooms->emptyPortal);
    ASSERT_NE(lobby->SlotsScroll(), nullptr);
    EXPECT_NE(lobby->SlotsScroll()->gameObject().Find("View/Grid/Slot0"), nullptr);
    EXPECT_TRUE(lobby->lobbyBingoSlotsTutorial && lobby->lobbySlotsUpgradeTutorial);
    EXPECT_NE(dynamic_cast<ScalableLobbyAdditionalButtons*>(lobby->additionalButtons.Get()), nullptr);
    EXPECT_TRUE(lobby->spinButton && lobby->spinGroupUIController && lobby->vipButton && lobby->freeCoins);
    ASSERT_NE(HudUIController::Instance(), nullptr);
    EXPECT_TRUE(HudUIController::Instance()->gameObject().IsChildOf(lobby->gameObject()));
    EXPECT_NE(lobby->gameObject().GetComponentInChildren<BottomUIAnchor>(), nullptr);
    // The second skin's exotic-games entry, in the bottom row.
    EXPECT_NE(dynamic_cast<ExoticBingo::ExoticBingoButtonVerdane*>(lobby->exoticBingoButton.Get()), nullptr);
    EXPECT_TRUE(lobby->exoticBingoButton->gameObject().IsChildOf(*lobby->gameObject().Find("Bottom")));

    // Every room has its second-skin portal, each with its page marker; the list ends with the
    // portals after the rooms.
    const auto& flow = GameContext::GameFlow();
    auto portals = RoomPortals();
    ASSERT_EQ(portals.size(), flow->Games().size());
    ASSERT_GE(portals.size(), 7u);
    EXPECT_EQ(rooms->EmptyPortals().size(), rooms->Portals().size());
    EXPECT_GT(rooms->Portals().size(), portals.size());
    for (VerdanePortal* portal : portals) {
        SCOPED_TRACE(portal->PortalGame->Name);
        EXPECT_NE(portal->verdaneLockedView.Get(), nullptr);
        EXPECT_NE(portal->gameObject().Find("Art")->GetComponent<VerdanePortalAnchor>(), nullptr);
    }

    // The art of the portals on screen arrives and takes the portal's size.
    ASSERT_TRUE(Until([&] { return portals[0]->ImageLoaded() && portals[1]->ImageLoaded(); }));
    auto* art = portals[0]->gameObject().Find("Art")->GetComponentInChildren<engine::UIWidget>();
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->width(), 192);
    EXPECT_EQ(art->height(), 240);
    Paint("verdane-lobby");
}

TEST_F(VerdaneLobbyScreenTest, TheRoomListPagesByThreePortalsOrByFourOnAWideScreen) {
    struct Case {
        int width, height;
        VerdaneLobbyScrollController::ScrollMode mode;
        int wholeInView;
    };
    // A screen of 2.17 with the border ratio 2.0 takes four-portal pages, one of 2.0 three.
    for (const Case& c : {Case{1280, 720, VerdaneLobbyScrollController::ScrollMode::ThreeCards, 3},
                          Case{1440, 720, VerdaneLobbyScrollController::ScrollMode::ThreeCards, 3},
                          Case{1563, 720, VerdaneLobbyScrollController::ScrollMode::FourCards, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetScreen(c.width, c.height);
        ASSERT_NE(OpenVerdane(), nullptr);
        VerdaneLobbyScrollController* rooms = Rooms();
        ASSERT_NE(rooms, nullptr);
        EXPECT_EQ(rooms->CurrentScrollMode(), c.mode);
        const auto targets = static_cast<std::int32_t>(rooms->CenteringPortals().size());
        const std::int32_t last = rooms->LastPortalIndex();
        ASSERT_GT(last, 4) << "fewer pages than the test needs";

        // A new player's list opens on its first page, never before the first portal.
        Settle();
        EXPECT_EQ(Centred(), 1);
        EXPECT_EQ(WholePortalsInView(), c.wholeInView);
        // The first page has no arrow back.
        EXPECT_FALSE(rooms->leftScrollButton->gameObject().activeSelf());
        EXPECT_TRUE(rooms->rightScrollButton->gameObject().activeSelf());
        const std::string size = std::to_string(c.width);
        Paint("verdane-lobby-" + size + "-page1");

        // The arrows page by three targets, through the toolkit's taps, and stop at the last page.
        std::vector<std::int32_t> seen;
        for (int i = 0; i < 8; ++i) {
            TapOn(rooms->rightScrollButton->gameObject());
            Settle();
            seen.push_back(Centred());
            engine::GameObject* centred = rooms->CenteringPortals()[static_cast<std::size_t>(Centred())].Get();
            ASSERT_NE(centred, nullptr);
            // The page's target sits in the middle of the screen.
            EXPECT_NEAR(centred->position().x, 0, 1.0f) << "page " << i;
            EXPECT_EQ(WholePortalsInView(), c.wholeInView) << "page " << i;
            if (i == 0) Paint("verdane-lobby-" + size + "-page2");
        }
        EXPECT_EQ(seen[0], std::min(4, last));
        EXPECT_EQ(seen.back(), last);
        // The last page has no arrow on.
        EXPECT_TRUE(rooms->leftScrollButton->gameObject().activeSelf());
        EXPECT_FALSE(rooms->rightScrollButton->gameObject().activeSelf());
        for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], std::min(seen[i - 1] + 3, last));
        EXPECT_LT(last, targets);

        TapOn(rooms->leftScrollButton->gameObject());
        Settle();
        EXPECT_EQ(Centred(), last - 3);
    }
    SetScreen(1280, 720);
}

// A portal that leaves the screen and comes back shows what it showed before: an open room no locked
// face (whose key button would take the tap meant for the room), a locked one its locked face.
TEST_F(VerdaneLobbyScreenTest, APortalBackOnScreenShowsOnlyWhatItShowedBefore) {
    ASSERT_NE(OpenVerdane(), nullptr);
    auto portals = RoomPortals();
    ASSERT_GE(portals.size(), 3u);
    VerdanePortal* open = portals[0];
    VerdanePortal* locked = nullptr;
    for (VerdanePortal* p : portals)
        if (!p->IsOpened() && !p->IsHided()) {
            locked = p;
            break;
        }
    ASSERT_TRUE(open->IsOpened() && locked && open->lockedView && locked->lockedView);
    for (VerdanePortal* portal : {open, locked}) {
        SCOPED_TRACE(portal->PortalGame->Name);
        const bool face = portal->lockedView->gameObject().activeSelf();
        EXPECT_EQ(face, !portal->IsOpened());
        const float x = portal->gameObject().position().x;
        portal->UpdateVisibility(x + 10000, x + 20000, 1);
        EXPECT_TRUE(portal->IsHided());
        EXPECT_FALSE(portal->lockedView->gameObject().activeInHierarchy());
        portal->UpdateVisibility(x - 10, x + 10, 1);
        EXPECT_FALSE(portal->IsHided());
        EXPECT_EQ(portal->lockedView->gameObject().activeSelf(), face);
    }
}

TEST_F(VerdaneLobbyScreenTest, ALockedPortalShowsItsTooltipForFiveSecondsAndAnOpenOneStartsTheRoomAtOnce) {
    ASSERT_NE(OpenVerdane(), nullptr);
    auto portals = RoomPortals();
    ASSERT_GE(portals.size(), 3u);
    ASSERT_TRUE(portals[0]->IsOpened());
    // The first locked room on the first page.
    VerdanePortal* locked = nullptr;
    for (std::size_t i = 1; i < 3 && !locked; ++i)
        if (!portals[i]->IsOpened()) locked = portals[i];
    ASSERT_NE(locked, nullptr);
    Settle();

    TapCard(*locked);
    EXPECT_EQ(Top(), nullptr);
    TooltipView* tooltip = locked->verdaneLockedView->Tooltip();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->gameObject().parent(), locked->verdaneLockedView->tooltipAnchor.Get());
    EXPECT_EQ(tooltip->tooltipLabel->text(),
              "Reach Level " + std::to_string(locked->PortalGame->Level()) + "\nto Unlock\nthis Room or");
    EXPECT_EQ(tooltip->tooltipUnlockKeyLabel->text(), "Unlock with " + std::to_string(locked->KeysCountToUnlock) + "x");
    // It lies inside its portal's card, above the card's own widgets.
    const Box card = BoxOf(*locked->gameObject().Find("Frame")->GetComponent<engine::UIWidget>());
    const Box bubble = BoxOf(*tooltip->gameObject().Find("Back")->GetComponent<engine::UIWidget>());
    EXPECT_TRUE(bubble.left >= card.left && bubble.right <= card.right && bubble.bottom >= card.bottom &&
                bubble.top <= card.top);
    Paint("verdane-lobby-tooltip");

    // A tap on the card below the bubble while it is up makes no second one.
    Frame(2.0);
    TapCard(*locked);
    EXPECT_EQ(locked->verdaneLockedView->tooltipAnchor->GetComponentsInChildren<TooltipView>().size(), 1u);
    Frame(3.1);
    Frame();
    EXPECT_EQ(locked->verdaneLockedView->Tooltip(), nullptr);

    // The tooltip's button and the locked face's own key button both ask for the keys.
    struct Case {
        const char* control;
    };
    player->SetKeys(locked->KeysCountToUnlock + 10);
    for (const Case& c : {Case{"tooltip"}, Case{"Locked/Keys"}}) {
        SCOPED_TRACE(c.control);
        engine::GameObject* control = nullptr;
        if (std::string(c.control) == "tooltip") {
            TapCard(*locked);
            ASSERT_NE(locked->verdaneLockedView->Tooltip(), nullptr);
            control = &locked->verdaneLockedView->Tooltip()->unlockKeyButton->gameObject();
        } else {
            control = locked->gameObject().Find(c.control);
        }
        ASSERT_NE(control, nullptr);
        TapOn(*control);
        ASSERT_EQ(TopPath(), "Popups/UnlockRoomWithKeys");
        Press("Window/Cancel");
        Frames(3);
        EXPECT_EQ(Top(), nullptr);
        EXPECT_FALSE(locked->IsOpened());
        Frame(6.0);
        Frame();
    }

    // An open room starts through the second skin's loader, without the room-info popup.
    TapOn(portals[0]->PlayButton()->gameObject());
    EXPECT_EQ(dynamic_cast<PortalInfoPopupController*>(Top()), nullptr);
    EXPECT_EQ(ScenesManager::Instance()->LastGame(), portals[0]->PortalGame);
}

TEST_F(VerdaneLobbyScreenTest, TheBottomRowKeepsToTheScreensEdgeAndClearOfTheRoomsAndTheColumn) {
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{1563, 720}}) {
        const std::string where = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(where);
        SetScreen(width, height);
        VerdaneLobbyController* lobby = OpenVerdane();
        ASSERT_NE(lobby, nullptr);
        auto* bottomAnchor = lobby->gameObject().GetComponentInChildren<BottomUIAnchor>();
        ASSERT_NE(bottomAnchor, nullptr);
        engine::GameObject& bottom = bottomAnchor->gameObject();
        LobbyAdditionalButtonController* quest = bottomAnchor->questButton.Get();
        ASSERT_NE(quest, nullptr);
        const engine::Vector2 screen = engine::UISystem::Get().VirtualScreenSize();

        // The quest button hides itself, so the row sits its offset lower; with a quest it is back on
        // the edge.
        EXPECT_FALSE(quest->State());
        EXPECT_NEAR(bottom.position().y, -screen.y / 2 + bottomAnchor->questDisabledOffset.y * screen.y, 0.5f);
        quest->SetState(true);
        Frames(2);
        EXPECT_NEAR(bottom.position().y, -screen.y / 2, 0.5f);
        quest->SetState(false);
        Frames(2);

        std::vector<Box> boxes;
        auto add = [&boxes](engine::GameObject* object) {
            ASSERT_NE(object, nullptr);
            boxes.push_back(BoxOf(*object->GetComponent<engine::UIWidget>()));
        };
        add(bottom.Find("Slots/Back"));
        add(&lobby->exoticBingoButton->gameObject());
        add(&lobby->spinButton->gameObject());
        add(&lobby->vipButton->gameObject());
        add(&lobby->freeCoins->gameObject());
        for (auto& item : static_cast<ScalableLobbyAdditionalButtons*>(lobby->additionalButtons.Get())->items)
            if (item && item->activeInHierarchy())
                if (auto* widget = item->GetComponent<engine::UIWidget>()) boxes.push_back(BoxOf(*widget));
        // The cards of the rooms on screen.
        Settle();
        for (auto& p : Rooms()->Portals())
            if (auto* frame = p->gameObject().Find("Frame"); frame && frame->activeInHierarchy()) {
                Box box = BoxOf(*frame->GetComponent<engine::UIWidget>());
                if (box.right > -screen.x / 2 && box.left < screen.x / 2) boxes.push_back(box);
            }
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_GE(boxes[i].bottom, -screen.y / 2) << boxes[i].name;
            EXPECT_LE(boxes[i].top, screen.y / 2 - 84) << boxes[i].name << " under the top bar";
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_TRUE(Apart(boxes[i], boxes[j])) << boxes[i].name << " overlaps " << boxes[j].name;
        }
        Paint("verdane-lobby-bottom-" + where);
    }
    SetScreen(1280, 720);
}

TEST_F(VerdaneLobbyScreenTest, TheBingoSlotsIntroductionPlaysOnceAndWaitsBehindTheLoadingOverlay) {
    player->Statistic().SetBingoSlotsTutorialCompleted(false);
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Manual);
    VerdaneLobbyController* lobby = OpenVerdane();
    ASSERT_NE(lobby, nullptr);
    LobbyBingoSlotsTutorial* introduction = lobby->lobbyBingoSlotsTutorial.Get();
    ASSERT_NE(introduction, nullptr);
    engine::GameObject* content = introduction->gameObject().Find("Content");
    ASSERT_NE(content, nullptr);
    engine::AnimationSettings::Step(0.5f);
    Frame();
    EXPECT_TRUE(introduction->IsShowing());
    EXPECT_TRUE(content->activeSelf());
    // Its bubble covers neither the rooms' cards nor the strip it points at.
    const Box bubble = BoxOf(*content->Find("Bubble")->GetComponent<engine::UIWidget>());
    EXPECT_TRUE(Apart(bubble, BoxOf(*lobby->SlotsScroll()->gameObject().Find("Title")->GetComponent<engine::UIWidget>())));
    EXPECT_TRUE(Apart(bubble, BoxOf(*lobby->SlotsScroll()->gameObject().Find("View")->GetComponentInChildren<engine::UIWidget>())));
    for (auto& p : Rooms()->Portals()) {
        engine::GameObject* frame = p->gameObject().Find("Frame");
        if (!frame || !frame->activeInHierarchy()) continue;
        EXPECT_TRUE(Apart(bubble, BoxOf(*frame->GetComponent<engine::UIWidget>()))) << p->gameObject().name();
    }
    Paint("verdane-lobby-slots-introduction");

    // While the overlay is up the animation stands still, however long.
    LoadingScreen::Show("test");
    engine::AnimationSettings::Step(10);
    Frame();
    EXPECT_TRUE(introduction->IsShowing());
    EXPECT_FALSE(player->Statistic().BingoSlotsTutorialCompleted());
    LoadingScreen::Hide("test");

    // Its end marks it done and takes it off the screen.
    engine::AnimationSettings::Step(4.0f);
    Frame();
    engine::AnimationSettings::Step(0.1f);
    Frame();
    EXPECT_FALSE(introduction->IsShowing());
    EXPECT_TRUE(player->Statistic().BingoSlotsTutorialCompleted());
    EXPECT_FALSE(content->activeSelf());

    // The next lobby does not play it again.
    lobby = OpenVerdane();
    ASSERT_NE(lobby, nullptr);
    engine::AnimationSettings::Step(0.5f);
    Frame();
    EXPECT_FALSE(lobby->lobbyBingoSlotsTutorial->IsShowing());
    EXPECT_FALSE(lobby->lobbyBingoSlotsTutorial->gameObject().Find("Content")->activeSelf());
}

// A headless run ends animations as they start: the introduction is over (and done) at once, not
// left showing for ever.
TEST_F(VerdaneLobbyScreenTest, WithNothingDrawnTheBingoSlotsIntroductionEndsAsItStarts) {
    player->Statistic().SetBingoSlotsTutorialCompleted(false);
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
    VerdaneLobbyController* lobby = OpenVerdane();
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(lobby->lobbyBingoSlotsTutorial.Get(), nullptr);
    Frames(3);
    EXPECT_FALSE(lobby->lobbyBingoSlotsTutorial->IsShowing());
    EXPECT_TRUE(player->Statistic().BingoSlotsTutorialCompleted());
}

TEST_F(VerdaneLobbyScreenTest, TheUpgradeNoticeLiftsTheSlotsStripUntilEitherButtonHidesIt) {
    for (const char* button : {"Main", "Close"}) {
        SCOPED_TRACE(button);
        PersistenceManager::SetString(UpdateUtilities::PREVIOUS_VERSION_KEY, "12.11.0.0");
        VerdaneLobbyController* lobby = OpenVerdane();
        ASSERT_NE(lobby, nullptr);
        LobbySlotsUpgradeTutorial* notice = lobby->lobbySlotsUpgradeTutorial.Get();
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->IsVisibleTutorial());
        // From here the hide animation runs only when the test steps it.
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Manual);
        engine::GameObject* window = notice->gameObject().Find("Content/Window");
        ASSERT_TRUE(window && window->activeInHierarchy());
        engine::GameObject& strip = lobby->SlotsScroll()->gameObject();
        const int loadingLayer = engine::Layers::NameToLayer("LoadingScreen");
        EXPECT_EQ(strip.layer(), loadingLayer);
        EXPECT_EQ(strip.Find("View/Grid/Slot0")->layer(), loadingLayer);
        EXPECT_FALSE(strip.Find("View/Grid/Slot0")->GetComponent<engine::BoxCollider>()->enabled());
        // The notice's window keeps clear of the lifted strip.
        EXPECT_TRUE(Apart(BoxOf(*window->GetComponent<engine::UIWidget>()),
                          BoxOf(*strip.Find("Back")->GetComponent<engine::UIWidget>())));
        if (std::string(button) == "Main") Paint("verdane-lobby-slots-notice");

        TapOn(*window->Find(button));
        EXPECT_FALSE(notice->IsVisibleTutorial());
        // Back on its own layer, touchable again, only once the hide animation has ended.
        EXPECT_EQ(strip.layer(), loadingLayer);
        engine::AnimationSettings::Step(0.3f);
        Frame();
        engine::AnimationSettings::Step(0.1f);
        Frame();
        EXPECT_EQ(strip.layer(), engine::Layers::UI);
        EXPECT_EQ(strip.Find("View/Grid/Slot0")->layer(), engine::Layers::UI);
        EXPECT_TRUE(strip.Find("View/Grid/Slot0")->GetComponent<engine::BoxCollider>()->enabled());
        EXPECT_TRUE(strip.GetComponentInChildren<engine::UIScrollView>(true)->enabled());
        EXPECT_FALSE(notice->gameObject().Find("Content")->activeSelf());
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Instant);
    }
}

TEST_F(VerdaneLobbyScreenTest, TheVIPLobbysBottomBarIsAsWideAsItsButtonsPlusItsMargin) {
    auto* lobby = dynamic_cast<VIPLobbyController*>(Open(Scene::LobbyVIP));
    ASSERT_NE(lobby, nullptr);
    EXPECT_NE(dynamic_cast<VerdaneBingoVipLobbyScrollController*>(lobby->lobbyScroll.Get()), nullptr);
    auto* bar = dynamic_cast<VerdaneVIPBottomButtons*>(lobby->additionalButtons.Get());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->grid && bar->background && bar->saleButtonParent && bar->saleButton);
    EXPECT_TRUE(lobby->backToLobbyButton && lobby->offerButton && lobby->exoticBingoGroup);
    ASSERT_NE(dynamic_cast<ExoticBingo::ExoticBingoButtonVerdane*>(lobby->exoticBingoButton.Get()), nullptr);
    EXPECT_TRUE(lobby->exoticBingoButton->gameObject().IsChildOf(*lobby->exoticBingoGroup));

    struct Case {
        bool sale;
    };
    for (const Case& c : {Case{false}, Case{true}, Case{false}}) {
        SCOPED_TRACE(c.sale);
        bar->saleButton->SetState(c.sale);
        Frames(2);
        EXPECT_EQ(bar->saleButtonParent->activeSelf(), c.sale);
        int shown = 0;
        for (engine::GameObject* child : bar->grid->GetChildList())
            if (child->activeInHierarchy()) ++shown;
        ASSERT_GE(shown, 1);
        // The grid's cells are 164 apart, each button 150 wide.
        EXPECT_EQ(bar->background->width(), bar->additionalBackgroundWidth + (shown - 1) * 164 + 150);
    }
    Paint("verdane-lobby-vip");
}

}  // namespace
