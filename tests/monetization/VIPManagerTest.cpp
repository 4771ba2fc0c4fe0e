#include <gtest/gtest.h>

#include <algorithm>

#include "backend/PlayFabState.h"
#include "backend/TimeManager.h"
#include "core/config/GameFlow.h"
#include "monetization/PaymentsFixture.h"
#include "monetization/VIPManager.h"
#include "monetization/WelcomeToVIPClubController.h"

using namespace payments_test;
using PlayerEntities::AdvancedSubscriptionState;
using services::StoreService;

namespace {

class VIPTest : public PaymentsTest {
protected:
    void StartWithVip(bool withVipLobby = true) {
        StartGame();
        if (withVipLobby) GameContext::SetGameFlow(MakeGameFlow());
        vip = engine::GameObject::Create("VIPManager")->AddComponent<VIPManager>();
        checked = vip->VipStatusChecked.Add([this] { ++checkedCount; });
        vip->Initialize(payment, popups, nullptr, playFab, player, PlayfabMode::Disabled);
        Pump();
    }

    int Count(const std::string& path) const {
        auto paths = Popups();
        return static_cast<int>(std::count(paths.begin(), paths.end(), path));
    }
    std::int32_t Powerups() const {
        std::int32_t total = 0;
        for (const auto& [type, count] : player->Powerups()) total += count;
        return total;
    }
    void CloseWelcome() {
        for (PopupController* p : popups->Popups())
            if (dynamic_cast<WelcomeToVIPClubController*>(p)) popups->HidePopup(p, false);
        Pump();
    }

