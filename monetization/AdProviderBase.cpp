/*
 * Holds the part of an ad provider that does not depend on the ad service: consent, the placement
 * list, the checks before a load or show, and the events. Public calls such as ShowInterstitial
 * and CacheRewarded run these checks and then hand over to virtual methods of the concrete
 * provider. Loading waits until the concrete provider sets isInitialized, and loadingAds prevents
 * a second load of a placement still under way. Results return through OnAdLoaded and OnAdClosed.
 */
#include "monetization/AdProviderBase.h"

#include <algorithm>

#include "analytics/Analytic.h"
#include "analytics/AnrManager.h"
#include "content/ResourcesQueue.h"
#include "core/AudioManager.h"
#include "core/Constants.h"
#include "core/Dispatcher.h"
#include "core/Logger.h"
#include "engine/Application.h"

bool IsInternetReachable() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

AdProviderBase::AdProviderBase(engine::Component* contextBehaviourValue, AnrManager* anrManagerValue,
                               IAdQueue* adQueueValue)
    : anrManager(anrManagerValue), contextBehaviour(contextBehaviourValue), adQueue(adQueueValue) {
    // Without an AnrManager nothing pauses the ads; the checks below treat null as allowed.
    if (anrManager) {
        adStatusChanged = anrManager->AdStatusChanged.Add([this] {
            // Ads allowed again: everything loads that could not while they were paused.
            if (anrManager->CanShowAd() && isInitialized) CacheAllAd(placements);
        });
    }
}

AdProviderBase::~AdProviderBase() = default;

// Only stores the settings. isInitialized stays unset because the concrete provider sets it when
// its service is ready.
void AdProviderBase::Initialize(const std::vector<PlacementData>& placementsValue, const GDPRData& gdprData,
                                bool doNotSellMyPersonalInformation) {
    lastGDPRData = gdprData;
    placements = placementsValue;
    lastDoNotSellMyPersonalInformation = doNotSellMyPersonalInformation;
}

bool AdProviderBase::HasGDPRDataCriticalChanges(const GDPRData& /*newGDPRData*/, bool doNotSell) const {
    return doNotSell != lastDoNotSellMyPersonalInformation;
}

void AdProviderBase::UpdateConsent(const GDPRData& gdprData, bool doNotSellMyPersonalInformation) {
    // Must be worked out before the stored values are replaced, or new would be compared with new
    // and no change found.
    bool critical = HasGDPRDataCriticalChanges(gdprData, doNotSellMyPersonalInformation);
    lastGDPRData = gdprData;
    lastDoNotSellMyPersonalInformation = doNotSellMyPersonalInformation;
    if (!critical || !isInitialized) return;
    ConfirmConsent(gdprData, doNotSellMyPersonalInformation);
    // Loads under way were requested with the old consent. Clearing their marks lets CacheAllAd
    // request these placements again instead of skipping them.
    loadingAds.clear();
    CacheAllAd(placements);
}

// Loads what is new and destroys what is gone: from A, B to B, C it loads C, destroys A and leaves
// B's ad alone. Before initialization the list is just stored, for the first load to use. A null
// list empties it and destroys nothing.
void AdProviderBase::UpdatePlacements(const std::vector<PlacementData>* newPlacements) {
    std::vector<PlacementData> old = std::move(placements);
    placements = newPlacements ? *newPlacements : std::vector<PlacementData>{};
    if (!newPlacements || !isInitialized) return;
    auto contains = [](const std::vector<PlacementData>& list, const PlacementData& p) {
        return std::find(list.begin(), list.end(), p) != list.end();
    };
    std::vector<PlacementData> added, dropped;
    for (const auto& p : placements)
        if (!contains(old, p)) added.push_back(p);
    for (const auto& p : old)
        if (!contains(placements, p)) dropped.push_back(p);
    CacheAllAd(added);
    DestroyAllAd(dropped);
}

bool AdProviderBase::CanShowAny() {
    return !adBlocked && (!anrManager || anrManager->CanShowAd());
}

bool AdProviderBase::CanShowInterstitial(const std::string& /*placement*/) {
    return CanShowAny();
}

bool AdProviderBase::CanShowRewarded(const std::string& /*placement*/) {
    return CanShowAny();
}

