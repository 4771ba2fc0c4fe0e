#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Time.h"
#include "engine/ui/Input.h"
#include "engine/ui/UISystem.h"
#include "services/ads/ChartboostMediation.h"
#include "services/ads/GoogleMobileAds.h"
#include "support/WorldFixture.h"

namespace {

namespace gads = services::googleads;
namespace cb = services::chartboost;

// What the libraries called back with, from whichever thread, in order.
class Calls {
public:
    void Add(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
        // The flag only ever goes up: Take does not clear it, so one check at the end of a test
        // covers every Add before it. A callback that adds nothing, such as a successful load in
        // LoadRewarded, is not covered.
        if (std::this_thread::get_id() == mainThread) onMainThread = true;
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        // Swapping in an empty list under the same lock puts a concurrent Add either in this batch
        // or in the next, never in neither.
        return std::exchange(calls, {});
    }
    bool onMainThread = false;

private:
    std::mutex mutex;
    std::vector<std::string> calls;
    // Taken when the fixture is constructed, which GoogleTest does on the thread that then runs
    // the test body.
    std::thread::id mainThread = std::this_thread::get_id();
};

class AdNetworkTest : public WorldTest {
protected:
    AdNetworkTest() {
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        gads::MobileAds::Reset();
        cb::ChartboostMediation::Reset();
    }
    // This body runs before the members and the base are destroyed, so the libraries are reset
    // while the log their callbacks write to still exists. Reachability is put back whatever the
    // test left it at.
    ~AdNetworkTest() override {
        gads::MobileAds::Reset();
        cb::ChartboostMediation::Reset();
        engine::Application::State().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    }

    services::AdNetwork& AdMob() { return gads::MobileAds::StandIn(); }
    services::AdNetwork& Chartboost() { return cb::ChartboostMediation::StandIn(); }

    // Turns the asynchronous load into a plain call: the ad on success, or null with "load error
    // <code>" in the log.
    std::shared_ptr<gads::RewardedAd> LoadRewarded(const std::string& unit = "rewarded_unit") {
        std::shared_ptr<gads::RewardedAd> loaded;
        std::mutex m;
        gads::RewardedAd::Load(unit, {}, [&](std::shared_ptr<gads::RewardedAd> ad, std::optional<gads::AdError> error) {
            std::lock_guard lock(m);
            loaded = ad;
            if (error) calls.Add("load error " + std::to_string(error->Code));
        });
        // The callback holds references to the locals above, so it has to have run before this
        // function returns. Settling here also makes the result ready to read.
        AdMob().Settle();
        std::lock_guard lock(m);
        return loaded;
    }

    // Call this before Show, or the first notices go unrecorded. The handlers capture the fixture.
    // Paid values are in millionths of the currency unit, so "paid 12500 USD" means 0.0125
    // dollars.
    void Listen(gads::FullScreenAd& ad) {
        ad.SetOnAdFullScreenContentOpened([this] { calls.Add("opened"); });
        ad.SetOnAdImpressionRecorded([this] { calls.Add("impression"); });
        ad.SetOnAdPaid([this](const gads::AdValue& v) { calls.Add("paid " + std::to_string(v.Value) + " " + v.CurrencyCode); });
        ad.SetOnAdFullScreenContentClosed([this] { calls.Add("closed"); });
        ad.SetOnAdFullScreenContentFailed([this](const gads::AdError& e) { calls.Add("failed " + std::to_string(e.Code)); });
    }

    // Frames of real time for the overlay; the library's notices are then all delivered.
    void Run(double seconds) {
        // The frame comes first because it moves the overlay on and raises the notices; settling
        // then delivers them before the caller's next Take.
        Frame(seconds);
        AdMob().Settle();
        Chartboost().Settle();
    }

    void TapClose() {
        services::AdOverlay* overlay = services::AdOverlay::Showing();
        // A fatal failure here leaves only this helper. The calling test carries on and fails at
        // its own check for the close notice.
        ASSERT_NE(overlay, nullptr);
        auto* widget = overlay->CloseButton()->gameObject().GetComponent<engine::UIWidget>();
        // The tap goes in at screen coordinates, so it passes through the ordinary input path and
        // needs the button to be where the player would see it. The zero-length frame after it
        // processes the tap.
        engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(widget->worldCenter()));
        Run(0);
    }

    Calls calls;
};

