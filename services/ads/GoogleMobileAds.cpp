/*
 * Loads and shows full-screen ads through one process-wide Library object, which adds a consent
 * record to what AdNetwork does. A load goes through LoadAd to RunLoad, and a filled one ends with
 * a new ad handed to the caller's callback. Showing that ad marks it as used and gives Present a
 * set of notices, which look up the ad's handlers when they fire. Each ad guards its handlers and
 * flags with its own mutex, while the consent record has a separate one in Library.
 */
#include "services/ads/GoogleMobileAds.h"

#include <atomic>
#include <random>

namespace services::googleads {

namespace {

// The using lines make these AdNetwork members public, so the functions and ad classes below can
// reach them through Lib().
class Library : public AdNetwork {
public:
    // The codes and texts for a timeout and a network error are fixed here; those for no fill, a
    // failed start and a failed show go with each RunLoad, RunStart and Present.
    Library() : AdNetwork("AdMob", "admob.log", ErrorCode::TIMEOUT, "Timeout.", ErrorCode::NETWORK_ERROR, "Network error.") {}
    using AdNetwork::Log;
    using AdNetwork::Notify;
    using AdNetwork::Present;
    using AdNetwork::RunLoad;
    using AdNetwork::RunStart;

    std::mutex consentMutex;
    MediationConsent consent;
    // Atomic, so IsInitializeCalled can read it without consentMutex.
    std::atomic<bool> initializeCalled{false};

    void Reset() override {
        // Runs before consentMutex is taken, so that lock is not held during the base's own reset.
        AdNetwork::Reset();
        std::lock_guard lock(consentMutex);
        consent = MediationConsent{};
        initializeCalled = false;
    }

    template <class F>
    void ChangeConsent(F change) {
        // The change runs under a mutex that is not recursive, so it must not call ChangeConsent
        // or MobileAds::Consent itself.
        std::lock_guard lock(consentMutex);
        change(consent);
        // Counts every call, even one that sets the value already there.
        ++consent.calls;
    }
};

Library& Lib() {
    static Library library;
    return library;
}

// The salt is drawn once per process and the counter starts at 1, so with a salt of 7348213 the
// ids run "CMc48213-1", "CMc48213-2" and so on. Both parts may be used from several threads at
// once.
std::string NewResponseId() {
    static std::atomic<std::uint64_t> next{1};
    static const std::uint64_t salt = std::random_device{}();
    return "CMc" + std::to_string(salt % 100000) + "-" + std::to_string(next++);
}

// "com.google.ads.mediation.applovin.AppLovinMediationAdapter" -> "AppLovinMediationAdapter"
std::string Shown(const std::string& adapter) {
    auto dot = adapter.rfind('.');
    return dot == std::string::npos ? adapter : adapter.substr(dot + 1);
}

// An outcome that names no adapter counts as filled by the library's own network.
std::string FilledBy(const std::string& scripted) {
    return scripted.empty() ? MobileAds::OWN_ADAPTER : scripted;
}

// Shared path of both ad kinds. Callers name Ad explicitly, because it cannot be deduced from the
// lambda passed as make.
template <class Ad>
void LoadAd(const std::string& kind, const std::string& adUnitId,
            std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)> callback,
            std::function<std::shared_ptr<Ad>(const std::string&, ResponseInfo)> make) {
    if (adUnitId.empty()) {
        Lib().Log("load " + kind + " refused: no ad unit");
        // The refusal is handed to Notify, not called from inside Load, and RunLoad is never
        // reached.
        Lib().Notify([callback] {
            if (callback) callback(nullptr, AdError{ErrorCode::INVALID_REQUEST, "Invalid ad unit ID."});
        });
        return;
    }
    Lib().RunLoad(
        kind + " " + adUnitId,
        [adUnitId, callback, make](const AdNetwork::LoadOutcome& outcome) {
            // Without a callback nobody could receive the ad, so none is built.
            if (!callback) return;
            if (!outcome.ok) {
                callback(nullptr, AdError{outcome.errorCode, outcome.message});
                return;
            }
            // No copy of the new ad is kept here: it lives only as long as the callback's side
            // holds the pointer.
            callback(make(adUnitId, ResponseInfo(NewResponseId(), FilledBy(outcome.filledBy))), std::nullopt);
        },
        ErrorCode::NO_FILL, "No fill.");
}

}  // namespace

