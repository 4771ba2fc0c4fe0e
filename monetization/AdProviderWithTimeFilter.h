#pragma once

#include <memory>

#include "monetization/AdTimer.h"
#include "monetization/IAdProvider.h"

// A provider behind the shared interstitial interval: interstitials can show only once the interval
// has passed since the last one (of either provider); showing one restarts it. Everything else,
// rewarded videos included, goes straight to the wrapped provider.
class AdProviderWithTimeFilter : public IAdProvider {
public:
    AdProviderWithTimeFilter(IAdProviderPtr adProvider, std::shared_ptr<AdTimer> interstitialTimer);

    engine::Event<IAdProvider&, const AdClosedEventArgs&>& AdClosed() override { return adProvider->AdClosed(); }
    engine::Event<IAdProvider&, const AdLoadedEventArgs&>& AdLoaded() override { return adProvider->AdLoaded(); }
    const std::vector<PlacementData>& Placements() const override { return adProvider->Placements(); }
    const std::string& StateMassage() const override { return adProvider->StateMassage(); }
    bool AdBlocked() const override { return adProvider->AdBlocked(); }
    void SetAdBlocked(bool value) override { adProvider->SetAdBlocked(value); }
    std::string GetPlacementState(const std::string& placement, bool rewarded) override {
        return adProvider->GetPlacementState(placement, rewarded);
    }
    AdInfo GetAdState(const std::string& placement, const std::string& adType) override {
        return adProvider->GetAdState(placement, adType);
    }
    // False while the interval runs.
    bool CanShowInterstitial(const std::string& placement) override;
    bool CanShowRewarded(const std::string& placement) override { return adProvider->CanShowRewarded(placement); }
    void Initialize(const std::vector<PlacementData>& placements, const GDPRData& gdprData,
                    bool doNotSellMyPersonalInformation) override {
        adProvider->Initialize(placements, gdprData, doNotSellMyPersonalInformation);
    }
    void UpdateConsent(const GDPRData& gdprData, bool doNotSellMyPersonalInformation) override {
        adProvider->UpdateConsent(gdprData, doNotSellMyPersonalInformation);
    }
    bool IsInitialized() const override { return adProvider->IsInitialized(); }
    void CacheInterstitial(const std::string& placement) override { adProvider->CacheInterstitial(placement); }
    void CacheRewarded(const std::string& placement) override { adProvider->CacheRewarded(placement); }
    void UpdatePlacements(const std::vector<PlacementData>* placements) override {
        adProvider->UpdatePlacements(placements);
    }
    // Restarts the interval, whether or not the ad then really shows; callers ask CanShowInterstitial first.
    void ShowInterstitial(const std::string& placement) override;
    void ShowRewardedVideo(const std::string& placement) override { adProvider->ShowRewardedVideo(placement); }

    const IAdProviderPtr& Wrapped() const { return adProvider; }

private:
    IAdProviderPtr adProvider;
    std::shared_ptr<AdTimer> interstitialTimer;
};
