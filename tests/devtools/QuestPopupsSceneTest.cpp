/*
 * Drives the TestQuestPopups developer scene over a started game and checks the quest popups, the
 * quest lobby and the ways back to the last lobby. SetUp launches the game, notes the state of the
 * lobby's quest button while the lobby still stands, and only then loads the scene and clears away
 * queued popups. The tests tap the scene's buttons or open a popup through the manager, inspect
 * the current popup and its view, and close it with its own button. Loads and animations need
 * time, so results are read after Until or Frames.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/StartUpFixture.h"
#include "content/DownloadManager.h"
#include "core/config/GameFlow.h"
#include "devtools/DeveloperScenes.h"
#include "devtools/QuestPopupsTestScene.h"
#include "engine/Debug.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"
#include "lobby/LobbyButtons.h"
#include "lobby/LobbyController.h"
#include "lobby/QuestLobby.h"
#include "lobby/QuestPopups.h"
#include "lobby/QuestScreens.h"
#include "core/InputManager.h"
#include "lobby/QuestProgressInfoView.h"
#include "progression/TaskView.h"
#include "ui/ScrollButtons.h"
#include "ui/PuzzleViews.h"
#include "ui/RewardView.h"

namespace {

// The screen as a window would draw it, kept in BINGO_SCREENSHOTS when that names a folder.
void Paint(const std::string& name) {
    const char* keep = std::getenv("BINGO_SCREENSHOTS");
    // An unset or empty variable turns the pictures off, so an ordinary run draws nothing.
    if (!keep || !*keep) return;
    const engine::DeviceInfo& device = engine::World::Current().Device();
    auto painter = engine::Painter::CreateOffscreen(device.screenWidth, device.screenHeight);
    // Where no offscreen painter can be made the picture is left out and the test goes on, since
    // the pictures are no part of what is checked.
    if (!painter) return;
    painter->Paint(engine::UISystem::Get().BuildDrawList());
    painter->SavePng((std::filesystem::path(keep) / (name + ".png")).string());
}

// The quest popups' developer scene over a started game, the shipped templates and the built-in rooms.
class QuestPopupsSceneTest : public StartUpTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(LaunchPastTheStartScene());
        // The launch may already have ended in the lobby; it is loaded only when no lobby
        // controller exists.
        if (!LobbyController::Instance()) ScenesManager::Instance()->LoadLobby(Scene::Lobby, false);
        ASSERT_TRUE(Until([] { return !ScenesManager::Instance()->IsLoading() && LobbyController::Instance(); }));
        // The lobby's quest button, as it stands once the lobby has started.
        if (auto* quest = world->FindObjectOfType<QuestButtonController>(true)) {
            questButtonFound = true;
            questButtonWired = quest->button.Get() == quest->GetComponent<engine::UIButton>();
            questButtonHidden = !quest->gameObject().activeSelf() && !quest->State();
            questButtonIconDepth = quest->iconDepth;
        }
        popups = PopupsManager::Instance();
        popups->HideAllPopups(false);
        RegisterDeveloperScenes(*world);
        // Capturing starts after the launch, so errors logged by the start or the lobby do not
        // count against the tests, while those of the scene's own loading do.
        log.emplace();
        world->LoadSceneAsync("TestQuestPopups");
        // The predicate assigns the controller as it looks for it, so scene is set as soon as the
        // wait succeeds.
        ASSERT_TRUE(Until([this] { return (scene = world->FindObjectOfType<QuestPopupsTestSceneController>()); }));
        // What the lobby queued on arrival (the first launch's hints) would stand over the scene.
        for (int quiet = 0; quiet < 10;) {
            Frame();
            quiet = popups->HasPopup() ? 0 : quiet + 1;
            popups->HideAllPopups(false);
        }
    }

    // Sends the tap through the input source at the widget's centre on the screen, then gives the
    // UI three frames to react. A failed assertion leaves only this helper, so the calling test
    // goes on.
    void Tap(engine::UIButton* button) {
        ASSERT_NE(button, nullptr);
        auto* widget = button->GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr);
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Frames(3);
    }
    // The popup the scene's button opened, on top, from its key's shipped template.
    template <class T>
    T* Opened(const std::string& path) {
        // Looks at the topmost popup alone, so one of the right type lying beneath another does
        // not count. A popup of another type is recorded as a failure and gives null.
        auto* popup = dynamic_cast<T*>(popups->GetCurrentPopup());
        EXPECT_NE(popup, nullptr) << path;
        if (popup) {
            EXPECT_EQ(popup->Path, path);
        }
        return popup;
    }
    // Waits until no popup at all is left, so the next tap of a test cannot land on one that is
    // still closing.
    void CloseWith(engine::UIButton* button) {
        Tap(button);
        EXPECT_TRUE(Until([this] { return !popups->HasPopup(); }));
    }
    // A missing label gives a readable mismatch in the comparison instead of a null dereference.
    std::string Text(const engine::Ref<engine::UILabel>& label) const { return label ? label->text() : "<none>"; }
    // A bar shows its value as the filled part of its length (a radial fill would look full).
    static void ExpectFilledAlong(engine::UIProgressBar* bar) {
        ASSERT_NE(bar, nullptr);
        // Looks at the sprite that is drawn and not just at the bar's number, since a bar can hold
        // the right value and still show it wrongly.
        auto* fill = dynamic_cast<engine::UISprite*>(bar->foregroundWidget.Get());
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->type(), engine::UISprite::Type::Filled);
        EXPECT_EQ(fill->fillDirection(), engine::UISprite::FillDirection::Horizontal);
        EXPECT_NEAR(fill->fillAmount(), bar->value(), 1e-4);
    }

    PopupsManager* popups = nullptr;
    QuestPopupsTestSceneController* scene = nullptr;
    bool questButtonFound = false, questButtonWired = false, questButtonHidden = false;
    int questButtonIconDepth = 0;
    // Optional, so that the capture begins where SetUp emplaces it and not when the fixture is
    // built.
    std::optional<engine::LogCapture> log;
};

TEST_F(QuestPopupsSceneTest, EachNoticeOpensFromItsButtonAndClosesWithItsOwn) {
    struct Case {
        engine::UIButton* button;
        std::string path;
        // A function and not a pointer, because the view exists only once the case's button has
        // been tapped.
        std::function<PopupView*()> view;
    };
    const std::vector<Case> cases = {
        {scene->amazingButton.Get(), "Popups/Quest/QuestAmazing",
         [&] { return Opened<QuestAmazingPopupController>("Popups/Quest/QuestAmazing")->PopupView(); }},
        {scene->amazingCompletedButton.Get(), "Popups/Quest/QuestAmazingCompleted",
         [&] { return Opened<QuestAmazingCompletedController>("Popups/Quest/QuestAmazingCompleted")->PopupView(); }},
        {scene->completedButton.Get(), "Popups/Quest/QuestCompleted",
         [&] { return Opened<QuestCompletedPopupController>("Popups/Quest/QuestCompleted")->PopupView(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Tap(c.button);

        PopupView* view = c.view();
        ASSERT_NE(view, nullptr);
        // The picture is named after the last part of the path, so "Popups/Quest/QuestAmazing"
        // gives "QuestAmazing".
        Paint(c.path.substr(c.path.rfind('/') + 1));
        EXPECT_NE(dynamic_cast<QuestAmazingPopupView*>(view) || dynamic_cast<QuestAmazingCompletedView*>(view) ||
                      dynamic_cast<QuestCompletedPopupView*>(view),
                  false);
        CloseWith(view->CloseButton());
    }
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, TheRewardPopupsShowTheSampleRewardOnce) {
    // Both popups go through the same checks, as the view of the second also passes the cast to
    // the first one's view type.
    for (engine::UIButton* button : {scene->rewardButton.Get(), scene->yourRewardButton.Get()}) {
        Tap(button);
        auto* view = dynamic_cast<QuestRewardPopupView*>(popups->GetCurrentPopup()->PopupView());
        ASSERT_NE(view, nullptr);
        RewardView* reward = view->rewardView.Get();
        ASSERT_NE(reward, nullptr);
        Frames(3);
        // "Popups/Quest/" has 13 characters, so "Popups/Quest/QuestYourReward" leaves
        // "QuestYourReward".
        Paint(popups->GetCurrentPopup()->Path.substr(13));
        // Multiplier 1: the amounts as given; a kind the reward lacks stays hidden.
        EXPECT_EQ(Text(reward->coinsLabel), "25,000");
        EXPECT_EQ(Text(reward->bingosLabel), "40");
        EXPECT_EQ(Text(reward->keysLabel), "3");
        EXPECT_FALSE(reward->powerups->activeSelf());
        CloseWith(view->CloseButton());
    }
    // Opened once more because the loop's cast accepts both views; here the controller and the
    // view must be of the narrower type.
    Tap(scene->yourRewardButton.Get());
    EXPECT_NE(Opened<QuestYourRewardPopupController>("Popups/Quest/QuestYourReward"), nullptr);
    EXPECT_NE(dynamic_cast<QuestYourRewardPopupView*>(popups->GetCurrentPopup()->PopupView()), nullptr);
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, TheQuestOverBarsFillToTheSampleCounts) {
    Tap(scene->overButton.Get());
    auto* popup = Opened<QuestOverController>("Popups/Quest/QuestOver");
    ASSERT_NE(popup, nullptr);
    QuestOverView* view = popup->View();
    ASSERT_NE(view, nullptr);
    Frames(240);  // the bars fill in 1.5 s of game time at most
    struct Bar {
        QuestOverProgressBarView* bar;
        std::string count;
        float value;
    };
    // Each value is the count as a fraction: 7/10 is 0.7, 2/3 stays a division to keep its
    // precision, and 45/60 is 0.75.
    for (const Bar& b : {Bar{view->missionsProgressBarView.Get(), "7/10", 0.7f},
                         Bar{view->chestProgressBarView.Get(), "2/3", 2.0f / 3},
                         Bar{view->boostersProgressBarView.Get(), "45/60", 0.75f}}) {
        ASSERT_NE(b.bar, nullptr);
        EXPECT_EQ(Text(b.bar->taskProgressCount), b.count);
        EXPECT_NEAR(b.bar->taskProgressBar->value(), b.value, 1e-4);
        ExpectFilledAlong(b.bar->taskProgressBar.Get());
    }
    Paint("QuestOver");
    // No icon address: the loading mark stays.
    EXPECT_TRUE(view->loading->activeSelf());
    CloseWith(view->CloseButton());
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, TheRoomPopupsShowTheRoomsQuestPortalFromItsBundle) {
    for (engine::UIButton* button : {scene->roomCompletedButton.Get(), scene->roomUnlockedButton.Get()}) {
        Tap(button);
        auto* view = dynamic_cast<QuestRoomCompletedPopupView*>(popups->GetCurrentPopup()->PopupView());
        ASSERT_NE(view, nullptr);
        // The picture comes from a bundle that loads over several frames, so nothing about it can
        // be read right after the tap.
        ASSERT_TRUE(Until([&] { return view->Image() != nullptr; }));
        // The room's quest portal, named as the plain one.
        engine::GameObject* image = view->Image();
        EXPECT_EQ(image->name(), "Portal");
        EXPECT_EQ(image->parent(), view->imageParent.Get());
        EXPECT_FALSE(view->loading->activeSelf());
        Frames(3);
        Paint(popups->GetCurrentPopup()->Path.substr(13));
        // Art with a panel of its own draws just above the window, the lock above the art; the
        // built-in portals draw in the image's panel.
        if (auto* imagePanel = image->GetComponentInChildren<engine::UIPanel>(true)) {
            // Depths are compared relative to the window: with the window at d, the art lies at d
            // + 1 and the lock at d + 2, so neither can slip behind the one below it.
            EXPECT_EQ(imagePanel->depth(), view->bgPanel->depth() + 1);
            if (auto* unlocked = dynamic_cast<QuestRoomUnlockedPopupView*>(view)) {
                EXPECT_EQ(unlocked->lockPanel->depth(), imagePanel->depth() + 1);
            }
        }
        // The view of the unlocked popup also passes the cast to the completed one's type above,
        // so only this narrower cast tells the two apart.
        if (dynamic_cast<QuestRoomUnlockedPopupView*>(view)) {
            EXPECT_EQ(popups->GetCurrentPopup()->Path, "Popups/Quest/QuestRoomUnlocked");
        } else {
            EXPECT_EQ(popups->GetCurrentPopup()->Path, "Popups/Quest/QuestRoomCompleted");
        }
        CloseWith(view->CloseButton());
    }
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, TheRoomPopupsTakeTheCustomPictureElseThePlainOneAndMakeItOnceForARepeatedSetUp) {
    const auto room = QuestPopupsTestSceneController::SampleRoom();
    // Both bundle addresses are dereferenced in the table below, so a sample room without either
    // picture has to stop the test here.
    ASSERT_TRUE(room && room->Portal && room->PortalQuest);
    struct Case {
        const char* key;
        std::string url;
        // The width shows which picture was taken, since both end up with the name "Portal". From
        // the quest bundle the custom name is found, giving 120; the plain bundle lacks it, and
        // the second name gives 160.
        int width;  // the quest portal is 120 wide, the plain one 160
    };
    const std::vector<Case> cases = {
        {QuestPopup::ROOM_COMPLETED, room->PortalQuest->Url, 120},
        {QuestPopup::ROOM_COMPLETED, room->Portal->Url, 160},
        {QuestPopup::ROOM_UNLOCKED, room->PortalQuest->Url, 120},
        {QuestPopup::ROOM_UNLOCKED, room->Portal->Url, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.url);
        // Generic because the two controllers are separate types that share the same Setup call.
        auto setUp = [&](auto& popup) {
            // Set up twice before the bundle is there, as a provider repeating itself would.
            popup.Setup(c.url, "PortalQuest", "Portal");
            popup.Setup(c.url, "PortalQuest", "Portal");
        };
        // The key is compared as a string, since comparing two char pointers would compare
        // addresses. The cast to the base gives both branches of the conditional one common type.
        PopupController* popup =
            std::string(c.key) == QuestPopup::ROOM_COMPLETED
                ? static_cast<PopupController*>(popups->OpenPopup<QuestRoomCompletedPopupController>(
                      c.key, PopupMode::Unique, [&](QuestRoomCompletedPopupController& p) { setUp(p); }))
                : popups->OpenPopup<QuestRoomUnlockedPopupController>(
                      c.key, PopupMode::Unique, [&](QuestRoomUnlockedPopupController& p) { setUp(p); });
        ASSERT_NE(popup, nullptr);
        auto* view = dynamic_cast<QuestRoomCompletedPopupView*>(popup->PopupView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(Until([&] { return view->Image() != nullptr; }));
        // The wait above ends with the first picture; these frames give a second one, if the
        // repeated set-up made it, time to appear before the children are counted.
        Frames(5);
        EXPECT_EQ(view->imageParent->children().size(), 2u);  // the loading mark and one picture
        auto* art = view->Image()->GetComponent<engine::UIWidget>();
        ASSERT_NE(art, nullptr);
        EXPECT_EQ(art->width(), c.width);
        EXPECT_EQ(view->Image()->name(), "Portal");
        CloseWith(view->CloseButton());
    }
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, ARoomBundleWithNeitherPictureLogsTheFailureAndKeepsTheLoadingMark) {
    const auto room = QuestPopupsTestSceneController::SampleRoom();
    ASSERT_TRUE(room && room->Splash);
    const std::string url = room->Splash->Url;  // holds only the splash
    auto* popup = popups->OpenPopup<QuestRoomCompletedPopupController>(
        QuestPopup::ROOM_COMPLETED, PopupMode::Unique,
        [&](QuestRoomCompletedPopupController& p) { p.Setup(url, "PortalQuest", "Portal"); });
    ASSERT_NE(popup, nullptr);
    // The message names the bundle and both pictures tried, so the whole text is compared and not
    // just the fact that something failed.
    const std::string expected = "Bundle loading failed. Can't load bundleUrl=" + url +
                                 " with customPrefabName=PortalQuest, prefabName=Portal";
    ASSERT_TRUE(Until([&] { return log->ContainsError(expected); }));
    // Looks again some frames after the error, so that a picture arriving late would still be
    // noticed.
    Frames(5);
    EXPECT_EQ(popup->View()->Image(), nullptr);
    EXPECT_TRUE(popup->View()->loading->activeSelf());
    // The popup still closes, and the next one shows its picture.
    CloseWith(popup->View()->CloseButton());
    // A failed load must not spoil later ones: the same kind of popup, opened from the scene with
    // its usual bundle, has to get its picture.
    Tap(scene->roomCompletedButton.Get());
    auto* next = dynamic_cast<QuestRoomCompletedPopupController*>(popups->GetCurrentPopup());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(Until([&] { return next->View()->Image() != nullptr; }));
}

TEST_F(QuestPopupsSceneTest, TheLoadingPopupTellsWhenTheQuestLobbyIsThere) {
    Tap(scene->loadingButton.Get());
    auto* popup = Opened<QuestLoadingController>("Popups/Quest/QuestLoading");
    ASSERT_NE(popup, nullptr);
    // The popup must hold the same manager the rest of the game uses, and that manager must be of
    // the expected kind.
    EXPECT_EQ(popup->questManager.Get(), QuestManager::Instance());
    EXPECT_NE(dynamic_cast<QuestManagerVerdane*>(QuestManager::Instance()), nullptr);
    // The scene writes this text when it learns of the loading, so waiting for it covers the way
    // from the view's bar to the scene's label.
    ASSERT_TRUE(Until([&] { return Text(scene->statusLabel) == "Quest lobby loaded"; }));
    EXPECT_EQ(popup->View()->loadingProgressBar->value(), 1);
    ExpectFilledAlong(popup->View()->loadingProgressBar.Get());
    Paint("QuestLoading");
    CloseWith(popup->View()->CloseButton());
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, TheLoadingViewTellsATenthOfASecondAfterItsBarIsFull) {
    const auto room = QuestPopupsTestSceneController::SampleRoom();
    ASSERT_TRUE(room && room->Scene);
    // Opened with an empty set-up, so that the test itself can start the view after attaching its
    // counter.
    auto* popup = popups->OpenPopup<QuestLoadingController>(QuestPopup::LOADING, PopupMode::Unique,
                                                            [](QuestLoadingController&) {});
    ASSERT_NE(popup, nullptr);
    QuestLoadingView* view = popup->View();
    ASSERT_NE(view, nullptr);
    int loaded = 0;
    // Attached before Setup, so no notice can be missed, and kept in a local that lasts until the
    // end of the test. Counting, instead of noting a flag, also shows a notice sent twice.
    engine::Subscription counting = view->QuestLobbyLoaded.Add([&] { ++loaded; });
    // The built-in room's scene is there already: the first poll reads it full.
    view->Setup(DownloadManager::Instance(), room->Scene->Url);
    // The bar is full after the first frame, at 0.02 s. At 0.07 s only 0.05 s have passed since
    // then and nothing is told; at 0.12 s the tenth of a second is reached and the count becomes
    // 1.
    Frame(0.02);
    EXPECT_EQ(view->loadingProgressBar->value(), 1);
    EXPECT_EQ(loaded, 0);
    Frame(0.05);
    EXPECT_EQ(loaded, 0);
    Frame(0.05);
    EXPECT_EQ(loaded, 1);
    // Once told, the view stops polling.
    for (int i = 0; i < 20; ++i) Frame(0.05);
    EXPECT_EQ(loaded, 1);
    CloseWith(view->CloseButton());
}

TEST_F(QuestPopupsSceneTest, TheMissionIsTheRoomInfoPopupWithTheMissionsTasks) {
    Tap(scene->missionButton.Get());
    auto* popup = Opened<QuestMissionPopupController>("Popups/Quest/QuestMission");
    ASSERT_NE(popup, nullptr);
    QuestMissionPopupView* view = popup->MissionView();
    ASSERT_NE(view, nullptr);
    const auto room = QuestPopupsTestSceneController::SampleRoom();
    EXPECT_EQ(popup->CurrentGame(), room);
    // The room-info set-up: the players shown within the room's range, Play once the bundles are there.
    EXPECT_GE(popup->ShowedPlayersCount(), 0);
    // The number of players is not fixed, so the label is compared with the controller's own
    // count.
    EXPECT_EQ(Text(view->playersCountUILabel), std::to_string(popup->ShowedPlayersCount()));
    ASSERT_TRUE(Until([&] { return view->PlayUIButton()->gameObject().activeSelf(); }));
    EXPECT_FALSE(view->loadingGroup->activeSelf());
    // The room's splash from its bundle, as in the room-info popup.
    EXPECT_TRUE(Until([&] { return !view->splashParent->children().empty(); }));
    Frames(3);
    EXPECT_NE(popup->moreInfoButton.Get(), nullptr);
    EXPECT_TRUE(view->missionPanel->activeSelf());
    // The mission shows the solo layout. The tabbed one is hidden, yet its puzzle parts must still
    // be connected, as the checks below require.
    EXPECT_TRUE(view->soloInfo->activeSelf());
    EXPECT_FALSE(view->tabbedInfo->activeSelf());
    EXPECT_NE(view->tabbedPuzzleView.Get(), nullptr);
    EXPECT_NE(view->tabbedPuzzlePanel.Get(), nullptr);
    auto* progress = view->missionPanel->GetComponentInChildren<QuestProgressInfoView>(true);
    ASSERT_NE(progress, nullptr);
    // The list the popup fills and the search through the panel must lead to the same object;
    // otherwise the tasks could be written to a view nobody sees.
    ASSERT_EQ(view->taskInfoControllers.size(), 1u);
    EXPECT_EQ(view->taskInfoControllers.front().Get(), progress);
    ASSERT_EQ(progress->questProgressBlocks.size(), 3u);
    // The sample tasks fill their bars to their counts within a second of game time.
    Frames(90);
    // The samples are unfinished on purpose: 2 of 3, 25 of 40 (0.625) and 1 of 2. That is why no
    // block may show its star.
    const std::vector<std::pair<std::string, float>> filled = {{"2/3", 2.0f / 3}, {"25/40", 0.625f}, {"1/2", 0.5f}};
    for (std::size_t i = 0; i < filled.size(); ++i) {
        SCOPED_TRACE(i);
        QuestProgressBlockView* block = progress->questProgressBlocks[i].Get();
        ASSERT_NE(block, nullptr);
        EXPECT_NE(block->taskDescription.Get(), nullptr);
        ASSERT_NE(block->taskProgressBar.Get(), nullptr);
        EXPECT_NEAR(block->taskProgressBar->value(), filled[i].second, 1e-4);
        ExpectFilledAlong(block->taskProgressBar.Get());
        EXPECT_EQ(Text(block->taskProgressCount), filled[i].first);
        EXPECT_FALSE(block->taskCompleteStar->activeSelf());
    }
    Paint("QuestMission");
    CloseWith(view->CloseButton());
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, ThePromoLeadsToTheQuestLobbyAndItsBackButtonCloses) {
    Tap(scene->promoButton.Get());
    auto* promo = Opened<QuestPromoController>("Popups/Quest/QuestPromo");
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(promo->questManager.Get(), QuestManager::Instance());
    ASSERT_NE(promo->View(), nullptr);
    EXPECT_EQ(Text(promo->View()->questBoostersCountLabel), "x30");
    Paint("QuestPromo");
    Tap(promo->View()->openQuestButton.Get());
    // The promo has to be gone before the lobby is looked up, since the lobby is where its button
    // leads.
    ASSERT_TRUE(Until([this] { return !popups->HasPopup(); }));

    auto* lobby = world->FindObjectOfType<QuestLobbyController>();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->rooms.size(), 6u);
    EXPECT_EQ(lobby->questBoxes.size(), 2u);
    // Every room must have its parts connected and show its default picture.
    for (const auto& room : lobby->rooms) {
        ASSERT_NE(room.Get(), nullptr);
        EXPECT_TRUE(room->defaultImage->activeSelf());
        EXPECT_NE(room->unlockDescriptionView.Get(), nullptr);
    }
    EXPECT_NE(lobby->questBoxes.front()->unlockDescriptionView.Get(), nullptr);
    EXPECT_NE(lobby->buttons.Get(), nullptr);
    EXPECT_NE(lobby->menuButtonAnchor->GetComponent<QuestSettingsButtonView>(), nullptr);
    EXPECT_EQ(Text(lobby->questTimerView->timeLeftLabel), "6 days left");
    Paint("QuestLobby");
    // The row of rooms has no scroll bar: its arrows follow the centred room, none back from the first,
    // none on from the last.
    ScrollButtons* paging = lobby->buttons.Get();
    // With a single page the first would also be the last, and the arrow checks could not tell the
    // two ends apart.
    ASSERT_GT(paging->PagesCount(), 1);
    Frames(2);
    EXPECT_FALSE(paging->leftButton->gameObject().activeSelf());
    EXPECT_TRUE(paging->rightButton->gameObject().activeSelf());
    // Page indexes start at 0, so the last one is the count less one. Centring moves over a number
    // of frames, which is why the arrows are read after 90 of them.
    paging->CenterOn(paging->PagesCount() - 1);
    Frames(90);
    EXPECT_EQ(paging->CurrentScrollIndex(), paging->PagesCount() - 1);
    EXPECT_TRUE(paging->leftButton->gameObject().activeSelf());
    EXPECT_FALSE(paging->rightButton->gameObject().activeSelf());
    // A second press shows the same lobby.
    EXPECT_EQ(scene->ShowQuestLobby(), &lobby->gameObject());
    Tap(lobby->backToLobbyButton.Get());
    // Leaving takes the lobby out of the world altogether, so the one found after the next tap has
    // been opened anew by its own button.
    EXPECT_EQ(world->FindObjectOfType<QuestLobbyController>(), nullptr);

    Tap(scene->questLobbyButton.Get());
    EXPECT_NE(world->FindObjectOfType<QuestLobbyController>(), nullptr);
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, AQuestScreensBackKeyAndItsQuitLeadToTheLastLobbyAndResumeStays) {
    auto inScene = [] { return engine::SceneManager::GetActiveSceneName() == "TestQuestPopups"; };
    // The active scene's name alone is not enough: loading must have ended and the lobby
    // controller must exist before the way back counts as complete.
    auto backInTheLobby = [] {
        ScenesManager* scenes = ScenesManager::Instance();
        return engine::SceneManager::GetActiveSceneName() == Scene::Lobby && !scenes->IsLoading() &&
               LobbyController::Instance();
    };
    // Loads the developer scene again after a case has left it. The scene field is not assigned
    // anew and keeps the pointer from SetUp, so steps after this should look the controller up
    // instead of using it.
    auto backToTheScene = [&] {
        world->LoadSceneAsync("TestQuestPopups");
        ASSERT_TRUE(Until([&] { return inScene() && world->FindObjectOfType<QuestPopupsTestSceneController>(); }));
        popups->HideAllPopups(false);
        Frames(2);
    };
    ASSERT_TRUE(inScene());
    {
        // Without a scenes manager nothing happens.
        QuestEscapeButtonHandler handler(InputManager::Instance(), nullptr, popups);
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
        handler.ProcessDialogResult(ConfirmGameExitPopupController::Result::Quit);
        Frames(10);
        EXPECT_TRUE(inScene());
        // Each handler is disposed before the next is made, so that a later Escape press meets one
        // handler only.
        handler.Dispose();
    }
    struct Case {
        const char* what;
        std::function<void(QuestEscapeButtonHandler&)> act;
        // Tells whether the action should end in the lobby or leave the developer scene active.
        bool leaves;
    };
    // Resume comes first and stays in the scene, so the back key can follow without a reload. Quit
    // and exit each start after a case that has left, and the loop loads the scene again for them.
    const std::vector<Case> cases = {
        {"resume", [](QuestEscapeButtonHandler& h) { h.ProcessDialogResult(ConfirmGameExitPopupController::Result::Resume); },
         false},
        {"back key", [](QuestEscapeButtonHandler&) { engine::Input::Source().PressKey(engine::KeyCode::Escape); }, true},
        {"quit", [](QuestEscapeButtonHandler& h) { h.ProcessDialogResult(ConfirmGameExitPopupController::Result::Quit); },
         true},
        {"exit", [](QuestEscapeButtonHandler& h) { h.ExitToLobby(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!inScene()) backToTheScene();
        QuestEscapeButtonHandler handler(InputManager::Instance(), ScenesManager::Instance(), popups);
        c.act(handler);
        if (c.leaves) {
            EXPECT_TRUE(Until(backInTheLobby));
        } else {
            // Staying put is no event that could be waited for, so ten frames are given for an
            // unwanted change to show.
            Frames(10);
            EXPECT_TRUE(inScene());
        }
        handler.Dispose();
    }
    EXPECT_EQ(log->Errors(), std::vector<std::string>{});
}

TEST_F(QuestPopupsSceneTest, TheLobbysQuestButtonKnowsItsPartsAndStaysHidden) {
    Paint("TestQuestPopups");
    // The facts were gathered in SetUp while the lobby was up. This one is asserted first, because
    // the others keep their defaults when no button was found.
    ASSERT_TRUE(questButtonFound);
    EXPECT_TRUE(questButtonWired);
    // Hidden here means two things at once: the button's object is inactive and the button has no
    // state.
    EXPECT_TRUE(questButtonHidden);
    EXPECT_EQ(questButtonIconDepth, 20);
}

}  // namespace
