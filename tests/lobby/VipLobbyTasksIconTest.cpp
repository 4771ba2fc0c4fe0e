#include <gtest/gtest.h>

#include "app/StartUpFixture.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "lobby/LobbyButtons.h"
#include "lobby/LobbyController.h"
#include "player/Player.h"
#include "player/PurchasesStatistic.h"
#include "progression/DailyTaskViews.h"
#include "progression/DailyTasksManager.h"
#include "ui/MessagePopupControllers.h"

namespace {

// The VIP lobby of the shipped screens after a headless first launch.
class VipLobbyTasksIconTest : public StartUpTest {
protected:
    void OpenVipLobby() {
        ASSERT_TRUE(LaunchPastTheStartScene());
        player = Player::Instance();
        player->Experience().SetLevel(3);
        player->Statistic().SetTutorialCompleted(true);
        CloseAll();
        ScenesManager::Instance()->LoadLobby(Scene::LobbyVIP, true);
        ASSERT_TRUE(Until([] {
            return !ScenesManager::Instance()->IsLoading() && dynamic_cast<VIPLobbyController*>(LobbyController::Instance());
        }));
        Frames(5);
        CloseAll();
    }
    void CloseAll() {
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
    }
    void TapOn(engine::GameObject& object) {
        auto* widget = object.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr);
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Frames(3);
    }

    Player* player = nullptr;
};

// The VIP lobby's tasks icon opens the tasks for a club member only; a player outside the club is
// offered the club, and with no offer to show (offline) is told to check the connection.
TEST_F(VipLobbyTasksIconTest, OutsideTheClubTheIconOffersTheClubAndInsideItOpensTheTasks) {
    OpenVipLobby();
    auto* lobby = dynamic_cast<VIPLobbyController*>(LobbyController::Instance());
    ASSERT_NE(lobby, nullptr);
    auto* column = dynamic_cast<ScalableLobbyAdditionalButtons*>(lobby->additionalButtons.Get());
    ASSERT_NE(column, nullptr);
    auto* icon = dynamic_cast<VIPLobbyDailyTaskIconController*>(column->dailyTaskIcon.Get());
    ASSERT_NE(icon, nullptr) << "the VIP lobby places the VIP icon";
    ASSERT_NE(DailyTasksManager::Instance()->DailyTasksController(), nullptr);

    ASSERT_FALSE(player->InVIPClub());
    TapOn(icon->gameObject());
    EXPECT_NE(dynamic_cast<MessagePopupController*>(Top()), nullptr) << TopPath();
    EXPECT_EQ(TopPath().find("DailyTasks"), std::string::npos) << TopPath();
    CloseAll();

    // The club's task list, in the VIP skin.
    player->Purchases().InVIPClub = true;
    TapOn(icon->gameObject());
    EXPECT_EQ(TopPath(), "Popups/Progression/Verdane/DailyTasks");
}

}  // namespace
