/*
 * Tests the popups manager through its public calls: the stack and its draw depths, the queue that
 * shows one popup at a time, the wait for the loading overlay, the choice of template by key and
 * track, and the time limit on the connection warning. GetPopup already gives a popup its place on
 * the stack and its depths, while ShowPopup shows it or leaves it waiting, so a popup can be
 * stacked yet unseen. The fixture records the manager's events in shownNames, hiddenNames and
 * noWaitingCount, and its start depth of 10 underlies the depths expected below unless a test sets
 * another.
 */
#include <gtest/gtest.h>

#include "PopupsFixture.h"
#include "core/MathUtility.h"
#include "core/config/RewardUtility.h"
#include "engine/Debug.h"

namespace {

using Manager = PopupsTest;

// A popup of three draw-order containers, without animation.
const char* kThreePanels = R"({ "name": "Three", "layer": "UI", "components": [
    { "type": "UIPanel", "depth": 0 }, { "type": "MessagePopupController" }, { "type": "MessagePopupView" } ],
    "children": [ { "name": "A", "components": [ { "type": "UIPanel", "depth": 1 } ] },
                  { "name": "B", "components": [ { "type": "UIPanel", "depth": 2 } ] } ] })";

// Covers the popup's own panel and those of its children. Sorted, so the result does not depend on
// the order in which the panels are found.
std::vector<int> Depths(PopupController* p) {
    std::vector<int> out;
    for (auto* panel : p->gameObject().GetComponentsInChildren<engine::UIPanel>(true))
        out.push_back(panel->depth());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Manager, UniqueReusesTheOpenPopupAndDuplicationStacksANewOne) {
    ConfirmationPopupController* first = manager->ShowConfirmationPopupBig();
    ASSERT_NE(first, nullptr);
    int depth = Depth(first);
    EXPECT_EQ(depth, 10);
    // The depth kept for the next popup: this one draws at 10 and moves it on by 2.
    EXPECT_EQ(manager->LastPopupDepth(), 12);
    EXPECT_EQ(manager->ShowConfirmationPopupBig(), first);
    EXPECT_EQ(manager->Popups().size(), 1u);
    EXPECT_EQ(Depth(first), depth);
    EXPECT_EQ(shownNames.size(), 1u);  // shown once: it was showing already

    MessagePopupController* a = manager->ShowErrorMessagePopup("one", "Ok", "A");
    MessagePopupController* b = manager->ShowErrorMessagePopup("two", "Ok", "B");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_GT(Depth(b), Depth(a));
    EXPECT_GT(Depth(a), Depth(first));
    EXPECT_EQ(manager->GetCurrentPopup(), b);
    // The search gives the older of the two messages, although the newer one is on top.
    EXPECT_EQ(manager->FindErrorMessage(), a);
    EXPECT_EQ(manager->FindPopup<ConfirmationPopupController>(), first);

    // Hidden from the bottom of the stack. With instant playback the event arrives within the
    // call, so no frame is needed.
    manager->HidePopup(first, true);
    EXPECT_EQ(hiddenNames, (std::vector<std::string>{"Popups/ConfirmationBig"}));
}

TEST_F(Manager, AKeyWithSeveralTemplatesPicksOneAtRandomOnEveryOpening) {
    Template("Test/Left", kThreePanels);
    Template("Test/Right", kThreePanels);
    UseTable(R"({ "Classic": { "Two": ["Test/Left", "Test/Right"] } })");
    // A fixed seed makes the draws repeat from run to run. Twenty fair draws would miss one of two
    // paths only about once in 524,288 tries.
    MathUtility::SetSeed(7);
    for (int i = 0; i < 20; ++i)
        manager->ShowPopupWithoutInitialization<MessagePopupController>("Two", PopupMode::Unique);
    // Unique keeps one popup per template path, so both paths are open, once each.
    std::vector<std::string> paths;
    for (PopupController* p : manager->Popups()) paths.push_back(p->Path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"Test/Left", "Test/Right"}));
}