TEST_F(AdNetworkTest, LoadsAnswerOnTheLibrarysThreadWithTheirErrors) {
    ASSERT_NE(LoadRewarded(), nullptr);
    EXPECT_TRUE(calls.Take().empty());

    struct Case {
        const char* name;
        services::AdLoadScript script;
        bool offline;
        int code;
    };
    services::AdLoadScript noFill;
    noFill.fail = true;
    services::AdLoadScript silent;
    silent.timeout = true;
    const Case cases[] = {
        {"no fill", noFill, false, gads::ErrorCode::NO_FILL},
        {"silent network", silent, false, gads::ErrorCode::TIMEOUT},
        {"offline", {}, true, gads::ErrorCode::NETWORK_ERROR},
    };
    // With no time allowed, the silent network case gives its TIMEOUT answer at once instead of
    // holding up the test.
    AdMob().SetLoadTimeoutSeconds(0);
    for (const Case& c : cases) {
        AdMob().ScriptNextLoad(c.script);
        // Set for each case, online or offline, so that no case inherits the network state of the
        // one before.
        engine::Application::State().internetReachability =
            c.offline ? engine::NetworkReachability::NotReachable : engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        EXPECT_EQ(LoadRewarded(), nullptr) << c.name;
        EXPECT_EQ(calls.Take(), std::vector<std::string>{"load error " + std::to_string(c.code)}) << c.name;
    }
    // Back online before the empty unit id is tried, so that the error can only come from the
    // request and not from the network.
    engine::Application::State().internetReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    EXPECT_EQ(LoadRewarded(""), nullptr);
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"load error " + std::to_string(gads::ErrorCode::INVALID_REQUEST)});
    EXPECT_FALSE(calls.onMainThread);
}

TEST_F(AdNetworkTest, AHeldLoadAnswersOnlyWhenReleased) {
    services::AdLoadScript held;
    held.hold = true;
    held.filledBy = "com.google.ads.mediation.applovin.AppLovinMediationAdapter";
    AdMob().ScriptNextLoad(held);
    std::shared_ptr<gads::InterstitialAd> loaded;
    std::mutex m;
    gads::InterstitialAd::Load("inter", {}, [&](std::shared_ptr<gads::InterstitialAd> ad, std::optional<gads::AdError>) {
        std::lock_guard lock(m);
        loaded = ad;
    });
    // Settle returns even though the load is still held, and the callback has not run. The same
    // call after ReleaseHeld does deliver it.
    AdMob().Settle();
    {
        std::lock_guard lock(m);
        EXPECT_EQ(loaded, nullptr);
    }
    AdMob().ReleaseHeld();
    AdMob().Settle();
    std::lock_guard lock(m);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetResponseInfo().GetMediationAdapterClassName(), held.filledBy);
    EXPECT_FALSE(loaded->GetResponseInfo().GetResponseId().empty());
}

TEST_F(AdNetworkTest, ARewardedVideoRunsInRealTimeOverTheGameAndRewardsAtItsEnd) {
    auto ad = LoadRewarded();
    ASSERT_NE(ad, nullptr);
    Listen(*ad);
    engine::Time::SetTimeScale(0);  // frozen behind an offer: the ad runs on regardless
    ad->Show([this](const gads::Reward&) { calls.Add("reward"); });
    // Showing uses the ad up at once, before a single frame has been drawn.
    EXPECT_FALSE(ad->CanShowAd());
    ASSERT_NE(services::AdOverlay::Showing(), nullptr);
    Run(0);
    Run(0);  // the first drawn frame is the impression
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"opened", "impression", "paid 12500 USD"}));
    // The reward falls between 4.5 and 5.1 seconds of running time: nothing is logged after 4.5,
    // and 0.6 more brings it.
    Run(4.5);
    EXPECT_TRUE(calls.Take().empty());
    Run(0.6);
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"reward"});
    TapClose();
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"closed"});
    // The overlay is looked for only after one further frame, once the closed notice has already
    // arrived.
    Frame();
    EXPECT_EQ(services::AdOverlay::Showing(), nullptr);
    engine::Time::SetTimeScale(1);

    // An ad object can be shown once. The second Show reports AD_REUSED through the failure
    // handler that Listen attached earlier, and opens nothing.
    ad->Show(nullptr);
    Run(0);
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"failed " + std::to_string(gads::ErrorCode::AD_REUSED)});
}

