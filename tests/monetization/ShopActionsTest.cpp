#include <gtest/gtest.h>

#include <string>

#include "core/Persistence.h"
#include "core/config/RewardUtility.h"
#include "engine/Time.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "monetization/AdActions.h"
#include "monetization/OfferDisplayActions.h"
#include "monetization/OffersTestSupport.h"
#include "monetization/ShopActions.h"
#include "monetization/TransactionData.h"

using namespace offers_test;

namespace {

// The component that runs the actions' routines.
class ActionsHost : public engine::Component {};

// An offer screen made in code: labels, buttons and plain objects, each found by its id.
class ActionsTest : public OffersFixture {
protected:
    // The base set-up runs first: StartPlayer and the objects made here build on what it prepares.
    void SetUp() override {
        OffersFixture::SetUp();
        player = &StartPlayer();
        host = engine::GameObject::Create("Host")->AddComponent<ActionsHost>();
        view = engine::GameObject::Create("View");
    }
    // Tests that freeze game time leave the scale at 0, and the scale is static, so without this
    // reset it would carry over into whatever test runs next.
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        OffersFixture::TearDown();
    }

    // The object hangs under the view because GetElementsById is given the view to search. The id
    // is also the object's name, but actions look elements up by the UIElement id.
    engine::GameObject* Element(const std::string& id) {
        engine::GameObject* object = engine::GameObject::Create(id, view);
        object->AddComponent<UIElement>()->id = id;
        return object;
    }
    engine::UILabel* Label(const std::string& id) { return Element(id)->AddComponent<engine::UILabel>(); }
    engine::UIButton* Button(const std::string& id) { return Element(id)->AddComponent<engine::UIButton>(); }
    // Makes a new map at each call, holding the elements that exist at that moment. An element
    // added later is seen only by actions built after it, as the "Clock" label is in the countdown
    // test.
    ElementMapPtr Elements() { return ActionsFactory::GetElementsById(view); }

    // The context is given as JSON text, so a test can pass a number as a string, such as a
    // Multiplier of "2", and check that the action accepts it.
    static ActionData Data(const std::string& name, const std::string& context) {
        ActionData data;
        data.name = name;
        data.context = JsonIO::Parse(context);
        return data;
    }
    static OfferProduct Product(const std::string& sku, const std::string& oldSku = "") {
        OfferProduct product;
        product.Price = sku;
        product.OldPrice = oldSku;
        product.State = "welcome";
        return product;
    }
    // The extra text is put in just before the closing brace, so it must begin with a comma, as in
    // `, "TimerId": "Timer"`. An expiry of -1 means the offer has no end. The context may name ids
    // that the view lacks: several tests make only the button.
    std::unique_ptr<PurchaseAction> Purchase(const std::string& sku, const std::string& extra = "",
                                             std::int64_t expiry = -1) {
        std::string context = R"({"ButtonId": "Buy", "RealProductIsLabelId": "Price", "RealProductWasLabelId": "Old",
            "LoadingId": "Loading", "AnalyticItemName": "coins", "AnalyticItemsCount": 1,
            "Reward": {"Coins": 1000})" + extra + "}";
        return std::make_unique<PurchaseAction>(Data("Purchase", context), Elements(), Product(sku), expiry, "Pack",
                                                PurchaseSource::Offer, &payments, player, nullptr, host);
    }
    // Forgets earlier results and moves the fixture's one subscription to the given action, so
    // call it before the step whose result is checked. The event arguments are copied and stay
    // readable after the action goes.
    void Watch(OfferPopupAction& action) {
        results.clear();
        watched = action.Processed.Add([this](OfferPopupAction&, const OfferActionEventArgs& e) { results.push_back(e); });
    }
    // Showing an ad does not close it here; the test decides when it ends, whether it paid and
    // whether it was cut short.
    void CloseAd(FakeAdProvider& provider, bool pay, bool terminated) {
        provider.AdClosed().Invoke(provider, AdClosedEventArgs{pay, terminated});
    }

    engine::Component* host = nullptr;
    engine::GameObject* view = nullptr;
    std::vector<OfferActionEventArgs> results;
    engine::Subscription watched;
};

