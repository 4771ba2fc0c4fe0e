/*
 * Runs interstitial and rewarded video ads as offer actions and reports how they ended. Before an
 * ad is shown, its state is saved to the preferences; it is removed when the ad closes or times
 * out, so a record left over marks an ad whose end was not seen. Closing and timing out compete,
 * and whichever comes first does the clean-up and calls Finish, which reports once per action. The
 * interstitial may first load a scene of its own, while the rewarded video normally waits for a
 * button press and grants its reward itself.
 */
#include "monetization/AdActions.h"

#include <cstdlib>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "core/Constants.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "core/config/RewardUtility.h"
#include "engine/runtime/TextLimits.h"
#include "engine/ui/UILabel.h"
#include "monetization/GameLogicAdapter.h"
#include "ui/RewardView.h"

using Keys = Constants::ContextKeys;

namespace {

// A failed write is logged and swallowed, because the ad flow must go on even when its record
// cannot be saved.
void SavePreferences() {
    try {
        PersistenceManager::Save();
    } catch (const std::exception& e) {
        Logger::LogError(std::string("FAILURE: saving the ad state: ") + e.what(), LoggerGroups::AD_PLUGINS);
    }
}

std::string FormatTemplate(const std::string& pattern, const std::string& value) {
    std::string result = pattern;
    // The search resumes behind the inserted text. For "Win {0}!" and "50" the match is at 4 and
    // the next search starts at 6. Resuming at the match instead would loop forever on a value
    // that itself contains "{0}".
    for (std::size_t at = result.find("{0}"); at != std::string::npos; at = result.find("{0}", at + value.size()))
        result.replace(at, 3, value);
    return result;
}

}  // namespace

// ----- AdAction -----

AdAction::AdAction(ActionData dataValue, ElementMapPtr elementsValue, IAdProvider* providerValue)
    : OfferPopupAction(std::move(dataValue), std::move(elementsValue)), provider(providerValue) {
    InitializeRewardView();
}

void AdAction::InitializeRewardView() {
    auto* view = GetUIElementFromContext<RewardView>(Keys::REWARD_VIEW_ID);
    if (!view) return;
    view->Initialize(reward, 1);
    // Once a reward view is found, the LabelText entry is compulsory, even if empty. As this runs
    // in the constructor, the exception means no action is made.
    if (!HasContext(Keys::LABEL_TEXT))
        throw std::invalid_argument("The ad action " + engine::Excerpt(data.name) +
                                    " has a reward view but no LabelText in its context");
    auto text = ContextText(Keys::LABEL_TEXT);
    // Text takes the place of the view: a non-empty LabelText hides it and an empty one leaves it
    // as it is.
    if (text && !text->empty()) view->gameObject().SetActive(false);
}

// Empty fields are left out, so a state with just the placement "lobby" becomes
// {"Placement":"lobby"}. GetLastAdInfoWithProblem leaves an absent field at its default, so the
// two must use the same names.
std::string AdAction::ToJson(const AdInfo& info) {
    Json json = Json::object();
    auto put = [&json](const char* name, const std::string& value) {
        if (!value.empty()) json[name] = value;
    };
    put("Provider", info.Provider);
    put("Placement", info.Placement);
    put("AdType", info.AdType);
    put("Adapter", info.Adapter);
    put("ResponseId", info.ResponseId);
    return JsonIO::Dump(json, Formatting::None);
}

void AdAction::RecordStateBeforeAd(const std::string& placement, const std::string& adType) {
    if (!provider) return;
    lastState = provider->GetAdState(placement, adType);
    // Written out before the ad starts, so the record is still there if the app ends while the ad
    // is on screen. The copy in lastState serves Finish.
    PersistenceManager::SetString(AD_STATE_KEY, ToJson(*lastState));
    SavePreferences();
}

