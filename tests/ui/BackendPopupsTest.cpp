/*
 * Asks the popups manager for the conflict, login and player-comparison popups and answers them by
 * taps on named template nodes. An answer comes back in one of two ways: the login popup raises an
 * event of its own for the choice, while the other two are read from the sender when Hidden is
 * raised. The handlers are therefore added before the tap, and a frame runs between showing a
 * popup and touching it. The login tests also check how the popup shares the screen with the
 * loading overlay.
 */
#include <gtest/gtest.h>

#include "PopupsFixture.h"
#include "backend/popups/BackendPopups.h"
#include "engine/ui/UILabel.h"
#include "player/PlayerData.h"

namespace {

using BackendPopups = PopupsTest;

TEST_F(BackendPopups, TheConflictNamesTheOtherDeviceAndTellsTheChoice) {
    ConnectionConflictPopupController* popup = manager->ShowConnectionConflictPopup("Pixel 7", "Android");
    ASSERT_NE(popup, nullptr);
    Frame();
    auto* label = popup->gameObject().Find("Window/Device")->GetComponent<engine::UILabel>();
    EXPECT_EQ(label->text(), "Pixel 7 (Android)");
    // Empty until Hidden is raised, so a popup that never reports fails the check just as a false
    // answer would.
    std::optional<bool> keep;
    popup->Hidden.AddToken([&](PopupController& sender, const EventArgs&) {
        keep = static_cast<ConnectionConflictPopupController&>(sender).IsNeedToUseLocalSession();
    });
    Tap(popup, "Window/Yes");
    Frames(30);
    EXPECT_EQ(keep, true);
}

TEST_F(BackendPopups, ALoginChoiceHidesThePopupAndRaisesOneEvent) {
    LoginPopupController* popup = manager->ShowLoginPopup();
    ASSERT_NE(popup, nullptr);
    Frame();
    int guest = 0, facebook = 0, apple = 0;
    popup->GuestSelected.AddToken([&] { ++guest; });
    popup->FacebookSelected.AddToken([&] { ++facebook; });
    popup->AppleIdSelected.AddToken([&] { ++apple; });
    // Apple sign-in is unavailable here: the layout without it shows.
    EXPECT_FALSE(popup->gameObject().Find("Window/WithApple")->activeSelf());
    Tap(popup, "Window/WithoutApple/Guest");
    EXPECT_EQ(guest, 1);
    // The counters only grow, so a zero sum means that neither of the other two events was raised.
    EXPECT_EQ(facebook + apple, 0);
    EXPECT_FALSE(manager->HasPopup());
}

// The overlay's splash stands behind the login popup exactly while it is up, however it goes: by a
// choice or hidden from outside.
TEST_F(BackendPopups, TheLoginPopupShowsTheOverlaysSplashWhileItIsUp) {
    engine::GameObject* splash = engine::GameObject::Create("Splash", &overlay->gameObject());
    splash->SetActive(false);
    overlay->SetPopupView(splash);
    // Both passes use the same splash, so the second also shows that it can come back after the
    // first has turned it off.
    for (bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "a choice" : "hidden from outside");
        LoginPopupController* popup = manager->ShowLoginPopup();
        ASSERT_NE(popup, nullptr);
        Frame();
        EXPECT_TRUE(splash->activeSelf());
        if (choose)
            Tap(popup, "Window/WithoutApple/Guest");
        else
            manager->HideAllPopups(false);
        Frames(30);
        EXPECT_FALSE(manager->HasPopup());
        EXPECT_FALSE(splash->activeSelf());
    }
}

// The login asks with the loading overlay up and holds it until the answer: the popup is drawn and
// answered above it, or the launch would wait for ever.
TEST_F(BackendPopups, TheLoginPopupIsAnsweredAboveTheLoadingOverlayItIsAskedBehind) {
    LoadingScreen::Show("PLAY_FAB");
    ASSERT_TRUE(overlay->IsShowing());
    LoginPopupController* popup = manager->ShowLoginPopup();
    ASSERT_NE(popup, nullptr);
    Frame();
    EXPECT_TRUE(popup->IsShowing());
    int guest = 0;
    popup->GuestSelected.AddToken([&] { ++guest; });
    Tap(popup, "Window/WithoutApple/Guest");
    EXPECT_EQ(guest, 1);
    LoadingScreen::Hide("PLAY_FAB");
}

TEST_F(BackendPopups, TheComparePopupTellsTheChosenPlayerOrNoneWhenClosed) {
    for (bool choose : {false, true}) {
        auto second = std::make_shared<PlayerData>();
        second->SetCoins(1234567);
        PlayerData first;
        ComparePlayersPopupController* popup =
            manager->ShowComparePlayersPopup(nullptr, Device{"a", "Phone", "OS"}, second, Device{"b", "Tablet", "OS"});
        ASSERT_NE(popup, nullptr);
        Frame();
        auto* coins = popup->gameObject().Find("Window/Server/Coins")->GetComponent<engine::UILabel>();
        EXPECT_EQ(coins->text(), "1,234,567");
        // An address that is neither null nor the second player: closing must yield null itself,
        // and a Hidden that is never raised cannot pass for it. It is only compared, never
        // dereferenced.
        IPlayerData* selected = reinterpret_cast<IPlayerData*>(1);
        popup->Hidden.AddToken([&](PopupController& sender, const EventArgs&) {
            selected = static_cast<ComparePlayersPopupController&>(sender).SelectedPlayer();
        });
        Tap(popup, choose ? "Window/Server/Select" : "Window/Close");
        Frames(30);
        // Compared by address: the popup hands back the very object it was given, which the shared
        // pointer here keeps alive.
        EXPECT_EQ(selected, choose ? second.get() : nullptr);
    }
}

}  // namespace