TEST_F(ActionsTest, ThePriceButtonFollowsTheStoresReadiness) {
    engine::UILabel* price = Label("Price");
    engine::UILabel* old = Label("Old");
    old->SetText("unchanged");
    engine::UIButton* buy = Button("Buy");
    engine::GameObject* loading = Element("Loading");
    // The store must be down before the action is built, because the button's first state is
    // expected straight after construction.
    payments.initialized = false;
    auto action = Purchase("coins_199");
    EXPECT_FALSE(buy->isEnabled());
    EXPECT_TRUE(loading->activeSelf());

    // The flag is raised before the event, so a handler that asks the store again finds it ready.
    payments.initialized = true;
    payments.Initialized().Invoke();
    EXPECT_TRUE(buy->isEnabled());
    EXPECT_FALSE(loading->activeSelf());
    EXPECT_EQ(price->text(), "$ coins_199");
    // No old price: its label keeps what it had.
    EXPECT_EQ(old->text(), "unchanged");
}

TEST_F(ActionsTest, APurchaseSavesItsRecordAndGrantsOnlyItsOwnProductOnce) {
    Button("Buy");
    Label("Price");
    // Both actions share the one "Buy" button, so the test calls Button_Click on each instead of
    // clicking the button, which keeps clear which of them acts.
    auto first = Purchase("coins_199");
    auto second = Purchase("coins_499");
    std::vector<std::string> seen;
    auto a = first->Processed.Add([&](OfferPopupAction&, const OfferActionEventArgs& e) { seen.push_back("first " + std::to_string(e.Converted)); });
    auto b = second->Processed.Add([&](OfferPopupAction&, const OfferActionEventArgs& e) { seen.push_back("second " + std::to_string(e.Converted)); });
    std::int64_t coins = player->Coins();

    first->Button_Click();
    // The record is read before the store has answered: it has to exist while the purchase is
    // open, with the offer's name, state and source in it.
    auto record = TransactionData::GetLastTransactionData();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->product.Price, "coins_199");
    EXPECT_EQ(record->source, PurchaseSource::Offer);
    EXPECT_EQ(record->content, "coins");
    EXPECT_EQ(record->offerName, "Pack");
    EXPECT_EQ(record->offerState, "welcome");
    // While it is open another click (or the same again) neither asks the store nor touches its record.
    second->Button_Click();
    first->Button_Click();
    EXPECT_EQ(payments.purchases, std::vector<std::string>{"coins_199"});
    EXPECT_EQ(TransactionData::GetLastTransactionData()->product.Price, "coins_199");
    // Only the action whose purchase is open listens to the store. If the refused one listened
    // too, it could react to a delivery it never asked for.
    EXPECT_FALSE(second->IsSubscribed());
    EXPECT_TRUE(first->IsSubscribed());

    // The answer closes the first purchase, so the second action's click now reaches the store and
    // replaces the record with its own.
    payments.Succeed("coins_199");
    second->Button_Click();
    ASSERT_EQ(payments.purchases, (std::vector<std::string>{"coins_199", "coins_499"}));
    EXPECT_EQ(TransactionData::GetLastTransactionData()->product.Price, "coins_499");
    payments.Fail("coins_499");
    // A delivery already granted, or one for nobody here, changes nothing.
    payments.Succeed("coins_199");
    payments.Succeed("other");
    // One line for each action: the success gives Converted 1, the failure 0. The two late
    // deliveries add no line, and the coins rise by 1000 once.
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "second 0"}));
    EXPECT_EQ(player->Coins(), coins + 1000);
}

TEST_F(ActionsTest, AClickWhileTheStoreIsDownShowsTheErrorAndSavesNothing) {
    Button("Buy");
    payments.initialized = false;
    auto action = Purchase("coins_199");
    // Building the action with the store down is allowed; the refusal comes at the click, before
    // anything is saved. A record left here would describe a purchase the store was never asked
    // for.
    action->Button_Click();
    EXPECT_TRUE(payments.purchases.empty());
    EXPECT_FALSE(TransactionData::GetLastTransactionData());
    EXPECT_FALSE(action->IsSubscribed());
}