// A refused show still raises the close event, so a caller waiting for the end of the ad gets an
// answer. The check is virtual and may also require a loaded ad.
void AdProviderBase::ShowInterstitial(const std::string& placement) {
    if (!CanShowInterstitial(placement)) {
        OnAdClosed(AdClosedEventArgs{false, true});
        return;
    }
    AudioManager::PauseSound();
    // Reset before the show, since its callbacks set these flags and a value left from the
    // previous ad would be reported for this one.
    needReward = false;
    wasPay = false;
    ShowInterstitialInternal(placement);
}

void AdProviderBase::ShowRewardedVideo(const std::string& placement) {
    if (!CanShowRewarded(placement)) {
        OnAdClosed(AdClosedEventArgs{false, true});
        return;
    }
    AudioManager::PauseSound();
    needReward = false;
    wasPay = false;
    ShowRewardedInternal(placement);
}

// The guards come before the destroy, so a held ad is given up only when its replacement is really
// going to be requested.
void AdProviderBase::CacheInterstitial(const std::string& placement) {
    if (!isInitialized || (anrManager && !anrManager->CanShowAd()) || placement.empty() ||
        loadingAds.contains(placement))
        return;
    DestroyInterstitial(placement);
    LoadInterstitial(placement);
}

void AdProviderBase::CacheRewarded(const std::string& placement) {
    if (!isInitialized || (anrManager && !anrManager->CanShowAd()) || placement.empty() ||
        loadingAds.contains(placement))
        return;
    DestroyRewarded(placement);
    LoadRewarded(placement);
}

void AdProviderBase::CacheAllAd(const std::vector<PlacementData>& list) {
    // A copy: loading may change the list the caller passed (the provider's own).
    for (const PlacementData& p : std::vector<PlacementData>(list)) {
        if (p.AdType == Constants::AdTypes::REWARDED_VIDEO)
            CacheRewarded(p.Name);
        else if (p.AdType == Constants::AdTypes::INTERSTITIAL)
            CacheInterstitial(p.Name);
    }
}

void AdProviderBase::DestroyAllAd(const std::vector<PlacementData>& list) {
    for (const PlacementData& p : std::vector<PlacementData>(list)) {
        if (p.AdType == Constants::AdTypes::REWARDED_VIDEO)
            DestroyRewarded(p.Name);
        else if (p.AdType == Constants::AdTypes::INTERSTITIAL)
            DestroyInterstitial(p.Name);
    }
}

// Without a queue the request is sent immediately, so its load starts inside this call.
void AdProviderBase::QueueLoad(std::shared_ptr<IResourceRequest> request) {
    if (adQueue)
        adQueue->AddAdRequest(std::move(request));
    else
        request->Send();
}

void AdProviderBase::LogErrorMessage(const std::string& message) {
    stateMassage = message;
    Logger::LogError(message, LoggerGroups::AD_PLUGINS);
}

void AdProviderBase::OnAdClosed(const AdClosedEventArgs& e) {
    adClosed.Invoke(*this, e);
}

void AdProviderBase::OnAdLoaded(const AdLoadedEventArgs& e) {
    adLoaded.Invoke(*this, e);
}

void SendAdBreadcrumb(const std::string& name, const std::string& placement, const std::string& provider) {
    AnalyticParameters parameters{{"placement", placement}, {"provider", provider}};
    Analytic::SendBugsnagEvent(name, &parameters);
}

// The token is tested when the work runs, not when it is queued, so a provider destroyed during
// the waiting frames is never touched.
void AdProviderBase::OnMainLoop(std::weak_ptr<bool> token, std::function<void()> work, int frames) {
    Dispatcher::ExecuteInUpdate(
        [token, work = std::move(work)] {
            if (!token.expired()) work();
        },
        frames);
}

// The routine needs a living, active host to run on. If it is dropped here, a later Cache call,
// such as the one made when ads are allowed again, can still load the placement.
void AdProviderBase::StartHostRoutine(engine::Routine routine) {
    engine::Component* host = contextBehaviour.Get();
    if (!host || !host->gameObject().activeInHierarchy()) {
        Logger::LogError("No active host for the ad routines; a failed load is not tried again",
                         LoggerGroups::AD_PLUGINS);
        return;
    }
    host->StartCoroutine(std::move(routine));
}
