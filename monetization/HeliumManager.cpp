/*
 * Loads, shows and reloads full-screen ads through Chartboost Mediation. A load goes from LoadAd
 * onto the resources queue as an AdRequest, which calls LoadAdInternal; AdLoadResult then stores
 * the ad in adsByName or starts ReloadAd. A show takes the ad from that map and ends in Closing,
 * which asks for the next load and reports wasPay and needReward as the notices have left them.
 * The service's callbacks hand their work to OnMainLoop with the alive token, so shared state
 * changes there. Initialize must come first, since loading begins only after DidStart reports
 * success.
 */
#include "monetization/HeliumManager.h"

#include <stdexcept>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/JSONDataSerializer.h"
#include "core/Logger.h"
#include "engine/runtime/Format.h"
#include "engine/storage/TextResources.h"

namespace cb = services::chartboost;

// The application's credentials with the service.
struct ChartboostMediationSettings {
    std::string appId;
    std::string appSignature;
};
// The member names double as the JSON keys of the settings resource, so renaming one means
// changing the resource too.
BINGO_JSON_RECORD(ChartboostMediationSettings, appId, appSignature)

namespace {

// Falls back to empty credentials when the resource is missing or cannot be parsed. Both cases are
// logged and neither throws, so Initialize goes on to start the service with whatever this
// returns.
ChartboostMediationSettings LoadSettings() {
    ChartboostMediationSettings settings;
    auto text = engine::TextResources::Load(HeliumManager::SETTINGS_RESOURCE);
    if (!text) {
        Logger::LogError(std::string("ChartboostMediation: no settings at ") + HeliumManager::SETTINGS_RESOURCE,
                         LoggerGroups::AD_PLUGINS);
        return settings;
    }
    try {
        settings = JSONDataSerializer::FromJson<ChartboostMediationSettings>(*text);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("ChartboostMediation: unreadable settings: ") + e.what(), LoggerGroups::AD_PLUGINS);
    }
    return settings;
}

}  // namespace

// ----- the load request -----

HeliumManager::AdRequest::AdRequest(std::string locationValue, HeliumManager* manager, AdType type,
                                    std::weak_ptr<bool> aliveValue)
    : location(std::move(locationValue)), heliumManager(manager), adType(type), alive(std::move(aliveValue)) {
    // The name tells only the kind of ad, so requests for different placements of one kind share
    // it.
    switch (adType) {
        case AdType::Interstitial: name = "HeliumInterstitial"; break;
        case AdType::Rewarded: name = "HeliumRewarded"; break;
        default: throw std::out_of_range("adType");
    }
}

void HeliumManager::AdRequest::Send() {
    // heliumManager is a raw pointer, so it may be used only while the token lives. A request that
    // outlasts its provider finishes at once, which keeps the queue from waiting for a report that
    // cannot come.
    if (alive.expired()) {
        Finish();
        return;
    }
    bool rewarded = adType == AdType::Rewarded;
    SendAdBreadcrumb(rewarded ? "start_load_rewarded_ad" : "start_load_interstitial_ad", location, PROVIDER);
    std::weak_ptr<AdRequest> self = weak_from_this();
    // Subscribed before the load starts, so even an immediate report is caught. The handler holds
    // the request weakly because the request owns the subscription; a strong pointer would make a
    // cycle. Reports are matched by placement alone, so two sent requests for the same placement
    // both finish on the first one.
    loaded = heliumManager->AdLoaded().Add([self, rewarded](IAdProvider&, const AdLoadedEventArgs& e) {
        auto request = self.lock();
        if (!request || e.Placement != request->location) return;
        SendAdBreadcrumb(rewarded ? "finish_load_rewarded_ad" : "finish_load_interstitial_ad", request->location,
                         PROVIDER);
        request->loaded.Reset();
        request->Finish();
    });
    heliumManager->LoadAdInternal(location);
}

void HeliumManager::AdRequest::Finish() {
    // Finished is raised at most once. The flag is set before the event, so a listener that leads
    // back here does nothing.
    if (done) return;
    done = true;
    finished.Invoke();
}

// ----- HeliumManager -----

HeliumManager::HeliumManager(engine::Component* contextBehaviour, AnrManager* anrManager, IAdQueue* adQueue)
    : AdProviderBase(contextBehaviour, anrManager, adQueue) {}

