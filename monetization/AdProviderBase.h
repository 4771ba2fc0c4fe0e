#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analytics/IBingoAnalytic.h"
#include "core/GDPRData.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "monetization/IAdProvider.h"

class AnrManager;
class IAdQueue;
class IResourceRequest;

// What both mediation providers share: their placements, preloading every placement once the service
// has started and again after each show, loading through the low-priority ad lane of the resources
// queue, refusing to show while ads are blocked or the freeze watchdog has paused them, the game's
// sound paused during an ad, and one AdClosed per show. Main thread only: the services' callbacks are
// handed over by the providers through the dispatcher.
class AdProviderBase : public IAdProvider {
public:
    // Frames the load-result and close hand-overs wait on the main loop.
    static constexpr int CACHE_AD_UPDATES_TIME_OUT = 2;

    // contextBehaviour hosts the reload routines; the watchdog and the queue may be null (no pause,
    // loads sent at once).
    AdProviderBase(engine::Component* contextBehaviour, AnrManager* anrManager, IAdQueue* adQueue);
    ~AdProviderBase() override;

    engine::Event<IAdProvider&, const AdClosedEventArgs&>& AdClosed() override { return adClosed; }
    engine::Event<IAdProvider&, const AdLoadedEventArgs&>& AdLoaded() override { return adLoaded; }
    const std::vector<PlacementData>& Placements() const override { return placements; }
    const std::string& StateMassage() const override { return stateMassage; }
    bool AdBlocked() const override { return adBlocked; }
    // Forbids showing; loading goes on.
    void SetAdBlocked(bool value) override { adBlocked = value; }
    bool IsInitialized() const override { return isInitialized; }

    // The base part: the consent record, the placements and the flag are recorded.
    void Initialize(const std::vector<PlacementData>& placements, const GDPRData& gdprData,
                    bool doNotSellMyPersonalInformation) override;
    // A critical change of the consent reaches the service and every placement loads again.
    void UpdateConsent(const GDPRData& gdprData, bool doNotSellMyPersonalInformation) override;
    // New placements load, dropped ones lose their ads.
    void UpdatePlacements(const std::vector<PlacementData>* newPlacements) override;
    // Only once started, while the watchdog allows ads, for a placement that is not loading already.
    void CacheInterstitial(const std::string& placement) override;
    void CacheRewarded(const std::string& placement) override;
    // A show that cannot happen closes at once, terminated, before the call returns.
    void ShowInterstitial(const std::string& placement) override;
    void ShowRewardedVideo(const std::string& placement) override;
    // Not blocked and allowed by the watchdog; each provider adds "an ad is loaded".
    bool CanShowInterstitial(const std::string& placement) override;
    bool CanShowRewarded(const std::string& placement) override;

    // Placements whose load is queued or running.
    const std::set<std::string>& LoadingAds() const { return loadingAds; }

protected:
    virtual void ConfirmConsent(const GDPRData& gdprData, bool doNotSell) = 0;
    // The do-not-sell flag differs from the last applied one; providers widen it.
    virtual bool HasGDPRDataCriticalChanges(const GDPRData& newGDPRData, bool doNotSell) const;
    virtual void ShowInterstitialInternal(const std::string& placement) = 0;
    virtual void ShowRewardedInternal(const std::string& placement) = 0;
    virtual void LoadInterstitial(const std::string& placement) = 0;
    virtual void LoadRewarded(const std::string& placement) = 0;
    virtual void DestroyRewarded(const std::string& placement) = 0;
    virtual void DestroyInterstitial(const std::string& placement) = 0;

    bool CanShowAny();
    void CacheAllAd(const std::vector<PlacementData>& list);
    void DestroyAllAd(const std::vector<PlacementData>& list);
    // Puts a load request on the ad lane (sent at once without a queue).
    void QueueLoad(std::shared_ptr<IResourceRequest> request);
    void LogMessage(const std::string& message) { stateMassage = message; }
    void LogErrorMessage(const std::string& message);
    void OnAdClosed(const AdClosedEventArgs& e);
    void OnAdLoaded(const AdLoadedEventArgs& e);

    // Runs work on the main loop after frames dispatcher frames, unless the provider is gone by then.
    // Callable from any thread: it touches nothing of the provider (the services' threads use it).
    static void OnMainLoop(std::weak_ptr<bool> token, std::function<void()> work, int frames);
    // Starts a routine on the host; without a usable host the work cannot wait and is logged.
    void StartHostRoutine(engine::Routine routine);
    // Set while the provider lives; handed-over work and routines check it.
    std::weak_ptr<bool> AliveToken() const { return alive; }

    engine::Event<IAdProvider&, const AdClosedEventArgs&> adClosed;
    engine::Event<IAdProvider&, const AdLoadedEventArgs&> adLoaded;
    std::vector<PlacementData> placements;
    bool isInitialized = false;
    std::string stateMassage;
    bool adBlocked = false;
    bool needReward = false;
    bool wasPay = false;
    AnrManager* anrManager;
    engine::Ref<engine::Component> contextBehaviour;
    std::set<std::string> loadingAds;
    IAdQueue* adQueue;
    GDPRData lastGDPRData;
    bool lastDoNotSellMyPersonalInformation = false;

private:
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    engine::Subscription adStatusChanged;
};

// Whether the phone has a network connection now.
bool IsInternetReachable();
// The breadcrumb of an ad load or show, with "placement" and "provider".
void SendAdBreadcrumb(const std::string& name, const std::string& placement, const std::string& provider);
