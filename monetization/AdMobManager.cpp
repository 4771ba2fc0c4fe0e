/*
 * Loads, shows and reloads interstitial and rewarded ads through the AdMob service, holding the
 * loaded ones in two maps keyed by placement. A load travels from the base class's Cache methods
 * to a queued request, then to the service, and returns through InterstitialLoaded or
 * RewardedLoaded, whose loaded event ends the request. Service callbacks do no work themselves:
 * they pass it to the main loop with a weak token, so it is dropped once the provider is gone.
 * Closing an ad starts the load of its replacement before listeners hear of the close. The flags
 * wasPay and needReward, set by callbacks during a show, are read at the close.
 */
#include "monetization/AdMobManager.h"

#include <algorithm>
#include <cctype>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/Constants.h"
#include "engine/runtime/Format.h"

namespace ads = services::googleads;

// ----- MediationHelper -----

AdvertisingNetwork MediationHelper::GetAdvertisingNetworkByMediationAdapterClassName(const std::string& name) {
    // The text is matched in lower case, so "ChartboostAdapter" becomes "chartboostadapter" and
    // yields Chartboost. The first match wins, which makes the order of the tests part of the
    // result for a name that holds two of these words.
    if (name.empty()) return AdvertisingNetwork::None;
    std::string lower = name;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    auto has = [&](const char* part) { return lower.find(part) != std::string::npos; };
    if (has("admob")) return AdvertisingNetwork::AdMob;
    if (has("chartboost")) return AdvertisingNetwork::Chartboost;
    if (has("tapjoy")) return AdvertisingNetwork::Tapjoy;
    if (has("vungle")) return AdvertisingNetwork::Vungle;
    if (has("applovin")) return AdvertisingNetwork::AppLovin;
    if (has("facebook") || has("meta")) return AdvertisingNetwork::Facebook;
    if (has("adcolony")) return AdvertisingNetwork::AdColony;
    if (has("pangle")) return AdvertisingNetwork::Pangle;
    if (has("unityads")) return AdvertisingNetwork::EngineAds;
    return AdvertisingNetwork::None;
}

// Networks without a case of their own, None included, fall to the default, so revenue from an
// empty or unrecognised adapter name is reported as "admob".
std::string MediationHelper::GetMonetizationNetwork(AdvertisingNetwork network) {
    switch (network) {
        case AdvertisingNetwork::AppLovin: return "applovin";
        case AdvertisingNetwork::Chartboost: return "chartboost";
        case AdvertisingNetwork::Vungle: return "vungle";
        case AdvertisingNetwork::Tapjoy: return "tapjoy";
        case AdvertisingNetwork::Facebook: return "facebook";
        case AdvertisingNetwork::AdColony: return "adcolony";
        case AdvertisingNetwork::Pangle: return "pangle";
        case AdvertisingNetwork::EngineAds: return "unity";
        default: return "admob";
    }
}

// ----- the load requests -----

AdmobAdRequest::AdmobAdRequest(std::string nameValue, std::string locationValue, AdMobManager* managerValue,
                               std::weak_ptr<bool> alive)
    : name(std::move(nameValue)), location(std::move(locationValue)), manager(managerValue),
      managerAlive(std::move(alive)) {}

// Subscribes before it asks for the load, so a result that arrives at once still ends the request.
// The event covers failures too, because the provider raises it for either outcome; without that
// the request would never finish.
void AdmobAdRequest::Send() {
    // A provider gone while the request waited in the queue leaves nothing to wait for.
    if (managerAlive.expired()) {
        Finish();
        return;
    }
    // A weak reference, since the subscription is a member of the request: a shared one captured
    // here would make the request keep itself alive.
    std::weak_ptr<AdmobAdRequest> self = weak_from_this();
    loaded = manager->AdLoaded().Add([self](IAdProvider&, const AdLoadedEventArgs& e) {
        auto request = self.lock();
        // The event is shared by the provider's loads, so results for other placements are
        // ignored.
        if (!request || e.Placement != request->location) return;
        request->SendFinishLoadEvent(request->location);
        // Dropped before finishing, so that a later load of the same placement no longer reaches
        // this request.
        request->loaded.Reset();
        request->Finish();
    });
    LoadAdInternal(location);
}

// The flag is set before the event is raised, so a handler that leads back here cannot finish the
// request twice.
void AdmobAdRequest::Finish() {
    if (done) return;
    done = true;
    finished.Invoke();
}

