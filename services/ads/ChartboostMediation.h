#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/ads/AdNetwork.h"

// The stand-in of the Chartboost Mediation library. It loads full-screen ads by placement with one
// kind of request for interstitials and rewarded videos alike, answers loads and shows on its own
// threads, and sends its notices (start, reward, close, expiry, impression-level revenue, unexpected
// errors) on its library thread, in order.
namespace services::chartboost {

struct ChartboostMediationError {
    std::string Code;  // "CM_LOAD_FAILURE_NO_FILL" ...
    std::string Message;
};

struct ErrorCodes {
    static constexpr const char* INVALID_CREDENTIALS = "CM_INITIALIZATION_FAILURE_INVALID_CREDENTIALS";
    static constexpr const char* START_FAILURE = "CM_INITIALIZATION_FAILURE_UNKNOWN";
    static constexpr const char* NOT_STARTED = "CM_LOAD_FAILURE_CHARTBOOST_MEDIATION_NOT_INITIALIZED";
    static constexpr const char* NO_FILL = "CM_LOAD_FAILURE_NO_FILL";
    static constexpr const char* TIMEOUT = "CM_LOAD_FAILURE_TIMEOUT";
    static constexpr const char* NO_CONNECTIVITY = "CM_LOAD_FAILURE_NO_CONNECTIVITY";
    static constexpr const char* SHOW_FAILURE = "CM_SHOW_FAILURE_UNKNOWN";
    static constexpr const char* AD_ALREADY_SHOWN = "CM_SHOW_FAILURE_SHOW_IN_PROGRESS";
};

class IFullscreenAd;

// One load, with the notices of the ad it brings.
struct FullscreenAdLoadRequest {
    std::string PlacementName;
    std::map<std::string, std::string> Keywords;
    std::function<void(IFullscreenAd&, const std::optional<ChartboostMediationError>&)> DidClose;
    std::function<void(IFullscreenAd&)> DidReward;
    std::function<void(IFullscreenAd&)> DidExpire;
    std::function<void(IFullscreenAd&)> DidRecordImpression;
};

struct FullscreenAdLoadResult {
    std::shared_ptr<IFullscreenAd> Ad;
    std::optional<ChartboostMediationError> Error;
    std::string LoadId;
};

struct AdShowResult {
    std::optional<ChartboostMediationError> Error;
};

class IFullscreenAd : public std::enable_shared_from_this<IFullscreenAd> {
public:
    const FullscreenAdLoadRequest& Request() const { return request; }
    const std::string& LoadId() const { return loadId; }
    // Presents the ad (main thread); the result comes on the library's thread once it is on the screen
    // or could not be shown.
    void Show(std::function<void(const AdShowResult&)> result);
    // The ad can no longer be shown and sends nothing more.
    void Invalidate();
    bool IsValid() const;

    IFullscreenAd(FullscreenAdLoadRequest request, std::string loadId)
        : request(std::move(request)), loadId(std::move(loadId)) {}

private:
    friend class ChartboostMediation;
    FullscreenAdLoadRequest request;
    std::string loadId;
    mutable std::mutex mutex;
    bool shown = false;
    bool invalid = false;
};

// What the game told the library about the player's privacy.
struct PrivacyState {
    std::optional<bool> subjectToCoppa;
    std::optional<bool> subjectToGdpr;
    std::optional<bool> userHasGivenConsent;
    std::optional<bool> ccpaConsent;
    int calls = 0;
};

class ChartboostMediation {
public:
    using Json = nlohmann::ordered_json;

    // Starts the library with the application's credentials; DidStart answers with an empty error
    // text, or the error.
    static void StartWithOptions(const std::string& appId, const std::string& appSignature);
    static bool IsStarted();
    static void SetDidStart(std::function<void(const std::string& error)> handler);
    // The placement and the impression data: {"placement_name": ..., "ilrd": {"network_name", "ad_revenue",
    // "currency_type", ...}}.
    static void SetDidReceiveImpressionLevelRevenueData(
        std::function<void(const std::string& placement, const Json& impressionData)> handler);
    static void SetUnexpectedSystemErrorDidOccur(std::function<void(const std::string& error)> handler);

    static void SetSubjectToCoppa(bool value);
    static void SetSubjectToGDPR(bool value);
    static void SetUserHasGivenConsent(bool value);
    static void SetCCPAConsent(bool value);

    // The result comes on a library thread.
    static void LoadFullscreenAd(FullscreenAdLoadRequest request, std::function<void(const FullscreenAdLoadResult&)> result);

    // ---- the stand-in's controls (tests, tools) ----
    static AdNetwork& StandIn();
    static PrivacyState Privacy();
    // The loaded, unshown ads of the placement expire (their DidExpire notices come on the library
    // thread); how many did.
    static int ExpireAds(const std::string& placement);
    // Whether the placement shows rewarded videos (as set up on the service's dashboard); unset
    // placements are rewarded when their name contains "reward".
    static void SetPlacementKind(const std::string& placement, bool rewarded);
    // An unexpected error of the library itself.
    static void RaiseUnexpectedSystemError(const std::string& error);
    static void Reset();
};

}  // namespace services::chartboost
