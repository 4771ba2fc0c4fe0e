/*
 * Runs the AdMob and Chartboost Mediation providers, the interval filter and the adapter-name
 * lookup against scripted ad services. A test scripts how the next load or show will end, starts a
 * provider, then calls Pump to move the queue and the clock forward. Results are read back from
 * the services' load counters, the queue's recorded names, and the fixture's closed and revenue
 * lists. A script applies to the next load or show, so it must be set before the call that
 * triggers it; for a first load, that is before the provider starts. An entry in closed reads
 * paid/terminated: "1/0" is a paid ad seen through, "0/1" a show that earned nothing.
 */
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "analytics/AnrManager.h"
#include "backend/ManualTimeProvider.h"
#include "core/config/LocalTagConfigProvider.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "monetization/AdMobManager.h"
#include "monetization/AdProviderWithTimeFilter.h"
#include "monetization/AdTimer.h"
#include "monetization/HeliumManager.h"

namespace {

using namespace ads_test;
namespace gads = services::googleads;
namespace cb = services::chartboost;

// A provider that can always show; it counts what it is asked.
class AlwaysReady : public AdProviderBase {
public:
    using AdProviderBase::AdProviderBase;
    // Raised only by ShowInterstitialInternal, so it tells whether a show asked of a wrapper
    // really came through to this provider.
    int interstitials = 0;
    std::string GetPlacementState(const std::string&, bool) override { return ""; }
    AdInfo GetAdState(const std::string& placement, const std::string& type) override { return {"Test", placement, type, "", ""}; }

protected:
    void ConfirmConsent(const GDPRData&, bool) override {}
    void ShowInterstitialInternal(const std::string&) override { ++interstitials; }
    void ShowRewardedInternal(const std::string&) override {}
    void LoadInterstitial(const std::string&) override {}
    void LoadRewarded(const std::string&) override {}
    void DestroyRewarded(const std::string&) override {}
    void DestroyInterstitial(const std::string&) override {}
};

// Holds the start-up sequence the tests share. Each test still scripts the services itself and
// pumps further when it needs finished loads.
class AdProvidersTest : public AdsTest {
protected:
    // The close listener is attached before Initialize, so no close can be missed. The single Pump
    // is enough for a first load to go out and even to fail, which is why a script for that load
    // has to be set before this call. With the lane open, a test that needs every placement loaded
    // pumps again afterwards. A null anr means no watchdog holds ads back.
    std::shared_ptr<AdMobManager> StartAdMob(std::vector<PlacementData> placements, AnrManager* anr = nullptr) {
        auto provider = std::make_shared<AdMobManager>(host, anr, queue.get());
        ListenClosed(*provider);
        provider->Initialize(placements, GDPRData{}, false);
        Pump();
        return provider;
    }
    // Same order as StartAdMob, but without a watchdog. This provider names its queue jobs
    // "Helium..." while its state messages and log lines say "ChartboostMediation", so the
    // expectations below use both names.
    std::shared_ptr<HeliumManager> StartHelium(std::vector<PlacementData> placements) {
        auto provider = std::make_shared<HeliumManager>(host, nullptr, queue.get());
        ListenClosed(*provider);
        provider->Initialize(placements, GDPRData{}, false);
        Pump();
        return provider;
    }
    // Returned by value, so a result kept by a test is a snapshot that later consent updates do
    // not alter.
    gads::MediationConsent Consent() { return gads::MobileAds::Consent(); }
};

// The limit is 2 minutes, or 120 seconds of game time. The steps add 90, then 60 at time scale 0,
// then 30: only 90 + 30 = 120 count. Were the frozen 60 counted too, the second check would
// already stand at 150 seconds and allow the ad.
TEST_F(AdProvidersTest, TheIntervalHoldsBetweenInterstitialsInGameTime) {
    LocalTagConfigProvider tags(R"({"min_interstitial_interval_minutes": 2})");
    auto timer = std::make_shared<AdTimer>(tags, "min_interstitial_interval_minutes");
    auto provider = std::make_shared<AlwaysReady>(host, nullptr, nullptr);
    AdProviderWithTimeFilter filtered(provider, timer);
    EXPECT_TRUE(filtered.CanShowInterstitial("inter"));  // the first one at once
    filtered.ShowInterstitial("inter");
    EXPECT_EQ(provider->interstitials, 1);
    world->Step(90);
    EXPECT_FALSE(filtered.CanShowInterstitial("inter"));
    EXPECT_TRUE(filtered.CanShowRewarded("rew"));  // rewarded videos are not filtered
    engine::Time::SetTimeScale(0);                 // frozen behind an offer: the interval stands still
    world->Step(60);
    EXPECT_FALSE(filtered.CanShowInterstitial("inter"));
    // Time has to run again before the last step, or its 30 seconds would not count and the
    // interval would stay at 90.
    engine::Time::SetTimeScale(1);
    world->Step(30);
    EXPECT_TRUE(filtered.CanShowInterstitial("inter"));

    // The tag loses its value and the change notice is raised by hand, after the new value is in
    // place. The limit then drops to 0, so an interstitial is allowed straight after another one.
    tags.SetObjectByTag("min_interstitial_interval_minutes", Json());
    tags.Changed().Invoke();
    filtered.ShowInterstitial("inter");
    EXPECT_EQ(timer->MinIntervalBetweenAdSeconds(), 0);
    EXPECT_TRUE(filtered.CanShowInterstitial("inter"));
}

TEST_F(AdProvidersTest, AnIntervalOutOfRangeIsLoggedAndLimitsNothing) {
    // The values are pasted into the JSON text as they stand. NaN and Infinity carry their own
    // quotes because JSON has no number literal for either, so they arrive as strings.
    for (const char* value : {"-2", "\"NaN\"", "\"Infinity\"", "5256001", "9.2e18"}) {
        SCOPED_TRACE(value);
        LocalTagConfigProvider tags(std::string(R"({"min_interstitial_interval_minutes": )") + value + "}");
        // Opened before the timer is built, so that an error logged by the constructor is caught
        // as well.
        engine::LogCapture log;
        AdTimer timer(tags, "min_interstitial_interval_minutes");
        EXPECT_EQ(timer.MinIntervalBetweenAdSeconds(), 0);
        EXPECT_TRUE(timer.CanShowAd());
        EXPECT_TRUE(log.ContainsError("[TAG_CONFIG] The tag configuration's \"min_interstitial_interval_minutes\""));
    }
}

TEST_F(AdProvidersTest, AdMobStartsAndLoadsEveryPlacementThroughTheAdLane) {
    // Blocked before the start, so the requests can be seen waiting in the queue before any of
    // them reaches the service. Three placements give two jobs: the banner gets none.
    queue->SetIsAdBlocked(true);
    auto provider = StartAdMob(
        Placements({{"inter_main", "Interstitial"}, {"rewarded_main", "RewardedVideo"}, {"banner", "Banner"}}));
    EXPECT_TRUE(provider->IsInitialized());
    // Queued in the low-priority lane, which is blocked: nothing reaches the service yet.
    EXPECT_EQ(queue->names, (std::vector<std::string>{"AdMobInterstitial", "AdmobRewarded"}));
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), 0);
    EXPECT_FALSE(provider->CanShowRewarded("rewarded_main"));
    EXPECT_EQ(provider->StateMassage(), "AdMob: has Rewarded false");
    queue->SetIsAdBlocked(false);
    Pump(12);
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), 2);
    EXPECT_TRUE(provider->CanShowInterstitial("inter_main"));
    EXPECT_TRUE(provider->CanShowRewarded("rewarded_main"));
    EXPECT_TRUE(provider->LoadingAds().empty());
    // rfind with position 0 can match only at the very start, so this is a "begins with" check
    // that leaves the rest of the text open.
    EXPECT_EQ(provider->GetPlacementState("rewarded_main", true).rfind("IsLoaded True com.google.ads.mediation.admob", 0), 0u);
    AdInfo info = provider->GetAdState("rewarded_main", "RewardedVideo");
    EXPECT_EQ(info.Provider, "AdMob");
    EXPECT_FALSE(info.ResponseId.empty());
    EXPECT_EQ(info.Adapter, gads::MobileAds::OWN_ADAPTER);
}