// A missing, empty, unparsable or non-object record counts as no problem ad. The record is only
// read here; RemoveLastState clears it.
std::optional<AdInfo> AdAction::GetLastAdInfoWithProblem() {
    auto text = PersistenceManager::GetString(AD_STATE_KEY, std::nullopt);
    if (!text || text->empty()) return std::nullopt;
    try {
        Json json = JsonIO::Parse(*text);
        if (!json.is_object()) return std::nullopt;
        AdInfo info;
        auto get = [&json](const char* name, std::string& target) {
            // A member of another type is passed over rather than failing the whole record.
            if (const Json* entry = JsonIO::FindMember(json, name); entry && entry->is_string())
                target = entry->get<std::string>();
        };
        get("Provider", info.Provider);
        get("Placement", info.Placement);
        get("AdType", info.AdType);
        get("Adapter", info.Adapter);
        get("ResponseId", info.ResponseId);
        return info;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Clears the stored record but not lastState, so callers can remove the record first and Finish
// can still report the ad's details.
void AdAction::RemoveLastState() {
    PersistenceManager::DeleteKey(AD_STATE_KEY);
    SavePreferences();
}

void AdAction::Finish(RewardDictionary result, std::int32_t userAction, std::int32_t converted, bool userSkipAd) {
    if (finished) return;
    // Set before OnProcessed, so a listener that leads back here cannot cause a second report.
    finished = true;
    OfferActionEventArgs e(std::move(result), userAction, converted, userSkipAd);
    // Without a provider no state was recorded, and the ad fields of the event keep their
    // defaults.
    if (lastState) {
        e.AdPlacement = lastState->Placement;
        e.AdProvider = lastState->Provider;
        e.AdType = lastState->AdType;
        e.AdResponseId = lastState->ResponseId;
    }
    OnProcessed(std::move(e));
}

// ----- InterstitialAdAction -----

InterstitialAdAction::InterstitialAdAction(ActionData dataValue, std::string network, IAdProvider* providerValue,
                                           std::string placementValue, engine::Component* host, float timeOut,
                                           bool separate)
    : AdAction(std::move(dataValue), nullptr, providerValue),
      adNetwork(std::move(network)),
      placement(std::move(placementValue)),
      contextBehaviour(host),
      adTimeOut(timeOut),
      separateScene(separate) {}

InterstitialAdAction::~InterstitialAdAction() { Dispose(); }

void InterstitialAdAction::Show() {
    // Without a scenes manager the ad is shown in the current scene, even when a separate one was
    // asked for.
    ScenesManager* scenes = separateScene ? ScenesManager::Instance() : nullptr;
    if (!scenes) {
        ShowInternal();
        return;
    }
    // Subscribed before LoadScene is called, so even a load that finishes at once is noticed.
    levelLoaded = scenes->LevelLoaded.Add([this] {
        ScenesManager* live = ScenesManager::Instance();
        // The event also fires for other scenes; the subscription stays until the ad scene is the
        // one loaded.
        if (!live || live->LoadedScene() != Scene::Ad) return;
        levelLoaded.Reset();
        ShowInternal();
    });
    scenes->LoadScene(Scene::Ad, false);
}

void InterstitialAdAction::ShowInternal() {
    // With no provider the action still finishes, so a screen waiting for it is not held up.
    if (!provider) {
        Finish(reward, 0, 0, false);
        return;
    }
    RecordStateBeforeAd(placement, Constants::AdTypes::INTERSTITIAL);
    // The subscription and the time-out are in place before the ad is requested. A provider that
    // reports the close from inside ShowInterstitial is then still heard, and its handler finds
    // the routine to stop.
    closed = provider->AdClosed().Add([this](IAdProvider&, const AdClosedEventArgs& e) { Provider_AdClosed(e); });
    // Without an active host no time-out runs, and the end then depends on AdClosed alone.
    if (engine::Component* host = contextBehaviour.Get(); host && host->gameObject().activeInHierarchy())
        timeOutRoutine = host->StartCoroutine(TimeOutRoutine());
    provider->ShowInterstitial(placement);
}

void InterstitialAdAction::Provider_AdClosed(const AdClosedEventArgs& e) {
    closed.Reset();
    // The countdown is stopped before finishing, otherwise it would later log a time-out for an ad
    // that had closed normally.
    if (engine::Component* host = contextBehaviour.Get(); host && timeOutRoutine) host->StopCoroutine(timeOutRoutine);
    timeOutRoutine = {};
    // One value serves as both user action and conversion: 1 when the close event says the ad
    // paid, otherwise 0. The reward is passed on in either case.
    std::int32_t u = e.WasPay ? 1 : 0;
    RemoveLastState();
    Finish(reward, u, u, false);
}

engine::Routine InterstitialAdAction::TimeOutRoutine() {
    // Real time: the game's time stands still behind an offer screen.
    co_await engine::WaitForSecondsRealtime{adTimeOut};
    // The handle is dropped first because this routine is the one running; a Dispose set off by
    // Finish then has nothing to stop.
    timeOutRoutine = {};
    // From here a late AdClosed no longer reaches this action.
    closed.Reset();
    Logger::LogErrorFormat("AdTimeOut Interstitial {0}", LoggerGroups::AD_PLUGINS, {adNetwork});
    Analytic::AdTimeOut(false, adNetwork);
    RemoveLastState();
    Finish(reward, 0, 0, false);
}

// Drops the callbacks that captured this object, so none can run after it is gone. A repeated call
// finds empty handles and does nothing, which lets the destructor follow an explicit call.
void InterstitialAdAction::Dispose() {
    closed.Reset();
    levelLoaded.Reset();
    if (engine::Component* host = contextBehaviour.Get(); host && timeOutRoutine) host->StopCoroutine(timeOutRoutine);
    timeOutRoutine = {};
}

// ----- RewardedVideoAdAction -----

RewardedVideoAdAction::RewardedVideoAdAction(ActionData dataValue, ElementMapPtr elementsValue, std::string network,
                                             IAdProvider* providerValue, std::string placementValue,
                                             const Json& rewardContext, engine::Component* host, float timeOut)
    : AdAction(std::move(dataValue), std::move(elementsValue), providerValue),
      adTimeOut(timeOut),
      adNetwork(std::move(network)),
      placement(std::move(placementValue)),
      contextBehaviour(host) {
    // Leaves the button and labels unset. Show then finishes the action at once.
    if (!provider) return;
    // Unlike the interstitial, this listens from construction on, so the handler needs the showing
    // flag to tell its own ad's closing from others.
    closed = provider->AdClosed().Add([this](IAdProvider&, const AdClosedEventArgs& e) { Provider_AdClosed(e); });
    // The action's own reward wins. The offer's reward context is the fallback, and an empty
    // object stands in when that is not an object either.
    if (reward.is_null()) reward = rewardContext.is_object() ? rewardContext : Json::object();
    // Has to follow the fallback above, so there is a reward to multiply, and come before the
    // label, which prints the resulting prize.
    InitializeRewardMultiplier();
    InitializeButtonState();
    engine::UIButton* button = InitializeButton(Keys::BUTTON_ID, [this] { ShowVideo(); });
    if (button) {
        if (auto text = ContextText(Keys::LABEL_TEXT))
            InitializeLabel(Keys::LABEL_ID, FormatTemplate(*text, std::to_string(RewardUtility::GetPrize(reward))));
    } else {
        // With no button to press, Show starts the video straight away.
        skipPopup = true;
    }
}

RewardedVideoAdAction::~RewardedVideoAdAction() { Dispose(); }

void RewardedVideoAdAction::InitializeRewardMultiplier() {
    if (!data.context.is_object()) return;
    const Json* entry = JsonIO::FindMember(data.context, "Multiplier");
    if (!entry) return;
    double multiplier = 1;
    if (entry->is_number()) {
        multiplier = entry->get<double>();
    } else if (entry->is_string()) {
        const std::string& text = entry->get_ref<const std::string&>();
        char* end = nullptr;
        multiplier = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use: "2.5" gives 2.5, "2x" gives 2, and
        // "abc" consumes nothing, which is logged and leaves the reward unmultiplied.
        if (end == text.c_str()) {
            Logger::LogError("The rewarded video's Multiplier " + engine::Excerpt(text) + " is not a number",
                             LoggerGroups::AD_PLUGINS);
            return;
        }
    } else {
        return;
    }
    RewardUtility::ApplyMultiplier(reward, multiplier);
}

void RewardedVideoAdAction::InitializeButtonState() {
    auto* enabled = GetUIElementFromContext<RewardedVideoStateView>(Keys::ENABLED_STATE_ID);
    auto* disabled = GetUIElementFromContext<RewardedVideoStateView>(Keys::DISABLED_STATE_ID);
    // Both views are needed; with just one, neither is switched. The provider is used unchecked
    // below because the constructor returns early without one.
    if (!enabled || !disabled) return;
    bool can = provider->CanShowRewarded(placement);
    enabled->gameObject().SetActive(can);
    disabled->gameObject().SetActive(!can);
}

void RewardedVideoAdAction::Show() {
    OfferPopupAction::Show();
    if (!provider) {
        Finish(reward, 0, 0, false);
        return;
    }
    if (skipPopup) ShowVideo();
}

void RewardedVideoAdAction::ShowVideo() {
    // Ignores a second press while the video runs, and any press after the action has ended.
    if (showing || finished) return;
    // Availability is asked again because it may have changed since the button state was set.
    if (!provider || !provider->CanShowRewarded(placement)) {
        Finish(reward, 0, 0, false);
        return;
    }
    RecordStateBeforeAd(placement, Constants::AdTypes::REWARDED_VIDEO);
    // Must be set before the request: Provider_AdClosed drops events while it is false, so a close
    // reported immediately would be lost.
    showing = true;
    if (engine::Component* host = contextBehaviour.Get(); host && host->gameObject().activeInHierarchy())
        timeOutRoutine = host->StartCoroutine(TimeOutRoutine());
    provider->ShowRewardedVideo(placement);
}

void RewardedVideoAdAction::Provider_AdClosed(const AdClosedEventArgs& e) {
    if (!showing) return;
    showing = false;
    if (engine::Component* host = contextBehaviour.Get(); host && timeOutRoutine) host->StopCoroutine(timeOutRoutine);
    timeOutRoutine = {};
    RemoveLastState();
    // An ad broken off by the user reports a null reward, user action 0, converted 1 and the skip
    // flag, and nothing is granted.
    if (e.WasTerminated) {
        Finish(nullptr, 0, 1, true);
        return;
    }
    // The one place where this action grants the reward. It happens before Finish, so listeners
    // are told after the player has been credited.
    GameLogicAdapter::AddReward(reward, "RewardedVideo", false, false, 1);
    Finish(reward, 1, 1, false);
}

engine::Routine RewardedVideoAdAction::TimeOutRoutine() {
    // Real time: the game's time stands still behind an offer screen.
    co_await engine::WaitForSecondsRealtime{adTimeOut};
    timeOutRoutine = {};
    // The close subscription stays in place here, so clearing the flag is what makes a late
    // AdClosed ineffective: it can no longer grant the reward.
    showing = false;
    Logger::LogErrorFormat("AdTimeOut Rewarded {0}", LoggerGroups::AD_PLUGINS, {adNetwork});
    Analytic::AdTimeOut(true, adNetwork);
    RemoveLastState();
    Finish(reward, 0, 0, false);
}

void RewardedVideoAdAction::Dispose() {
    closed.Reset();
    if (engine::Component* host = contextBehaviour.Get(); host && timeOutRoutine) host->StopCoroutine(timeOutRoutine);
    // An empty handle marks that no countdown is running, which the tests before StopCoroutine
    // rely on.
    timeOutRoutine = {};
}
