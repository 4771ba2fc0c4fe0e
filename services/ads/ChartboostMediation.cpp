/*
 * Carries the mediation library's public calls and its fullscreen ads on one shared Library
 * object, which gets its worker threads, notice thread and overlay from AdNetwork. A start has to
 * succeed before loads are accepted; a load that succeeds hands out an ad, and Show turns the
 * overlay's notices into the request's callbacks. Handlers, privacy settings, placement kinds and
 * the list of ads sit behind `stateMutex`, while each ad guards its own flags. Global handlers are
 * copied out under the lock and called after it is released.
 */
#include "services/ads/ChartboostMediation.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <vector>

namespace services::chartboost {

namespace {

// The library's own load errors, as the common machinery numbers them.
enum LoadError { NoFill = 1, Timeout = 2, NoConnectivity = 3 };

// AdNetwork carries errors as numbers while the public result carries text. A number outside the
// three, say 7, becomes the unknown failure.
std::string LoadErrorCode(int code) {
    switch (code) {
        case NoFill: return ErrorCodes::NO_FILL;
        case Timeout: return ErrorCodes::TIMEOUT;
        case NoConnectivity: return ErrorCodes::NO_CONNECTIVITY;
        default: return "CM_LOAD_FAILURE_UNKNOWN";
    }
}

// The using lines make AdNetwork's protected calls public, because the ad class and the static
// functions below reach them through Lib().
class Library : public AdNetwork {
public:
    Library()
        : AdNetwork("Chartboost Mediation", "chartboost_mediation.log", Timeout, "The load timed out.",
                    NoConnectivity, "No internet connection.") {}
    using AdNetwork::Log;
    using AdNetwork::Notify;
    using AdNetwork::Present;
    using AdNetwork::RunLoad;
    using AdNetwork::RunStart;

    // Guards the handlers, `privacy`, `ads` and `placementKinds`. `started` is atomic and is read
    // without it.
    std::mutex stateMutex;
    std::function<void(const std::string&)> didStart;
    std::function<void(const std::string&, const ChartboostMediation::Json&)> didReceiveRevenue;
    std::function<void(const std::string&)> unexpectedError;
    PrivacyState privacy;
    // Weak, so the list never keeps an ad alive; the ad lives as long as its holders want it.
    std::vector<std::weak_ptr<IFullscreenAd>> ads;
    std::map<std::string, bool> placementKinds;
    std::atomic<bool> started{false};

    // As set up on the service's dashboard; a placement not set up there is rewarded when its name
    // says so.
    bool IsRewardedPlacement(const std::string& placement) {
        std::lock_guard lock(stateMutex);
        // An entry set by SetPlacementKind wins over the name, even when it says not rewarded.
        // Without one, "Level_Reward" is rewarded because the search ignores case.
        if (auto it = placementKinds.find(placement); it != placementKinds.end()) return it->second;
        std::string lower = placement;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        return lower.find("reward") != std::string::npos;
    }

    void Reset() override {
        // Runs before the lock is taken: it lets held loads answer, and those answers lock
        // `stateMutex` themselves. Clearing afterwards also removes what they added.
        AdNetwork::Reset();
        std::lock_guard lock(stateMutex);
        didStart = nullptr;
        didReceiveRevenue = nullptr;
        unexpectedError = nullptr;
        privacy = PrivacyState{};
        ads.clear();
        placementKinds.clear();
        started = false;
    }

