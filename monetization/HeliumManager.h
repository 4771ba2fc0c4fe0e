#pragma once

#include <map>
#include <memory>
#include <string>

#include "content/ResourcesQueue.h"
#include "monetization/AdProviderBase.h"
#include "services/ads/ChartboostMediation.h"

// Interstitials and rewarded videos through Chartboost Mediation (provider key "Helium"). The service
// loads both kinds with one full-screen request, so one map holds the loaded ads of both kinds and
// every reload (after a close, an expiry or a failed load) goes through the rewarded path. Failed loads
// are tried again after 2 s for the first three failures of the run and after 120 s from then on.
class HeliumManager : public AdProviderBase {
public:
    static constexpr const char* PROVIDER = "Helium";
    static constexpr const char* PROVIDER_NAME = "ChartboostMediation";
    static constexpr float FIRST_RELOAD_TIME = 2.0f;
    static constexpr int MAX_RELOAD_TIME = 3;
    static constexpr float ORDINARY_RELOAD_TIME = 120.0f;
    static constexpr int INITIALIZATION_TIMEOUT = 1;
    // The resource with the application's credentials ("appId", "appSignature").
    static constexpr const char* SETTINGS_RESOURCE = "ChartboostMediation/ChartboostMediationSettings";

    enum class AdType { Interstitial = 0, Rewarded = 1 };

    // One load on the resources queue; finishes when the provider reports the placement loaded.
    class AdRequest : public IResourceRequest, public std::enable_shared_from_this<AdRequest> {
    public:
        // Any kind but the two is an out-of-range error.
        AdRequest(std::string location, HeliumManager* heliumManager, AdType adType, std::weak_ptr<bool> alive);
        engine::Event<>& Finished() override { return finished; }
        const std::string& Name() const override { return name; }
        void Send() override;

    private:
        void Finish();
        std::string location;
        HeliumManager* heliumManager;
        AdType adType;
        engine::Event<> finished;
        std::string name;
        std::weak_ptr<bool> alive;
        engine::Subscription loaded;
        bool done = false;
    };

    HeliumManager(engine::Component* contextBehaviour, AnrManager* anrManager, IAdQueue* adQueue);
    ~HeliumManager() override;

    void Initialize(const std::vector<PlacementData>& placements, const GDPRData& gdprData,
                    bool doNotSellMyPersonalInformation) override;
    std::string GetPlacementState(const std::string& placement, bool rewarded) override;
    AdInfo GetAdState(const std::string& placement, const std::string& adType) override;
    bool CanShowInterstitial(const std::string& placement) override;
    bool CanShowRewarded(const std::string& placement) override;

    // Short reloads used so far (at most MAX_RELOAD_TIME).
    int ShortReloadsUsed() const { return wasAdReload; }
    // The requests' half of loading.
    void LoadAdInternal(const std::string& placement);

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
    void DidStart(const std::string& error);
    void InitializeSdk(const GDPRData& gdprData, bool doNotSell);
    bool CanShowAd(const std::string& placement);
    void LoadAd(const std::string& placement, AdType type);
    void AdLoadResult(const std::string& placement, const services::chartboost::FullscreenAdLoadResult& result);
    void ShowAd(const std::string& placement);
    void DestroyAd(const std::string& placement);
    void Closing(const std::string& placement);
    void ImpressionLevelRevenue(const services::chartboost::ChartboostMediation::Json& data);
    engine::Routine ReloadAd(std::string placement, std::weak_ptr<bool> alive);

    std::map<std::string, std::shared_ptr<services::chartboost::IFullscreenAd>> adsByName;
    std::map<std::string, std::string> keywords;
    int wasAdReload = 0;
};