void AdmobInterstitialAdRequest::LoadAdInternal(const std::string& placement) {
    SendAdBreadcrumb("start_load_interstitial_ad", placement, AdMobManager::PROVIDER);
    manager->LoadInterstitialAd(placement);
}

void AdmobInterstitialAdRequest::SendFinishLoadEvent(const std::string& placement) {
    SendAdBreadcrumb("finish_load_interstitial_ad", placement, AdMobManager::PROVIDER);
}

void AdmobRewardedAdRequest::LoadAdInternal(const std::string& placement) {
    SendAdBreadcrumb("start_load_rewarded_ad", placement, AdMobManager::PROVIDER);
    manager->LoadRewardedAd(placement);
}

void AdmobRewardedAdRequest::SendFinishLoadEvent(const std::string& placement) {
    SendAdBreadcrumb("finish_load_rewarded_ad", placement, AdMobManager::PROVIDER);
}

// ----- AdMobManager -----

AdMobManager::AdMobManager(engine::Component* contextBehaviour, AnrManager* anrManager, IAdQueue* adQueue)
    : AdProviderBase(contextBehaviour, anrManager, adQueue) {}

// Consent goes to the adapters before the service starts. Placements are stored first by the base
// call, because InitializationFinish loads from that stored list; until it runs, isInitialized
// keeps the Cache methods from loading.
void AdMobManager::Initialize(const std::vector<PlacementData>& placementsValue, const GDPRData& gdprData,
                              bool doNotSellMyPersonalInformation) {
    AdProviderBase::Initialize(placementsValue, gdprData, doNotSellMyPersonalInformation);
    ConfirmConsent(gdprData, doNotSellMyPersonalInformation);
    std::weak_ptr<bool> token = AliveToken();
    ads::MobileAds::Initialize([this, token](const ads::InitializationStatus&) {
        // On the service's thread: the rest happens on the main loop.
        OnMainLoop(token, [this] { InitializationFinish(); }, INITIALIZATION_TIMEOUT);
    });
}

// isInitialized must be set before CacheAllAd, since CacheInterstitial and CacheRewarded return at
// once while it is false.
void AdMobManager::InitializationFinish() {
    adRequest = ads::AdRequest{};
    isInitialized = true;
    CacheAllAd(placements);
}

// Compares with the last stored consent, so it has to run before UpdateConsent overwrites that. A
// true result leads to new consent calls and a reload of the placements, which is why just the
// values that ConfirmConsent passes on as flags are compared.
bool AdMobManager::HasGDPRDataCriticalChanges(const GDPRData& newGDPRData, bool doNotSell) const {
    return AdProviderBase::HasGDPRDataCriticalChanges(newGDPRData, doNotSell) ||
           lastGDPRData.GDPRApplies != newGDPRData.GDPRApplies ||
           lastGDPRData.ChartboostConsent != newGDPRData.ChartboostConsent ||
           lastGDPRData.ApplovinConsent != newGDPRData.ApplovinConsent ||
           lastGDPRData.EngineAdsConsent != newGDPRData.EngineAdsConsent ||
           lastGDPRData.LiftoffConsent != newGDPRData.LiftoffConsent;
}

// The GDPR choice is passed on only where GDPR applies; otherwise those calls are skipped, leaving
// the adapters' GDPR setting as it was. The sale choice is sent in both cases.
void AdMobManager::ConfirmConsent(const GDPRData& gdprData, bool doNotSell) {
    using namespace ads::mediation;
    if (gdprData.GDPRApplies) AppLovin::SetHasUserConsent(gdprData.ApplovinConsent);
    AppLovin::SetDoNotSell(doNotSell);
    AppLovin::SetIsAgeRestrictedUser(false);

    if (gdprData.GDPRApplies) LiftoffMonetize::UpdateConsentStatus(gdprData.LiftoffConsent, gdprData.GetPolicyVersionString());
    // This flag means consent to the sale, the opposite of AppLovin's, hence the negation:
    // doNotSell true gives false here and true there. The UnityAds "privacy" value below is
    // inverted in the same way.
    LiftoffMonetize::UpdateCCPAStatus(!doNotSell);

    if (gdprData.GDPRApplies)
        Chartboost::AddDataUseConsent(gdprData.ChartboostConsent ? Chartboost::GDPRDataUseConsent::Behavioral
                                                                 : Chartboost::GDPRDataUseConsent::NonBehavioral);
    Chartboost::AddDataUseConsent(doNotSell ? Chartboost::CCPADataUseConsent::OptOutSale
                                            : Chartboost::CCPADataUseConsent::OptInSale);

    if (gdprData.GDPRApplies) UnityAds::SetMetaData("gdpr", "consent", gdprData.EngineAdsConsent);
    UnityAds::SetMetaData("privacy", "consent", !doNotSell);
}

