/*
 * Presses the back key in a running round and follows what comes of it: leaving for the lobby at
 * once, or a confirmation popup first when the player holds bought cards. The key reaches the
 * handler through InputManager; the handler asks the round for its cards and the popups manager
 * for what is open, then acts through ScenesManager. Tests steer it with a flag on a fake round
 * and read the outcome from the last lobby requested, the current popup and the recorded analytics
 * strings. The last test ties the round setup's hint to the same key.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PopupsFixture.h"
#include "analytics/Analytic.h"
#include "core/InputManager.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "game/GameControllerBase.h"
#include "lobby/InputHelper.h"
#include "ui/ConfirmGameExitPopupController.h"
#include "round_ui/LetsPlayPopupController.h"
#include "support/RecordingAnalytic.h"
#include "game/GameEscapeButtonHandler.h"
#include "ui/EscapeButtonHandler.h"

namespace {

// Stubs out the daub styling; boughtCards alone decides whether the back key asks first or leaves
// at once.
class FakeRound : public GameControllerBase {
public:
    bool boughtCards = false;
    void ApplyDaubStyle(const DaubStyle&) override {}
    DaubStyle GetDaubStyle() override { return {}; }
    bool HasBoughtCards() const override { return boughtCards; }
};

// The round's back-key rule with the popups, the input manager and a round controller.
class RoundBackKey : public PopupsTest {
protected:
    // The handler comes last since it takes the round, input, scenes and popups as pointers. The
    // analytics services are set before anything can send an event, and the closing frame lets the
    // new components start before the first key press.
    RoundBackKey() {
        analytic = std::make_shared<testsupport::RecordingAnalytic>();
        Analytic::SetServices({analytic});
        input = engine::GameObject::Create("InputManager")->AddComponent<InputManager>();
        scenes = engine::GameObject::Create("ScenesManager")->AddComponent<ScenesManager>();
        round = engine::GameObject::Create("Round")->AddComponent<FakeRound>();
        room = std::make_shared<Game>();
        room->Name = "MeadowFair";
        round->StartGame(room);
        handler = std::make_unique<GameEscapeButtonHandler>(round, input, scenes, manager);
        Frame();
    }
    // Analytic keeps its services in static state, so without this the recorder would carry over
    // into the next test.
    ~RoundBackKey() override { Analytic::ClearServices(); }
    void Back() {
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
        Frame();
    }
    // Null when no popup is open and also when the current one is of another kind.
    ConfirmGameExitPopupController* Confirmation() {
        return dynamic_cast<ConfirmGameExitPopupController*>(manager->GetCurrentPopup());
    }
    bool LeftForTheLobby() const { return scenes->LastLobby() == Scene::Lobby; }

    std::shared_ptr<testsupport::RecordingAnalytic> analytic;
    InputManager* input = nullptr;
    ScenesManager* scenes = nullptr;
    FakeRound* round = nullptr;
    std::shared_ptr<Game> room;
    // Declared last, so it is destroyed before the room and the recorder above it.
    std::unique_ptr<GameEscapeButtonHandler> handler;
};

TEST_F(RoundBackKey, QuittingTheConfirmationLeavesForTheLobby) {
    round->boughtCards = true;
    Back();
    ConfirmGameExitPopupController* confirmation = Confirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(analytic->events, std::vector<std::string>{"round_exit_popup_show{game=MeadowFair}"});
    EXPECT_EQ(Text(confirmation, "Window/Message"), "If you leave now, the cards you bought for this round are lost.");
    Back();  // nothing: never a second confirmation, never closing this one
    EXPECT_EQ(Confirmation(), confirmation);
    EXPECT_EQ(manager->Popups().size(), 1u);
    Tap(confirmation, "Window/Quit");
    // One show and one exit: the ignored second press sent nothing.
    EXPECT_EQ(analytic->events.size(), 2u);
    EXPECT_EQ(analytic->events.back(), "round_exit_popup_exit{game=MeadowFair}");
    EXPECT_TRUE(LeftForTheLobby());
}

TEST_F(RoundBackKey, ResumingTheConfirmationStaysInTheRound) {
    round->boughtCards = true;
    Back();
    ConfirmGameExitPopupController* confirmation = Confirmation();
    ASSERT_NE(confirmation, nullptr);
    Tap(confirmation, "Window/Resume");
    EXPECT_EQ(analytic->events.size(), 2u);
    EXPECT_EQ(analytic->events.back(), "round_exit_popup_resume{game=MeadowFair}");
    EXPECT_FALSE(LeftForTheLobby());
    // Closed in any other way it counts as Resume too.
    Back();
    ASSERT_NE(Confirmation(), nullptr);
    manager->HidePopup(Confirmation(), false);
    // The second confirmation sent its own show event in between, so a last event of resume can
    // only come from this closing.
    EXPECT_EQ(analytic->events.back(), "round_exit_popup_resume{game=MeadowFair}");
}

TEST_F(RoundBackKey, WithoutCardsTheKeyLeavesAtOnceWithoutAnEvent) {
    Back();
    EXPECT_TRUE(LeftForTheLobby());
    EXPECT_EQ(Confirmation(), nullptr);
    EXPECT_TRUE(analytic->events.empty());
}

TEST_F(RoundBackKey, APopupClosesAloneButTheRoundSetupPopupLetsTheRoundRuleRun) {
    round->boughtCards = true;
    MessagePopupController* settings = manager->ShowErrorMessagePopup("Settings", "Ok", "Settings");
    Frame();
    Back();
    EXPECT_EQ(manager->GetCurrentPopup(), nullptr);
    // With bought cards the round's rule would have opened a confirmation and sent its show event;
    // an empty list proves that the key stopped at the popup.
    EXPECT_TRUE(analytic->events.empty());
    (void)settings;

    // Without cards the rule leaves at once, so its running shows in the scene request and no
    // confirmation covers the setup popup.
    round->boughtCards = false;
    auto path = manager->GetPath(Popup::LETS_PLAY);
    ASSERT_TRUE(path);
    auto* letsPlay = manager->GetPopup<LetsPlayPopupController>(*path, PopupMode::Unique);
    ASSERT_NE(letsPlay, nullptr);
    manager->ShowPopup(letsPlay, PopupMode::Unique);
    Frame();
    Back();
    EXPECT_EQ(manager->GetCurrentPopup(), letsPlay);  // stays open
    EXPECT_TRUE(LeftForTheLobby());                   // and the round's rule ran
}

TEST_F(RoundBackKey, TheGameEntryIsUnknownWithoutARoom) {
    // The name is read from the round on each call, so swapping the room changes the entry without
    // a new handler.
    round->Game = nullptr;
    EXPECT_EQ(testsupport::RecordingAnalytic::Text(handler->GetGameAnalyticParams().front().second), "Unknown");
    round->Game = room;
    EXPECT_EQ(testsupport::RecordingAnalytic::Text(handler->GetGameAnalyticParams().front().second), "MeadowFair");
    EXPECT_EQ(handler->GetGameAnalyticParams().size(), 1u);
}

TEST_F(RoundBackKey, ADisposedHandlerLeavesItsConfirmationOpenAndUnanswered) {
    round->boughtCards = true;
    Back();
    ConfirmGameExitPopupController* confirmation = Confirmation();
    ASSERT_NE(confirmation, nullptr);
    handler->Dispose();
    EXPECT_EQ(handler->PendingConfirmation(), nullptr);
    Tap(confirmation, "Window/Quit");
    EXPECT_FALSE(LeftForTheLobby());
    Back();  // the handler no longer listens
    // Cards are still bought, so a handler that listened would have opened a new confirmation on
    // that press.
    EXPECT_EQ(Confirmation(), nullptr);
}

TEST_F(RoundBackKey, WithoutAConfirmationTemplateTheKeyKeepsWorking) {
    UseTable(R"({"Classic": {"Error": ["Popups/MessageBox"]}})");
    round->boughtCards = true;
    Back();
    EXPECT_EQ(manager->GetCurrentPopup(), nullptr);
    // A confirmation that could not be made must not stay pending, or the next press would be
    // taken for a repeat and ignored.
    EXPECT_EQ(handler->PendingConfirmation(), nullptr);
    round->boughtCards = false;
    Back();
    EXPECT_TRUE(LeftForTheLobby());
}

// The round setup's "Back to the lobby: Esc" is shown only while the key does that: not while the
// tutorial holds the key, nor while UI input is off between its popups. Both skins' templates.
TEST_F(RoundBackKey, TheRoundSetupNamesTheBackKeyOnlyWhileTheKeyLeavesForTheLobby) {
    struct Case {
        const char* name;
        bool keyOn;
        bool inputOn;
        bool named;
    };
    // The hint needs both switches on; the first row comes back at the end to show that the hint
    // returns after being hidden.
    const Case cases[] = {{"the key is on", true, true, true},
                          {"the tutorial holds the key", false, true, false},
                          {"input is off between the tutorial's popups", true, false, false},
                          {"the key is on again", true, true, true}};
    for (XPMode mode : {XPMode::Classic, XPMode::VIP}) {
        manager->SetCurrentMode(mode);
        auto path = manager->GetPath(Popup::LETS_PLAY);
        ASSERT_TRUE(path);
        auto* letsPlay = manager->GetPopup<LetsPlayPopupController>(*path, PopupMode::Unique);
        ASSERT_NE(letsPlay, nullptr);
        manager->ShowPopup(letsPlay, PopupMode::Unique);
        engine::UILabel* hint = Label(letsPlay, "Window/Back");
        ASSERT_NE(hint, nullptr) << *path;
        EXPECT_EQ(hint->text(), "Back to the lobby: Esc");
        for (const Case& c : cases) {
            SCOPED_TRACE(*path + ": " + c.name);
            input->SetEscapeButtonEnabled(c.keyOn);
            if (c.inputOn)
                InputHelper::SwitchOn();
            else
                InputHelper::SwitchOff();
            Frame();
            EXPECT_EQ(hint->enabled(), c.named);
        }
        manager->HideAllPopups(false);
        Frames(2);
    }
    // What the hint says is what the key does: held, nothing; named, back to the lobby.
    input->SetEscapeButtonEnabled(false);
    // The last case left UI input on and no cards are bought, so the key's own switch alone
    // decides between nothing and the lobby.
    Back();
    EXPECT_FALSE(LeftForTheLobby());
    input->SetEscapeButtonEnabled(true);
    Back();
    EXPECT_TRUE(LeftForTheLobby());
}

}  // namespace