// The second figure of closed is 0 only when the video was watched and the reward notice came.
// Watching to the end with the notice withheld gives "1/1", the same as closing early. The cases
// form a chain: each one shows the ad that was loaded to replace the one before it.
TEST_F(AdProvidersTest, ARewardedVideoCountsAsWatchedOnlyWithItsRewardNotice) {
    struct Case {
        const char* name;
        services::AdShowScript::Ending ending;
        bool withhold;
        const char* closedAs;
        const char* revenue;
    };
    // Only the first ad was filled through another network's adapter; the reloads are AdMob's own.
    const Case cases[] = {
        {"watched", services::AdShowScript::Ending::WatchedThenClosed, false, "1/0", "chartboost 1 1.5000 USD"},
        {"cut short", services::AdShowScript::Ending::ClosedEarly, false, "1/1", "admob 1 1.5000 USD"},
        {"no reward notice", services::AdShowScript::Ending::WatchedThenClosed, true, "1/1", "admob 1 1.5000 USD"},
    };
    services::AdLoadScript filledByChartboost;
    filledByChartboost.filledBy = "com.google.ads.mediation.chartboost.ChartboostMediationAdapter";
    // Set before the start because the start itself sends the first load. The script is used up by
    // that load, so the later cases report "admob".
    gads::MobileAds::StandIn().ScriptNextLoad(filledByChartboost);
    auto provider = StartAdMob(Placements({{"rewarded_main", "RewardedVideo"}}));
    for (const Case& c : cases) {
        // Both lists only grow, so they are emptied for each case; the comparisons below expect
        // exactly one entry.
        closed.clear();
        reports->revenue.clear();
        ASSERT_TRUE(provider->CanShowRewarded("rewarded_main")) << c.name;
        services::AdShowScript script;
        script.ending = c.ending;
        script.withholdReward = c.withhold;
        // The value is in millionths: 1500000 is reported as 1.5000.
        script.valueMicros = 1500000;
        gads::MobileAds::StandIn().ScriptNextShow(script);
        // Read before the show, so the one extra load found afterwards can only be the
        // replacement.
        int loads = gads::MobileAds::StandIn().LoadsRequested();
        provider->ShowRewardedVideo("rewarded_main");
        EXPECT_TRUE(AudioManager::Paused()) << c.name;
        // Twelve steps of one second let the ad play to its scripted ending. The sound, checked
        // just before without any pumping, is paused from the moment the show is called.
        Pump(12, 1.0);
        EXPECT_EQ(closed, std::vector<std::string>{c.closedAs}) << c.name;
        EXPECT_FALSE(AudioManager::Paused()) << c.name;
        // The used ad is replaced by a fresh one.
        EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), loads + 1) << c.name;
        Pump(12);
        EXPECT_EQ(reports->revenue, std::vector<std::string>{c.revenue}) << c.name;
    }
}

