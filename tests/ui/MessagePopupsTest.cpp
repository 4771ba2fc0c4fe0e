#include <gtest/gtest.h>

#include "PopupsFixture.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "ui/RewardView.h"

namespace {

using Messages = PopupsTest;
using Result = MessagePopupController::Result;

// How a message popup was closed, read from the sender as openers do.
std::shared_ptr<std::optional<Result>> Answer(MessagePopupController* popup) {
    auto answer = std::make_shared<std::optional<Result>>();
    popup->Hidden.AddToken([answer](PopupController& sender, const EventArgs&) {
        *answer = static_cast<MessagePopupController&>(sender).DialogResult();
    });
    return answer;
}

TEST_F(Messages, TheButtonsAndTheBackKeyGiveTheirResults) {
    enum class Close { ConfirmButton, CancelButton, CloseButton, BackKey, ByTheGame };
    struct Case {
        Close how;
        Result expected;
    };
    // The back key never confirms a box the player could cancel, while closing it any other way leaves
    // the result as it was.
    const std::vector<Case> cases = {{Close::ConfirmButton, Result::Ok},
                                     {Close::CancelButton, Result::Cancel},
                                     {Close::CloseButton, Result::Cancel},
                                     {Close::BackKey, Result::Cancel},
                                     {Close::ByTheGame, Result::Ok}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        ConfirmationPopupController* popup = manager->ShowConfirmationPopupBig();
        ASSERT_NE(popup, nullptr);
        auto answer = Answer(popup);
        switch (c.how) {
            case Close::ConfirmButton:
                Tap(popup, "Window/Ok");
                break;
            case Close::CancelButton:
                Tap(popup, "Window/Cancel");
                break;
            case Close::CloseButton:
                Tap(popup, "Window/Close");
                break;
            case Close::BackKey:
                EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
                break;
            case Close::ByTheGame:
                manager->HidePopup(popup, true);
                break;
        }
        EXPECT_EQ(*answer, c.expected);
        EXPECT_FALSE(manager->HasPopup());
        Frame();
    }
    // A box with OK alone reports Ok when the back key closes it.
    MessagePopupController* error = manager->ShowStorePurchaseErrorPopup();
    auto answer = Answer(error);
    EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
    EXPECT_EQ(*answer, Result::Ok);
    // A popup marked to ignore the back key stays.
    MessagePopupController* sticky = manager->ShowErrorMessagePopup("Stay", "Ok", "Stay");
    sticky->ignoreEscapeButton = true;
    EXPECT_FALSE(manager->HideCurrentPopupWithEscapeButton());
    EXPECT_EQ(manager->GetCurrentPopup(), sticky);
}

TEST_F(Messages, TheErrorMessagesCarryTheirTexts) {
    struct Case {
        std::function<MessagePopupController*(PopupsManager&)> open;
        const char* message;
        const char* title;
    };
    const std::vector<Case> cases = {
        {[](PopupsManager& m) { return m.ShowFacebookConnectErrorPopup(); },
         "Cannot connect to Facebook.  Please try again.", "Error!"},
        {[](PopupsManager& m) { return m.ShowSingInWithAppleErrorPopup(); },
         "Cannot sing in with Apple.  Please try again.", "Error!"},
        {[](PopupsManager& m) { return m.ShowStoreConnectionErrorPopup(); },
         "Cannot connect to Store. Please retry in 10 seconds.", "Error!"},
        {[](PopupsManager& m) { return m.ShowStorePurchaseErrorPopup(); },
         "Error processing your purchase. Please try again.", "Error!"},
        {[](PopupsManager& m) { return m.ShowNotEnoughMoneyPopup("coins"); },
         "Not enough coins to buy this item.", "Warning"},
    };
    for (const auto& c : cases) {
        MessagePopupController* popup = c.open(*manager);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Text(popup, "Window/Message"), c.message);
        EXPECT_EQ(Text(popup, "Window/Header/Title"), c.title);
        EXPECT_EQ(Text(popup, "Window/Ok/Label"), "Ok");
    }
    // Error messages stack: every one is a new popup.
    EXPECT_EQ(manager->Popups().size(), cases.size());
    // A text of none keeps the template's own.
    MessagePopupController* kept = manager->ShowErrorMessagePopup(std::nullopt, "Fine", std::nullopt);
    EXPECT_EQ(Text(kept, "Window/Message"), "Something went wrong.");
    EXPECT_EQ(Text(kept, "Window/Ok/Label"), "Fine");
    // The popups that need no set-up open with their template's texts.
    EXPECT_NE(manager->ShowCantChangeGameSpeed(), nullptr);
    MessagePopupController* logout = manager->ShowFacebookLogoutPopup();
    ASSERT_NE(logout, nullptr);
    EXPECT_TRUE(logout->MessagePopupView()->HasCancelButton());
}

