#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/ads/AdNetwork.h"

// The stand-in of Google's mobile ads library (AdMob) with its mediation adapters. Ads are loaded per
// ad unit on the library's threads and answered there; a loaded ad is shown once as a full-screen
// overlay; its notices (paid, opened, closed, failed to show, reward) come on the library's thread, in
// the order they happened. Nothing of it runs the game's code on the main thread.
namespace services::googleads {

struct AdError {
    int Code = 0;
    std::string Message;
    std::string Domain = "com.google.android.gms.ads";
};

// The error codes the library answers loads with.
struct ErrorCode {
    static constexpr int INTERNAL_ERROR = 0;
    static constexpr int INVALID_REQUEST = 1;
    static constexpr int NETWORK_ERROR = 2;
    static constexpr int NO_FILL = 3;
    static constexpr int TIMEOUT = 10;  // the stand-in's own: the mediation chain did not answer in time
    static constexpr int AD_REUSED = 1;   // show errors
    static constexpr int NOT_READY = 3;
    static constexpr int APP_NOT_FOREGROUND = 4;
};

struct AdValue {
    enum class PrecisionType { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };
    PrecisionType Precision = PrecisionType::Estimated;
    // Millionths of the currency.
    std::int64_t Value = 0;
    std::string CurrencyCode;
};

struct Reward {
    std::string Type = "reward";
    double Amount = 1;
};

class ResponseInfo {
public:
    ResponseInfo() = default;
    ResponseInfo(std::string responseId, std::string adapterClassName)
        : responseId(std::move(responseId)), adapterClassName(std::move(adapterClassName)) {}
    const std::string& GetResponseId() const { return responseId; }
    // The class of the mediation adapter that filled the ad.
    const std::string& GetMediationAdapterClassName() const { return adapterClassName; }

private:
    std::string responseId;
    std::string adapterClassName;
};

struct AdRequest {
    std::vector<std::string> Keywords;
    std::map<std::string, std::string> Extras;
};

struct InitializationStatus {
    // Adapter class name -> ready.
    std::map<std::string, bool> Adapters;
};

// A loaded full-screen ad. Its handlers may be set at any time; they are called on the library's
// thread.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd() = default;

    void SetOnAdPaid(std::function<void(const AdValue&)> handler);
    void SetOnAdFullScreenContentOpened(std::function<void()> handler);
    void SetOnAdFullScreenContentClosed(std::function<void()> handler);
    void SetOnAdFullScreenContentFailed(std::function<void(const AdError&)> handler);
    void SetOnAdImpressionRecorded(std::function<void()> handler);

    // Loaded, not shown yet and not destroyed.
    bool CanShowAd() const;
    ResponseInfo GetResponseInfo() const { return responseInfo; }
    const std::string& AdUnitId() const { return adUnitId; }
    // The ad can no longer be shown and sends nothing more.
    void Destroy();

protected:
    FullScreenAd(std::string adUnitId, ResponseInfo info) : adUnitId(std::move(adUnitId)), responseInfo(std::move(info)) {}
    // Presents the ad (main thread); a second show fails with AD_REUSED.
    void ShowAd(bool rewarded, std::function<void(const Reward&)> onReward);

private:
    struct Handlers {
        std::function<void(const AdValue&)> paid;
        std::function<void()> opened, closed, impression;
        std::function<void(const AdError&)> failed;
        std::function<void(const Reward&)> reward;
    };
    Handlers Copy() const;

    std::string adUnitId;
    ResponseInfo responseInfo;
    mutable std::mutex mutex;
    Handlers handlers;
    bool shown = false;
    bool destroyed = false;
};

class InterstitialAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
    // Asks for an ad of the unit; the callback comes on the library's thread with the ad or an error.
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    void Show();

private:
    using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    // The reward handler is called when the video has run to its end.
    void Show(std::function<void(const Reward&)> userEarnedReward);

private:
    using FullScreenAd::FullScreenAd;
};

// What the game handed to the mediation adapters, as the stand-in remembers it.
struct MediationConsent {
    std::optional<bool> appLovinHasUserConsent;
    std::optional<bool> appLovinDoNotSell;
    std::optional<bool> appLovinAgeRestrictedUser;
    std::optional<bool> liftoffGdprConsent;
    std::string liftoffGdprConsentVersion;
    std::optional<bool> liftoffCcpaOptedIn;
    std::optional<int> chartboostGdpr;  // 1 behavioural, 0 non-behavioural
    std::optional<int> chartboostCcpa;  // 1 opt-in to sale, 0 opt-out
    std::map<std::string, std::string> unityAdsMetaData;  // "gdpr.consent" -> "true"
    int calls = 0;
};

namespace mediation {
struct AppLovin {
    static void SetHasUserConsent(bool consent);
    static void SetDoNotSell(bool doNotSell);
    static void SetIsAgeRestrictedUser(bool restricted);
};
struct LiftoffMonetize {
    static void UpdateConsentStatus(bool consent, const std::string& consentMessageVersion);
    static void UpdateCCPAStatus(bool optedIn);
};
struct Chartboost {
    enum class GDPRDataUseConsent { NonBehavioral = 0, Behavioral = 1 };
    enum class CCPADataUseConsent { OptOutSale = 0, OptInSale = 1 };
    static void AddDataUseConsent(GDPRDataUseConsent consent);
    static void AddDataUseConsent(CCPADataUseConsent consent);
};
// The engine maker's ad network takes its consent as metadata: category "gdpr" or "privacy", key "consent".
struct UnityAds {
    static void SetMetaData(const std::string& category, const std::string& key, bool value);
};
}  // namespace mediation

class MobileAds {
public:
    // Starts the library and its adapters; the callback comes on the library's thread.
    static void Initialize(std::function<void(const InitializationStatus&)> callback);

    // ---- the stand-in's controls (tests, tools) ----
    static AdNetwork& StandIn();
    static MediationConsent Consent();
    // Starting has not been asked for since the last reset.
    static bool IsInitializeCalled();
    // The adapter class name of the library's own network.
    static constexpr const char* OWN_ADAPTER = "com.google.ads.mediation.admob.AdMobAdapter";
    // Back to a fresh library.
    static void Reset();
};

}  // namespace services::googleads