// No Pump stands between a show and its check, so the close has to be reported inside the call
// itself. Code waiting for the close therefore gets an answer even when no ad appears, and the
// sound is not left paused.
TEST_F(AdProvidersTest, AShowThatCannotHappenClosesTerminatedBeforeTheCallReturns) {
    auto provider = StartAdMob(Placements({{"rewarded_main", "RewardedVideo"}, {"inter_main", "Interstitial"}}));
    provider->SetAdBlocked(true);
    EXPECT_FALSE(provider->CanShowRewarded("rewarded_main"));
    provider->ShowRewardedVideo("rewarded_main");
    EXPECT_EQ(closed, std::vector<std::string>{"0/1"});
    provider->ShowInterstitial("other_placement");
    EXPECT_EQ(closed, (std::vector<std::string>{"0/1", "0/1"}));
    EXPECT_FALSE(AudioManager::Paused());
    EXPECT_EQ(gads::MobileAds::StandIn().AdsShown(), 0);
}

TEST_F(AdProvidersTest, TheWatchdogsPauseStopsShowsAndLoadsAndItsEndReloadsEverything) {
    ManualTimeProvider clock(engine::DateTime(2024, 7, 3, 12, 0, 0, engine::DateTimeKind::Utc));
    ANRConfig config;
    // One freeze is enough to stop ads, so the single event registered below starts the pause. The
    // manual clock is not moved in this test, so the pause cannot end through time passing.
    config.ANRsToStopAdCount = 1;
    AnrManager anr(nullptr, clock, host, config, ApplicationMode::Full);
    services::BugsnagEvent freeze;
    freeze.Errors.push_back({"ANR", "frozen", {}});
    anr.OnErrorRegistered(freeze);
    ASSERT_FALSE(anr.CanShowAd());
    // The watchdog is passed as a raw pointer. It is declared before the provider, so it is
    // destroyed after this handle to the provider is released.
    auto provider = StartAdMob(Placements({{"rewarded_main", "RewardedVideo"}, {"inter_main", "Interstitial"}}), &anr);
    EXPECT_TRUE(provider->IsInitialized());
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), 0);
    EXPECT_FALSE(provider->CanShowRewarded("rewarded_main"));
    config.StopAdFeatureEnabled = false;
    // Lifting the pause is enough to start the loads: the test asks for none, yet both placements
    // go from 0 requests to 2.
    anr.UpdateConfig(config);  // ads allowed again
    Pump(16);
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), 2);
    EXPECT_TRUE(provider->CanShowRewarded("rewarded_main"));
    EXPECT_TRUE(provider->CanShowInterstitial("inter_main"));
}