TEST_F(Manager, DepthsGrowWhileAnyPopupIsOpenAndNeverUseZero) {
    Template("Test/Three", kThreePanels);
    manager->SetStartPopupDepth(-4);
    auto* first = manager->GetPopup<MessagePopupController>("Test/Three", PopupMode::AllowDuplication);
    // Panels go up by 2 from the start depth: -4, -2, then 0, which is skipped for 1, so the next
    // popup starts at 3. GetPopup has set these before anything is shown.
    EXPECT_EQ(Depths(first), (std::vector<int>{-4, -2, 1}));
    EXPECT_EQ(manager->LastPopupDepth(), 3);
    auto* second = manager->GetPopup<MessagePopupController>("Test/Three", PopupMode::AllowDuplication);
    EXPECT_EQ(Depths(second), (std::vector<int>{3, 5, 7}));
    manager->ShowPopup(first, PopupMode::AllowDuplication);
    manager->ShowPopup(second, PopupMode::AllowDuplication);
    // Closing the top one leaves the next depth where it was; closing the last one resets it.
    manager->HidePopup(second, false);
    // The second popup took 3, 5 and 7, so the next depth stays 9 while the first is open; only
    // the empty stack goes back to -4.
    EXPECT_EQ(manager->LastPopupDepth(), 9);
    manager->HidePopup(first, false);
    EXPECT_EQ(manager->LastPopupDepth(), -4);
    EXPECT_FALSE(manager->HasPopup());
}

TEST_F(Manager, TheNotificationBoxDrawsAHundredAboveItsPlaceInTheStack) {
    for (int i = 0; i < 3; ++i) manager->ShowErrorMessagePopup("stacked", "Ok", "Stack");
    int before = manager->LastPopupDepth();
    NotificationPopupController* box =
        manager->ShowNotificationMessageBox("Hi", "Collect", "", Json::object(), PopupMode::AllowDuplication);
    ASSERT_NE(box, nullptr);
    // The hundred goes into the box's own depth and not into the running one: with a before of 16
    // the box draws at 116, but the next depth is 18, so a later popup lies beneath it.
    EXPECT_EQ(Depth(box), before + 100);
    EXPECT_EQ(manager->LastPopupDepth(), before + 2);
    MessagePopupController* next = manager->ShowErrorMessagePopup("next", "Ok", "Next");
    EXPECT_LT(Depth(next), Depth(box));
}

// ----- the waiting queue -----

TEST_F(Manager, QueuedPopupsShowOneAtATimeInTheOrderAsked) {
    std::vector<NotificationPopupController*> queued;
    for (const char* title : {"One", "Two", "Three"})
        queued.push_back(manager->ShowNotificationMessageBox(
            "Queued", "Collect", title, RewardUtility::GetReward(10), PopupMode::WaitingInQueue));
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_TRUE(queued[0]->IsShowing());
    // Waiting popups are kept unseen by their layer, which has to reach the children too, here the
    // Ok button.
    for (int i : {1, 2}) {
        EXPECT_FALSE(queued[i]->IsShowing());
        EXPECT_EQ(queued[i]->gameObject().layer(), engine::Layers::Hidden);
        EXPECT_EQ(queued[i]->gameObject().Find("Window/Ok")->layer(), engine::Layers::Hidden);
    }
    // Every one is on the stack with its depths from the start.
    EXPECT_EQ(manager->Popups().size(), 3u);
    EXPECT_LT(Depth(queued[0]), Depth(queued[1]));

    // Each tap closes the popup that is up and brings on the next, so before the taps there have
    // been 1, 2 and 3 shown events. NoWaitingPopups holds off until the last one closes and is
    // still at 0 before the third tap.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shownNames.size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(noWaitingCount, 0);
        Tap(queued[i], "Window/Ok");
        if (i < 2) {
            EXPECT_TRUE(queued[i + 1]->IsShowing());
            EXPECT_EQ(queued[i + 1]->gameObject().layer(), engine::Layers::UI);
        }
    }
    EXPECT_EQ(hiddenNames.size(), 3u);
    EXPECT_EQ(noWaitingCount, 1);
}