TEST_F(ActionsTest, RequiredContextEntriesNameTheMissingKey) {
    struct Case {
        std::string context;
        std::string message;
    };
    // Each context leaves out just one of the two keys, so the message shows which check failed.
    const Case cases[] = {
        {R"({"AnalyticItemsCount": 1})", "Key AnalyticItemName was not found in Purchase OfferAction's context"},
        {R"({"AnalyticItemName": "coins"})", "Key AnalyticItemsCount was not found in Purchase OfferAction's context"},
    };
    for (const Case& c : cases) {
        try {
            PurchaseAction action(Data("Purchase", c.context), Elements(), Product("x"), -1, "", PurchaseSource::Offer,
                                  &payments, player, nullptr, host);
            // Reached only if the constructor did not throw. It marks the failure with the context
            // and lets the next case run.
            ADD_FAILURE() << c.context;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_THROW(ExchangeAction(Data("Exchange", R"({"AnalyticItemName": "x"})"), Elements(), "", nullptr, player),
                 std::invalid_argument);
    EXPECT_THROW(DailyGiftAction(Data("DailyGift", "{}"), Elements(), player, host, nullptr, nullptr),
                 std::invalid_argument);
}

TEST_F(ActionsTest, TheOffersCountdownRunsInRealTimeAndAProductWithoutEndHidesTheTimer) {
    engine::GameObject* timer = Element("Timer");
    auto endless = Purchase("a", R"(, "TimerId": "Timer")");
    EXPECT_FALSE(timer->activeSelf());

    engine::UILabel* label = Label("Clock");
    // 90061 seconds is 86400 + 3600 + 60 + 1, one day and 1:01:01. The hours do not wrap at a day,
    // so the label reads 25:01:01.
    std::int64_t end = TimeManager::UnixTime() + 90061;
    auto timed = Purchase("b", R"(, "TimerLabelId": "Clock")", end);
    EXPECT_EQ(label->text(), "25:01:01");
    // With the scale at 0 game time stands still, so the label can lose its second only if the
    // countdown ignores the scale.
    engine::Time::SetTimeScale(0);
    Step(1.0);
    Step(1.0 / 60);
    EXPECT_EQ(label->text(), "25:01:00");
}

TEST_F(ActionsTest, ARewardedVideoGrantsItsScaledRewardOnlyWhenWatched) {
    Button("Watch");
    // The location's reward is multiplied by the action's Multiplier: 100 coins times 2 gives the
    // 200 expected below.
    Json location = JsonIO::Parse(R"({"Coins": 100, "Bingos": 3})");
    auto make = [&] {
        return std::make_unique<RewardedVideoAdAction>(
            Data("RewardedVideo", R"({"ButtonId": "Watch", "Multiplier": "2"})"), Elements(), "AdMob", adMob.get(),
            "rv_main", location, host, 120.0f);
    };
    std::int64_t coins = player->Coins();
    auto watchedAction = make();
    Watch(*watchedAction);
    watchedAction->ShowVideo();
    // The show is recorded until it ends.
    auto state = AdAction::GetLastAdInfoWithProblem();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Placement, "rv_main");
    EXPECT_EQ(state->AdType, "RewardedVideo");
    // The ad closes without paid revenue and the reward is still given: for a rewarded video,
    // watching to the end is what counts.
    CloseAd(*adMob, false, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Successful());
    EXPECT_EQ(RewardUtility::GetCoins(results[0].Reward), 200);
    EXPECT_EQ(results[0].AdPlacement, "rv_main");
    EXPECT_EQ(player->Coins(), coins + 200);
    EXPECT_FALSE(AdAction::GetLastAdInfoWithProblem());
    // The next action uses the same provider, so this one is let go first and the next close is
    // answered by one action.
    watchedAction->Dispose();

    // Cut short: nothing granted, the player skipped it.
    auto cut = make();
    Watch(*cut);
    cut->ShowVideo();
    CloseAd(*adMob, false, true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].UserSkipAd);
    // A skip is told by UserSkipAd together with Converted 1 and UserAction 0, so Converted alone
    // does not mean that a reward was given.
    EXPECT_EQ(results[0].Converted, 1);
    EXPECT_EQ(results[0].UserAction, 0);
    EXPECT_TRUE(results[0].Reward.is_null());
    cut->Dispose();

    // Not loaded: a plain failure, never a skip.
    adMob->canRewarded = false;
    auto refused = make();
    Watch(*refused);
    // No close is raised here: the refusal itself must bring the result at once.
    refused->ShowVideo();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].UserSkipAd);
    EXPECT_EQ(results[0].Converted, 0);
    EXPECT_EQ(player->Coins(), coins + 200);
}