TEST_F(AdProvidersTest, AFailedLoadTriesAgainAfterAMinuteOnlineAndAtOnceWhenTheNetworkReturns) {
    services::AdLoadScript noFill;
    noFill.fail = true;
    gads::MobileAds::StandIn().ScriptNextLoad(noFill);
    auto provider = StartAdMob(Placements({{"rewarded_main", "RewardedVideo"}}));
    EXPECT_EQ(provider->StateMassage(), "AdMob: RewardedVideo_OnAdFailedToLoad");
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), 1);
    // Two steps of 29.5 seconds make 59, just short of the minute, so there is still one request.
    // The ten steps of 0.2 that follow add 2 seconds, pass the minute and bring the second.
    Pump(2, 59.0 / 2);
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), 1);
    Pump(10, 0.2);
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), 2);
    EXPECT_TRUE(provider->CanShowRewarded("rewarded_main"));

    // Offline, the load fails at once and waits for the network, not for the minute.
    provider->ShowRewardedVideo("rewarded_main");
    // The network goes down before the ad is closed, because closing is what starts the
    // replacement load, and that load has to meet the missing network.
    engine::Application::State().internetReachability = engine::NetworkReachability::NotReachable;
    gads::MobileAds::StandIn().CloseShowingAd();
    Pump(12);
    // Counted after pumping, so anything the close set off is already included and the next check
    // sees only new requests.
    int loads = gads::MobileAds::StandIn().LoadsRequested();
    Pump(12, 0.5);
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), loads);
    engine::Application::State().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    Pump(12);
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), loads + 1);
    EXPECT_TRUE(provider->CanShowRewarded("rewarded_main"));
}

TEST_F(AdProvidersTest, ASilentNetworkTimesOutAndTheAdLaneGoesOn) {
    // With a limit of 0 a silent load expires without a long wait. The script falls on the
    // interstitial, which is queued first; if its silence held the lane, the rewarded video behind
    // it would never become ready.
    gads::MobileAds::StandIn().SetLoadTimeoutSeconds(0);
    services::AdLoadScript silent;
    silent.timeout = true;
    gads::MobileAds::StandIn().ScriptNextLoad(silent);
    auto provider = StartAdMob(Placements({{"inter_main", "Interstitial"}, {"rewarded_main", "RewardedVideo"}}));
    Pump(12);
    EXPECT_FALSE(provider->CanShowInterstitial("inter_main"));
    EXPECT_TRUE(provider->CanShowRewarded("rewarded_main"));
}

// Going from a, b to b, c costs exactly one load: b keeps the ad it has, c needs one, and a can no
// longer be shown although its ad was ready.
TEST_F(AdProvidersTest, NewPlacementsLoadAndDroppedOnesLoseTheirAds) {
    auto provider = StartAdMob(Placements({{"a", "RewardedVideo"}, {"b", "RewardedVideo"}}));
    Pump(12);
    ASSERT_TRUE(provider->CanShowRewarded("a"));
    ASSERT_TRUE(provider->CanShowRewarded("b"));
    auto next = Placements({{"b", "RewardedVideo"}, {"c", "RewardedVideo"}});
    int loads = gads::MobileAds::StandIn().LoadsRequested();
    provider->UpdatePlacements(&next);
    Pump(12);
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), loads + 1);
    EXPECT_FALSE(provider->CanShowRewarded("a"));
    EXPECT_TRUE(provider->CanShowRewarded("b"));
    EXPECT_TRUE(provider->CanShowRewarded("c"));
}