TEST_F(Manager, APopupQueuedBehindHideAllPopupsComesBackOnTopOfTheStack) {
    // The hide has to take several frames here, to leave a time when the stack is empty while the
    // queue is not.
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    auto queue = [this](const char* text) {
        auto* p = manager->GetPopup<MessagePopupController>("Popups/MessageBox", PopupMode::WaitingInQueue);
        p->Setup(text, "Ok", "Queued");
        manager->ShowPopup(p, PopupMode::WaitingInQueue);
        return p;
    };
    MessagePopupController* shownOne = queue("first");
    MessagePopupController* waiting = queue("second");
    Frame();
    // Taken while the popup is alive, because shownOne must not be used after its animation has
    // ended.
    engine::Ref<PopupController> first(shownOne);
    manager->HideAllPopups(true);
    // The stack empties at once and the depth returns to 10, though the first popup is still
    // disappearing and the second lives on in the queue.
    EXPECT_FALSE(manager->HasPopup());
    EXPECT_EQ(manager->LastPopupDepth(), 10);
    EXPECT_FALSE(waiting->IsDestroyed());
    EXPECT_FALSE(waiting->IsShowing());
    Frames(20);  // the first one's disappear animation ends
    EXPECT_FALSE(first);
    EXPECT_TRUE(waiting->IsShowing());
    // Back on the stack with fresh depths: the back key reaches it and new popups draw above it.
    EXPECT_EQ(manager->GetCurrentPopup(), waiting);
    EXPECT_EQ(Depth(waiting), 10);
    MessagePopupController* later = manager->ShowErrorMessagePopup("Later", "Ok", "Later");
    EXPECT_GT(Depth(later), Depth(waiting));
    // Removed without animation, which leaves the queued popup as the current one for the escape
    // key.
    manager->HidePopup(later, false);
    EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
    Frames(20);
    // One event in all: HideAllPopups did not count as the end of the queue while a popup was
    // still waiting.
    EXPECT_EQ(noWaitingCount, 1);
    EXPECT_FALSE(manager->HasPopup());
}

TEST_F(Manager, AQueueWhoseHeadWasDestroyedDoesNotHoldUpTheNext) {
    auto* head = manager->ShowNotificationMessageBox("Head", "Collect", "1", Json::object(),
                                                     PopupMode::WaitingInQueue);
    // Destroyed directly instead of hidden through the manager, so the queue has to notice that
    // its head is gone when the next popup joins.
    engine::DestroyImmediate(&head->gameObject());
    auto* next = manager->ShowNotificationMessageBox("Next", "Collect", "2", Json::object(),
                                                     PopupMode::WaitingInQueue);
    EXPECT_TRUE(next->IsShowing());
}

TEST_F(Manager, APopupQueuedWhenTheQueueRunsEmptyIsShown) {
    MessagePopupController* next = nullptr;
    // Queues a popup from inside the very event that says the queue is empty. The null check
    // limits this to one; without it, closing that popup would queue another.
    auto subscription = manager->NoWaitingPopups.Add([&] {
        if (!next)
            next = manager->ShowNotificationMessageBox("Next", "Collect", "2", Json::object(),
                                                       PopupMode::WaitingInQueue);
    });
    auto* head = manager->ShowNotificationMessageBox("Head", "Collect", "1", Json::object(),
                                                     PopupMode::WaitingInQueue);
    ASSERT_TRUE(head->IsShowing());
    manager->HidePopup(head, false);
    Frames(20);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsShowing());
    // Waiting popups sit on the hidden layer, so the layer is checked as well as the showing
    // state.
    EXPECT_NE(next->gameObject().layer(), manager->HiddenLayer());
}

// ----- the loading overlay -----

