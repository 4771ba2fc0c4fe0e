#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"

struct GDPRData;

// One ad placement of a provider: the mediation service's placement id (its identity), the
// configuration tag it came from, and "Interstitial" or "RewardedVideo".
class PlacementData {
public:
    std::string Name;
    std::string Tag;
    std::string AdType;

    friend bool operator==(const PlacementData& a, const PlacementData& b) { return a.Name == b.Name; }
};

// The placement whose load attempt ended, successfully or not.
struct AdLoadedEventArgs {
    std::string Placement;
};

// How one show ended: paid revenue was reported; the ad could not be shown, or a rewarded video
// ended without its reward.
struct AdClosedEventArgs {
    bool WasPay = false;
    bool WasTerminated = false;
};

// The state of one placement's ad, as recorded before a show.
struct AdInfo {
    std::string Provider;
    std::string Placement;
    std::string AdType;
    std::string Adapter;
    std::string ResponseId;
};

// An ad mediation service: its placements, loading, showing and one AdClosed per show.
class IAdProvider {
public:
    virtual ~IAdProvider() = default;

    virtual engine::Event<IAdProvider&, const AdClosedEventArgs&>& AdClosed() = 0;
    virtual engine::Event<IAdProvider&, const AdLoadedEventArgs&>& AdLoaded() = 0;
    virtual const std::vector<PlacementData>& Placements() const = 0;
    virtual const std::string& StateMassage() const = 0;
    virtual bool AdBlocked() const = 0;
    virtual void SetAdBlocked(bool value) = 0;
    virtual std::string GetPlacementState(const std::string& placement, bool rewarded) = 0;
    virtual AdInfo GetAdState(const std::string& placement, const std::string& adType) = 0;
    virtual bool CanShowInterstitial(const std::string& placement) = 0;
    virtual bool CanShowRewarded(const std::string& placement) = 0;
    virtual void Initialize(const std::vector<PlacementData>& placements, const GDPRData& gdprData,
                            bool doNotSellMyPersonalInformation) = 0;
    virtual void UpdateConsent(const GDPRData& gdprData, bool doNotSellMyPersonalInformation) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void CacheInterstitial(const std::string& placement) = 0;
    virtual void CacheRewarded(const std::string& placement) = 0;
    // None when the configuration names no placement for the provider.
    virtual void UpdatePlacements(const std::vector<PlacementData>* placements) = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;
    virtual void ShowRewardedVideo(const std::string& placement) = 0;
};

using IAdProviderPtr = std::shared_ptr<IAdProvider>;

// What the caller of an offer location wants brought back after an ad offer has ended (the round's
// scene state after an interstitial shown in a scene of its own).
class IAdContext {
public:
    virtual ~IAdContext() = default;
    virtual void Restore() = 0;
};
