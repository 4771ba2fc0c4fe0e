#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PaymentsFixture.h"
#include "backend/ManualTimeProvider.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "engine/window/Window.h"
#include "monetization/OfferPopup.h"
#include "monetization/OfferPopupAction.h"
#include "monetization/OffersManager.h"
#include "monetization/ShopActions.h"
#include "monetization/ShopActionsRegistry.h"
#include "monetization/ShopPopup.h"

// A purchase that is open with the store (its sheet up, or paid and not yet granted) is paid exactly as
// the player bought it, whatever else is clicked meanwhile and wherever the game is killed. The screens
// are the built-in ones: the coins sale of the offers engine and the shop's first-purchase layout.
namespace {

using namespace payments_test;
using services::StorePurchaseScript;
using services::StoreService;

// The built-in coins sale sells the 4.99 coins for 45,000 coins; the shop's first-purchase layout
// sells the same product for 60,000 and the 1.99 coins for 20,000; after a purchase the shop's own
// pack of the 4.99 coins is 30,000.
constexpr std::int64_t kSaleCoins = 45000;
constexpr std::int64_t kShopCoins499 = 60000;
constexpr std::int64_t kShopPack499 = 30000;

class OpenPurchaseFixture : public PaymentsTest {
protected:
    void SetUp() override {
        PaymentsTest::SetUp();
        RegisterOfferComponents();
        RegisterShopActions();
        OffersManager::GetPlugins() = {};
        OffersManager::GetPlugins().showPurchaseSuccessfulPopup = [](const RewardDictionary& reward,
                                                                     const std::string& productId, const Json& context) {
            if (PopupsManager* shown = PopupsManager::Instance()) shown->ShowPurchaseSuccessfulPopup(reward, productId, context);
        };
    }
    void TearDown() override {
        offers = nullptr;
        OffersManager::GetPlugins() = {};
        PaymentsTest::TearDown();
    }

    // The game with its offers engine on the built-in configuration, the shop open on its coins and
    // the coins sale shown above it.
    void StartWithTheSaleAndTheShop() {
        StartGame();
        OpenShop();
        offers = engine::GameObject::Create("OffersManager")->AddComponent<OffersManager>();
        SetUpOffersManager(*offers);
        offers->localPopups = OffersManager::LoadLocalPopups();
        offers->Initialize(OffersMode::Full, tags.get(), payment, player, popups, playFab, &clock, nullptr, nullptr,
                           nullptr, GDPRData{}, overlay, nullptr, nullptr, nullptr);
        ASSERT_TRUE(offers->EnterToOfferLocation(ScenarioLocation::FreeCoins));
        Pump();
        ASSERT_TRUE(offers->CurrentOffer());
        ASSERT_EQ(offers->CurrentOffer()->Id, "coins_sale");
    }

    // The game's process ends at once and starts again; nothing of the offers engine survives.
    void KillGame() {
        offers = nullptr;
        Kill();
    }

    static engine::UIButton* ButtonById(engine::GameObject* root, const std::string& id) {
        if (!root) return nullptr;
        for (UIElement* e : root->GetComponentsInChildren<UIElement>(true))
            if (e->id == id) return e->GetComponent<engine::UIButton>();
        return nullptr;
    }
    engine::UIButton* SaleBuyButton() const {
        return offers && offers->popupTemplate ? ButtonById(offers->popupTemplate->View(), "BuyButton") : nullptr;
    }
    PurchaseAction* SaleAction() const {
        if (!offers) return nullptr;
        for (const auto& action : offers->Actions())
            if (auto* purchase = dynamic_cast<PurchaseAction*>(action.get())) return purchase;
        return nullptr;
    }
    // The shop's item of the product on its coins tab.
    engine::UIButton* ShopBuyButton(const std::string& productId) const {
        ShopPopupController* open = shop.Get();
        if (!open || !open->ShopView()) return nullptr;
        const auto& items = config->ShopConfig()->ShopBeforePurchase.coins;
        engine::GameObject* grid = open->ShopView()->coinsGrid.Get();
        for (std::size_t i = 0; i < items.size() && grid && i < grid->children().size(); ++i)
            if (items[i].product.Price == productId) return ButtonById(grid->children()[i].get(), "BuyButton");
        return nullptr;
    }
    static engine::Vector2 ScreenOf(engine::UIButton& button) {
        auto* widget = button.gameObject().GetComponentInChildren<engine::UIWidget>();
        return engine::UISystem::Get().WorldToScreen(widget->worldCenter());
    }
    void OpenShop() {
        shop = popups->ShowShopPopup(ShopTab::Coins, false);
        ASSERT_NE(shop.Get(), nullptr);
        Pump();
    }
    static void HoldNextPurchase() {
        StorePurchaseScript held;
        held.hold = true;
        StoreService::ScriptNextPurchase(held);
    }
    static std::size_t AccountPurchases() { return StoreService::Account().size(); }
    // With BINGO_SCREENSHOTS set to a folder, the screen as the window shows it is kept there.
    void Shot(const std::string& name) {
        const char* keep = std::getenv("BINGO_SCREENSHOTS");
        if (!keep) return;
        auto painter = engine::Painter::CreateOffscreen(world->Device().screenWidth, world->Device().screenHeight);
        ASSERT_TRUE(painter);
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        EXPECT_TRUE(painter->SavePng((std::filesystem::path(keep) / ("bingo-purchase-" + name + ".png")).string()));
    }