TEST_F(Manager, PopupsWaitForTheOverlayUnlessDrawnAboveIt) {
    LoadingScreen::Show("PLAY_FAB");
    // Error messages are drawn above the overlay; a popup of the scenes' layer waits for it.
    Template("Test/Held", R"({ "name": "Held", "layer": "UI", "components": [
        { "type": "UIPanel" }, { "type": "MessagePopupController" }, { "type": "MessagePopupView" } ] })");
    auto showHeld = [this] {
        auto* popup = manager->GetPopup<MessagePopupController>("Test/Held", PopupMode::AllowDuplication);
        manager->ShowPopup(popup, PopupMode::AllowDuplication);
        return popup;
    };
    MessagePopupController* held = showHeld();
    ASSERT_NE(held, nullptr);
    // Only the showing is held back: the popup already has its place on top of the stack and its
    // depth.
    EXPECT_EQ(manager->GetCurrentPopup(), held);
    EXPECT_EQ(Depth(held), 10);
    EXPECT_FALSE(held->IsShowing());
    EXPECT_TRUE(shownNames.empty());

    Template("Test/Above", R"({ "name": "Above", "layer": "LoadingScreen", "components": [
        { "type": "UIPanel" }, { "type": "MessagePopupController" }, { "type": "MessagePopupView" } ] })");
    auto* above = manager->GetPopup<MessagePopupController>("Test/Above", PopupMode::AllowDuplication);
    manager->ShowPopup(above, PopupMode::AllowDuplication);
    EXPECT_TRUE(above->IsShowing());

    // Destroyed while it waits, so the release of the overlay has to pass over it and add no third
    // name to shownNames.
    MessagePopupController* dropped = showHeld();
    engine::DestroyImmediate(&dropped->gameObject());
    // A second source joins before the first lets go. The overlay, and the popup behind it, waits
    // until no source is left.
    LoadingScreen::Show("SCENE_LOADER");
    LoadingScreen::Hide("PLAY_FAB");
    EXPECT_FALSE(held->IsShowing());  // still held by the other source
    LoadingScreen::Hide("SCENE_LOADER");
    EXPECT_TRUE(held->IsShowing());
    EXPECT_EQ(shownNames.size(), 2u);  // the one above, then the held one; the destroyed one not
    // An error message shows at once, above the overlay.
    LoadingScreen::Show("SCENE_LOADER");
    EXPECT_TRUE(manager->ShowErrorMessagePopup("Error", "Ok", "Error")->IsShowing());
    LoadingScreen::Hide("SCENE_LOADER");
    // Takes the error message's name off again, so the list is back to the two popups from before.
    shownNames.pop_back();
    // A later release of the overlay does not show it twice.
    LoadingScreen::Hide("SCENE_LOADER");
    EXPECT_EQ(shownNames.size(), 2u);
}

TEST_F(Manager, TheOverlayCountsAsUpFromTheStartUntilItsFirstRelease) {
    // The fixture has already released its own overlay, so a fresh one is needed to see the state
    // before a first release. Initialize then hands it to the manager.
    engine::DestroyImmediate(&overlay->gameObject());
    overlay = engine::GameObject::Create("Overlay2")->AddComponent<LoadingScreen>();
    manager->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, overlay);
    EXPECT_TRUE(overlay->IsShowing());
    auto* held = manager->ShowNotificationMessage("Welcome");
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->IsShowing());
    int hiddenEvents = 0;
    overlay->Hidden.AddToken([&hiddenEvents] { ++hiddenEvents; });
    // The name need not be one that holds the overlay: no source is listed, so the release takes
    // it down.
    LoadingScreen::Hide("never held");
    EXPECT_EQ(hiddenEvents, 1);
    EXPECT_TRUE(held->IsShowing());
    // Held again: it comes up once, counts its time and lists each source once.
    LoadingScreen::Show("A");
    LoadingScreen::Show("A");
    LoadingScreen::Show("B");
    EXPECT_EQ(overlay->Sources(), (std::vector<std::string>{"A", "B"}));
}

// ----- templates by key and track -----

TEST_F(Manager, TheVipTrackUsesItsOwnTemplatesAndFallsBackToClassic) {
    manager->SetCurrentMode(XPMode::VIP);
    ConfirmationPopupController* vip = manager->ShowConfirmationPopupBig();
    ASSERT_NE(vip, nullptr);
    EXPECT_EQ(vip->Path, "Popups/Verdane/ConfirmationBig");
    // The VIP template carries a more derived controller, whose Setup is given a fourth value
    // here; 2500 appears with a thousands separator.
    auto* verdane = dynamic_cast<VerdaneConfirmationPopupController*>(vip);
    ASSERT_NE(verdane, nullptr);
    verdane->Setup("Leave?", "Quit", "Quit", 2500);
    EXPECT_EQ(Text(vip, "Window/Reward/Coins/Label"), "2,500");
    // The VIP table has no notification box: the Classic one is used.
    auto* box = manager->ShowWelcomeBonusCoinsPopup(10);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Path, "Popups/NotificationMessageBox");
    manager->SetCurrentMode(XPMode::Classic);
    EXPECT_EQ(manager->GetPath(Popup::CONFIRMATION_BIG), "Popups/ConfirmationBig");
}

