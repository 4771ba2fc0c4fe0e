#include <gtest/gtest.h>

#include "StartUpFixture.h"
#include "core/config/GameFlow.h"
#include "engine/ui/Input.h"
#include "player/Player.h"
#include "round_ui/ConfirmGameExitPopupController.h"
#include "ui/ConsentPopups.h"
#include "ui/MessagePopupControllers.h"

namespace {

// The back key on the screens the first launch reaches, after a headless start.
class BackKeyTest : public StartUpTest {
protected:
    BackKeyTest() {
        Launch({.headless = true});
        Ready("BonusWheel");
        // A player who has seen the tutorial's offer and got the welcome hints, so the lobby opens
        // without their popups.
        Player::Instance()->Statistic().SetTutorialCompleted(true);
        Player::Instance()->Statistic().SetGotFreeBonusHints(true);
    }
    void Ready(const std::string& scene) {
        ASSERT_TRUE(Until([scene] {
            ScenesManager* scenes = ScenesManager::Instance();
            return scenes && scenes->LoadedScene() == scene && !scenes->IsLoading() &&
                   !LoadingScreen::Instance()->IsShowing();
        }));
        Frames(2);
    }
    void ToLobby() {
        ScenesManager::Instance()->LoadLobby(Scene::Lobby, false);
        Ready(Scene::Lobby);
    }
    void Back() {
        engine::Input::Source().PressKey(engine::KeyCode::Escape);
        Frames(2);
    }
    ConfirmGameExitPopupController* Confirmation() const {
        return dynamic_cast<ConfirmGameExitPopupController*>(Top());
    }
    int Count() const { return static_cast<int>(PopupsManager::Instance()->Popups().size()); }
};

TEST_F(BackKeyTest, InTheLobbyTheKeyAsksWhetherToQuitAndQuitQuitsAfterItsShortDelay) {
    ToLobby();
    Back();
    ConfirmGameExitPopupController* confirmation = Confirmation();
    ASSERT_NE(confirmation, nullptr);
    // The confirmation's texts are the localised ones, the lobby's description among them.
    EXPECT_EQ(confirmation->gameObject().Find("Window/Message")->GetComponent<engine::UILabel>()->text(),
              "Do you really want to quit the game?");
    // A second press neither closes it nor opens another.
    Back();
    EXPECT_EQ(Confirmation(), confirmation);
    EXPECT_EQ(Count(), 1);
    Press("Window/Quit");
    EXPECT_FALSE(world->App().quitRequested);  // a tenth of a second of real time later
    Frame(0.2);
    EXPECT_TRUE(world->App().quitRequested);
}

TEST_F(BackKeyTest, ResumeStaysInTheLobby) {
    ToLobby();
    Back();
    ASSERT_NE(Confirmation(), nullptr);
    Press("Window/Resume");
    Frame(0.5);
    EXPECT_FALSE(world->App().quitRequested);
    EXPECT_EQ(Top(), nullptr);
    // The key works as before afterwards.
    Back();
    EXPECT_NE(Confirmation(), nullptr);
}

TEST_F(BackKeyTest, ThePopupOnTopClosesFirstAndAPopupThatIgnoresTheKeyStays) {
    ToLobby();
    struct Case {
        bool ignoresKey;
        bool confirmationOpens;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ignoresKey);
        PopupsManager::Instance()->HideAllPopups(false);
        Frames(2);
        MessagePopupController* message = PopupsManager::Instance()->ShowErrorMessagePopup("Hi", "Ok", "Hi");
        ASSERT_NE(message, nullptr);
        message->ignoreEscapeButton = c.ignoresKey;
        Frames(2);
        Back();
        EXPECT_EQ(Confirmation() != nullptr, c.confirmationOpens);
        bool messageOpen = false;
        for (PopupController* p : PopupsManager::Instance()->Popups()) messageOpen |= p == message;
        EXPECT_EQ(messageOpen, c.ignoresKey);
    }
}

TEST_F(BackKeyTest, NothingHappensWhileASceneLoads) {
    ToLobby();
    ScenesManager::Instance()->LoadScene(Scene::LobbyVIP, false);
    engine::Input::Source().PressKey(engine::KeyCode::Escape);
    Frame();
    EXPECT_EQ(Top(), nullptr);
    Ready(Scene::LobbyVIP);
    EXPECT_EQ(Top(), nullptr);
}

TEST_F(BackKeyTest, TheBonusWheelGoesBackToTheLobby) {
    Back();
    Ready(Scene::Lobby);
    EXPECT_EQ(Top(), nullptr);
}

TEST_F(BackKeyTest, ALeftScreenNoLongerAnswersTheKey) {
    ToLobby();
    Back();
    ASSERT_NE(Confirmation(), nullptr);
    // The lobby goes while its confirmation is open: the confirmation stays, answered by nobody.
    ScenesManager::Instance()->LoadScene(Scene::BonusWheel, false);
    Ready(Scene::BonusWheel);
    ASSERT_NE(Confirmation(), nullptr);
    Press("Window/Quit");
    Frame(0.5);
    EXPECT_FALSE(world->App().quitRequested);
}

}  // namespace