TEST_F(ActionsTest, AnAdThatNeverClosesTimesOutWhileGameTimeIsFrozen) {
    auto action = std::make_unique<RewardedVideoAdAction>(Data("RewardedVideo", "{}"), Elements(), "AdMob",
                                                          adMob.get(), "rv_main", Json(), host, 5.0f);
    // Without a ButtonId in the context there is nothing to press, so the action skips its popup
    // and Show starts the ad.
    ASSERT_TRUE(action->SkipPopup());
    Watch(*action);
    engine::Time::SetTimeScale(0);
    action->Show();
    // Six steps of one second carry real time past the five-second limit, while game time does not
    // move.
    for (int i = 0; i < 6; ++i) Step(1.0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Converted, 0);
    EXPECT_TRUE(log.ContainsError("AdTimeOut Rewarded AdMob"));
    EXPECT_FALSE(AdAction::GetLastAdInfoWithProblem());
    // A close after the time-out is not a second result.
    CloseAd(*adMob, false, false);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(ActionsTest, AnInterstitialSucceedsOnlyWithPaidRevenue) {
    for (bool pay : {false, true}) {
        // A new action for each pass: the close without revenue must give a failure, the paid one
        // a success.
        InterstitialAdAction action(Data("Interstitial", "{}"), "AdMob", adMob.get(), "int_main", host, 120.0f, false);
        Watch(action);
        action.Show();
        CloseAd(*adMob, pay, false);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Successful(), pay);
        action.Dispose();
    }
}

TEST_F(ActionsTest, LinksOpenOnlyHttpsOrTheStore) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/offer", true}, {"HTTPS://example.com", true}, {"market://details?id=x", true},
        {"http://example.com", false},       {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"https://", false},                 {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(LinkAction::IsAllowedUrl(url), allowed) << url;
}

TEST_F(ActionsTest, TheDailyGiftWaitsItsDelayAndKeepsWholeDaysInItsCountdown) {
    Label("Timer");
    Label("Label");
    engine::UIButton* button = Button("Take");
    // A next-gift time of 0 lies in the past, so the gift is due when the action is built and its
    // button starts enabled.
    player->SetDailyGiftTime(0);
    DailyGiftAction action(Data("DailyGift", R"({"Delay": 86400, "ButtonId": "Take", "LabelId": "Label",
        "TimerLabelId": "Timer", "Reward": {"Coins": 50}})"), Elements(), player, host, nullptr, nullptr);
    EXPECT_TRUE(button->isEnabled());
    std::int64_t coins = player->Coins();
    std::int64_t now = TimeManager::UnixTime();
    action.TakeGift();
    EXPECT_EQ(player->Coins(), coins + 50);
    EXPECT_EQ(player->DailyPrizes().GiftNextTime, now + 86400);
    EXPECT_FALSE(button->isEnabled());
    // A second tap before the time gives nothing.
    action.TakeGift();
    EXPECT_EQ(player->Coins(), coins + 50);
    // 86399 is 23 hours, 59 minutes and 59 seconds; two days and 5 seconds give 48 hours, not 2
    // days or 0 hours.
    EXPECT_EQ(DailyGiftAction::FormatWait(86399), "23:59:59");
    EXPECT_EQ(DailyGiftAction::FormatWait(2 * 86400 + 5), "48:00:05");
}

TEST_F(ActionsTest, AnExchangeTakesExactlyItsPriceOrKeepsTheCoins) {
    Button("Buy");
    auto make = [&] {
        return std::make_unique<ExchangeAction>(Data("Exchange", R"({"ButtonId": "Buy", "CoinsPrice": "500",
            "AnalyticItemName": "powerups", "Reward": {"Powerups": [{"Type": 1, "Count": 2}]}})"), Elements(), "",
            nullptr, player);
    };
    // Adding the difference brings the balance to exactly 500 whatever the player began with, so
    // the exchange must work at the very edge of its price.
    player->AddCoins(500 - player->Coins(), std::string("test"), false);
    ASSERT_EQ(player->Coins(), 500);
    auto enough = make();
    Watch(*enough);
    enough->Button_Click();
    EXPECT_EQ(player->Coins(), 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Successful());

    auto poor = make();
    Watch(*poor);
    poor->Button_Click();
    // An exchange the player cannot afford reports no result at all, not a failed one.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(player->Coins(), 0);
}

TEST_F(ActionsTest, AMailWithoutTitleNamesTheOffer) {
    // The fallback ends with a line break, while a given title is used exactly as written.
    EXPECT_EQ(MailAction(Data("Mail", "{}"), Elements()).Source(), "Offer\n");
    EXPECT_EQ(MailAction(Data("Mail", R"({"MailTitle": "Sale"})"), Elements()).Source(), "Sale");
}

}  // namespace
