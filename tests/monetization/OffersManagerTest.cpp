/*
 * Runs the offers manager through whole displays: a test enters a location, answers the offer on
 * screen through Report, and runs a frame before it looks at what follows. The effects are read
 * from the finished events, the analytics, the history database, the time scale and the fake ad
 * networks. Tags and the choice of ad networks have to be set before MakeManager, which sets up
 * the providers and their placements. Answers decide the flow: a refusal leads to the next queued
 * offer, and a success ends the location.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "OffersTestSupport.h"
#include "backend/PlayerListenerState.h"
#include "core/AndroidUtility.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "monetization/ShopActionsRegistry.h"
#include "engine/Time.h"
#include "engine/ui/UILabel.h"

namespace {

using namespace offers_test;

// Social offers need nothing to be ready; the shop offer needs the store; two ad offers; a screen
// that is missing, one that never ends its hide, one from a bundle.
std::string Tags(const std::string& extra = "") {
    // The extra text goes in just before the closing brace, so it has to be empty or begin with a
    // comma.
    return R"({
  "od_oplconfig": ["a", "b", "c", "shop", "rewarded", "interstitial", "missing", "stuck", "bundled", "helium_only"],
  "itm_a": {"ui_data": {"default": )" + ResultScreen() + R"(}},
  "itm_b": {"ui_data": {"default": )" + ResultScreen() + R"(}},
  "itm_c": {"ui_data": {"default": )" + ResultScreen() + R"(}},
  "itm_shop": {"products": [{"Price": "com.game.coins_5", "Context": {"Reward": {"Coins": 100}}}],
               "ui_data": {"default": )" + ResultScreen() + R"(}},
  "itm_rewarded": {"ad_data": {"adType": "RewardedVideo", "adProviders": [
                      {"provider": "Helium", "placement": "h_rewarded"}, {"provider": "AdMob", "placement": "a_rewarded"}]},
                   "ui_data": {"default": )" + ResultScreen() + R"(},
                   "confirm_popup": )" + ResultScreen() + R"(},
  "itm_interstitial": {"ad_data": {"adType": "Interstitial", "adProviders": [{"provider": "AdMob", "placement": "a_inter"}]},
                       "ui_data": {"default": {"actionsData": [{"name": "Result"}]}}},
  "itm_missing": {"ui_data": {"default": {"prefabData": {"prefabName": "NoSuchScreen"}, "actionsData": [{"name": "Result"}]}}},
  "itm_stuck": {"ui_data": {"default": {"prefabData": {"prefabName": "StuckScreen"}, "actionsData": [{"name": "Result"}]}}},
  "itm_bundled": {"ui_data": {"default": {"prefabData": {"assetBundleUrl": "offers/x.bundle", "prefabName": "X"},
                                          "actionsData": [{"name": "Result"}]}}},
  "itm_helium_only": {"ad_data": {"adType": "RewardedVideo", "adProviders": [{"provider": "Helium", "placement": "h_only"}]},
                      "ui_data": {"default": )" + ResultScreen() + R"(}},
  "lc_ReturnToLobby": {"cooldown": 600, "scenarios": {"main": [["social"]]},
                       "offersCategories": {"social": {"three": [["a", "b", "c"]]}}},
  "lc_GameRoundOver": {"cooldown": 0, "scenarios": {"main": [["social"]]}, "offersCategories": {"social": {"one": [["a"]]}}},
  "lc_FreeCoins": {"scenarios": {"main": [["monetization"]]}, "offersCategories": {"monetization": {"shop": [["shop"]]}}},
  "lc_FreeBingoChips": {"scenarios": {"main": [["ad"]]}, "offersCategories": {"ad": {"video": [["rewarded"]]}}},
  "lc_MoreGames": {"scenarios": {"main": [["ad"]]}, "offersCategories": {"ad": {"inter": [["interstitial"]]}}},
  "lc_FreePowerups": {"scenarios": {"main": [["ad"]]}, "offersCategories": {"ad": {"helium": [["helium_only"]]}}},
  "lc_LevelUp": {"scenarios": {"main": [["social"]]}, "offersCategories": {"social": {"two": [["stuck", "a"]]}}},
  "lc_CloseShop": {"scenarios": {"main": [["social"]]}, "offersCategories": {"social": {"two": [["missing", "a"]]}}},
  "lc_VIP": {"scenarios": {"main": [["social"]]}, "offersCategories": {"social": {"two": [["bundled"]]}}}
  )" + extra + "}";
}

class OffersManagerTest : public OffersFixture {
protected:
    // The base fixture is set up first, then the tags. A test that needs others calls UseTags
    // again before it makes its manager.
    void SetUp() override {
        OffersFixture::SetUp();
        UseTags(Tags());
    }
    // Each of the three ads' time-outs of the tags was replaced, logged, by the built-in one.
    void CheckTheBuiltInAdTimeOuts() {
        // Capturing starts before the manager is made, because the time-outs are read and the
        // errors logged from then on.
        engine::LogCapture log;
        OffersManager& offers = MakeManager();
        ASSERT_NE(offers.Factory(), nullptr);
        EXPECT_FLOAT_EQ(offers.Factory()->AdRewardedTimeOutSeconds(),
                        OffersManager::DEFAULT_AD_TIME_OUT_SECONDS_REWARDED);
        EXPECT_FLOAT_EQ(offers.Factory()->AdInterstitialTimeOutSeconds(),
                        OffersManager::DEFAULT_AD_TIME_OUT_SECONDS_INTERSTITIAL);
        for (const char* tag : {"ad_block_input_timeout_seconds", "ad_rewarded_max_duration_seconds",
                                "ad_interstitial_max_duration_seconds"})
            EXPECT_TRUE(log.ContainsError(std::string("[TAG_CONFIG] The tag configuration's \"") + tag + "\"")) << tag;
        // The input block is set when an ad offer is shown, so this time-out can be checked only
        // after entering a location with an ad.
        ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::FreeBingoChips));
        ASSERT_TRUE(offers.BlockInputTime());
        EXPECT_FLOAT_EQ(*offers.BlockInputTime(), OffersManager::DEFAULT_BLOCK_INPUT_AD_TIME_OUT);
    }
};

// The game's own providers: Chartboost Mediation ("Helium") only on a phone above API level 20; an
// unknown level (0) counts as too old.
TEST_F(OffersManagerTest, TheChartboostMediationProviderIsMadeOnlyAboveApiLevelTwenty) {
    // The manager is needed just as an argument for the provider creator, so it can stay disabled.
    OffersManager& offers = MakeManager(OffersMode::Disabled);
    RegisterShopPlugins();
    // Levels 20 and 21 are the two sides of the limit. The names are compared in order, with AdMob
    // first.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"AdMob"}}, {20, {"AdMob"}}, {21, {"AdMob", "Helium"}}, {33, {"AdMob", "Helium"}}};
    for (const auto& [level, expected] : cases) {
        engine::SystemInfo::State().apiLevel = level;
        // Reset after the level is changed, so that nothing remembered from the previous case
        // decides this one.
        AndroidUtility::ResetForTests();
        std::vector<std::string> names;
        for (const auto& entry : OffersManager::GetPlugins().createAdProviders(offers, nullptr, nullptr, offerTags.get())) {
            names.push_back(entry.name);
            EXPECT_NE(entry.provider, nullptr);
            EXPECT_NE(entry.withTimeFilter, entry.provider) << "each is also wrapped in the interval filter";
        }
        EXPECT_EQ(names, expected) << "API level " << level;
    }
    AndroidUtility::ResetForTests();
}

TEST_F(OffersManagerTest, DisabledModeShowsNothingAndIsNeverInitialized) {
    OffersManager& offers = MakeManager(OffersMode::Disabled);
    EXPECT_FALSE(offers.EnterToOfferLocation(ScenarioLocation::GameRoundOver));
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::GameRoundOver));
    EXPECT_EQ(initializedCount, 0);
    EXPECT_EQ(offers.OffersConfig(), nullptr);
    // Without a history there is no last activity to count from, and -1 stands for that.
    EXPECT_EQ(offers.GetDaysFromLastActivity(), -1);
    EXPECT_FALSE(offers.CleanUp(200, 100));
    engine::TemplatePtr screen;
    EXPECT_FALSE(offers.TryGetLocalPopup("TestScreen", screen));
    // A disabled manager does not hand placements to the ad network either.
    EXPECT_TRUE(adMob->placements.empty());
}

// The location's queue holds a, b and c. The test refuses a and takes b, so c must never appear.
TEST_F(OffersManagerTest, DecliningShowsTheNextAndActingEndsTheLocation) {
    OffersManager& offers = MakeManager();
    EXPECT_EQ(initializedCount, 1);
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    EXPECT_EQ(ShownOfferId(), "a");
    EXPECT_TRUE(offers.IsOfferShowing());
    // The game stands still while the offer is up, and the next checks show that this lasts until
    // the location ends.
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_TRUE(offers.waitIcon->activeSelf());

    // Declined: the second one follows and the first is reported.
    Action().Report(0, 0);
    Frame();
    EXPECT_EQ(ShownOfferId(), "b");
    ASSERT_EQ(finishedEvents.size(), 1u);
    EXPECT_EQ(finishedEvents[0].Location, ScenarioLocation::ReturnToLobby);
    EXPECT_FALSE(finishedEvents[0].SuccessfulResult);

    // Taken: the third is dropped, input and time come back.
    Action().Report(1, 1, "", Json::parse(R"({"Coins": 5})"));
    Frame();
    EXPECT_FALSE(offers.IsOfferShowing());
    ASSERT_EQ(finishedEvents.size(), 2u);
    EXPECT_TRUE(finishedEvents[1].SuccessfulResult);
    // The reward given with the answer is passed on in the finished event.
    EXPECT_EQ(finishedEvents[1].Reward["Coins"], 5);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_FALSE(offers.waitIcon->activeSelf());
    // One report for each display: a and b were shown, c was not.
    EXPECT_EQ(Count("present_offer"), 2);

    // Both displays are in the history, with their location and result.
    Database* history = offers.GetDatabase();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->GetDatabaseStatistic()->Offers, 2);
}

// The backend's listener, once logged in, cleans the history through the offers manager.
TEST_F(OffersManagerTest, TheBackendCleansTheHistoryThroughTheManager) {
    OffersManager& offers = MakeManager();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    Action().Report(0, 0);
    Frame();
    Action().Report(1, 1);
    Frame();
    ASSERT_EQ(offers.GetDatabase()->GetDatabaseStatistic()->Offers, 2);
    // A static hook that is filled in once a manager exists; calling it empty would fail, so it is
    // checked first.
    ASSERT_TRUE(PlayerListenerState::CleanUpDatabase);
    // Two displays go in and one is left. The returned statistic describes the history after the
    // cleaning, as the direct query below confirms.
    std::optional<DatabaseStatistic> statistic = PlayerListenerState::CleanUpDatabase(1, 1);
    ASSERT_TRUE(statistic);
    EXPECT_EQ(statistic->Offers, 1);
    EXPECT_EQ(offers.GetDatabase()->GetDatabaseStatistic()->Offers, 1);
}

TEST_F(OffersManagerTest, ALocationCooldownHoldsOnTheGameClock) {
    OffersManager& offers = MakeManager();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    Action().Report(1, 1);
    Frame();
    // The stamp is stored under a key with the location's name, so each location has its own
    // cooldown. The clock has not moved since the display, so both times are equal.
    EXPECT_EQ(PersistenceManager::GetLong("last_time_location_shown_ReturnToLobby"), clock->GetUtcTime());
    // One second of the 600 is left, and both the query and the request are refused.
    Advance(599);
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::ReturnToLobby));
    EXPECT_FALSE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    // At 599 + 1 = 600 s the cooldown counts as over; the limit itself is no longer blocked.
    Advance(1);
    EXPECT_TRUE(offers.CanShowOffer(ScenarioLocation::ReturnToLobby));

    // A location without cooldown never stores a stamp.
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::GameRoundOver));
    Action().Report(0, 0);
    Frame();
    EXPECT_FALSE(PersistenceManager::HasKey("last_time_location_shown_GameRoundOver"));
    // With a cooldown of 0 the location can be entered again right away.
    EXPECT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::GameRoundOver));
}

TEST_F(OffersManagerTest, BlockedOffersAndARequestDuringADisplay) {
    OffersManager& offers = MakeManager();
    offers.SetBlockOffers(true);
    // The block holds for the request as well as for the query, so a caller that asks first gets
    // the same answer.
    EXPECT_FALSE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::ReturnToLobby));
    offers.SetBlockOffers(false);
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::ReturnToLobby));
    // Asking again during the display drops what was still waiting; the offer on screen goes on.
    EXPECT_FALSE(offers.EnterToOfferLocation(ScenarioLocation::GameRoundOver));
    // Offers b and c were still waiting and are gone. They end without an event, so the only one
    // counted below belongs to a.
    EXPECT_TRUE(offers.IsOffersQueueEmpty());
    Action().Report(0, 0);
    Frame();
    EXPECT_FALSE(offers.IsOfferShowing());
    EXPECT_EQ(finishedEvents.size(), 1u);
}

TEST_F(OffersManagerTest, ShopOffersNeedAReadyStore) {
    payments.initialized = false;
    OffersManager& offers = MakeManager();
    // Readiness is checked at each request and not when the manager is made: the same manager
    // accepts the location once the store is ready.
    EXPECT_FALSE(offers.EnterToOfferLocation(ScenarioLocation::FreeCoins));
    payments.initialized = true;
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::FreeCoins));
    EXPECT_EQ(ShownOfferId(), "shop");
    // The only product of the offer goes into its display record and report.
    Action().Report(0, 0);
    Frame();
    EXPECT_EQ(analytic->events.back().name, "present_offer");
    bool hasProduct = false;
    // The value is read as text only under the key "product". Reading another parameter that way
    // would throw if it held a different type.
    for (const auto& [key, value] : analytic->events.back().parameters)
        hasProduct = hasProduct || (key == "product" && std::get<std::string>(value) == "com.game.coins_5");
    EXPECT_TRUE(hasProduct);
    // A purchase after the display is linked to it.
    payments.Succeed("com.game.coins_5");
    // The purchase comes after the display has closed, so the link is made from the history and
    // not from the offer on screen.
    EXPECT_EQ(offers.GetDatabase()->GetDatabaseStatistic()->Purchases, 1);
}

TEST_F(OffersManagerTest, AnAdOfferBlocksInputForAFewSecondsOfRealTime) {
    OffersManager& offers = MakeManager();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::FreeBingoChips));
    EXPECT_TRUE(offers.IsInputBlocked());
    ASSERT_TRUE(offers.BlockInputTime());
    EXPECT_FLOAT_EQ(*offers.BlockInputTime(), 5.0f);
    // Four frames of one second leave the block in place, and the fifth reaches the 5 s.
    Frames(4, 1.0);
    EXPECT_TRUE(offers.IsInputBlocked());
    Frame(1.0);
    EXPECT_FALSE(offers.IsInputBlocked());
    // The end of the block lets time run again while the offer itself is still showing.
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(offers.IsOfferShowing());
}

// The ads' time-outs count real seconds: one out of range is logged and the built-in one is used.
TEST_F(OffersManagerTest, AdTimeOutsOutOfRangeKeepTheBuiltInOnes) {
    // JSON has no literals for these two values, so they are written as text. A number parser may
    // accept them, and the range check has to refuse what it returns.
    UseTags(Tags(R"(, "ad_block_input_timeout_seconds": -5, "ad_rewarded_max_duration_seconds": "NaN",
                   "ad_interstitial_max_duration_seconds": "Infinity")"));
    CheckTheBuiltInAdTimeOuts();
}

TEST_F(OffersManagerTest, AdTimeOutsBeyondTenYearsKeepTheBuiltInOnes) {
    // 4e8 s is a little over twelve and a half years, so it is too long although it is far smaller
    // than the other two.
    UseTags(Tags(R"(, "ad_block_input_timeout_seconds": 9.2e18, "ad_rewarded_max_duration_seconds": 9.2e18,
                   "ad_interstitial_max_duration_seconds": 4e8)"));
    CheckTheBuiltInAdTimeOuts();
}

TEST_F(OffersManagerTest, HeliumIsSkippedWhenAbsent) {
    // Set before the manager is made, because that is when the networks are created.
    withHelium = false;
    OffersManager& offers = MakeManager();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::FreeBingoChips));
    // The offer lists Helium first and AdMob second. With the first one absent, the next provider
    // in the list is used.
    EXPECT_EQ(offers.Factory()->Network(), "AdMob");
    EXPECT_EQ(offers.Factory()->AdPlacement(), "a_rewarded");
    Action().Report(0, 0, "RewardedVideo");
    Frame();
    // An offer whose only provider is missing never enters a queue.
    EXPECT_FALSE(offers.EnterToOfferLocation(ScenarioLocation::FreePowerups));
    // The two placements are those of the rewarded and the interstitial offer; the offer for
    // Helium alone adds none here.
    EXPECT_EQ(adMob->placements.size(), 2u);
}

TEST_F(OffersManagerTest, InterstitialsAreNotOfferedToPayersOrTheVipClub) {
    OffersManager& offers = MakeManager();
    EXPECT_TRUE(offers.CanShowOffer(ScenarioLocation::MoreGames));
    std::optional<OfferItem> first;
    // This form also hands back the first offer that would be shown, without showing it.
    ASSERT_TRUE(offers.CanShowOffer(ScenarioLocation::MoreGames, first));
    EXPECT_EQ(first->Id, "interstitial");
    // A single purchase is enough to stop interstitials.
    player->Statistic().SetPurchaseCount(1);
    // A rewarded video is still offered.
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::MoreGames));
    EXPECT_TRUE(offers.CanShowOffer(ScenarioLocation::FreeBingoChips));
    // Put back to 0, so that the club membership alone is responsible for the next refusal.
    player->Statistic().SetPurchaseCount(0);
    player->Purchases().InVIPClub = true;
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::MoreGames));
    EXPECT_TRUE(offers.CanShowOffer(ScenarioLocation::FreeBingoChips));
}

TEST_F(OffersManagerTest, ARewardedAdWithAConfirmationScreenEndsOnce) {
    OffersManager& offers = MakeManager();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::FreeBingoChips));
    // The ad's own result: success with a reward. Because the offer has a "confirm_popup", this
    // opens a second screen instead of ending the offer.
    Action().Report(1, 1, "RewardedVideo", Json::parse(R"({"Bingos": 10})"));
    Frame();
    // The confirmation screen shows the ad's reward; nothing has ended yet.
    EXPECT_TRUE(offers.IsOfferShowing());
    EXPECT_TRUE(finishedEvents.empty());
    EXPECT_EQ(offers.Factory()->Reward()["Bingos"], 10);
    ASSERT_EQ(offers.Actions().size(), 1u);
    // The confirmation screen is closed with a refusal, yet the event below still carries the ad's
    // success and its 10 bingos.
    Action().Report(0, 0);
    Frame();
    ASSERT_EQ(finishedEvents.size(), 1u);
    EXPECT_TRUE(finishedEvents[0].SuccessfulResult);
    EXPECT_EQ(finishedEvents[0].Reward["Bingos"], 10);
    EXPECT_FALSE(offers.IsOfferShowing());
    // Two screens were seen, but they count as one display.
    EXPECT_EQ(Count("present_offer"), 1);
}

TEST_F(OffersManagerTest, AnOfferWithoutItsScreensIsNotQueued) {
    BundleOffersManager& offers = MakeManager<BundleOffersManager>();
    // The location lists "missing" before "a". The first one's screen does not exist, so "a" comes
    // up at once.
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::CloseShop));
    EXPECT_EQ(ShownOfferId(), "a");
    // The offer without a screen was dropped, not put off until later.
    EXPECT_TRUE(offers.IsOffersQueueEmpty());
    Action().Report(0, 0);
    Frame();
    // The only offer of this location needs a bundle, so while that is not ready there is nothing
    // to show.
    offers.bundleReady = false;
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::VIP));
}

// Whatever waits for an offer hears of it even when its screen cannot be loaded.
TEST_F(OffersManagerTest, AScreenThatFailsToLoadStillEndsItsOffer) {
    BundleOffersManager& offers = MakeManager<BundleOffersManager>();
    offers.loadFails = true;
    // Entering succeeds because loading has only begun; the failure is noticed in the next frame.
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::VIP));
    EXPECT_TRUE(offers.IsOfferShowing());
    Frame();
    EXPECT_FALSE(offers.IsOfferShowing());
    ASSERT_EQ(finishedEvents.size(), 1u);
    EXPECT_EQ(finishedEvents[0].Location, ScenarioLocation::VIP);
    EXPECT_FALSE(finishedEvents[0].SuccessfulResult);
    // The failed display also has to give back game time, or the game would stay frozen behind a
    // screen that never came.
    EXPECT_EQ(engine::Time::timeScale(), 1);
    // The bundle is released after a failed load too. The successful display below adds the second
    // release.
    EXPECT_EQ(offers.released, 1);
    EXPECT_TRUE(log.ContainsError("[OFFERS_PROVIDER] Failed to load offer offers/x.bundle with error HTTP/1.1 404"));

    offers.loadFails = false;
    // The failure leaves nothing behind that would keep the location from being entered again.
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::VIP));
    Frame();
    ASSERT_EQ(offers.Actions().size(), 1u);
    Action().Report(0, 0);
    Frame();
    EXPECT_EQ(offers.released, 2);
    EXPECT_EQ(finishedEvents.size(), 2u);
}

// A screen whose hide animation never reports its end is closed after the time-out, so the game does
// not stay frozen.
TEST_F(OffersManagerTest, AHideThatNeverEndsIsClosedByTheTimeOut) {
    // Animations have to be played here, because the time-out is about a hide that is waited for.
    engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
    OffersManager& offers = MakeManager();
    ASSERT_TRUE(offers.EnterToOfferLocation(ScenarioLocation::LevelUp));
    EXPECT_EQ(ShownOfferId(), "stuck");
    Action().Report(0, 0);
    // After 30 * 0.1 = 3 s the manager is still waiting, and the game is still stopped.
    Frames(30, 0.1);
    EXPECT_EQ(ShownOfferId(), "stuck");
    EXPECT_EQ(engine::Time::timeScale(), 0);
    // 2.5 s more make 5.5 s, by which the time-out has passed. Game time stands at 0 throughout,
    // so the wait has to be counted in real time.
    Frames(25, 0.1);
    // The stuck offer ends like any other: it reports its event and the next one in the queue
    // follows.
    EXPECT_EQ(ShownOfferId(), "a");
    EXPECT_EQ(finishedEvents.size(), 1u);
    EXPECT_TRUE(log.ContainsError("did not report its hide"));
    Action().Report(0, 0);
    Frame();
    EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(OffersManagerTest, SessionsAndTheVipStatusGoToTheHistory) {
    OffersManager& offers = MakeManager();
    offers.ApplicationManager_SessionStart();
    EXPECT_EQ(offers.GetDatabase()->CurrentSessionId(), 1);
    offers.SetVipStatus(PlayerEntities::AdvancedSubscriptionState::Valid, true);
    // Two calls with the same state, differing in the flag, leave a single purchase in the
    // history.
    offers.SetVipStatus(PlayerEntities::AdvancedSubscriptionState::Valid, false);
    offers.ApplicationManager_SessionEnd();
    EXPECT_EQ(offers.GetDatabase()->GetDatabaseStatistic()->Purchases, 1);
    EXPECT_EQ(offers.GetDatabase()->GetDatabaseStatistic()->Sessions, 1);
    // A history with nothing but this one session gives -1, as if there were none.
    EXPECT_EQ(offers.GetDaysFromLastActivity(), -1);
    // Light mode keeps no history.
    Restart();
    player = nullptr;
    OffersManager& light = MakeManager(OffersMode::Light);
    // Without a database there is nothing to clean either, so CleanUp below reports false.
    EXPECT_EQ(light.GetDatabase(), nullptr);
    EXPECT_FALSE(light.CleanUp(0, 0));
}

TEST_F(OffersManagerTest, AdProvidersGetTheirPlacementsAndFollowTheConfiguration) {
    OffersManager& offers = MakeManager();
    // AdMob gets the placements of "rewarded" and "interstitial", in the order of the pool. Helium
    // gets those of "rewarded" and "helium_only".
    ASSERT_EQ(adMob->placements.size(), 2u);
    EXPECT_EQ(adMob->placements[0].Name, "a_rewarded");
    EXPECT_EQ(adMob->placements[0].AdType, "RewardedVideo");
    EXPECT_EQ(helium->placements.size(), 2u);
    EXPECT_EQ(offers.AdProvidersWithoutTimeFilters().size(), 2u);
    offers.BlockAd(true);
    // The block is passed on to the network and also keeps ad offers from being available.
    EXPECT_TRUE(adMob->blocked);
    EXPECT_FALSE(offers.CanShowOffer(ScenarioLocation::FreeBingoChips));
    offers.BlockAd(false);
    offers.SetTags(offerTags.get());
    // New tags are sent to the existing providers as an update, so they need not be created again.
    EXPECT_EQ(adMob->calls.back(), "UpdatePlacements 2");
    LocalTagConfigProvider noAds(R"({"od_oplconfig": ["a"], "itm_a": {}})");
    offers.SetTags(&noAds);
    // This configuration has an offer but no ad data. The provider is still told, so that it does
    // not keep the old placements.
    EXPECT_EQ(adMob->calls.back(), "UpdatePlacements none");
    offers.UpdateConsent(GDPRData{}, true);
    EXPECT_EQ(helium->calls.back(), "UpdateConsent 1");
}

TEST_F(OffersManagerTest, TheLastAdThatEndedTheGameIsReportedOnce) {
    int removed = 0;
    // The hooks are replaced before the manager is made, because the report is sent while it
    // starts.
    OffersManager::GetPlugins().getLastAdInfoWithProblem = [] {
        return std::optional<AdInfo>(AdInfo{"AdMob", "a_rewarded", "RewardedVideo", "Adapter", "r-1"});
    };
    OffersManager::GetPlugins().removeLastAdState = [&] { ++removed; };
    MakeManager();
    EXPECT_EQ(Count("ad_problem_adv"), 1);
    // The stored state is removed once it has been reported, so the next launch does not report
    // the same ad again.
    EXPECT_EQ(removed, 1);
}

}  // namespace