// Describes the held ad, for example "IsLoaded True" followed by the adapter's class name. An
// empty string means no ad is held, which differs from "IsLoaded False", an ad that is held but
// cannot be shown.
std::string AdMobManager::GetPlacementState(const std::string& placement, bool rewarded) {
    std::shared_ptr<ads::FullScreenAd> ad;
    if (rewarded) {
        if (auto it = rewardedByName.find(placement); it != rewardedByName.end()) ad = it->second;
    } else if (auto it = interstitialsByName.find(placement); it != interstitialsByName.end()) {
        ad = it->second;
    }
    if (!ad) return "";
    return engine::Format("IsLoaded {0} {1}", ad->CanShowAd() ? "True" : "False",
                          ad->GetResponseInfo().GetMediationAdapterClassName());
}

// Adapter and ResponseId stay empty when no ad is held or the type is neither of the two known
// ones; provider, placement and type are filled in regardless.
AdInfo AdMobManager::GetAdState(const std::string& placement, const std::string& adType) {
    AdInfo info{PROVIDER, placement, adType, "", ""};
    std::shared_ptr<ads::FullScreenAd> ad;
    if (adType == Constants::AdTypes::REWARDED_VIDEO) {
        if (auto it = rewardedByName.find(placement); it != rewardedByName.end()) ad = it->second;
    } else if (adType == Constants::AdTypes::INTERSTITIAL) {
        if (auto it = interstitialsByName.find(placement); it != interstitialsByName.end()) ad = it->second;
    }
    if (ad) {
        ads::ResponseInfo response = ad->GetResponseInfo();
        info.Adapter = response.GetMediationAdapterClassName();
        info.ResponseId = response.GetResponseId();
    }
    return info;
}

// The base check comes first, so blocked or paused ads are refused without asking the service. The
// lookup uses find because operator[] would add an empty entry for an unknown placement.
bool AdMobManager::CanShowInterstitial(const std::string& placement) {
    if (!AdProviderBase::CanShowInterstitial(placement)) return false;
    auto it = interstitialsByName.find(placement);
    bool has = it != interstitialsByName.end() && it->second && it->second->CanShowAd();
    LogMessage(std::string("AdMob: has Interstitial ") + (has ? "true" : "false"));
    return has;
}

bool AdMobManager::CanShowRewarded(const std::string& placement) {
    if (!AdProviderBase::CanShowRewarded(placement)) return false;
    auto it = rewardedByName.find(placement);
    bool has = it != rewardedByName.end() && it->second && it->second->CanShowAd();
    LogMessage(std::string("AdMob: has Rewarded ") + (has ? "true" : "false"));
    return has;
}

// Reached from ShowInterstitial after CanShowInterstitial has found a showable ad. The end of the
// show comes back through the callbacks that Subscribe set when the ad was loaded.
void AdMobManager::ShowInterstitialInternal(const std::string& placement) {
    SendAdBreadcrumb("show_interstitial_ad", placement, PROVIDER);
    if (auto it = interstitialsByName.find(placement); it != interstitialsByName.end() && it->second)
        it->second->Show();
}

void AdMobManager::ShowRewardedInternal(const std::string& placement) {
    SendAdBreadcrumb("show_rewarded_ad", placement, PROVIDER);
    auto it = rewardedByName.find(placement);
    if (it == rewardedByName.end() || !it->second) return;
    std::weak_ptr<bool> token = AliveToken();
    // The reward callback only records that the reward was earned. RewardedClosing turns the flag
    // into the event's result, so this work has to run before the close work, which Subscribe
    // delays by CACHE_AD_UPDATES_TIME_OUT frames.
    it->second->Show([this, token](const ads::Reward&) {
        OnMainLoop(
            token,
            [this] {
                LogMessage("AdMob: RewardedVideo_OnAdRewarded");
                needReward = true;
            },
            0);
    });
}

// The placement is marked as loading when it is queued, not when the request is sent, so a second
// CacheInterstitial call during the wait in the queue returns early. InterstitialLoaded removes
// the mark.
void AdMobManager::LoadInterstitial(const std::string& placement) {
    loadingAds.insert(placement);
    QueueLoad(std::make_shared<AdmobInterstitialAdRequest>(placement, this, AliveToken()));
}