// A link no program of this machine opens (a policy from the menu) shows its address instead, without
// its query, which may hold a mail's text; one that opens shows nothing.
TEST_F(Messages, ALinkNoProgramOpensShowsItsAddress) {
    world.App().urlOpener = [](const std::string&) { return false; };
    EXPECT_FALSE(engine::Application::OpenURL("https://gloamfest.example/privacy?from=menu"));
    auto* popup = dynamic_cast<MessagePopupController*>(manager->GetCurrentPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Text(popup, "Window/Message"), "No program here opens links. The address is:\nhttps://gloamfest.example/privacy");
    EXPECT_EQ(Text(popup, "Window/Header/Title"), "Link");
    manager->HideAllPopups(false);
    Frame();
    world.App().urlOpener = [](const std::string&) { return true; };
    EXPECT_TRUE(engine::Application::OpenURL("https://gloamfest.example/terms"));
    EXPECT_FALSE(manager->HasPopup());
    world.App().urlOpener = nullptr;
}

TEST_F(Messages, TheNotificationBoxShowsTheFigureTheRewardAndAnOptionalTitle) {
    NotificationPopupController* box = manager->ShowUpdateBonusPopup(1500);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box, "Window/Message"), "Thank you for updating!\nHere is your reward!");
    EXPECT_EQ(Text(box, "Window/Ok/Label"), "Collect");
    EXPECT_EQ(Text(box, "Window/Title"), "Update Bonus");
    EXPECT_TRUE(box->gameObject().Find("Window/Title")->activeSelf());
    EXPECT_EQ(Text(box, "Window/Reward/Coins/Label"), "1,500");
    EXPECT_TRUE(box->gameObject().Find("Window/Reward/Coins")->activeSelf());
    EXPECT_FALSE(box->gameObject().Find("Window/Reward/Bingos")->activeSelf());
    ASSERT_NE(box->NotificationPopupView()->Character(), nullptr);
    EXPECT_EQ(box->NotificationPopupView()->Character()->name(), "FullSize");
    // Unique: the open box is set up again, with one figure still.
    NotificationPopupController* again = manager->ShowWelcomeBonusCoinsPopup(20);
    EXPECT_EQ(again, box);
    EXPECT_EQ(box->gameObject().Find("Window/Character")->childCount(), 1u);
    EXPECT_EQ(Text(box, "Window/Title"), "Welcome Bonus");
    EXPECT_EQ(Text(box, "Window/Message"), "Here is a gift\nfor you!");
    // An empty title hides the title.
    RewardDictionary reward = Json::parse(R"({ "Bingos": "7", "Powerups": [ { "Type": 1, "Count": 2 } ] })");
    auto* plain =
        manager->ShowNotificationMessageBox("No title", "Ok", "", reward, PopupMode::AllowDuplication);
    EXPECT_FALSE(plain->gameObject().Find("Window/Title")->activeSelf());
    EXPECT_EQ(Text(plain, "Window/Reward/Bingos/Label"), "7");
    EXPECT_EQ(Text(plain, "Window/Reward/Powerups/Label"), "2");
    EXPECT_FALSE(plain->gameObject().Find("Window/Reward/Coins")->activeSelf());
}

TEST_F(Messages, TheAgeCheckAsksForTheFullSizeFigureWhenMade) {
    CharacterMessagePopupController* age = manager->ShowVerifyYourAgePopup();
    ASSERT_NE(age, nullptr);
    engine::GameObject* figure = age->CharacterMessagePopupView()->Character();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->name(), "FullSize");
    // On its container's layer: the age check is drawn above the loading overlay of the start.
    EXPECT_EQ(figure->layer(), age->CharacterMessagePopupView()->characterContainer->layer());
    EXPECT_EQ(figure->layer(), engine::Layers::NameToLayer("LoadingScreen"));
    auto answer = Answer(age);
    EXPECT_TRUE(manager->HideCurrentPopupWithEscapeButton());
    EXPECT_EQ(*answer, Result::Cancel);  // backing out of the age check does not confirm the age
}