TEST_F(AdNetworkTest, ScriptedEndingsAndFailures) {
    struct Case {
        const char* name;
        services::AdShowScript script;
        std::vector<std::string> calls;
    };
    services::AdShowScript early;
    early.ending = services::AdShowScript::Ending::ClosedEarly;
    early.paid = false;
    services::AdShowScript watched;
    watched.ending = services::AdShowScript::Ending::WatchedThenClosed;
    watched.valueMicros = 1500000;
    // Copied from the watched case with one setting changed, so the two expected lists differ only
    // by the missing "reward".
    services::AdShowScript broken = watched;
    broken.withholdReward = true;
    services::AdShowScript fails;
    fails.fail = true;
    const Case cases[] = {
        {"closed early", early, {"opened", "impression", "closed"}},
        {"watched", watched, {"opened", "impression", "paid 1500000 USD", "reward", "closed"}},
        {"no reward notice", broken, {"opened", "impression", "paid 1500000 USD", "closed"}},
        {"cannot show", fails, {"failed " + std::to_string(gads::ErrorCode::APP_NOT_FOREGROUND)}},
    };
    for (const Case& c : cases) {
        auto ad = LoadRewarded();
        ASSERT_NE(ad, nullptr);
        Listen(*ad);
        AdMob().ScriptNextShow(c.script);
        ad->Show([this](const gads::Reward&) { calls.Add("reward"); });
        // Four frames of 2 seconds make 8, enough for the video to finish. The script closes the
        // ad itself, so no tap is needed.
        for (int i = 0; i < 4; ++i) Run(2);
        EXPECT_EQ(calls.Take(), c.calls) << c.name;
        EXPECT_EQ(services::AdOverlay::Showing(), nullptr) << c.name;
    }
}

TEST_F(AdNetworkTest, AnInterstitialOffersItsCloseButtonOnceItHasRun) {
    std::shared_ptr<gads::InterstitialAd> ad;
    gads::InterstitialAd::Load("inter", {}, [&](std::shared_ptr<gads::InterstitialAd> a, std::optional<gads::AdError>) { ad = a; });
    AdMob().Settle();
    ASSERT_NE(ad, nullptr);
    Listen(*ad);
    ad->Show();
    Run(0);
    Run(1);
    services::AdOverlay* overlay = services::AdOverlay::Showing();
    ASSERT_NE(overlay, nullptr);
    // Hidden after 1 second of running, visible after 3.5. The button object exists throughout and
    // is merely inactive at first.
    EXPECT_FALSE(overlay->CloseButton()->gameObject().activeSelf());
    Run(2.5);
    EXPECT_TRUE(overlay->CloseButton()->gameObject().activeSelf());
    // Drops the opening notices, so that the next Take shows only what the tap caused.
    calls.Take();
    TapClose();
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"closed"});
}

TEST_F(AdNetworkTest, TheMediationAdaptersKeepTheConsentTheyAreGiven) {
    gads::mediation::AppLovin::SetHasUserConsent(true);
    gads::mediation::LiftoffMonetize::UpdateConsentStatus(false, "v2.0.0");
    gads::mediation::Chartboost::AddDataUseConsent(gads::mediation::Chartboost::CCPADataUseConsent::OptOutSale);
    gads::mediation::UnityAds::SetMetaData("privacy", "consent", true);
    gads::MediationConsent consent = gads::MobileAds::Consent();
    EXPECT_EQ(consent.appLovinHasUserConsent, true);
    EXPECT_EQ(consent.liftoffGdprConsent, false);
    EXPECT_EQ(consent.liftoffGdprConsentVersion, "v2.0.0");
    EXPECT_EQ(consent.chartboostCcpa, 0);
    // The category and key are joined with a dot, and the boolean is kept as text.
    EXPECT_EQ(consent.unityAdsMetaData.at("privacy.consent"), "true");
    // One for each adapter call above. The count is exact because the fixture's constructor reset
    // the library.
    EXPECT_EQ(consent.calls, 4);
}