    ManualTimeProvider clock{Start()};
    OffersManager* offers = nullptr;
    engine::Ref<ShopPopupController> shop;
};

enum class SecondClick { None, TheSameButton, SameProductInTheShop, OtherProductInTheShop };
enum class Ending { DeliveredInTheRun, KilledBetweenPaymentAndGrant, KilledWithTheSheetUp };

struct Case {
    const char* name;
    SecondClick second;
    Ending ending;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OpenPurchaseTest : public OpenPurchaseFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(OpenPurchaseTest, TheOpenPurchaseIsPaidAsTheOfferBoughtAndOnce) {
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWithTheSaleAndTheShop());
    const std::int64_t coins = player->Coins();
    HoldNextPurchase();  // the store's sheet stays up
    engine::UIButton* sale = SaleBuyButton();
    ASSERT_NE(sale, nullptr);
    sale->OnClick();
    ASSERT_TRUE(payment->IsPurchaseInProgress());
    ASSERT_TRUE(overlay->IsWaitViewShowing());

    switch (c.second) {
        case SecondClick::None: break;
        case SecondClick::TheSameButton: sale->OnClick(); break;
        case SecondClick::SameProductInTheShop: ShopBuyButton(kCoins499)->OnClick(); break;
        case SecondClick::OtherProductInTheShop: ShopBuyButton(kCoins)->OnClick(); break;
    }
    Pump();
    Shot(std::string(c.name) + "-open");
    // The second click asked the store for nothing and left the open purchase as it was: its record,
    // its button listening, its screen up.
    EXPECT_EQ(StoreService::PurchasesStarted(), 1);
    auto record = TransactionData::GetLastTransactionData();
    EXPECT_TRUE(record && record->product.Price == kCoins499 && record->offerName == "coins_sale" &&
                RewardUtility::GetCoins(record->reward.value_or(Json())) == kSaleCoins)
        << (record ? JsonIO::Dump(JsonIO::Write(*record), Formatting::None) : std::string("no record"));
    EXPECT_TRUE(SaleAction() && SaleAction()->IsSubscribed());
    EXPECT_TRUE(offers->IsOfferShowing());

    switch (c.ending) {
        case Ending::DeliveredInTheRun:
            StoreService::ReleaseHeld();
            Pump(20);
            break;
        case Ending::KilledBetweenPaymentAndGrant:
            StoreService::ReleaseHeld();
            StoreService::Settle();  // paid: the delivery is on its way to the main loop
            KillGame();
            Pump(20);
            break;
        case Ending::KilledWithTheSheetUp:
            KillGame();
            Pump(20);
            break;
    }
    Shot(std::string(c.name) + "-after");
    const bool paid = c.ending != Ending::KilledWithTheSheetUp;
    EXPECT_EQ(player->Coins(), coins + (paid ? kSaleCoins : 0));
    EXPECT_EQ(AccountPurchases(), paid ? 1u : 0u);
    EXPECT_TRUE(Confirmed(kCoins499));
    EXPECT_FALSE(payment->IsPurchaseInProgress());
    EXPECT_FALSE(overlay->IsWaitViewShowing());