void AdMobManager::LoadRewarded(const std::string& placement) {
    loadingAds.insert(placement);
    QueueLoad(std::make_shared<AdmobRewardedAdRequest>(placement, this, AliveToken()));
}

// Called by the request when its turn comes. The placement is captured by value because the
// callback can run long after the caller's string is gone.
void AdMobManager::LoadInterstitialAd(const std::string& placement) {
    std::weak_ptr<bool> token = AliveToken();
    ads::InterstitialAd::Load(placement, adRequest.value_or(ads::AdRequest{}),
                              [this, token, placement](std::shared_ptr<ads::InterstitialAd> ad,
                                                       std::optional<ads::AdError> error) {
                                  OnMainLoop(
                                      token, [this, placement, ad, error] { InterstitialLoaded(placement, ad, error); },
                                      CACHE_AD_UPDATES_TIME_OUT);
                              });
}

void AdMobManager::LoadRewardedAd(const std::string& placement) {
    std::weak_ptr<bool> token = AliveToken();
    ads::RewardedAd::Load(placement, adRequest.value_or(ads::AdRequest{}),
                          [this, token, placement](std::shared_ptr<ads::RewardedAd> ad, std::optional<ads::AdError> error) {
                              OnMainLoop(
                                  token, [this, placement, ad, error] { RewardedLoaded(placement, ad, error); },
                                  CACHE_AD_UPDATES_TIME_OUT);
                          });
}

void AdMobManager::InterstitialLoaded(const std::string& placement, std::shared_ptr<ads::InterstitialAd> ad,
                                      const std::optional<ads::AdError>& error) {
    // Cleared for success and failure alike: a mark left behind would make CacheInterstitial
    // refuse this placement, the later retry included.
    loadingAds.erase(placement);
    if (error || !ad) {
        LogMessage("AdMob: InterstitialAd_OnAdFailedToLoad");
        StartHostRoutine(ReloadAd(placement, false, AliveToken()));
    } else {
        LogMessage("AdMob: InterstitialAd_OnAdLoaded");
        // CacheInterstitial has already destroyed the previous ad, so normally nothing is held
        // here. UpdateConsent, however, clears the loading marks and can start a second load while
        // the first still runs; the ad that arrived earlier is then destroyed rather than just
        // overwritten.
        if (auto old = interstitialsByName.find(placement); old != interstitialsByName.end() && old->second && old->second != ad)
            old->second->Destroy();
        interstitialsByName[placement] = ad;
        Subscribe(*ad, placement, false);
    }
    // Raised after a failure as well, since the waiting request listens for it to finish and let
    // the queue go on. Listeners must therefore not take it as proof that an ad is held.
    OnAdLoaded(AdLoadedEventArgs{placement});
}

// Same steps as InterstitialLoaded, on the rewarded map. The flag true passed to ReloadAd and
// Subscribe keeps the retry and the closing on the rewarded path.
void AdMobManager::RewardedLoaded(const std::string& placement, std::shared_ptr<ads::RewardedAd> ad,
                                  const std::optional<ads::AdError>& error) {
    loadingAds.erase(placement);
    if (error || !ad) {
        LogMessage("AdMob: RewardedVideo_OnAdFailedToLoad");
        StartHostRoutine(ReloadAd(placement, true, AliveToken()));
    } else {
        LogMessage("AdMob: RewardedVideo_OnAdLoaded");
        if (auto old = rewardedByName.find(placement); old != rewardedByName.end() && old->second && old->second != ad)
            old->second->Destroy();
        rewardedByName[placement] = ad;
        Subscribe(*ad, placement, true);
    }
    OnAdLoaded(AdLoadedEventArgs{placement});
}