TEST_F(AdProvidersTest, ConsentReachesTheFourAdaptersAndACriticalChangeReloads) {
    GDPRData consent;
    consent.GDPRApplies = true;
    consent.PolicyVersion = 3;
    consent.ApplovinConsent = true;
    consent.ChartboostConsent = true;
    auto provider = std::make_shared<AdMobManager>(host, nullptr, queue.get());
    // The last argument reaches the adapters as the sale opt-out: doNotSell is true for AppLovin,
    // while the matching Liftoff, Chartboost and Unity values are negative. PolicyVersion 3
    // becomes "v3.0.0".
    provider->Initialize(Placements({{"rewarded_main", "RewardedVideo"}}), consent, true);
    Pump(12);
    gads::MediationConsent given = Consent();
    EXPECT_EQ(given.appLovinHasUserConsent, true);
    EXPECT_EQ(given.appLovinDoNotSell, true);
    EXPECT_EQ(given.appLovinAgeRestrictedUser, false);
    EXPECT_EQ(given.liftoffGdprConsent, false);
    EXPECT_EQ(given.liftoffGdprConsentVersion, "v3.0.0");
    EXPECT_EQ(given.liftoffCcpaOptedIn, false);
    EXPECT_EQ(given.chartboostGdpr, 1);
    EXPECT_EQ(given.chartboostCcpa, 0);
    EXPECT_EQ(given.unityAdsMetaData.at("gdpr.consent"), "false");
    EXPECT_EQ(given.unityAdsMetaData.at("privacy.consent"), "false");
    int loads = gads::MobileAds::StandIn().LoadsRequested();

    provider->UpdateConsent(consent, true);  // nothing changed
    EXPECT_EQ(Consent().calls, given.calls);
    consent.LiftoffConsent = true;
    provider->UpdateConsent(consent, true);
    Pump(12);
    // A change sends the whole set of consent calls again, not just the changed adapter's, so the
    // total is twice the first count here and three times after the next change. The ad already
    // loaded is replaced as well, hence one more load each time.
    EXPECT_EQ(Consent().calls, given.calls * 2);
    EXPECT_EQ(Consent().liftoffGdprConsent, true);
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), loads + 1);

    // The engine maker's ad network alone changing its consent is critical too.
    consent.EngineAdsConsent = true;
    provider->UpdateConsent(consent, true);
    Pump(12);
    EXPECT_EQ(Consent().calls, given.calls * 3);
    EXPECT_EQ(Consent().unityAdsMetaData.at("gdpr.consent"), "true");
    EXPECT_EQ(gads::MobileAds::StandIn().LoadsRequested(), loads + 2);
}

// The lookup has two steps, class name to network and network to report text. Letter case does not
// matter, as the CHARTBOOST row shows, and a name that matches no known network falls back to
// "admob".
TEST_F(AdProvidersTest, TheNetworkOfAnAdapterClassName) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "admob"},
        {"com.google.ads.mediation.admob.AdMobAdapter", "admob"},
        {"com.google.ads.mediation.CHARTBOOST.Adapter", "chartboost"},
        {"com.google.ads.mediation.applovin.AppLovinMediationAdapter", "applovin"},
        {"com.google.ads.mediation.vungle.VungleMediationAdapter", "vungle"},
        {"com.google.ads.mediation.meta.MetaAdapter", "facebook"},
        {"com.google.ads.mediation.unityads.UnityAdsMediationAdapter", "unity"},
        {"com.example.SomethingElse", "admob"},
    };
    for (auto [adapter, text] : cases)
        EXPECT_EQ(MediationHelper::GetMonetizationNetwork(
                      MediationHelper::GetAdvertisingNetworkByMediationAdapterClassName(adapter)),
                  text)
            << adapter;
    EXPECT_EQ(MediationHelper::GetAdvertisingNetworkByMediationAdapterClassName("x.Pangle.y"), AdvertisingNetwork::Pangle);
}