// ----- FullScreenAd -----

void FullScreenAd::SetOnAdPaid(std::function<void(const AdValue&)> handler) {
    // Handlers set after the show still count, since a notice copies them when it fires.
    std::lock_guard lock(mutex);
    handlers.paid = std::move(handler);
}
void FullScreenAd::SetOnAdFullScreenContentOpened(std::function<void()> handler) {
    std::lock_guard lock(mutex);
    handlers.opened = std::move(handler);
}
void FullScreenAd::SetOnAdFullScreenContentClosed(std::function<void()> handler) {
    std::lock_guard lock(mutex);
    handlers.closed = std::move(handler);
}
void FullScreenAd::SetOnAdFullScreenContentFailed(std::function<void(const AdError&)> handler) {
    std::lock_guard lock(mutex);
    handlers.failed = std::move(handler);
}
void FullScreenAd::SetOnAdImpressionRecorded(std::function<void()> handler) {
    std::lock_guard lock(mutex);
    handlers.impression = std::move(handler);
}

// Notices call handlers from this copy with the mutex released, so a handler may use the setters
// or CanShowAd of the same ad without a deadlock.
FullScreenAd::Handlers FullScreenAd::Copy() const {
    std::lock_guard lock(mutex);
    return handlers;
}

bool FullScreenAd::CanShowAd() const {
    std::lock_guard lock(mutex);
    return !shown && !destroyed;
}

// Raises the flag that CanShowAd and ShowAd test; the object itself stays until its last
// shared_ptr is gone.
void FullScreenAd::Destroy() {
    std::lock_guard lock(mutex);
    destroyed = true;
}

void FullScreenAd::ShowAd(bool rewarded, std::function<void(const Reward&)> onReward) {
    // The notices below hold this pointer, so the ad outlives a caller that drops it during the
    // show. It needs an ad already owned by a shared_ptr; otherwise shared_from_this throws.
    std::shared_ptr<FullScreenAd> self = shared_from_this();
    bool refused;
    {
        std::lock_guard lock(mutex);
        // Test and mark happen under one lock, so of two shows at the same moment one wins. The
        // mark is not taken back if Present fails: the ad is used up either way.
        refused = shown || destroyed;
        if (!refused) {
            shown = true;
            // Stored only by the show that won, so a refused second show cannot replace the first
            // one's reward handler.
            handlers.reward = std::move(onReward);
        }
    }
    if (refused) {
        Lib().Log("show " + adUnitId + " refused: the ad was shown or destroyed");
        Lib().Notify([self] {
            if (auto failed = self->Copy().failed) failed(AdError{ErrorCode::AD_REUSED, "The ad has already been shown."});
        });
        return;
    }
    AdNetwork::ShowNotices notices;
    notices.failed = [self](int code, const std::string& message) {
        if (auto failed = self->Copy().failed) failed(AdError{code, message});
    };
    notices.opened = [self](const AdShowScript& script) {
        // One copy serves all three handlers, in the order opened, impression, paid; a handler
        // replaced during the first takes effect from the next notice on.
        Handlers h = self->Copy();
        if (h.opened) h.opened();
        if (h.impression) h.impression();
        // The value is in millionths: 2500000 with "USD" means 2.50 dollars.
        if (script.paid && h.paid) h.paid(AdValue{AdValue::PrecisionType::Estimated, script.valueMicros, script.currency});
    };
    notices.rewarded = [self] {
        // The reward is the default one, type "reward" and amount 1, whatever the ad unit.
        if (auto reward = self->Copy().reward) reward(Reward{});
    };
    notices.closed = [self] {
        if (auto closed = self->Copy().closed) closed();
    };
    Lib().Present(adUnitId, Shown(responseInfo.GetMediationAdapterClassName()), rewarded, std::move(notices),
                  ErrorCode::APP_NOT_FOREGROUND, "The app is not in the foreground.");
}

// ----- the two kinds -----

void InterstitialAd::Load(const std::string& adUnitId, const AdRequest& /*request*/, LoadCallback callback) {
    LoadAd<InterstitialAd>("interstitial", adUnitId, std::move(callback),
                           [](const std::string& unit, ResponseInfo info) {
                               // Plain new, because make_shared cannot reach a constructor that is
                               // not public.
                               return std::shared_ptr<InterstitialAd>(new InterstitialAd(unit, std::move(info)));
                           });
}

