#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/StartUpFixture.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Product.h"
#include "core/config/TagConfigProvider.h"
#include "core/config/BuiltInTags.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "lobby/LobbyButtons.h"
#include "lobby/LobbyController.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "player/PurchasesStatistic.h"
#include "progression/DailyTaskViews.h"
#include "progression/DailyTasksManager.h"
#include "ui/MessagePopupControllers.h"

namespace {

// The VIP lobby of each product's shipped screens after a headless first launch.
class VipLobbyTasksIconTest : public StartUpTest, public testing::WithParamInterface<const char*> {
protected:
    ~VipLobbyTasksIconTest() override {
        // The offers engine keeps the tags it was given: the launch's own again before they go.
        if (OffersManager* offers = OffersManager::Instance(); offers && vipTags)
            if (BingoResourcesManager* resources = BingoResourcesManager::Instance())
                offers->SetTags(resources->Provider());
    }

    void OpenVipLobby() {
        ASSERT_TRUE(LaunchPastTheStartScene(GetParam()));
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
        lobby = dynamic_cast<VIPLobbyController*>(LobbyController::Instance());
        ASSERT_NE(lobby, nullptr);
        ASSERT_NE(lobby->additionalButtons.Get(), nullptr);
        icon = lobby->additionalButtons->dailyTaskIcon.Get();
        ASSERT_NE(icon, nullptr);
    }
    // Popups and offers closed, as a player closes them.
    void CloseAll() {
        while (Top()) {
            Top()->HideInternal(false);
            Frames(2);
        }
        for (int i = 0; i < 20 && OffersManager::Instance()->IsOfferShowing(); ++i) {
            engine::GameObject* close = OfferClose();
            if (close) TapOn(*close);
            Frames(5);
        }
        ASSERT_FALSE(OffersManager::Instance()->IsOfferShowing());
    }
    static engine::GameObject* OfferClose() {
        OfferPopup* popup = OffersManager::Instance()->popupTemplate.Get();
        engine::GameObject* close = nullptr;
        std::function<void(engine::GameObject&)> find = [&](engine::GameObject& o) {
            if (o.name() == "Close" && o.activeInHierarchy() && o.GetComponent<engine::UIButton>()) close = &o;
            for (auto& child : o.children()) find(*child);
        };
        if (popup) find(popup->gameObject());
        return close;
    }
    void TapOn(engine::GameObject& object) {
        auto* widget = object.GetComponent<engine::UIWidget>();
        ASSERT_NE(widget, nullptr);
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Frames(3);
    }
    // The club's offer at the VIP location, as a configuration that has one gives it.
    void GiveTheClubAnOffer() {
        Json tags = BuiltInTags();
        tags["lc_VIP"] = {{"scenarios", {{"main", Json::array({Json::array({"monetization"})})}}},
                          {"offersCategories", {{"monetization", {{"sale", Json::array({Json::array({"coins_sale"})})}}}}}};
        vipTags = ProviderOf(tags);
        OffersManager::Instance()->SetTags(vipTags.get());
    }

    Player* player = nullptr;
    VIPLobbyController* lobby = nullptr;
    DailyTaskIconController* icon = nullptr;
    std::unique_ptr<ITagConfigProvider> vipTags;
};

// The VIP lobby's tasks icon opens the tasks for a club member only; a player outside the club is
// offered the club, and with no offer to show (offline, or none configured) is told to check the
// connection. The second skin's icon is its own view, with the count's background.
TEST_P(VipLobbyTasksIconTest, OutsideTheClubTheIconOffersTheClubOrTellsToCheckTheConnectionAndInsideItOpensTheTasks) {
    OpenVipLobby();
    if (HasFatalFailure()) return;
    EXPECT_NE(dynamic_cast<VIPLobbyDailyTaskIconController*>(icon), nullptr) << "the VIP lobby places the VIP icon";
    if (std::string(GetParam()) == Product::VERDANE_ID) {
        auto* view = icon->gameObject().GetComponent<VerdaneDailyTaskIconView>();
        ASSERT_NE(view, nullptr) << "the second skin's icon view";
        ASSERT_NE(view->taskCountBackground.Get(), nullptr);
        EXPECT_EQ(view->taskCountBackground->activeInHierarchy(),
                  DailyTasksManager::Instance()->DailyTasksController()->TasksCount() > 0);
    }
    ASSERT_NE(DailyTasksManager::Instance()->DailyTasksController(), nullptr);
    ASSERT_FALSE(player->InVIPClub());

    // No offer for the club: the connection is to be checked.
    TapOn(icon->gameObject());
    EXPECT_FALSE(OffersManager::Instance()->IsOfferShowing());
    EXPECT_NE(dynamic_cast<MessagePopupController*>(Top()), nullptr) << TopPath();
    EXPECT_EQ(TopPath().find("DailyTasks"), std::string::npos) << TopPath();
    CloseAll();

    // The club's offer, and nothing else.
    GiveTheClubAnOffer();
    TapOn(icon->gameObject());
    EXPECT_TRUE(OffersManager::Instance()->IsOfferShowing());
    EXPECT_EQ(Top(), nullptr) << TopPath();
    CloseAll();

    // The club's task list, in the VIP skin.
    player->Purchases().InVIPClub = true;
    TapOn(icon->gameObject());
    EXPECT_FALSE(OffersManager::Instance()->IsOfferShowing());
    EXPECT_EQ(TopPath(), "Popups/Progression/Verdane/DailyTasks");
}

INSTANTIATE_TEST_SUITE_P(BothProducts, VipLobbyTasksIconTest,
                         testing::Values(Product::CLASSIC_ID, Product::VERDANE_ID),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == Product::CLASSIC_ID ? "Classic" : "Verdane";
                         });

}  // namespace
