/*
 * Checks the popup shown after a purchase: which reward view appears, when its wheel can be spun,
 * what bonus a sector gives, and how amounts and the main currency are displayed. The
 * PurchaseSuccessfulTest cases run in the full game and click Continue and Spin as a player would,
 * pumping frames after each click before they read labels, balances or reports. Cases that replace
 * the configured sectors must do so before the popup is shown, and they put the old ones back at
 * the end. The RewardViews cases call the formatting and splitting code directly, without a
 * started game.
 */
#include <gtest/gtest.h>

#include "PaymentsFixture.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIGrid.h"

namespace {

using namespace payments_test;

class PurchaseSuccessfulTest : public PaymentsTest {
protected:
    void SetUp() override {
        PaymentsTest::SetUp();
        StartGame();
    }
    // Pumps two frames before returning, so callers can read labels and click at once. No product
    // means that the reward did not come from the store, which rules out the wheel.
    PurchaseSuccessfulPopupController* Show(const RewardDictionary& reward, std::optional<std::string> product,
                                            const Json& context = Json::object()) {
        auto* popup = popups->ShowPurchaseSuccessfulPopup(reward, product, context);
        Pump(2);
        return popup;
    }
    static PurchaseSuccessfulPopupView* View(PurchaseSuccessfulPopupController* popup) {
        return popup->GetComponent<PurchaseSuccessfulPopupView>();
    }
    static void Click(engine::UIButton* button) { engine::EventDelegate::Execute(button->onClick); }
    // The mark covers both a missing object and an object without a label, so a wrong path fails
    // the comparison instead of crashing. In this class the name hides the fixture's Text for
    // analytics parameters.
    static std::string Text(PurchaseSuccessfulPopupController* popup, const char* path) {
        engine::GameObject* o = popup->gameObject().Find(path);
        auto* l = o ? o->GetComponent<engine::UILabel>() : nullptr;
        return l ? l->text() : "<missing>";
    }
    // A path that does not exist also gives false, so expecting false cannot tell hidden from
    // missing.
    static bool Active(PurchaseSuccessfulPopupController* popup, const char* path) {
        engine::GameObject* o = popup->gameObject().Find(path);
        return o && o->activeInHierarchy();
    }
    // Animator layers count from zero, so the wheel's state is read from the second one.
    std::string WheelState(PurchaseSuccessfulPopupController* popup) {
        return popup->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(1).name;
    }
};

TEST_F(PurchaseSuccessfulTest, ABonusSpinGrantsItsShareOfCoinsChipsAndPowerUps) {
    auto sectors = config->ShopConfig()->PurchaseSuccessfulSectors;
    // With a single sector the spin can land only on 0.5, which makes the amounts below certain.
    config->ShopConfig()->PurchaseSuccessfulSectors = {{"Sector1", 0.5f, 1}};
    // Read before the popup opens. The final rise is 8 coins and not 15 + 8 = 23, so the popup
    // grants the bonus alone, not the reward it displays.
    std::int64_t coins = player->Coins(), bingos = player->Bingo();
    std::int32_t powerups = player->PowerupsCount();
    auto* popup = Show(Json{{"Coins", 15}, {"Bingos", 3}, {"Powerups", Json::array({Json{{"Type", 1}, {"Count", 4}}})}},
                       kCoins);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(Active(popup, "Window/Reward/Multi"));
    EXPECT_FALSE(Active(popup, "Window/Reward/Single"));
    EXPECT_EQ(Text(popup, "Window/Reward/Multi/Grid/Coins/Label"), "15");
    EXPECT_FALSE(Active(popup, "Window/Reward/Multi/Grid/Frame"));
    // The line after the bingos is shown because power-ups follow them.
    EXPECT_TRUE(Active(popup, "Window/Reward/Multi/Grid/BingosLine"));
    EXPECT_FALSE(Active(popup, "Window/Reward/Multi/Grid/PowerupsLine"));  // no frame after the power-ups

    // This reward can be spun, so Continue leads to the wheel instead of closing the popup.
    Click(View(popup)->continueButton.Get());
    Pump(2);
    EXPECT_FALSE(View(popup)->continueButton->isEnabled());
    EXPECT_EQ(WheelState(popup), "Wheel");
    EXPECT_EQ(Text(popup, "Window/Wheel/Disc/Sector1"), "50%");
    EXPECT_EQ(Text(popup, "Window/Wheel/Disc/Sector2"), "x2");  // fewer sectors than labels
    Click(View(popup)->spinButton.Get());
    Pump(2);
    // 15 x 0.5 + 0.5 rounds down to 8; 3 x 0.5 gives 2; 4 x 0.5 gives 2.
    EXPECT_EQ(player->Coins(), coins + 8);
    // The same rounding as for coins: 3 x 0.5 + 0.5 = 2, and 4 x 0.5 + 0.5 = 2.5 is cut to 2.
    EXPECT_EQ(player->Bingo(), bingos + 2);
    EXPECT_EQ(player->PowerupsCount(), powerups + 2);
    EXPECT_EQ(player->GetPowerupsCount(PowerUpType::InstantBingo) >= 2, true);
    EXPECT_EQ(Text(popup, "Window/Bonus/Reward/Coins/Label"), "8");
    EXPECT_EQ(acquisitions().back().transactionContext, "purchase_successful");
    // The bonus is reported under its own context and not as bought with real money, although a
    // purchase led to it.
    EXPECT_FALSE(acquisitions().back().realMoney);
    config->ShopConfig()->PurchaseSuccessfulSectors = sectors;
}

TEST_F(PurchaseSuccessfulTest, BonusesAndSectorLabelsRound) {
    // The share is only 0.3, yet the bonus is 1, so a small amount is not rounded away to nothing.
    EXPECT_EQ(PurchaseSuccessfulPopupController::Bonus(3, 0.1f), 1);
    EXPECT_EQ(PurchaseSuccessfulPopupController::Bonus(15, 0.5f), 8);
    auto sectors = config->ShopConfig()->PurchaseSuccessfulSectors;
    config->ShopConfig()->PurchaseSuccessfulSectors = {{"Sector1", 0.25f, 1}, {"Sector2", 0.125f, 1}, {"Sector3", 1, 1},
                                                       {"Sector4", 2, 1}, {"Sector5", 3, 1}};
    auto* popup = Show(Json{{"Coins", 100}}, kCoins);
    Click(View(popup)->continueButton.Get());
    Pump(2);
    EXPECT_EQ(Text(popup, "Window/Wheel/Disc/Sector1"), "25%");
    // A share of 0.125 is 12.5 percent, and the half goes up to 13. The value is exact in binary,
    // so no float error decides the result.
    EXPECT_EQ(Text(popup, "Window/Wheel/Disc/Sector2"), "13%");
    EXPECT_EQ(Text(popup, "Window/Wheel/Disc/Sector4"), "200%");
    config->ShopConfig()->PurchaseSuccessfulSectors = sectors;
}

TEST_F(PurchaseSuccessfulTest, RewardsThatCannotBeSpunCloseOnContinue) {
    struct Case {
        const char* name;
        Json reward;
        std::optional<std::string> product;
    };
    // Coins alone can be spun, so the first case fails only for want of a product. The fourth
    // shows that keys beside the coins are enough to rule the wheel out.
    const Case cases[] = {
        {"not from the store", Json{{"Coins", 100}}, std::nullopt},
        {"a frame alone", Json{{"Frame", "frame_royal.png"}}, kFrame},
        {"daubs alone", Json{{"DaubHints", 3600}}, kCoins},
        {"keys", Json{{"Coins", 100}, {"Keys", 2}}, kCoins},
        {"extra times", Json{{"Times", 5}}, kCoins},
    };
    for (const Case& c : cases) {
        auto* popup = Show(c.reward, c.product);
        ASSERT_NE(popup, nullptr) << c.name;
        EXPECT_FALSE(popup->CanSpin()) << c.name;
        // Continue destroys the popup, so the raw pointer must not be used after the click; the
        // Ref can still be asked whether its target lives.
        engine::Ref<PurchaseSuccessfulPopupController> ref(popup);
        Click(View(popup)->continueButton.Get());
        Pump(3);
        EXPECT_FALSE(ref.IsAlive()) << c.name;
    }
}

TEST_F(PurchaseSuccessfulTest, OneRewardShowsAloneWithItsIconOrFrame) {
    auto* popup = Show(Json{{"Coins", 30000}}, kCoins499, Json{{"Icon", "IconCoins"}});
    EXPECT_TRUE(Active(popup, "Window/Reward/Single"));
    EXPECT_FALSE(Active(popup, "Window/Reward/Multi"));
    EXPECT_EQ(Text(popup, "Window/Reward/Single/Label"), "30,000");
    // The Icon value in the context names the object expected under Image.
    EXPECT_NE(popup->gameObject().Find("Window/Reward/Single/Image/IconCoins"), nullptr);

    auto* restored = popups->ShowPurchaseRestoredPopup(Json{{"Frame", "frame_royal.png"}}, std::nullopt,
                                                       Json{{"FrameLabelText", "FRAME"}});
    Pump(2);
    EXPECT_EQ(restored->Path, "Popups/Shop/PurchaseRestored");
    // A frame has no amount to show, so its label comes from the context.
    EXPECT_EQ(Text(restored, "Window/Reward/Single/Label"), "FRAME");
    auto* frame = restored->gameObject().Find("Window/Reward/Single/Frame")->GetComponent<FrameView>();
    // Server and file name are joined directly, so any separator between them has to be part of
    // Server.
    EXPECT_EQ(frame->LoadedUrl(), config->FramesConfig()->Server + "frame_royal.png");
    // The url is set while the loading sign still shows, so a set url does not prove that the
    // picture has arrived.
    EXPECT_TRUE(Active(restored, "Window/Reward/Single/Frame/Loading"));
}

TEST(RewardViews, DaubDurationsAndMainCurrency) {
    // Exactly one hour stays in minutes, while 5400 s becomes 5400 / 3600 = 1.5 hours. Part
    // minutes are dropped: 90 s reads as 1 min.
    EXPECT_EQ(RewardView::FormatDuration(3600), (std::pair<std::string, std::string>{"60", "min"}));
    EXPECT_EQ(RewardView::FormatDuration(5400), (std::pair<std::string, std::string>{"1.5", "hr"}));
    EXPECT_EQ(RewardView::FormatDuration(90), (std::pair<std::string, std::string>{"1", "min"}));
    EXPECT_EQ(RewardView::FormatAmount(1500, StringFormat::Letters), "1.50K");
    EXPECT_EQ(RewardView::FormatAmount(1500, StringFormat::ThousandsSeparator), "1,500");
    // The cast makes a value outside the handled formats, which must throw rather than return some
    // text.
    EXPECT_THROW(RewardView::FormatAmount(1, static_cast<StringFormat>(5)), std::out_of_range);
}

// Keeps the reward it is handed instead of drawing it, so the test can see how the parent view
// divided it. A null value means Initialize was not called.
class RecordingRewardView : public OfferRewardView {
public:
    RewardDictionary shown = nullptr;
    void Initialize(const RewardDictionary& reward, std::int32_t) override { shown = reward; }
};

TEST(RewardViews, TheMainCurrencyViewSplitsTheReward) {
    engine::WorldOptions options;
    // There is no fixture here, so the test makes its own world, with a manually driven clock,
    // before it creates any object.
    options.clock = std::make_unique<engine::ManualClock>();
    engine::World world(std::move(options));
    auto* root = engine::GameObject::Create("View");
    auto* view = root->AddComponent<RewardViewWithMainCurrency>();
    auto* main = engine::GameObject::Create("Main", root)->AddComponent<RecordingRewardView>();
    auto* additional = engine::GameObject::Create("More", root)->AddComponent<RecordingRewardView>();
    view->mainRewardView = main;
    view->additionalRewardView = additional;

    // VIP time does not count as a second reward to split off: the main view gets everything and
    // the other one is hidden.
    Json whole = Json::parse(R"({"Coins": 10, "MainCurrency": "Coins", "VIP": {"Duration": 60}})");
    view->Initialize(whole, 1);
    EXPECT_EQ(main->shown, whole);
    EXPECT_FALSE(additional->gameObject().activeSelf());

    // Only the main currency moves to the main view; the rest keeps the MainCurrency key. The
    // additional view, hidden by the call before, must become active again.
    view->Initialize(Json::parse(R"({"Coins": 10, "Bingos": 5, "MainCurrency": "Bingos"})"), 1);
    EXPECT_EQ(main->shown, Json::parse(R"({"Bingos": 5})"));
    EXPECT_EQ(additional->shown, Json::parse(R"({"Coins": 10, "MainCurrency": "Bingos"})"));
    EXPECT_TRUE(additional->gameObject().activeSelf());

    view->Initialize(Json::object(), 1);
    EXPECT_FALSE(main->gameObject().activeSelf());
    EXPECT_FALSE(additional->gameObject().activeSelf());
}

}  // namespace