HeliumManager::~HeliumManager() {
    // The service's notices go nowhere once the provider is gone.
    cb::ChartboostMediation::SetDidStart(nullptr);
    cb::ChartboostMediation::SetDidReceiveImpressionLevelRevenueData(nullptr);
    cb::ChartboostMediation::SetUnexpectedSystemErrorDidOccur(nullptr);
}

void HeliumManager::Initialize(const std::vector<PlacementData>& placementsValue, const GDPRData& gdprData,
                               bool doNotSellMyPersonalInformation) {
    AdProviderBase::Initialize(placementsValue, gdprData, doNotSellMyPersonalInformation);
    std::weak_ptr<bool> token = AliveToken();
    // These handlers are static to the service, not tied to an instance, so a later provider
    // replaces those of an earlier one. They are set before StartWithOptions so that no early
    // notice is lost.
    cb::ChartboostMediation::SetDidStart([this, token](const std::string& error) {
        OnMainLoop(token, [this, error] { DidStart(error); }, INITIALIZATION_TIMEOUT);
    });
    cb::ChartboostMediation::SetDidReceiveImpressionLevelRevenueData(
        [this, token](const std::string&, const cb::ChartboostMediation::Json& data) {
            OnMainLoop(token, [this, data] { ImpressionLevelRevenue(data); }, 0);
        });
    cb::ChartboostMediation::SetUnexpectedSystemErrorDidOccur([this, token](const std::string& error) {
        OnMainLoop(token, [this, error] { LogMessage("ChartboostMediation: UnexpectedSystemErrorDidOccur " + error); }, 0);
    });
    LogMessage("ChartboostMediation Start");
    ChartboostMediationSettings settings = LoadSettings();
    cb::ChartboostMediation::StartWithOptions(settings.appId, settings.appSignature);
}

// An error leaves the provider as it was: consent is not sent, isInitialized is not set here and
// no ad is cached.
void HeliumManager::DidStart(const std::string& error) {
    if (!error.empty()) {
        LogErrorMessage("ChartboostMediation: DidStart Error " + error);
        return;
    }
    InitializeSdk(lastGDPRData, lastDoNotSellMyPersonalInformation);
    LogMessage("ChartboostMediation: DidStart");
}

void HeliumManager::InitializeSdk(const GDPRData& gdprData, bool doNotSell) {
    // When called from DidStart, gdprData refers to lastGDPRData itself, and the assignment
    // changes nothing.
    lastGDPRData = gdprData;
    lastDoNotSellMyPersonalInformation = doNotSell;
    // Consent goes out before CacheAllAd so that the first load requests are already made under
    // the user's choices.
    ConfirmConsent(gdprData, doNotSell);
    isInitialized = true;
    CacheAllAd(placements);
}

void HeliumManager::ConfirmConsent(const GDPRData& gdprData, bool doNotSell) {
    cb::ChartboostMediation::SetSubjectToCoppa(false);
    // The service asks for permission while the game stores a refusal, hence the negation:
    // doNotSell true sends consent false.
    cb::ChartboostMediation::SetCCPAConsent(!doNotSell);
    cb::ChartboostMediation::SetSubjectToGDPR(gdprData.GDPRApplies);
    // Outside GDPR no answer is sent, so one given earlier in the run is not overwritten here.
    if (gdprData.GDPRApplies) cb::ChartboostMediation::SetUserHasGivenConsent(gdprData.ChartboostConsent);
}

bool HeliumManager::HasGDPRDataCriticalChanges(const GDPRData& newGDPRData, bool doNotSell) const {
    // A change of ChartboostConsent counts even while GDPRApplies stays false.
    return AdProviderBase::HasGDPRDataCriticalChanges(newGDPRData, doNotSell) ||
           lastGDPRData.GDPRApplies != newGDPRData.GDPRApplies ||
           lastGDPRData.ChartboostConsent != newGDPRData.ChartboostConsent;
}

std::string HeliumManager::GetPlacementState(const std::string& placement, bool /*rewarded*/) {
    // Both kinds share one map, so the rewarded flag makes no difference.
    return adsByName.contains(placement) ? "ReadyToShow true" : "ReadyToShow false";
}