    // Later starts pay nothing more.
    KillGame();
    Pump(20);
    EXPECT_EQ(player->Coins(), coins + (paid ? kSaleCoins : 0));
    EXPECT_EQ(PersistenceManager::GetString(Purchases::PaymentManager::GRANTED_TRANSACTIONS_KEY, ""), "");
    if (paid) {
        EXPECT_FALSE(TransactionData::GetLastTransactionData());
    }
}

const Case kCases[] = {
    {"NothingElse_DeliveredInTheRun", SecondClick::None, Ending::DeliveredInTheRun},
    {"TheSameButtonAgain_DeliveredInTheRun", SecondClick::TheSameButton, Ending::DeliveredInTheRun},
    {"SameProduct_DeliveredInTheRun", SecondClick::SameProductInTheShop, Ending::DeliveredInTheRun},
    {"OtherProduct_DeliveredInTheRun", SecondClick::OtherProductInTheShop, Ending::DeliveredInTheRun},
    {"TheSameButtonAgain_KilledBetweenPaymentAndGrant", SecondClick::TheSameButton, Ending::KilledBetweenPaymentAndGrant},
    {"SameProduct_KilledBetweenPaymentAndGrant", SecondClick::SameProductInTheShop, Ending::KilledBetweenPaymentAndGrant},
    {"OtherProduct_KilledBetweenPaymentAndGrant", SecondClick::OtherProductInTheShop, Ending::KilledBetweenPaymentAndGrant},
    {"SameProduct_KilledWithTheSheetUp", SecondClick::SameProductInTheShop, Ending::KilledWithTheSheetUp},
    {"OtherProduct_KilledWithTheSheetUp", SecondClick::OtherProductInTheShop, Ending::KilledWithTheSheetUp},
};

INSTANTIATE_TEST_SUITE_P(Clicks, OpenPurchaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A buy button that goes before its purchase is granted (a reload closes the shop while the payment
// waits for the backend) leaves the purchase to the record it saved: the first-purchase price, not the
// shop's later pack.
TEST_F(OpenPurchaseFixture, APurchaseWhoseShopClosedIsPaidFromItsOwnRecord) {
    StartGame();
    OpenShop();
    const std::int64_t coins = player->Coins();
    HoldNextPurchase();
    ShopBuyButton(kCoins499)->OnClick();
    ASSERT_TRUE(payment->IsPurchaseInProgress());
    popups->HideAllPopups(false);
    Pump();
    ASSERT_EQ(ShopBuyButton(kCoins499), nullptr);
    StoreService::ReleaseHeld();
    Pump(20);
    EXPECT_EQ(player->Coins(), coins + kShopCoins499);
    EXPECT_NE(player->Coins(), coins + kShopPack499);
    EXPECT_TRUE(Confirmed(kCoins499));
    EXPECT_FALSE(TransactionData::GetLastTransactionData());
    EXPECT_EQ(Popups(), std::vector<std::string>{"Popups/Shop/PurchaseSuccessful"});
    KillGame();
    Pump(20);
    EXPECT_EQ(player->Coins(), coins + kShopCoins499);
}

// While a purchase waits, the wait view keeps every tap from the screen: a second tap, in the same
// frame as the first or later, reaches no other buy button.
TEST_F(OpenPurchaseFixture, WhileAPurchaseWaitsNoTapReachesAnotherBuyButton) {
    StartGame();
    OpenShop();
    engine::UIButton* first = ShopBuyButton(kCoins);
    engine::UIButton* second = ShopBuyButton(kCoins499);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const engine::Vector2 atFirst = ScreenOf(*first);
    const engine::Vector2 atSecond = ScreenOf(*second);
    // Both taps land on their buttons while input is on.
    ASSERT_EQ(engine::UICamera::Raycast(atFirst), &first->gameObject());
    ASSERT_EQ(engine::UICamera::Raycast(atSecond), &second->gameObject());
    const std::int64_t coins = player->Coins();

    HoldNextPurchase();
    engine::Input::Source().Tap(atFirst);
    engine::Input::Source().Tap(atSecond);
    Step(1.0 / 60);
    EXPECT_EQ(StoreService::PurchasesStarted(), 1);
    ASSERT_TRUE(overlay->IsWaitViewShowing());
    for (int i = 0; i < 3; ++i) {
        engine::Input::Source().Tap(atSecond);
        Pump(2);
    }
    EXPECT_EQ(StoreService::PurchasesStarted(), 1);
    EXPECT_EQ(TransactionData::GetLastTransactionData()->product.Price, kCoins);

    StoreService::ReleaseHeld();
    Pump(20);
    EXPECT_EQ(player->Coins(), coins + 20000);
    EXPECT_EQ(StoreService::PurchasesStarted(), 1);
}

}  // namespace