TEST_F(AdNetworkTest, ChartboostMediationStartsLoadsShowsAndExpires) {
    cb::ChartboostMediation::SetDidStart([this](const std::string& error) { calls.Add("start " + error); });
    cb::ChartboostMediation::SetDidReceiveImpressionLevelRevenueData(
        [this](const std::string& placement, const cb::ChartboostMediation::Json& data) {
            // std::to_string writes six decimals, so 0.0125 becomes "0.012500" and its first six
            // characters are "0.0125".
            calls.Add("ilrd " + placement + " " + data["ilrd"]["network_name"].get<std::string>() + " " +
                      std::to_string(data["ilrd"]["ad_revenue"].get<double>()).substr(0, 6));
        });
    // The load callback refers to this lambda's locals and is finished by the Settle below. The
    // request's own callbacks fire later, after the lambda has returned, so they capture only the
    // fixture.
    auto load = [&](const std::string& placement) {
        std::shared_ptr<cb::IFullscreenAd> ad;
        std::mutex m;
        cb::FullscreenAdLoadRequest request;
        request.PlacementName = placement;
        request.DidReward = [this](cb::IFullscreenAd&) { calls.Add("reward"); };
        request.DidClose = [this](cb::IFullscreenAd& a, const std::optional<cb::ChartboostMediationError>&) {
            calls.Add("close " + a.Request().PlacementName);
        };
        request.DidExpire = [this](cb::IFullscreenAd& a) { calls.Add("expired " + a.Request().PlacementName); };
        cb::ChartboostMediation::LoadFullscreenAd(request, [&](const cb::FullscreenAdLoadResult& result) {
            std::lock_guard lock(m);
            ad = result.Ad;
            if (result.Error) calls.Add("load error " + result.Error->Code);
        });
        Chartboost().Settle();
        std::lock_guard lock(m);
        return ad;
    };

    EXPECT_EQ(load("rewarded_main"), nullptr);
    EXPECT_EQ(calls.Take(), std::vector<std::string>{std::string("load error ") + cb::ErrorCodes::NOT_STARTED});

    cb::ChartboostMediation::StartWithOptions("", "");
    Chartboost().Settle();
    auto started = calls.Take();
    ASSERT_EQ(started.size(), 1u);
    // The notice is searched for the code rather than compared whole, as other text may surround
    // it. A successful start reports an empty error, which logs as "start " with nothing after it.
    EXPECT_NE(started[0].find(cb::ErrorCodes::INVALID_CREDENTIALS), std::string::npos);
    cb::ChartboostMediation::StartWithOptions("app", "signature");
    Chartboost().Settle();
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"start "});

    auto ad = load("rewarded_main");
    ASSERT_NE(ad, nullptr);
    // Starts as a word no result produces, so a Show callback that never ran can be told from one
    // that reported success with an empty string.
    std::string showError = "none";
    ad->Show([&](const cb::AdShowResult& result) { showError = result.Error ? result.Error->Code : ""; });
    Run(0);
    Run(0);
    EXPECT_EQ(showError, "");
    Run(5.1);
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"ilrd rewarded_main chartboost 0.0125", "reward"}));
    TapClose();
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"close rewarded_main"});

    auto waiting = load("inter_main");
    ASSERT_NE(waiting, nullptr);
    // Returns how many ads it expired, here the one loaded just above. The test still holds the
    // pointer afterwards, but the ad no longer counts as valid.
    EXPECT_EQ(cb::ChartboostMediation::ExpireAds("inter_main"), 1);
    Chartboost().Settle();
    EXPECT_EQ(calls.Take(), std::vector<std::string>{"expired inter_main"});
    EXPECT_FALSE(waiting->IsValid());
}

}  // namespace

// A game may end while a load is still on the library's thread: its answer comes later, and the line
// it logs goes to the folder of the game that asked, without reading the game that is gone.
TEST(AdNetworkWithoutGameTest, ALoadAnsweredAfterTheGameEndedLogsToTheGamesFolder) {
    gads::MobileAds::Reset();
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("bingo-ads-ended-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    engine::WorldOptions options;
    options.clock = std::make_unique<engine::ManualClock>();
    auto world = std::make_unique<engine::World>(std::move(options));
    world->SetDataPath(folder.string());
    services::AdLoadScript held;
    held.hold = true;
    services::AdNetwork& network = gads::MobileAds::StandIn();
    network.ScriptNextLoad(held);
    // Atomic because the callback may set it from the library's thread while this one goes on.
    std::atomic<bool> answered{false};
    gads::InterstitialAd::Load("inter", {}, [&](std::shared_ptr<gads::InterstitialAd>, std::optional<gads::AdError>) {
        answered = true;
    });
    // The order matters: the load is asked for while the world exists, the world is destroyed, and
    // only then is the answer released.
    world.reset();
    network.ReleaseHeld();
    network.Settle();
    EXPECT_TRUE(answered);
    // Read only after Settle, when the answer has been given and its line logged.
    std::ifstream log(folder / "admob.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" done"), std::string::npos) << text;
    // No fixture does this here, so the test resets the library itself and then removes its
    // folder.
    gads::MobileAds::Reset();
    std::filesystem::remove_all(folder);
}
