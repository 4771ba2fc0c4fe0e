#include <gtest/gtest.h>

#include "core/config/ShopConfig.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/NeedMorePopups.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersManager.h"
#include "monetization/PaymentsFixture.h"
#include "monetization/ShopActionsRegistry.h"
#include "monetization/ShopPopup.h"

using namespace payments_test;

namespace {

class ShopTest : public PaymentsTest {
protected:
    void SetUp() override {
        PaymentsTest::SetUp();
        RegisterOfferComponents();
        RegisterShopActions();
    }

    ShopPopupController* OpenShop(ShopTab tab = ShopTab::Coins) {
        ShopPopupController* shop = popups->ShowShopPopup(tab, false);
        Pump();
        return shop;
    }
    static engine::UIButton* BuyButtonOf(engine::GameObject* item) {
        for (UIElement* e : item->GetComponentsInChildren<UIElement>(true))
            if (e->id == "BuyButton") return e->GetComponent<engine::UIButton>();
        return nullptr;
    }
    static std::string TextOf(engine::GameObject* item, const std::string& id) {
        for (UIElement* e : item->GetComponentsInChildren<UIElement>(true))
            if (e->id == id)
                if (auto* l = e->GetComponent<engine::UILabel>()) return l->text();
        return "<none>";
    }
    bool IsOpen(const std::string& path) const {
        for (const std::string& p : Popups())
            if (p == path) return true;
        return false;
    }
};

TEST_F(ShopTest, APlayerBuysCoinsInTheShopAndGetsThemOnce) {
    StartGame();
    ShopPopupController* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ShopPopupView* view = shop->ShopView();
    ASSERT_NE(view, nullptr);
    // A player without purchases sees the first-purchase layout, each item with its store price.
    EXPECT_EQ(view->titleLabel->text(), "Special first purchase");
    engine::GameObject* grid = view->coinsGrid.Get();
    ASSERT_EQ(grid->children().size(), config->ShopConfig()->ShopBeforePurchase.coins.size());
    engine::GameObject* first = grid->children().front().get();
    EXPECT_EQ(TextOf(first, "AmountLabel"), "20000");
    EXPECT_EQ(TextOf(first, "PriceLabel"), payment->GetProductPriceById(kCoins));
    EXPECT_FALSE(TextOf(first, "PriceLabel").empty());

    std::int64_t coins = player->Coins();
    engine::UIButton* buy = BuyButtonOf(first);
    ASSERT_NE(buy, nullptr);
    ASSERT_TRUE(buy->isEnabled());
    buy->OnClick();
    Pump(20);
    EXPECT_EQ(player->Coins(), coins + 20000);
    EXPECT_TRUE(Confirmed(kCoins));
    // The purchase-successful popup replaces the shop.
    EXPECT_TRUE(IsOpen("Popups/Shop/PurchaseSuccessful"));
    EXPECT_FALSE(IsOpen("Popups/Shop/Shop"));

    // Delivered again after a restart: still one grant.
    Kill();
    EXPECT_EQ(player->Coins(), coins + 20000);
}

TEST_F(ShopTest, AfterTheFirstPurchaseTheRegularLayoutWithoutVipInAGameWithoutTheClub) {
    StartGame();
    player->Statistic().SetPurchaseCount(1);
    ShopPopupController* shop = OpenShop(ShopTab::Keys);
    ASSERT_NE(shop, nullptr);
    ShopPopupView* view = shop->ShopView();
    EXPECT_EQ(view->titleLabel->text(), "Shop");
    // No VIP lobby in this game: no subscriptions, the strip ends at extra time.
    EXPECT_TRUE(view->subscriptionsGrid->children().empty());
    EXPECT_FALSE(view->shopToggles->subscriptionsToggle->gameObject().activeSelf());
    // Keys select the daubs tab.
    EXPECT_TRUE(view->shopToggles->daubsToggle->value());
    EXPECT_EQ(view->shopToggles->CurrentTab(), ShopTab::DaubHints);
    // A second open only changes the tab.
    EXPECT_EQ(popups->ShowShopPopup(ShopTab::Coins, false), shop);
    Pump();
    EXPECT_TRUE(view->shopToggles->coinsToggle->value());
}

TEST_F(ShopTest, SectionsAreCentredOrLeftAlignedAndKeptInsideTheStrip) {
    auto* object = engine::GameObject::Create("Toggles");
    auto* toggles = object->AddComponent<ShopToggles>();
    toggles->panelWidth = 1000;
    auto anchor = [&](const char* name, float x) {
        auto* a = engine::GameObject::Create(name, object);
        a->SetLocalPosition({x, 0, 0});
        return a;
    };
    toggles->boostersStart = anchor("BoostersStart", 0);
    toggles->extraTimeEnd = anchor("ExtraTimeEnd", 3000);
    toggles->subscriptionsEnd = anchor("SubscriptionsEnd", 3400);
    struct Case {
        float left, right, aligned;
    };
    const Case cases[] = {
        {1000, 1600, 1300},  // narrower than the panel: centred
        {1000, 2400, 1500},  // wider: its left edge at the panel's left edge
        {0, 200, 100},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(toggles->AlignTarget({c.left, 0, 0}, {c.right, 0, 0}), c.aligned) << c.left;
    EXPECT_FLOAT_EQ(toggles->ClampTarget(100), 500);    // not before the strip's start
    EXPECT_FLOAT_EQ(toggles->ClampTarget(3300), 2900);  // nor past its end (subscriptions included)
    EXPECT_THROW(toggles->ActivateTab(static_cast<ShopTab>(8)), std::out_of_range);
}

TEST_F(ShopTest, ThePurchaseSourceSaysWhereTheShopWasOpened) {
    using S = PurchaseSource;
    struct Case {
        bool lobby, round, exotic, vip, equip;
        S source;
    };
    const Case cases[] = {
        {true, false, false, false, false, S::LobbyShop},
        {true, false, false, true, false, S::LobbyShopVIP},
        {false, true, true, true, false, S::RoomShopRoundExotic},
        {false, true, false, false, false, S::RoomShopRound},
        {false, true, false, true, false, S::RoomShopRoundVIP},
        {false, false, true, false, false, S::RoomShopExotic},
        {false, false, true, false, true, S::RoomShopExoticEquipPowerups},
        {false, false, false, false, false, S::RoomShop},
        {false, false, false, true, false, S::RoomShopVIP},
        {false, false, false, false, true, S::RoomShopEquipPowerups},
        {false, false, false, true, true, S::RoomShopVIPEquipPowerups},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShopPurchaseSourceProvider::GetPurchaseSource(c.lobby, c.round, c.exotic, c.vip, c.equip), c.source)
            << c.lobby << c.round << c.exotic << c.vip << c.equip;
}

}  // namespace

namespace {

class NeedMoreTest : public ShopTest {
protected:
    void StartWithOffers() {
        StartGame();
        offers = engine::GameObject::Create("OffersManager")->AddComponent<OffersManager>();
    }
    void Finish(ScenarioLocation location, bool successful) {
        OffersManager::OfferFinishedEventArgs e;
        e.Location = location;
        e.SuccessfulResult = successful;
        offers->OfferFinished.Invoke(*offers, e);
        Pump();
    }
    OffersManager* offers = nullptr;
};

TEST_F(NeedMoreTest, TheChipsPopupGrantsOnlyAWatchedAdAndOffersAFreeCardWithoutOne) {
    StartWithOffers();
    auto* popup = popups->ShowYouNeedMoreBingoChipsPopup(250);
    ASSERT_NE(popup, nullptr);
    Pump();
    auto* view = dynamic_cast<YouNeedMoreBingoChipsPopupView*>(popup->ItemsView());
    ASSERT_NE(view, nullptr);
    // No ad to show: the free card instead of the ad card.
    EXPECT_TRUE(view->freeCard->activeSelf());
    EXPECT_FALSE(view->adCard->activeSelf());
    EXPECT_EQ(view->adRewardLabel->text(), "250");
    EXPECT_EQ(view->grid->children().size(), config->ShopConfig()->YouNeedMoreBingoChips.size());

    std::int64_t chips = player->Bingo();
    struct Case {
        ScenarioLocation location;
        bool successful;
        std::int64_t granted;
        bool thanks;
    };
    const Case cases[] = {
        {ScenarioLocation::FreeBingoChips, false, 0, false},  // failed or skipped: nothing, no amount shown
        {ScenarioLocation::FreeExtraTimePopup, true, 0, false},  // another place's offer
        {ScenarioLocation::FreeBingoChips, true, 250, true},
    };
    for (const Case& c : cases) {
        Finish(c.location, c.successful);
        EXPECT_EQ(player->Bingo(), chips + c.granted);
        EXPECT_EQ(IsOpen("Popups/Shop/ThankYouForWatchingAd"), c.thanks);
    }

    // The round's set-up reads the choice when the popup has gone.
    bool freeCard = false;
    auto hidden = popup->Hidden.Add([&](PopupController& sender, const EventArgs&) {
        freeCard = static_cast<YouNeedMoreBingoChipsPopupController&>(sender).FreeCard();
    });
    view->PlayFreeClicked.Invoke();
    Pump(40);
    EXPECT_TRUE(freeCard);
    EXPECT_FALSE(IsOpen("Popups/Shop/YouNeedMoreBingoChips"));
}

TEST_F(NeedMoreTest, APurchaseInTheExtraTimePopupKeepsItUntilThePurchasePopupGoes) {
    StartWithOffers();
    auto* popup = popups->ShowYouNeedMoreExtraTimePopup(1);
    ASSERT_NE(popup, nullptr);
    Pump();
    auto* view = dynamic_cast<YouNeedMoreExtraTimePopupView*>(popup->ItemsView());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->adCard->activeSelf());
    engine::UIButton* buy = BuyButtonOf(view->shopCard.Get());
    ASSERT_NE(buy, nullptr);
    std::int64_t times = player->ExtraTimes();
    buy->OnClick();
    Pump(20);
    EXPECT_GT(player->ExtraTimes(), times);
    EXPECT_TRUE(IsOpen("Popups/Shop/PurchaseSuccessful"));
    EXPECT_TRUE(IsOpen("Popups/Shop/YouNeedMoreExtraTime"));
    for (PopupController* p : popups->Popups())
        if (p->Path == "Popups/Shop/PurchaseSuccessful") popups->HidePopup(p, true);
    Pump(40);
    EXPECT_FALSE(IsOpen("Popups/Shop/YouNeedMoreExtraTime"));

    // A watched ad for extra time grants it.
    auto* again = popups->ShowYouNeedMoreExtraTimePopup(2);
    ASSERT_NE(again, nullptr);
    Pump();
    times = player->ExtraTimes();
    Finish(ScenarioLocation::FreeExtraTimePopup, true);
    EXPECT_EQ(player->ExtraTimes(), times + 2);
    EXPECT_TRUE(IsOpen("Popups/Shop/ThankYouForWatchingAd"));
}

}  // namespace