void InterstitialAd::Show() {
    // No reward handler: the rewarded notice skips an empty one.
    ShowAd(false, nullptr);
}

void RewardedAd::Load(const std::string& adUnitId, const AdRequest& /*request*/, LoadCallback callback) {
    LoadAd<RewardedAd>("rewarded", adUnitId, std::move(callback), [](const std::string& unit, ResponseInfo info) {
        return std::shared_ptr<RewardedAd>(new RewardedAd(unit, std::move(info)));
    });
}

void RewardedAd::Show(std::function<void(const Reward&)> userEarnedReward) {
    ShowAd(true, std::move(userEarnedReward));
}

// ----- the library -----

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> callback) {
    // Set before the start runs, so it tells that starting was asked for, not that it succeeded.
    Lib().initializeCalled = true;
    // Starting always completes; adapters that could not start say so in the status.
    Lib().RunStart(
        [callback](const AdNetwork::LoadOutcome& outcome) {
            // All five adapters get the same result: a failed outcome marks each of them false,
            // but the callback still receives a status, not an error.
            InitializationStatus status;
            for (const char* adapter : {MobileAds::OWN_ADAPTER, "com.google.ads.mediation.applovin.AppLovinMediationAdapter",
                                        "com.google.ads.mediation.vungle.VungleMediationAdapter",
                                        "com.google.ads.mediation.chartboost.ChartboostMediationAdapter",
                                        "com.google.ads.mediation.unityads.UnityAdsMediationAdapter"})
                status.Adapters[adapter] = outcome.ok;
            if (callback) callback(status);
        },
        ErrorCode::INTERNAL_ERROR, "Adapter initialization failed.");
}

AdNetwork& MobileAds::StandIn() {
    return Lib();
}

MediationConsent MobileAds::Consent() {
    // Held until the return value is copied, so the caller gets a consistent snapshot.
    std::lock_guard lock(Lib().consentMutex);
    return Lib().consent;
}

bool MobileAds::IsInitializeCalled() {
    return Lib().initializeCalled;
}

void MobileAds::Reset() {
    Lib().Reset();
}

// ----- consent setters of the adapters -----

namespace mediation {

void AppLovin::SetHasUserConsent(bool consent) {
    Lib().ChangeConsent([&](MediationConsent& c) { c.appLovinHasUserConsent = consent; });
}
void AppLovin::SetDoNotSell(bool doNotSell) {
    Lib().ChangeConsent([&](MediationConsent& c) { c.appLovinDoNotSell = doNotSell; });
}
void AppLovin::SetIsAgeRestrictedUser(bool restricted) {
    Lib().ChangeConsent([&](MediationConsent& c) { c.appLovinAgeRestrictedUser = restricted; });
}
void LiftoffMonetize::UpdateConsentStatus(bool consent, const std::string& consentMessageVersion) {
    Lib().ChangeConsent([&](MediationConsent& c) {
        // Both fields change under one lock, so a snapshot cannot pair a new answer with an old
        // version.
        c.liftoffGdprConsent = consent;
        c.liftoffGdprConsentVersion = consentMessageVersion;
    });
}
void LiftoffMonetize::UpdateCCPAStatus(bool optedIn) {
    Lib().ChangeConsent([&](MediationConsent& c) { c.liftoffCcpaOptedIn = optedIn; });
}
void Chartboost::AddDataUseConsent(GDPRDataUseConsent consent) {
    // Stored as the enum's number: Behavioral becomes 1, NonBehavioral 0.
    Lib().ChangeConsent([&](MediationConsent& c) { c.chartboostGdpr = static_cast<int>(consent); });
}
void Chartboost::AddDataUseConsent(CCPADataUseConsent consent) {
    Lib().ChangeConsent([&](MediationConsent& c) { c.chartboostCcpa = static_cast<int>(consent); });
}
void UnityAds::SetMetaData(const std::string& category, const std::string& key, bool value) {
    // Category "gdpr" and key "consent" with true give "gdpr.consent" -> "true"; a repeated pair
    // overwrites the earlier value.
    Lib().ChangeConsent([&](MediationConsent& c) { c.unityAdsMetaData[category + "." + key] = value ? "true" : "false"; });
}

}  // namespace mediation

}  // namespace services::googleads
