#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "analytics/IBingoAnalytic.h"
#include "content/ResourcesQueue.h"
#include "monetization/AdProviderBase.h"
#include "services/ads/GoogleMobileAds.h"

class AdMobManager;

// The network that filled an ad, from its mediation adapter's class name, and the network's text in
// revenue reports.
class MediationHelper {
public:
    static AdvertisingNetwork GetAdvertisingNetworkByMediationAdapterClassName(const std::string& name);
    static std::string GetMonetizationNetwork(AdvertisingNetwork network);
};

// One load of the AdMob provider on the resources queue: when its turn comes it asks the service and
// finishes when the provider reports the placement loaded (or failed).
class AdmobAdRequest : public IResourceRequest, public std::enable_shared_from_this<AdmobAdRequest> {
public:
    AdmobAdRequest(std::string name, std::string location, AdMobManager* manager, std::weak_ptr<bool> managerAlive);
    engine::Event<>& Finished() override { return finished; }
    const std::string& Name() const override { return name; }
    void Send() override;

protected:
    virtual void LoadAdInternal(const std::string& location) = 0;
    virtual void SendFinishLoadEvent(const std::string& location) = 0;

    engine::Event<> finished;
    std::string name;
    std::string location;
    AdMobManager* manager;
    std::weak_ptr<bool> managerAlive;

private:
    void Finish();
    engine::Subscription loaded;
    bool done = false;
};

class AdmobInterstitialAdRequest : public AdmobAdRequest {
public:
    AdmobInterstitialAdRequest(std::string location, AdMobManager* manager, std::weak_ptr<bool> alive)
        : AdmobAdRequest("AdMobInterstitial", std::move(location), manager, std::move(alive)) {}

protected:
    void LoadAdInternal(const std::string& location) override;
    void SendFinishLoadEvent(const std::string& location) override;
};

class AdmobRewardedAdRequest : public AdmobAdRequest {
public:
    AdmobRewardedAdRequest(std::string location, AdMobManager* manager, std::weak_ptr<bool> alive)
        : AdmobAdRequest("AdmobRewarded", std::move(location), manager, std::move(alive)) {}

protected:
    void LoadAdInternal(const std::string& location) override;
    void SendFinishLoadEvent(const std::string& location) override;
};

// Interstitials and rewarded videos through Google AdMob and its mediation adapters (provider key
// "AdMob"). It hands the player's consent to four adapters, keeps one loaded ad per placement and
// kind, loads a failed placement again after a minute (at once when the network comes back), and
// reports every paid impression as ad revenue.
class AdMobManager : public AdProviderBase {
public:
    static constexpr const char* PROVIDER = "AdMob";
    static constexpr float RELOAD_AD_TIMEOUT = 60.0f;
    static constexpr int INITIALIZATION_TIMEOUT = 1;

    AdMobManager(engine::Component* contextBehaviour, AnrManager* anrManager, IAdQueue* adQueue);

    void Initialize(const std::vector<PlacementData>& placements, const GDPRData& gdprData,
                    bool doNotSellMyPersonalInformation) override;
    std::string GetPlacementState(const std::string& placement, bool rewarded) override;
    AdInfo GetAdState(const std::string& placement, const std::string& adType) override;
    bool CanShowInterstitial(const std::string& placement) override;
    bool CanShowRewarded(const std::string& placement) override;

    // The requests' half of loading (called when their turn comes).
    void LoadInterstitialAd(const std::string& placement);
    void LoadRewardedAd(const std::string& placement);

protected:
    bool HasGDPRDataCriticalChanges(const GDPRData& newGDPRData, bool doNotSell) const override;
    void ConfirmConsent(const GDPRData& gdprData, bool doNotSell) override;
    void ShowInterstitialInternal(const std::string& placement) override;
    void ShowRewardedInternal(const std::string& placement) override;
    void LoadInterstitial(const std::string& placement) override;
    void LoadRewarded(const std::string& placement) override;
    void DestroyRewarded(const std::string& placement) override;
    void DestroyInterstitial(const std::string& placement) override;

private:
    void InitializationFinish();
    void InterstitialLoaded(const std::string& placement, std::shared_ptr<services::googleads::InterstitialAd> ad,
                            const std::optional<services::googleads::AdError>& error);
    void RewardedLoaded(const std::string& placement, std::shared_ptr<services::googleads::RewardedAd> ad,
                        const std::optional<services::googleads::AdError>& error);
    // The held ad's callbacks, each handed to the main loop with its delay.
    void Subscribe(services::googleads::FullScreenAd& ad, const std::string& placement, bool rewarded);
    void InterstitialClosing(const std::string& placement);
    void RewardedClosing(const std::string& placement);
    void ReportRevenue(const services::googleads::AdValue& value, const std::string& adapterClassName);
    engine::Routine ReloadAd(std::string placement, bool rewarded, std::weak_ptr<bool> alive);

    std::map<std::string, std::shared_ptr<services::googleads::InterstitialAd>> interstitialsByName;
    std::map<std::string, std::shared_ptr<services::googleads::RewardedAd>> rewardedByName;
    std::optional<services::googleads::AdRequest> adRequest;
};