// ----- self-closing popups, on game time -----

TEST_F(Messages, TheShortNotificationClosesItselfAfterItsDurationOfGameTime) {
    engine::Time::SetTimeScale(0.5f);
    NotificationMessagePopupController* notice = manager->ShowNotificationMessage("Hello");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(Text(notice, "Window/Text"), "Hello");
    engine::Ref<PopupController> ref(notice);
    Frames(4, 1.0);  // 2 s of game time of its 2.5
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_TRUE(notice->HideRoutineRunning());
    Frames(2, 1.0);
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_EQ(hiddenNames.size(), 1u);
    engine::Time::SetTimeScale(1);
}

TEST_F(Messages, ANotificationHeldBehindTheOverlayClosesOnceItHasBeenShown) {
    LoadingScreen::Show("PLAY_FAB");
    NotificationMessagePopupController* notice = manager->ShowNotificationMessage("Later");
    engine::Ref<PopupController> ref(notice);
    Frames(5, 1.0);  // its time ran out while it waited
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_EQ(manager->GetCurrentPopup(), notice);
    LoadingScreen::Hide("PLAY_FAB");
    EXPECT_TRUE(notice->IsShowing());
    Frames(2);
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_FALSE(manager->HasPopup());
    // Closed early by the player, its countdown stops with it.
    NotificationMessagePopupController* early = manager->ShowNotificationMessage("Early");
    manager->HidePopup(early, true);
    EXPECT_FALSE(early->HideRoutineRunning());
}

TEST_F(Messages, AnAutoHidingPopupCountsFromEachShowing) {
    Template("Test/Auto", R"({ "name": "Auto", "layer": "UI", "components": [ { "type": "UIPanel" },
        { "type": "AutoHidedMessagePopupController", "duration": 3 }, { "type": "PopupView" } ] })");
    auto* popup = manager->GetPopup<AutoHidedMessagePopupController>("Test/Auto", PopupMode::Unique);
    ASSERT_NE(popup, nullptr);
    EXPECT_FLOAT_EQ(popup->duration, 3);
    engine::Ref<PopupController> ref(popup);
    popup->Initialize(5);
    manager->ShowPopup(popup, PopupMode::Unique);  // a countdown of 5 s
    Frames(1, 1.0);
    popup->Initialize(1);
    manager->ShowPopup(popup, PopupMode::Unique);  // shown already, yet a second countdown of 1 s starts
    EXPECT_TRUE(ref.IsAlive());
    Frames(1, 1.0);  // the second countdown ends first and closes it
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_EQ(hiddenNames.size(), 1u);
}

// ----- characters -----

TEST_F(Messages, TheProviderGivesTheFirstFigureOfAType) {
    using Type = GameCharacterProvider::CharacterType;
    EXPECT_EQ(GameCharacterProvider::GetCharacter(Type::SmallRounded)->name(), "SmallRounded");
    EXPECT_EQ(GameCharacterProvider::GetCharacter(Type::FullSize2)->name(), "FullSize2");
    EXPECT_EQ(GameCharacterProvider::GetCharacter(Type::Unknown), nullptr);
    GameCharacterProvider* provider = GameCharacterProvider::Instance();
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->gameObject().survivesSceneLoad());
    auto first = provider->characterTemplates[0].CharacterTemplate;
    provider->characterTemplates.push_back({Type::SmallRounded, nullptr});
    EXPECT_EQ(GameCharacterProvider::GetCharacter(Type::SmallRounded), first);
    engine::DestroyImmediate(&provider->gameObject());
    EXPECT_EQ(GameCharacterProvider::GetCharacter(Type::SmallRounded), nullptr);
    // Without a figure the short notification still opens, and its background closes the gap.
    NotificationMessagePopupController* notice = manager->ShowNotificationMessage("Alone");
    ASSERT_NE(notice, nullptr);
    auto* background = notice->NotificationMessagePopupView()->background.Get();
    EXPECT_EQ(-background->leftAnchor.absolute, background->rightAnchor.absolute);
}

}  // namespace