// Called once for a newly stored ad. The handlers capture the placement and adapter name by value
// and hold no reference to the ad, so they neither keep it alive nor depend on it when their work
// finally runs.
void AdMobManager::Subscribe(ads::FullScreenAd& ad, const std::string& placement, bool rewarded) {
    std::weak_ptr<bool> token = AliveToken();
    std::string adapter = ad.GetResponseInfo().GetMediationAdapterClassName();
    // Each callback arrives on the service's thread and is handed to the main loop.
    auto later = [token](std::function<void()> work, int frames) { OnMainLoop(token, std::move(work), frames); };
    ad.SetOnAdPaid([later, this, adapter, rewarded](const ads::AdValue& value) {
        later(
            [this, value, adapter, rewarded] {
                if (rewarded) LogMessage("AdMob: RewardedVideo_OnPaidEvent");
                // Revenue is reported at once, while the flag waits for the close event, whose
                // first value it becomes.
                wasPay = true;
                ReportRevenue(value, adapter);
            },
            0);
    });
    ad.SetOnAdFullScreenContentClosed([later, this, placement, rewarded] {
        later(
            [this, placement, rewarded] {
                if (rewarded) {
                    LogMessage("AdMob: RewardedVideo_OnAdClosed");
                    RewardedClosing(placement);
                } else {
                    LogMessage("AdMob: InterstitialAd_OnAdClosed");
                    InterstitialClosing(placement);
                }
            },
            CACHE_AD_UPDATES_TIME_OUT);
    });
    // An ad that fails to open gets no close of its own from a screen never shown, so the failure
    // takes the closing path: sound resumes, a new ad is loaded and listeners get their close
    // event.
    ad.SetOnAdFullScreenContentFailed([later, this, placement, rewarded](const ads::AdError&) {
        later(
            [this, placement, rewarded] {
                LogMessage("AdMob: OnAdFullScreenContentFailed");
                if (rewarded)
                    RewardedClosing(placement);
                else
                    InterstitialClosing(placement);
            },
            CACHE_AD_UPDATES_TIME_OUT);
    });
}

// Sound comes back first, undoing the pause made in ShowInterstitial. CacheInterstitial then
// destroys the used ad and queues a new one, so listeners of the close event find the replacement
// already requested.
void AdMobManager::InterstitialClosing(const std::string& placement) {
    AudioManager::ResumeSound();
    if (!placement.empty()) CacheInterstitial(placement);
    OnAdClosed(AdClosedEventArgs{wasPay, false});
}

void AdMobManager::RewardedClosing(const std::string& placement) {
    AudioManager::ResumeSound();
    if (!placement.empty()) CacheRewarded(placement);
    // The second value is true when no reward callback came: needReward false gives true, and a
    // video watched to its reward gives false.
    OnAdClosed(AdClosedEventArgs{wasPay, !needReward});
}

// The service states the value in millionths of the currency unit, so 1250000 becomes 1.25. The
// network that filled the ad is reported apart from AdMob, which is passed as the mediating side.
void AdMobManager::ReportRevenue(const ads::AdValue& value, const std::string& adapterClassName) {
    double revenue = static_cast<double>(value.Value) / 1000000.0;
    std::string network =
        MediationHelper::GetMonetizationNetwork(MediationHelper::GetAdvertisingNetworkByMediationAdapterClassName(adapterClassName));
    Analytic::LogAdRevenue(network, AdvertisingNetwork::AdMob, revenue, value.CurrencyCode);
}

// Destroys the ad before erasing the entry, as dropping the pointer alone would skip the service's
// own cleanup. An empty or unknown placement is ignored, so CacheInterstitial can call this before
// a first load.
void AdMobManager::DestroyInterstitial(const std::string& placement) {
    if (placement.empty()) return;
    auto it = interstitialsByName.find(placement);
    if (it == interstitialsByName.end()) return;
    if (it->second) it->second->Destroy();
    interstitialsByName.erase(it);
}

void AdMobManager::DestroyRewarded(const std::string& placement) {
    if (placement.empty()) return;
    auto it = rewardedByName.find(placement);
    if (it == rewardedByName.end()) return;
    if (it->second) it->second->Destroy();
    rewardedByName.erase(it);
}

// Parameters are taken by value because the coroutine outlives its caller. Its token is tested
// after each wait, before a member is touched. Another failed load starts a new routine, so
// retries go on until one succeeds or the Cache method refuses.
engine::Routine AdMobManager::ReloadAd(std::string placement, bool rewarded, std::weak_ptr<bool> alive) {
    if (IsInternetReachable()) {
        co_await engine::WaitForSeconds{RELOAD_AD_TIMEOUT};
    } else {
        // Offline: load again as soon as the network is back, without the wait.
        while (!IsInternetReachable()) {
            co_await engine::NextFrame{};
            if (alive.expired()) co_return;
        }
    }
    if (alive.expired()) co_return;
    if (rewarded)
        CacheRewarded(placement);
    else
        CacheInterstitial(placement);
}