AdInfo HeliumManager::GetAdState(const std::string& placement, const std::string& adType) {
    return AdInfo{PROVIDER_NAME, placement, adType, "", ""};
}

bool HeliumManager::CanShowAd(const std::string& placement) {
    bool has = adsByName.contains(placement);
    LogMessage(std::string("ChartboostMediation: hasAd ") + (has ? "true" : "false"));
    return has;
}

bool HeliumManager::CanShowInterstitial(const std::string& placement) {
    // The map is consulted, and the "hasAd" line logged, only when the base class already allows
    // the show.
    return AdProviderBase::CanShowInterstitial(placement) && CanShowAd(placement);
}

bool HeliumManager::CanShowRewarded(const std::string& placement) {
    return AdProviderBase::CanShowRewarded(placement) && CanShowAd(placement);
}

void HeliumManager::LoadInterstitial(const std::string& placement) {
    LoadAd(placement, AdType::Interstitial);
}

void HeliumManager::LoadRewarded(const std::string& placement) {
    LoadAd(placement, AdType::Rewarded);
}

void HeliumManager::LoadAd(const std::string& placement, AdType type) {
    // The mark stays until AdLoadResult removes it, whether the load succeeded or failed.
    loadingAds.insert(placement);
    QueueLoad(std::make_shared<AdRequest>(placement, this, type, AliveToken()));
}

void HeliumManager::LoadAdInternal(const std::string& placement) {
    std::weak_ptr<bool> token = AliveToken();
    cb::FullscreenAdLoadRequest request;
    request.PlacementName = placement;
    request.Keywords = keywords;
    request.DidClose = [this, token](cb::IFullscreenAd& ad, const std::optional<cb::ChartboostMediationError>& error) {
        // The name is copied out here because the ad is only a reference and the work on the main
        // loop runs later.
        std::string closed = ad.Request().PlacementName;
        std::string text = error ? error->Code + " " + error->Message : "";
        OnMainLoop(
            token,
            [this, closed, text] {
                LogMessage(engine::Format("ChartboostMediation: DidCloseAd {0} {1}", closed, text));
                Closing(closed);
            },
            CACHE_AD_UPDATES_TIME_OUT);
    };
    // needReward belongs to the provider, not to a placement. It has to be set before Closing
    // reads it, or a fully watched video is reported as terminated; this notice is passed on with
    // 0, the close with CACHE_AD_UPDATES_TIME_OUT.
    request.DidReward = [this, token](cb::IFullscreenAd&) {
        OnMainLoop(
            token,
            [this] {
                LogMessage("ChartboostMediation: DidReceiveReward");
                needReward = true;
            },
            0);
    };
    // Whatever thread the service uses for it, the reload it asks for changes state on the main loop.
    request.DidExpire = [this, token](cb::IFullscreenAd& ad) {
        std::string expired = ad.Request().PlacementName;
        OnMainLoop(
            token,
            [this, expired] {
                if (!expired.empty()) CacheRewarded(expired);
            },
            0);
    };
    cb::ChartboostMediation::LoadFullscreenAd(std::move(request),
                                              [this, token, placement](const cb::FullscreenAdLoadResult& result) {
                                                  OnMainLoop(token, [this, placement, result] { AdLoadResult(placement, result); }, 0);
                                              });
}

void HeliumManager::AdLoadResult(const std::string& placement, const cb::FullscreenAdLoadResult& result) {
    loadingAds.erase(placement);
    // A result with neither an error nor an ad counts as a failure. An older ad for the placement
    // then stays in the map.
    if (result.Error || !result.Ad) {
        std::string error = result.Error ? result.Error->Code + " " + result.Error->Message : "no ad";
        LogMessage(engine::Format("ChartboostMediation: DidLoadAddError {0} {1}", error, placement));
        StartHostRoutine(ReloadAd(placement, AliveToken()));
    } else {
        LogMessage("ChartboostMediation: DidLoadAd " + placement);
        // A replaced ad is invalidated before its entry is overwritten, unless the service handed
        // back the same object, which would otherwise be stored already invalidated.
        if (auto old = adsByName.find(placement); old != adsByName.end() && old->second && old->second != result.Ad)
            old->second->Invalidate();
        adsByName[placement] = result.Ad;
    }
    // Raised after failures too, because a waiting AdRequest finishes only on this event and would
    // otherwise hold its place in the queue.
    OnAdLoaded(AdLoadedEventArgs{placement});
}