    template <class F>
    void ChangePrivacy(F change) {
        // `change` runs under the lock, so it must not call anything that locks `stateMutex`
        // again. `calls` goes up even when the value stays the same.
        std::lock_guard lock(stateMutex);
        change(privacy);
        ++privacy.calls;
    }
    std::function<void(const std::string&)> DidStart() {
        // Hands back a copy, so the handler runs without the lock and may itself set another
        // handler. Revenue and Unexpected work the same way.
        std::lock_guard lock(stateMutex);
        return didStart;
    }
    std::function<void(const std::string&, const ChartboostMediation::Json&)> Revenue() {
        std::lock_guard lock(stateMutex);
        return didReceiveRevenue;
    }
    std::function<void(const std::string&)> Unexpected() {
        std::lock_guard lock(stateMutex);
        return unexpectedError;
    }
};

Library& Lib() {
    // Made on first use, which the language keeps to one construction even when several threads
    // arrive together.
    static Library library;
    return library;
}

std::string NewLoadId() {
    // Counts on for the whole process; Reset does not restart it, so ids stay distinct across
    // resets.
    static std::atomic<std::uint64_t> next{1};
    return "load-" + std::to_string(next++);
}

}  // namespace

// ----- the ad -----

bool IFullscreenAd::IsValid() const {
    // An ad is good for one show: either flag ends its validity, and nothing here sets one back.
    std::lock_guard lock(mutex);
    return !invalid && !shown;
}

void IFullscreenAd::Invalidate() {
    std::lock_guard lock(mutex);
    invalid = true;
}

void IFullscreenAd::Show(std::function<void(const AdShowResult&)> result) {
    // The notices hold this pointer, so the ad outlives a caller that drops it during the show.
    // The ad must be owned by a shared_ptr, as those made by LoadFullscreenAd are.
    std::shared_ptr<IFullscreenAd> self = shared_from_this();
    bool refused;
    {
        std::lock_guard lock(mutex);
        // Tested and marked under one lock, so of two calls at the same time only one gets
        // through. The mark comes before presenting, so an ad that fails to appear is used up too.
        refused = shown || invalid;
        shown = true;
    }
    if (refused) {
        Lib().Log("show " + request.PlacementName + " refused: shown or invalidated");
        // Even a refusal is answered on the library's thread, so `result` never runs inside Show.
        Lib().Notify([result] {
            if (result)
                result(AdShowResult{ChartboostMediationError{ErrorCodes::AD_ALREADY_SHOWN, "The ad cannot be shown again."}});
        });
        return;
    }
    AdNetwork::ShowNotices notices;
    // The number is dropped, since the public error has a text code of its own.
    notices.failed = [result](int, const std::string& message) {
        if (result) result(AdShowResult{ChartboostMediationError{ErrorCodes::SHOW_FAILURE, message}});
    };
    notices.opened = [self, result](const AdShowScript& script) {
        // The show's result comes first, then the impression, then the revenue of a paid
        // impression.
        if (result) result(AdShowResult{});
        if (self->request.DidRecordImpression) self->request.DidRecordImpression(*self);
        if (!script.paid) return;
        if (auto revenue = Lib().Revenue()) {
            // The value goes out in whole currency units: 12500 millionths become 0.0125.
            ChartboostMediation::Json data = {
                {"placement_name", self->request.PlacementName},
                {"ilrd",
                 {{"network_name", "chartboost"},
                  {"ad_revenue", static_cast<double>(script.valueMicros) / 1000000.0},
                  {"currency_type", script.currency},
                  {"line_item_name", "stand-in"}}}};
            revenue(self->request.PlacementName, data);
        }
    };
    notices.rewarded = [self] {
        if (self->request.DidReward) self->request.DidReward(*self);
    };
    notices.closed = [self] {
        // The empty second argument says that the ad closed without an error.
        if (self->request.DidClose) self->request.DidClose(*self, std::nullopt);
    };
    // The kind is looked up at show time, so a SetPlacementKind made after the load still counts.
    // Present belongs on the main thread, and so does Show.
    Lib().Present(request.PlacementName, "", Lib().IsRewardedPlacement(request.PlacementName), std::move(notices), 0,
                  "The ad could not be presented.");
}

// ----- the library -----

void ChartboostMediation::StartWithOptions(const std::string& appId, const std::string& appSignature) {
    Lib().Log("start " + appId);
    if (appId.empty() || appSignature.empty()) {
        Lib().Notify([] {
            // The handler is fetched when the notice runs, so one set after this call but before
            // the answer is still told.
            if (auto handler = Lib().DidStart()) handler(std::string(ErrorCodes::INVALID_CREDENTIALS) + ": missing app id or signature");
        });
        return;
    }
    Lib().RunStart(
        [](const AdNetwork::LoadOutcome& outcome) {
            // Set before the handler is called, so a handler that loads an ad straight away is not
            // refused.
            if (outcome.ok) Lib().started = true;
            // An empty text means success to the handler.
            std::string error = outcome.ok ? "" : std::string(ErrorCodes::START_FAILURE) + ": " + outcome.message;
            if (auto handler = Lib().DidStart()) handler(error);
        },
        0, "The library could not start.");
}

bool ChartboostMediation::IsStarted() {
    return Lib().started;
}

void ChartboostMediation::SetDidStart(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(Lib().stateMutex);
    Lib().didStart = std::move(handler);
}

void ChartboostMediation::SetDidReceiveImpressionLevelRevenueData(
    std::function<void(const std::string&, const Json&)> handler) {
    std::lock_guard lock(Lib().stateMutex);
    Lib().didReceiveRevenue = std::move(handler);
}

void ChartboostMediation::SetUnexpectedSystemErrorDidOccur(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(Lib().stateMutex);
    Lib().unexpectedError = std::move(handler);
}

void ChartboostMediation::SetSubjectToCoppa(bool value) {
    Lib().ChangePrivacy([&](PrivacyState& p) { p.subjectToCoppa = value; });
}
void ChartboostMediation::SetSubjectToGDPR(bool value) {
    Lib().ChangePrivacy([&](PrivacyState& p) { p.subjectToGdpr = value; });
}
void ChartboostMediation::SetUserHasGivenConsent(bool value) {
    Lib().ChangePrivacy([&](PrivacyState& p) { p.userHasGivenConsent = value; });
}
void ChartboostMediation::SetCCPAConsent(bool value) {
    Lib().ChangePrivacy([&](PrivacyState& p) { p.ccpaConsent = value; });
}

void ChartboostMediation::LoadFullscreenAd(FullscreenAdLoadRequest request,
                                           std::function<void(const FullscreenAdLoadResult&)> result) {
    // Made before the check below, so a refused load carries an id as well.
    std::string loadId = NewLoadId();
    if (!Lib().started) {
        Lib().Log("load " + request.PlacementName + " refused: not started");
        Lib().Notify([result, loadId] {
            if (result)
                result(FullscreenAdLoadResult{nullptr, ChartboostMediationError{ErrorCodes::NOT_STARTED, "Not started."}, loadId});
        });
        return;
    }
    // Copied first because `request` is moved into the lambda within the same call, and the order
    // in which arguments are evaluated is not fixed.
    std::string placement = request.PlacementName;
    Lib().RunLoad(
        placement,
        [request = std::move(request), result, loadId](const AdNetwork::LoadOutcome& outcome) {
            // Without a callback nobody could receive the ad, so none is made.
            if (!result) return;
            if (!outcome.ok) {
                result(FullscreenAdLoadResult{nullptr, ChartboostMediationError{LoadErrorCode(outcome.errorCode), outcome.message}, loadId});
                return;
            }
            auto ad = std::make_shared<IFullscreenAd>(request, loadId);
            {
                std::lock_guard lock(Lib().stateMutex);
                // Drops entries whose ads are gone, so the list does not grow with every load.
                std::erase_if(Lib().ads, [](auto& weak) { return weak.expired(); });
                Lib().ads.push_back(ad);
            }
            // Called after the lock's block has ended, so the callback may use functions that lock
            // `stateMutex`.
            result(FullscreenAdLoadResult{ad, std::nullopt, loadId});
        },
        NoFill, "No fill.");
}

AdNetwork& ChartboostMediation::StandIn() {
    return Lib();
}

PrivacyState ChartboostMediation::Privacy() {
    std::lock_guard lock(Lib().stateMutex);
    return Lib().privacy;
}

// Expires the placement's ads that are still valid and returns how many; ads already shown or
// invalidated are left out and get no notice.
int ChartboostMediation::ExpireAds(const std::string& placement) {
    std::vector<std::shared_ptr<IFullscreenAd>> expiring;
    {
        std::lock_guard lock(Lib().stateMutex);
        // IsValid locks the ad's own mutex while `stateMutex` is held. Keep that order: taking
        // `stateMutex` under an ad's mutex could deadlock.
        for (auto& weak : Lib().ads)
            if (auto ad = weak.lock(); ad && ad->request.PlacementName == placement && ad->IsValid())
                expiring.push_back(ad);
    }
    for (auto& ad : expiring) {
        // Comes before the notice, so DidExpire already finds the ad invalid. The notice holds the
        // ad until it has run.
        ad->Invalidate();
        Lib().Log("expired " + placement);
        Lib().Notify([ad] {
            if (ad->request.DidExpire) ad->request.DidExpire(*ad);
        });
    }
    return static_cast<int>(expiring.size());
}

void ChartboostMediation::SetPlacementKind(const std::string& placement, bool rewarded) {
    std::lock_guard lock(Lib().stateMutex);
    // Replaces any earlier setting for the placement and lasts until Reset.
    Lib().placementKinds[placement] = rewarded;
}

void ChartboostMediation::RaiseUnexpectedSystemError(const std::string& error) {
    Lib().Notify([error] {
        if (auto handler = Lib().Unexpected()) handler(error);
    });
}

void ChartboostMediation::Reset() {
    Lib().Reset();
}

}  // namespace services::chartboost