TEST_F(Manager, AKeyMissingFromTheClassicTableIsLoggedAndShowsNothing) {
    UseTable(
        R"({ "Classic": { "Error": ["Popups/MessageBox"] }, "VIP": { "ConfirmationBig": ["Popups/ConfirmationBig"] } })");
    engine::LogCapture log;
    EXPECT_EQ(manager->ShowNotificationMessage("lost"), nullptr);
    EXPECT_TRUE(log.ContainsError("[POPUPS_MANAGER]"));
    EXPECT_TRUE(log.ContainsError("NotificationMessage"));
    // The VIP table may supply a key the Classic one lacks.
    manager->SetCurrentMode(XPMode::VIP);
    // ConfirmationBig stands only in the VIP part of this table, so it opens once the mode has
    // changed.
    EXPECT_NE(manager->ShowConfirmationPopupBig(), nullptr);
    EXPECT_EQ(manager->Popups().size(), 1u);
    // A template missing at its path is logged too, and nothing is stacked.
    UseTable(R"({ "Classic": { "Error": ["Popups/Nowhere"] } })");
    // Emptied so that the next check sees this step's errors alone. The mode is still VIP and the
    // new table has no VIP part, so the key is found through Classic and fails only at its path.
    log.Clear();
    EXPECT_EQ(manager->ShowErrorMessagePopup("x", "y", "z"), nullptr);
    EXPECT_TRUE(log.ContainsError("[POPUPS_MANAGER]"));
    EXPECT_EQ(manager->Popups().size(), 1u);
    // An unreadable table is logged and leaves every key without a template.
    engine::TextResources::SetOverride("Popups", "{ not json");
    log.Clear();
    manager->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, overlay);
    EXPECT_TRUE(log.ContainsError("[POPUPS_MANAGER]"));
    // The confirmation opened above is still on the stack, yet the call gives null: without a path
    // for the key, the open popup is not reused.
    EXPECT_EQ(manager->ShowConfirmationPopupBig(), nullptr);
}

// ----- warnings at most once per five minutes of the game clock -----

TEST_F(Manager, TheConnectionWarningOpensAtMostOncePerFiveMinutesUnlessAskedAtOnce) {
    MessagePopupController* first = manager->TryShowCheckInternetConnectionPopup(false);
    ASSERT_NE(first, nullptr);  // never shown: it opens, even at the start of the clock
    EXPECT_EQ(Text(first, "Window/Message"), "Check your Internet Connection");
    EXPECT_EQ(Text(first, "Window/Ok/Label"), "Ok");
    EXPECT_EQ(Text(first, "Window/Header/Title"), "Warning");
    // Counted from the first opening, the warning is refused at 120 s and 300 s, forced open at
    // 300 s, refused at 550 s and opened at 601 s.
    Frames(1, 120);
    EXPECT_EQ(manager->TryShowCheckInternetConnectionPopup(false), nullptr);
    Frames(1, 180);  // exactly 300 s: not yet more than the interval
    EXPECT_EQ(manager->TryShowCheckInternetConnectionPopup(false), nullptr);
    EXPECT_NE(manager->TryShowCheckInternetConnectionPopup(true), nullptr);
    // Asked at once, it stamped the time: the interval counts from there.
    Frames(1, 250);
    EXPECT_EQ(manager->TryShowCheckInternetConnectionPopup(false), nullptr);
    Frames(1, 51);
    // Now 301 s after the forced opening. A refusal does not stamp the time, or only 51 s would
    // have passed since the one before.
    EXPECT_NE(manager->TryShowCheckInternetConnectionPopup(false), nullptr);
}

}  // namespace