    VIPManager* vip = nullptr;
    engine::Subscription checked;
    int checkedCount = 0;
};

const std::string kWelcome = "Popups/Shop/WelcomeToTheVIPClub";
const std::string kWelcomeBonus = "Popups/Shop/WelcomeToTheVIPClubBonus";

TEST_F(VIPTest, ABoughtSubscriptionJoinsTheClubWithTheFirstEntrysGiftOnly) {
    StartWithVip();
    // A new player: the first update finds no subscription and reports the status once.
    EXPECT_EQ(checkedCount, 1);
    EXPECT_FALSE(vip->InVIPClub());
    std::int32_t powerups = Powerups();

    payment->Purchase(kVip, PurchaseSource::LobbyShop, "Subscription", 1, std::nullopt, std::nullopt);
    Pump();
    ASSERT_TRUE(vip->InVIPClub());
    EXPECT_TRUE(player->Purchases().WasInVIPClub);
    EXPECT_EQ(Powerups(), powerups + 10);  // "vip_powerups_reward" of the product
    EXPECT_EQ(Count(kWelcomeBonus), 1);
    // The once-per-installation event was offered (its flag is spent).
    EXPECT_TRUE(PersistenceManager::GetBool("subscription_start", false));
    ASSERT_TRUE(player->Purchases().Subscriptions.has_value());
    ASSERT_EQ(player->Purchases().Subscriptions->size(), 1u);
    const auto& record = player->Purchases().Subscriptions->front();
    EXPECT_EQ(record.Platform, Platform::Android);
    EXPECT_EQ(record.State, AdvancedSubscriptionState::Valid);
    ASSERT_TRUE(record.Purchase.has_value());
    EXPECT_EQ(record.Purchase->Id, kVip);
    EXPECT_TRUE(Confirmed(kVip));
    CloseWelcome();

    // Out and in again: the plain welcome, no second gift, no second start event.
    PersistenceManager::DeleteKey("subscription_start");
    EXPECT_TRUE(vip->SetVipStatus(false, AdvancedSubscriptionState::Invalid, ""));
    EXPECT_FALSE(vip->SetVipStatus(false, AdvancedSubscriptionState::Invalid, ""));
    EXPECT_TRUE(vip->SetVipStatus(true, AdvancedSubscriptionState::Valid, kVip));
    Pump();
    EXPECT_EQ(Count(kWelcome), 1);
    EXPECT_EQ(Count(kWelcomeBonus), 0);
    EXPECT_EQ(Powerups(), powerups + 10);
    EXPECT_FALSE(PersistenceManager::GetBool("subscription_start", false));
    EXPECT_EQ(checkedCount, 1);
}

TEST_F(VIPTest, ManualVipTimeRunsToItsLatestEndAndLapses) {
    StartWithVip();
    engine::DateTime now = TimeManager::UtcTime();
    vip->AddManualSubscription(now.AddSeconds(3600));
    Pump();
    ASSERT_TRUE(vip->InVIPClub());
    // No product id: the empty id has no gift in the configuration.
    EXPECT_EQ(Count(kWelcome), 1);
    CloseWelcome();

    // A shorter grant changes nothing; a longer one moves the end without a second welcome.
    vip->AddManualSubscription(now.AddSeconds(60));
    EXPECT_EQ(vip->ManualSubscriptionExpiry(), now.AddSeconds(3600));
    vip->AddManualSubscription(now.AddSeconds(7200));
    Pump();
    EXPECT_EQ(vip->ManualSubscriptionExpiry(), now.AddSeconds(7200));
    EXPECT_EQ(Count(kWelcome), 0);
    ASSERT_EQ(player->Purchases().Subscriptions->size(), 1u);

    // The clock passes the end: the next update takes the player out of the club.
    Step(7201);
    TimeManager::Updated().Invoke();
    EXPECT_FALSE(vip->InVIPClub());
    EXPECT_EQ(player->Purchases().Subscriptions->front().State, AdvancedSubscriptionState::Invalid);
}

TEST_F(VIPTest, TheTrackSwitchesThePopupTemplatesAndThePlayer) {
    StartWithVip();
    vip->SetXpMode(XPMode::VIP);
    EXPECT_EQ(popups->CurrentMode(), XPMode::VIP);
    EXPECT_EQ(player->ExperienceMode, XPMode::VIP);
    // Not a member: the computed track is the classic one.
    vip->CalculateMode();
    EXPECT_EQ(vip->XpMode(), XPMode::Classic);
    EXPECT_EQ(popups->CurrentMode(), XPMode::Classic);
    vip->AddManualSubscription(TimeManager::UtcTime().AddSeconds(60));
    vip->CalculateMode();
    EXPECT_EQ(vip->XpMode(), XPMode::VIP);
}

// The backend's first scene after a login is the lobby of the club's track, worked out afresh; with
// the club's manager gone, the classic lobby.
TEST_F(VIPTest, TheBackendOpensTheLobbyOfTheClubsTrack) {
    StartWithVip();
    std::vector<std::string> lobbies;
    playFab->Application().LoadLobby = [&](const std::string& scene, bool) { lobbies.push_back(scene); };
    player->DailyPrizes().Spins = 0;
    PlayFabState::LoadDefaultScene(player);
    vip->AddManualSubscription(TimeManager::UtcTime().AddSeconds(60));
    vip->SetXpMode(XPMode::Classic);
    PlayFabState::LoadDefaultScene(player);
    EXPECT_EQ(vip->XpMode(), XPMode::VIP);
    engine::DestroyImmediate(&vip->gameObject());
    vip = nullptr;
    PlayFabState::LoadDefaultScene(player);
    EXPECT_EQ(lobbies, (std::vector<std::string>{Scene::Lobby, Scene::LobbyVIP, Scene::Lobby}));
}

TEST_F(VIPTest, AGameWithoutTheVipLobbyNeverHasMembers) {
    StartWithVip(false);
    EXPECT_FALSE(VIPManager::IsGameSupportVIP());
    EXPECT_EQ(checkedCount, 0);
    player->Purchases().InVIPClub = true;
    EXPECT_FALSE(vip->InVIPClub());
    vip->CalculateMode();
    EXPECT_EQ(vip->XpMode(), XPMode::Classic);
    // The store's purchases are not the club's business here.
    payment->Purchase(kVip, PurchaseSource::LobbyShop, "Subscription", 1, std::nullopt, std::nullopt);
    Pump();
    EXPECT_EQ(Count(kWelcomeBonus), 0);
    EXPECT_FALSE(player->Purchases().Subscriptions.has_value());
}

}  // namespace
