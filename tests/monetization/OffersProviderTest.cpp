/*
 * These tests drive an OffersProvider built from inline JSON tags and check which offer ids it
 * queues for a screen location, in which order, and what it logs when the configuration is broken.
 * A test builds the provider with Make, asks for a queue through Ids or GetLocationScenario,
 * reports a display or purchase back with OnOfferDisplay, moves the manual clock and asks again.
 * The clock, the SmartOfferState, the refusing checker and the fake payments belong to the fixture
 * and outlast a rebuilt provider, so a second Make can stand for a restart. The later tests follow
 * the price state as purchases, elapsed time and missing policy entries move it.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "OffersTestSupport.h"
#include "core/MathUtility.h"
#include "monetization/OffersProvider.h"

namespace {

using namespace offers_test;

// Accepts every offer unless its id is refused.
class Checker : public IOffersChecker {
public:
    // The provider holds a pointer to the checker, so changing this set takes effect on the next
    // queue request without another Make.
    std::set<std::string> refused;
    bool IsOfferValidToShow(const OfferItem& offer) override { return !refused.count(offer.Id); }
};

// The provider alone over the test's tags, with the profile fixture's preference store.
class OffersProviderTest : public player_test::PlayerFixture {
protected:
    // The clock must exist before Make runs, because Make hands its raw pointer to the provider.
    void SetUp() override {
        player_test::PlayerFixture::SetUp();
        clock = std::make_unique<ManualTimeProvider>(Start());
    }

    // Replaces the tags and the provider but keeps the clock, state, checker and payments.
    // Whatever a test has put in those, such as a stored price state, is what the new provider
    // starts with. With the default null database there is no display history to query.
    OffersProvider& Make(const std::string& json, OffersMode mode = OffersMode::Full, Database* database = nullptr) {
        tagsUsed = std::make_unique<LocalTagConfigProvider>(json);
        provider = std::make_unique<OffersProvider>(std::make_shared<OffersConfigurationProvider>(*tagsUsed, mode),
                                                    database, "en_US", &checker, clock.get(), state, mode, &payments,
                                                    nullptr);
        return *provider;
    }

    // Returns the queued ids in order. A missing queue and an empty one both come back as an empty
    // vector, so tests that care about the difference compare GetLocationScenario with nullopt.
    // Each call is a real queue request and can therefore move the smart-offer price state.
    std::vector<std::string> Ids(ScenarioLocation location) {
        std::vector<std::string> ids;
        if (auto queue = provider->GetLocationScenario(location))
            for (const OfferItem& item : *queue) ids.push_back(item.Id);
        return ids;
    }

    // Declared before the provider and so destroyed after it, which keeps the pointer the provider
    // holds valid for its whole life.
    std::unique_ptr<ManualTimeProvider> clock;
    std::unique_ptr<LocalTagConfigProvider> tagsUsed;
    std::unique_ptr<OffersProvider> provider;
    // Shared with the provider, so tests read price state changes directly here. Assigning a new
    // object reaches the provider only through another Make.
    std::shared_ptr<SmartOfferState> state = std::make_shared<SmartOfferState>();
    Checker checker;
    FakePayments payments;
    engine::LogCapture log;
};

// A fragment of a JSON object without its outer braces: each test adds the opening brace, its own
// "lc_" locations and the closing brace. The pool lists bare ids, while each definition sits under
// "itm_" plus the id. Names in "conditions_aliases" refer to keys of "offers_conditions".
const char* kOffers = R"("od_oplconfig": ["a", "b", "c", "d", "m1", "m2", "de_only", "sub_loud", "sub_silent", "plain"],
  "itm_a": {}, "itm_b": {}, "itm_c": {}, "itm_d": {},
  "itm_m1": {"products": [{"Price": "p_1"}]}, "itm_m2": {"products": [{"Price": "p_2"}]},
  "itm_de_only": {"locale": "de_DE"},
  "itm_sub_loud": {"products": [{"Price": "vip_week"}], "conditions_aliases": ["vip_cooldown", "loud"]},
  "itm_sub_silent": {"products": [{"Price": "vip_month"}], "conditions_aliases": ["vip_cooldown"]},
  "itm_plain": {"products": [{"Price": "vip_year"}]},
  "offers_conditions": {"vip_cooldown": {"query": "", "op": "=", "value": 0}, "loud": {"query": "", "op": "=", "value": 0}})";

TEST_F(OffersProviderTest, OnlyTheFirstScenarioEntryIsUsed) {
    Make(std::string("{") + kOffers + R"(,
      "lc_ReturnToLobby": {"scenarios": {"first": [["social"]], "second": [["ad"]]},
                           "offersCategories": {"social": {"g": [["a"]]}, "ad": {"h": [["b"]]}}}})");
    // Repeated so that a random choice between the two scenarios would almost surely show up as a
    // "b".
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Ids(ScenarioLocation::ReturnToLobby), (std::vector<std::string>{"a"}));
    // This location has no "lc_" entry in the tags, which gives no queue at all rather than an
    // empty one.
    EXPECT_EQ(provider->GetLocationScenario(ScenarioLocation::GameRoundOver), std::nullopt);
}

// Each location below isolates one rule of the walk from scenario to category, then group, then
// sequence. All are read from one configuration, so only the checker's refusals change along the
// way.
TEST_F(OffersProviderTest, GroupsAndCategoriesFillTheQueueInOrder) {
    Make(std::string("{") + kOffers + R"(,
      "lc_ReturnToLobby": {"scenarios": {"s": [["monetization", "monetization"]]},
                           "offersCategories": {"monetization": {"first": [["m1"]], "second": [["m2"]]}}},
      "lc_GameRoundOver": {"scenarios": {"s": [["social", "monetization"]]},
                           "offersCategories": {"social": {"g": [["a", "b"]]},
                                                "monetization": {"refused": [["m1"]], "later": [["m2"]]}}},
      "lc_LevelUp": {"scenarios": {"s": [["social"]]},
                     "offersCategories": {"social": {"notInPool": [["zzz", "a"]], "next": [["c"]]}}},
      "lc_MoreGames": {"scenarios": {"s": [["social"]]},
                       "offersCategories": {"social": {"locale": [["de_only", "a"]], "any": [["d"]]}}},
      "lc_Test": {"scenarios": {"s": [["ad"]]}, "offersCategories": {"social": {"g": [["a"]]}}}})");
    // A category named twice fills its second slot from another group.
    EXPECT_EQ(Ids(ScenarioLocation::ReturnToLobby), (std::vector<std::string>{"m1", "m2"}));
    // With offers already queued, a later category stops at its first allowed group even when that
    // group adds nothing (here its offer is refused by the manager).
    checker.refused = {"m1"};
    // The social slot queues a and b. The monetization slot then takes the group "refused", whose
    // m1 is turned down, and stops there, so m2 in "later" is not reached.
    EXPECT_EQ(Ids(ScenarioLocation::GameRoundOver), (std::vector<std::string>{"a", "b"}));
    // A group whose first offer is not in the pool is never used.
    EXPECT_EQ(Ids(ScenarioLocation::LevelUp), (std::vector<std::string>{"c"}));
    // The group's first offer decides the locale for the whole group.
    EXPECT_EQ(Ids(ScenarioLocation::MoreGames), (std::vector<std::string>{"d"}));
    // A scenario naming a category without groups is a processing error: no queue at all.
    EXPECT_EQ(provider->GetLocationScenario(ScenarioLocation::Test), std::nullopt);
    EXPECT_TRUE(log.ContainsError("[OFFERS_PROVIDER] FAILURE: ParseOfferCategory error: "));
    // m1 is still refused here, so the queue is again a and b.
    auto queue = provider->GetLocationScenario(ScenarioLocation::GameRoundOver);
    ASSERT_TRUE(queue);
    // Queued items carry their origin: Sequence joins the ids of the whole sequence with " + ",
    // Category is the group's name, and CategoryType is the category the scenario named.
    EXPECT_EQ(queue->front().Sequence, "a + b");
    EXPECT_EQ(queue->front().Category, "g");
    EXPECT_EQ(queue->front().CategoryType, OfferCategory::social);
}

TEST_F(OffersProviderTest, TheOtherSequencesOfAGroupAreTriedWhenTheDrawnOneAddsNothing) {
    Make(std::string("{") + kOffers + R"(,
      "lc_ReturnToLobby": {"scenarios": {"s": [["social"]]},
                           "offersCategories": {"social": {"g": [["a"], ["b"], ["c"]]}}}})");
    checker.refused = {"a", "b"};
    // Any of the three sequences may be drawn first. Only c is allowed, so each repeat has to end
    // at c whichever one the draw picks.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Ids(ScenarioLocation::ReturnToLobby), (std::vector<std::string>{"c"}));
    checker.refused = {"a", "b", "c"};
    EXPECT_TRUE(Ids(ScenarioLocation::ReturnToLobby).empty());
}

TEST_F(OffersProviderTest, ConfigurationErrorsAreReportedAndReadingGoesOn) {
    Make(R"({"od_oplconfig": ["a", "gone", "aliased"], "itm_a": {},
             "itm_aliased": {"conditions": [{"query": "SELECT 1 AS result", "op": "=", "value": 1}],
                             "conditions_aliases": ["nowhere"]}})");
    // "gone" is in the pool but has no "itm_gone" definition. It is reported and left out, so two
    // of the three pool entries remain.
    EXPECT_TRUE(log.ContainsError("[OFFERS_PROVIDER] FAILURE InitOffersConfig  - Invalid Offer ID gone"));
    EXPECT_TRUE(log.ContainsError("[OFFERS_PROVIDER] FAILURE: SetOfferConditions error: "));
    ASSERT_EQ(provider->OffersConfig.Items.size(), 2u);
    // The unknown alias "nowhere" adds nothing, but the offer stays and keeps its one inline
    // condition.
    EXPECT_EQ(provider->OffersConfig.Find("aliased")->conditions.size(), 1u);

    // Without clearing, errors from the previous configuration could satisfy or spoil the checks
    // that follow.
    log.Clear();
    Make(R"({"od_oplconfig": ["a", "a"], "itm_a": {}})");
    EXPECT_TRUE(log.ContainsError("[OFFERS_PROVIDER] FAILURE InitOffersConfig error: duplicate offer id a"));
    // A repeated id is reported and stored once, so ids stay unique in Items.
    EXPECT_EQ(provider->OffersConfig.Items.size(), 1u);

    log.Clear();
    Make("{}");
    EXPECT_TRUE(log.ContainsError(
        "[OFFERS_PROVIDER] FAILURE InitProdOffers error - - Invalid Offers Pool: od_oplconfig not found in tagConfig"));
    // Light mode drops missing offers silently (it drops bundle screens on purpose).
    log.Clear();
    Make(R"({"od_oplconfig": ["gone"]})", OffersMode::Light);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(OffersProviderTest, ConditionsInFullModeNeedTheHistory) {
    Database history(clock.get(), folder.path() / Database::FILE_NAME);
    // "itm_a" now appears twice in the object, once in kOffers and once here. The test relies on
    // the later definition, the one with the condition, being the one in force.
    std::string tags = std::string("{") + kOffers + R"(,
      "itm_a": {"conditions": [{"query": "SELECT Count(*) AS result FROM Offers WHERE config_id = 'a'", "op": "<", "value": 1}]},
      "lc_ReturnToLobby": {"scenarios": {"s": [["social"]]}, "offersCategories": {"social": {"g": [["a"]], "h": [["b"]]}}}})";
    Make(tags, OffersMode::Full, &history);
    history.RecordStartSession(1, 1);
    // No display of a is recorded yet, so the condition reads 0 < 1 and passes.
    EXPECT_EQ(Ids(ScenarioLocation::ReturnToLobby), (std::vector<std::string>{"a"}));
    auto queue = provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    // The null product means a display without a purchase. It is recorded in the history, and the
    // count for a becomes 1.
    provider->OnOfferDisplay(queue->front(), ScenarioLocation::ReturnToLobby, nullptr, 100, 0, 0);
    // Now 1 < 1 fails and a is dropped. Nothing is queued yet, so the search goes on from group g
    // to group h and finds b. This differs from a later category with offers already queued, which
    // stops at its first allowed group.
    EXPECT_EQ(Ids(ScenarioLocation::ReturnToLobby), (std::vector<std::string>{"b"}));
    // Without a database a conditioned offer never passes.
    Make(tags, OffersMode::Full, nullptr);
    EXPECT_EQ(Ids(ScenarioLocation::ReturnToLobby), (std::vector<std::string>{"b"}));
}

TEST_F(OffersProviderTest, LightModeOffersOnlyAdsAndSubscriptions) {
    std::string tags = std::string("{") + kOffers + R"(,
      "lc_ReturnToLobby": {"scenarios": {"s": [["social"]]}, "offersCategories": {"social": {"g": [["a"]]}}},
      "lc_FreeCoins": {"scenarios": {"s": [["monetization"]]}, "offersCategories": {"monetization": {"g": [["m1"]]}}},
      "lc_VIP": {"scenarios": {"s": [["monetization"]]}, "offersCategories": {"monetization": {"p": [["plain"]]}}},
      "lc_CloseShop": {"scenarios": {"s": [["monetization"]]}, "offersCategories": {"monetization": {"l": [["sub_loud"]]}}},
      "lc_CloseShopVIP": {"scenarios": {"s": [["monetization"]]}, "offersCategories": {"monetization": {"s": [["sub_silent"]]}}}})";
    // The flag tells whether the product is a subscription. p_1, the price of m1, is known but not
    // a subscription, so m1 must not show in Light mode.
    payments.subscriptions = {{"vip_week", true}, {"vip_month", true}, {"vip_year", true}, {"p_1", false}};
    // No database is passed, so the cooldowns below have to work from the displays reported to
    // this provider and the clock.
    Make(tags, OffersMode::Light);
    EXPECT_TRUE(Ids(ScenarioLocation::ReturnToLobby).empty());
    EXPECT_TRUE(Ids(ScenarioLocation::FreeCoins).empty());
    // "plain" passes because vip_year is flagged as a subscription and its definition names no
    // cooldown alias.
    EXPECT_EQ(Ids(ScenarioLocation::VIP), (std::vector<std::string>{"plain"}));
    // A silent cooldown subscription offer never passes.
    EXPECT_TRUE(Ids(ScenarioLocation::CloseShopVIP).empty());

    // A loud one shown at T waits for T + 3600.
    auto queue = provider->GetLocationScenario(ScenarioLocation::CloseShop);
    ASSERT_TRUE(queue && queue->size() == 1);
    // This display is time T for the checks that follow.
    provider->OnOfferDisplay(queue->front(), ScenarioLocation::CloseShop, nullptr, 0, 0, 0);
    // The limit is inclusive: at T + 3599 the offer is still held back, and at T + 3600 it shows
    // again.
    clock->StepSeconds(3599);
    EXPECT_TRUE(Ids(ScenarioLocation::CloseShop).empty());
    clock->StepSeconds(1);
    EXPECT_EQ(Ids(ScenarioLocation::CloseShop), (std::vector<std::string>{"sub_loud"}));
    // And 900 s after a silent one.
    auto plain = provider->GetLocationScenario(ScenarioLocation::VIP);
    // "plain" lacks the "loud" alias, so it counts as silent. It is shown at T + 3600, when the
    // loud wait is already over, so only the 900 s wait is measured: blocked at T + 4499, free at
    // T + 4500.
    provider->OnOfferDisplay(plain->front(), ScenarioLocation::VIP, nullptr, 0, 0, 0);
    clock->StepSeconds(899);
    EXPECT_TRUE(Ids(ScenarioLocation::CloseShop).empty());
    clock->StepSeconds(1);
    EXPECT_FALSE(Ids(ScenarioLocation::CloseShop).empty());

    // Subscription offers need initialized payments, even when the product flags are unchanged.
    payments.initialized = false;
    EXPECT_TRUE(Ids(ScenarioLocation::VIP).empty());
}

TEST_F(OffersProviderTest, AdPlacementsPerProviderByMode) {
    std::string tags = R"({"od_oplconfig": ["x", "y"],
      "itm_x": {"ad_data": {"adType": "Interstitial", "adProviders": [
          {"provider": "AdMob", "placement": "p1", "placement_light": "l1", "tag": "t1"},
          {"provider": "Helium", "placement": "h1", "tag": "t2"}]}},
      "itm_y": {"ad_data": {"adType": "RewardedVideo", "adProviders": [{"provider": "AdMob", "placement": "p1"},
                                                                      {"provider": "AdMob", "placement": "p2"}]}}})";
    Make(tags);
    auto placements = provider->GetAdPlacementsByProviders();
    ASSERT_TRUE(placements);
    // Placements are merged by name within a provider. p1 from x and p1 from y become one entry
    // and p2 is the other, giving two.
    ASSERT_EQ(placements->at("AdMob").size(), 2u);
    EXPECT_EQ(placements->at("AdMob")[0].Name, "p1");
    // The tag set by x survives although y names the same placement without a tag.
    EXPECT_EQ(placements->at("AdMob")[0].Tag, "t1");
    // The last offer naming a placement sets its type.
    EXPECT_EQ(placements->at("AdMob")[0].AdType, "RewardedVideo");
    EXPECT_EQ(placements->at("Helium")[0].Name, "h1");
    // In Light mode the name is taken from "placement_light" instead of "placement".
    Make(tags, OffersMode::Light);
    EXPECT_EQ(provider->GetAdPlacementsByProviders()->at("AdMob")[0].Name, "l1");
    EXPECT_EQ(provider->GetAdPlacementsByProviders()->at("Helium")[0].Name, "");
    // The fields are provider, placement, light placement and tag. The provider was last built in
    // Light mode, so the third field is returned.
    AdProviderAndPlacementData entry{"AdMob", "p", "l", ""};
    EXPECT_EQ(provider->GetPlacementByData(entry), "l");
}

// ----- smart-offer price states -----

const char* kPolicy = R"({"od_oplconfig": ["smart", "fixed"],
  "itm_smart": {"ui_data": {"default": {}, "second": {}}},
  "itm_fixed": {"products": [{"Price": "fixed_1"}]},
  "lc_ReturnToLobby": {"scenarios": {"s": [["monetization"]]}, "offersCategories": {"monetization": {"g": [["smart"]]}}},
  "price_policy": {
    "welcome": {"Showtime": 86400, "ConversionDelay": 3600, "ExpirationDelay": 600, "Layout": "default",
                "LevelDown": "cheap", "Products": [{"Price": "com.game.pack_2"}], "LevelUp": {"com.game.pack_2": "second"}},
    "second": {"Showtime": 7200, "ConversionDelay": 1800, "ExpirationDelay": 300, "Layout": "second",
               "LevelDown": "welcome", "Products": [{"Price": "com.game.pack_5"}]},
    "cheap": {"Showtime": 100, "ExpirationDelay": 50, "Layout": "default", "LevelDown": "cheap",
              "Products": [{"Price": "com.game.pack_1"}]}}})";

// The policy links its states: from "welcome" a purchase of pack_2 leads up to "second" and expiry
// leads down to "cheap"; "second" falls back to "welcome"; "cheap" falls to itself, which makes it
// the floor.
TEST_F(OffersProviderTest, ANewPlayerStartsInTheWelcomeState) {
    Make(kPolicy);
    // Asking for the state or the layout does not start one. The first queue request below does.
    EXPECT_EQ(provider->GetCurrentProductState(), ProductStates::NotInitialized);
    EXPECT_EQ(provider->GetCurrentSmartOffersLayout(), "default");
    auto queue = provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    ASSERT_TRUE(queue && queue->size() == 1);
    const OfferItem& item = queue->front();
    // "itm_smart" defines no products of its own; they are filled in from the current price state
    // when the queue is built.
    ASSERT_EQ(item.Products.size(), 1u);
    EXPECT_EQ(item.Products[0].Price, "com.game.pack_2");
    EXPECT_EQ(item.Products[0].State, "welcome");
    EXPECT_EQ(item.Products[0].Layout, "default");
    EXPECT_TRUE(item.Products[0].IsSmartOffer);
    // The end of the offer is the time of the request plus the 86400 s Showtime of "welcome".
    EXPECT_EQ(item.ProductExpirationTime, clock->GetUtcTime() + 86400);
    EXPECT_EQ(item.CurrentUIKey(), "default");
    EXPECT_EQ(*state->StateId, "welcome");
    EXPECT_EQ(provider->GetCurrentProductState(), ProductStates::Valid);
}

TEST_F(OffersProviderTest, APurchaseMovesUpAfterTheConversionDelayAcrossRestarts) {
    Make(kPolicy);
    auto queue = provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    OfferProduct bought = queue->front().Products[0];
    // Passing the product reports a purchase. Its price is looked up in the LevelUp map of the
    // current state, where pack_2 leads to "second".
    provider->OnOfferDisplay(queue->front(), ScenarioLocation::ReturnToLobby, &bought, 0, 1, 1);
    EXPECT_EQ(*state->StateId, "second");
    // The delay is the 3600 s of "welcome", the state being left, not the 1800 s of "second".
    EXPECT_EQ(state->ConversionDelay, clock->GetUtcTime() + 3600);
    // The 7200 s Showtime of "second" starts only once the delay is over, so the state ends 10800
    // s after the purchase.
    EXPECT_EQ(state->StateExpiration, clock->GetUtcTime() + 3600 + 7200);
    // Smart offers rest for the hour.
    EXPECT_EQ(provider->GetCurrentProductState(), ProductStates::Delayed);
    EXPECT_TRUE(Ids(ScenarioLocation::ReturnToLobby).empty());

    // A new start with the same stored state: after the hour the next state's products show, in
    // its own layout.
    SmartOfferState stored;
    // The values travel through a separate object into a fresh state, so nothing but the stored
    // values links the new provider to the old one.
    stored.SetValues(state.get());
    state = std::make_shared<SmartOfferState>();
    state->SetValues(&stored);
    Make(kPolicy);
    // Exactly at the end of the delay the offer is available again.
    clock->StepSeconds(3600);
    auto next = provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    ASSERT_TRUE(next && next->size() == 1);
    EXPECT_EQ(next->front().Products[0].Price, "com.game.pack_5");
    EXPECT_EQ(next->front().CurrentUIKey(), "second");
    // At the Tray a display changes nothing.
    provider->OnOfferDisplay(next->front(), ScenarioLocation::Tray, &next->front().Products[0], 0, 1, 1);
    EXPECT_EQ(*state->StateId, "second");
}

TEST_F(OffersProviderTest, AnExpiredStateMovesDownOneStepPerQueue) {
    Make(kPolicy);
    // The queue itself is not needed; the request starts "welcome" and its timers.
    provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    // Show time and expiration delay both over, by a lot.
    clock->StepSeconds(86400 + 600 + 100000);
    EXPECT_EQ(provider->GetCurrentProductState(), ProductStates::Expired);
    auto queue = provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    // Only one step is taken however late the request comes, and the new state's time runs from
    // this request, not from the old expiry.
    EXPECT_EQ(*state->StateId, "cheap");
    EXPECT_EQ(queue->front().Products[0].Price, "com.game.pack_1");
    // During the expiration delay smart offers rest.
    clock->StepSeconds(120);
    EXPECT_EQ(provider->GetCurrentProductState(), ProductStates::Delayed);
    EXPECT_TRUE(Ids(ScenarioLocation::ReturnToLobby).empty());
}

TEST_F(OffersProviderTest, ABuyWithoutANextStateChangesNothing) {
    Make(kPolicy);
    provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    SmartOfferState before;
    // A copy of the values, to compare with after the rejected purchase.
    before.SetValues(state.get());
    OfferProduct other;
    other.Price = "com.game.unknown_9";
    // The LevelUp map of "welcome" lists only pack_2, so this price has no next state. The state
    // and its expiry stay as they were, and one analytics error is reported.
    provider->UpdateOfferProductState(other, 1);
    EXPECT_EQ(state->StateId, before.StateId);
    EXPECT_EQ(state->StateExpiration, before.StateExpiration);
    EXPECT_EQ(analytic->errors.size(), 1u);
    EXPECT_EQ(analytic->errors[0], "offers_error_UpdateTiersState");
}

// A stored state the policy no longer has (an older configuration) is not played on: the player
// starts again in the first state, and that is what gets saved.
TEST_F(OffersProviderTest, AStoredStateThePolicyLacksStartsAgain) {
    state->StateId = "retired";
    // The expiry lies in the future, so it is the unknown name and not elapsed time that ends this
    // state.
    state->StateExpiration = clock->GetUtcTime() + 1000;
    int changes = 0;
    // Added after the fields are set by hand, so it counts only what the provider changes.
    engine::Subscription changed = state->Changed.Add([&] { ++changes; });
    Make(kPolicy);
    auto queue = provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    EXPECT_EQ(*state->StateId, "welcome");
    // The replacement is announced once, not once per field.
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(queue && queue->size() == 1);
    EXPECT_EQ(queue->front().Products[0].Price, "com.game.pack_2");
    EXPECT_TRUE(log.ContainsError("FAILURE: GetCurrentProductState error: no price state retired"));

    // A player record cleared of its state starts at "welcome" too.
    state->SetValues(nullptr);
    EXPECT_EQ(provider->GetCurrentProductState(), ProductStates::NotInitialized);
    // Starts the first state directly, without a queue request.
    provider->ActualizeDynamicPricingData();
    EXPECT_EQ(*state->StateId, "welcome");
}

TEST_F(OffersProviderTest, ShortDelaysForTheDeveloperPriceFlow) {
    Make(kPolicy);
    provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    provider->ForceShortDelayMode();
    // The expiry becomes the bare DEBUG_DELAY, not the current time plus it. Read as a time, that
    // is long past, so the state counts as expired at once.
    EXPECT_EQ(state->StateExpiration, OffersProvider::DEBUG_DELAY);
    EXPECT_EQ(provider->GetCurrentProductState(), ProductStates::Expired);
    auto queue = provider->GetLocationScenario(ScenarioLocation::ReturnToLobby);
    EXPECT_EQ(*state->StateId, "cheap");
    // The next state also runs for DEBUG_DELAY instead of the 100 s Showtime that the policy gives
    // "cheap".
    EXPECT_EQ(state->StateExpiration, clock->GetUtcTime() + OffersProvider::DEBUG_DELAY);
}

}  // namespace