TEST_F(AdProvidersTest, ChartboostMediationRetriesQuicklyThreeTimesThenEveryTwoMinutes) {
    services::AdLoadScript noFill;
    noFill.fail = true;
    // Five failures cover every load in this test: the first one, three quick retries and the
    // first slow one.
    for (int i = 0; i < 5; ++i) cb::ChartboostMediation::StandIn().ScriptNextLoad(noFill);
    auto provider = StartHelium(Placements({{"rewarded_main", "RewardedVideo"}}));
    ASSERT_TRUE(provider->IsInitialized());
    EXPECT_EQ(provider->StateMassage().rfind("ChartboostMediation: DidLoadAddError CM_LOAD_FAILURE_NO_FILL", 0), 0u);
    auto loads = [] { return cb::ChartboostMediation::StandIn().LoadsRequested(); };
    EXPECT_EQ(loads(), 1);
    for (int retry = 2; retry <= 4; ++retry) {
        // The long step lets the retry delay run out; the ten short ones give the queue time to
        // carry out the load.
        Pump(1, 2.0);
        Pump(10);
        EXPECT_EQ(loads(), retry);
    }
    EXPECT_EQ(provider->ShortReloadsUsed(), 3);
    // After 119 seconds the fifth load is still not due; 1.5 seconds more passes the two minutes.
    Pump(1, 119);
    Pump(10);
    EXPECT_EQ(loads(), 4);
    Pump(1, 1.5);
    Pump(10);
    EXPECT_EQ(loads(), 5);
    EXPECT_EQ(queue->names.back(), "HeliumRewarded");
}

// Replacement loads are queued as "HeliumRewarded" even though the only placement is an
// interstitial; just the first load carries the interstitial's name. The replacement still makes
// the interstitial showable again, which each later part of the test depends on.
TEST_F(AdProvidersTest, ChartboostMediationClosesFailedShowsAndReloadsExpiredAdsThroughTheRewardedPath) {
    auto provider = StartHelium(Placements({{"inter_main", "Interstitial"}}));
    Pump(12);
    EXPECT_EQ(queue->names, std::vector<std::string>{"HeliumInterstitial"});
    ASSERT_TRUE(provider->CanShowInterstitial("inter_main"));
    EXPECT_EQ(provider->GetPlacementState("inter_main", false), "ReadyToShow true");

    services::AdShowScript fails;
    fails.fail = true;
    cb::ChartboostMediation::StandIn().ScriptNextShow(fails);
    provider->ShowInterstitial("inter_main");
    Pump(12);
    EXPECT_EQ(closed, std::vector<std::string>{"0/1"});
    EXPECT_EQ(queue->names.back(), "HeliumRewarded");

    ASSERT_TRUE(provider->CanShowInterstitial("inter_main"));
    provider->ShowInterstitial("inter_main");
    Pump(6, 1.0);
    // Nothing is scripted to end this show, so the test closes the ad itself; the result confirms
    // that one was on screen.
    EXPECT_TRUE(cb::ChartboostMediation::StandIn().CloseShowingAd());
    Pump(12);
    // Paid, and an interstitial always counts as terminated for this service.
    EXPECT_EQ(closed.back(), "1/1");
    ASSERT_FALSE(reports->revenue.empty());
    EXPECT_EQ(reports->revenue.back(), "chartboost 3 0.0125 USD");

    // Read once the closed ad has been replaced, so the single extra load belongs to the expiry.
    int before = cb::ChartboostMediation::StandIn().LoadsRequested();
    EXPECT_EQ(cb::ChartboostMediation::ExpireAds("inter_main"), 1);
    Pump(12);
    EXPECT_EQ(cb::ChartboostMediation::StandIn().LoadsRequested(), before + 1);
    EXPECT_TRUE(provider->CanShowInterstitial("inter_main"));
}

TEST_F(AdProvidersTest, ChartboostMediationWithoutCredentialsStaysUnstarted) {
    // The settings are replaced before the provider is started, since the start is what reports
    // the credentials error.
    engine::TextResources::SetOverride(HeliumManager::SETTINGS_RESOURCE, R"({"appId": ""})");
    engine::LogCapture log;
    auto provider = StartHelium(Placements({{"rewarded_main", "RewardedVideo"}}));
    EXPECT_FALSE(provider->IsInitialized());
    EXPECT_EQ(provider->StateMassage().rfind("ChartboostMediation: DidStart Error CM_INITIALIZATION_FAILURE_INVALID_CREDENTIALS", 0), 0u);
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors().back().find("[AD_PLUGINS] ChartboostMediation: DidStart Error"), std::string::npos);
    // A provider that failed to start still answers a show with a terminated close, within the
    // call, so the caller is not left waiting.
    provider->ShowRewardedVideo("rewarded_main");
    EXPECT_EQ(closed, std::vector<std::string>{"0/1"});
}

}  // namespace