void HeliumManager::ShowInterstitialInternal(const std::string& placement) {
    SendAdBreadcrumb("show_interstitial_ad", placement, PROVIDER);
    ShowAd(placement);
}

void HeliumManager::ShowRewardedInternal(const std::string& placement) {
    SendAdBreadcrumb("show_rewarded_ad", placement, PROVIDER);
    ShowAd(placement);
}

void HeliumManager::ShowAd(const std::string& placement) {
    auto it = adsByName.find(placement);
    if (it == adsByName.end() || !it->second) return;
    std::weak_ptr<bool> token = AliveToken();
    it->second->Show([this, token, placement](const cb::AdShowResult& result) {
        // A successful show needs nothing here, as its end arrives through DidClose. Only a
        // failure has to call Closing itself.
        if (!result.Error) return;
        std::string error = result.Error->Code + " " + result.Error->Message;
        OnMainLoop(
            token,
            [this, placement, error] {
                LogMessage(engine::Format("ChartboostMediation: ShowAd Error {0} {1}", error, placement));
                Closing(placement);
            },
            CACHE_AD_UPDATES_TIME_OUT);
    });
}

void HeliumManager::Closing(const std::string& placement) {
    AudioManager::ResumeSound();
    // The next load is requested before listeners hear of the close. An empty name skips the
    // reload, but the close is still reported.
    if (!placement.empty()) CacheRewarded(placement);
    OnAdClosed(AdClosedEventArgs{wasPay, !needReward});
}

void HeliumManager::ImpressionLevelRevenue(const cb::ChartboostMediation::Json& data) {
    // Set before the data is checked, so a notice with an unexpected shape still marks the show as
    // paid, though no revenue is logged for it.
    wasPay = true;
    if (!data.is_object()) return;
    auto ilrd = data.find("ilrd");
    if (ilrd == data.end() || !ilrd->is_object()) return;
    auto text = [&](const char* key) {
        auto it = ilrd->find(key);
        return it != ilrd->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    double revenue = 0;
    // Only a JSON number is accepted: 0.02 is logged as 0.02, while the string "0.02" or a missing
    // key is logged as 0.
    if (auto it = ilrd->find("ad_revenue"); it != ilrd->end() && it->is_number()) revenue = it->get<double>();
    Analytic::LogAdRevenue(text("network_name"), AdvertisingNetwork::Chartboost, revenue, text("currency_type"));
}

void HeliumManager::DestroyInterstitial(const std::string& placement) {
    DestroyAd(placement);
}

void HeliumManager::DestroyRewarded(const std::string& placement) {
    DestroyAd(placement);
}

void HeliumManager::DestroyAd(const std::string& placement) {
    auto it = adsByName.find(placement);
    if (it == adsByName.end()) return;
    // Invalidated before erasing because the map's pointer may not be the last one, so erasing
    // alone need not end the ad.
    if (it->second) it->second->Invalidate();
    adsByName.erase(it);
}

// Both parameters are taken by value because the routine outlives the call that started it.
engine::Routine HeliumManager::ReloadAd(std::string placement, std::weak_ptr<bool> alive) {
    if (IsInternetReachable()) {
        float wait = ORDINARY_RELOAD_TIME;
        // The counter is shared by all placements and is not reset here. It goes 0, 1, 2, 3 over
        // three failures with a 2 s wait each; the fourth finds 3 < 3 false and waits 120 s.
        if (wasAdReload < MAX_RELOAD_TIME) {
            ++wasAdReload;
            wait = FIRST_RELOAD_TIME;
        }
        co_await engine::WaitForSeconds{wait};
    } else {
        // Offline, the connection is checked every frame and the reload follows as soon as it
        // returns, without using up a short wait. The token is tested after each suspension,
        // before any member is touched, because the provider may have been destroyed meanwhile.
        while (!IsInternetReachable()) {
            co_await engine::NextFrame{};
            if (alive.expired()) co_return;
        }
    }
    if (alive.expired()) co_return;
    CacheRewarded(placement);
}
