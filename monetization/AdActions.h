#pragma once

#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "monetization/IAdProvider.h"
#include "monetization/OfferPopupAction.h"

// What an ad action shares: the ad's state recorded just before the show (so an ad during which the
// application died is reported at the next start) and the result with the ad's identity.
class AdAction : public OfferPopupAction {
public:
    static constexpr const char* AD_STATE_KEY = "AdState";

    // A reward widget bound without a "LabelText" entry is a configuration error (std::invalid_argument).
    AdAction(ActionData data, ElementMapPtr elements, IAdProvider* provider);

    // The record under "AdState"; none when it is missing, empty or unreadable.
    static std::optional<AdInfo> GetLastAdInfoWithProblem();
    static void RemoveLastState();
    static std::string ToJson(const AdInfo& info);

protected:
    void RecordStateBeforeAd(const std::string& placement, const std::string& adType);
    void Finish(RewardDictionary result, std::int32_t userAction, std::int32_t converted, bool userSkipAd);

    IAdProvider* provider;
    std::optional<AdInfo> lastState;
    // At most one result per action.
    bool finished = false;

private:
    void InitializeRewardView();
};

// Shows an interstitial as soon as its screen is shown.
class InterstitialAdAction : public AdAction {
public:
    InterstitialAdAction(ActionData data, std::string adNetwork, IAdProvider* provider, std::string placement,
                         engine::Component* contextBehaviour, float adTimeOut, bool separateScene);
    ~InterstitialAdAction() override;
    void Show() override;
    void Dispose() override;

private:
    void ShowInternal();
    void Provider_AdClosed(const AdClosedEventArgs& e);
    engine::Routine TimeOutRoutine();

    std::string adNetwork;
    std::string placement;
    engine::Ref<engine::Component> contextBehaviour;
    float adTimeOut;
    bool separateScene;
    engine::RoutineHandle timeOutRoutine;
    engine::Subscription closed;
    engine::Subscription levelLoaded;
};

// Offers a rewarded video behind a button (or plays it when the layout has none) and grants the
// reward when the video was watched to the end.
class RewardedVideoAdAction : public AdAction {
public:
    RewardedVideoAdAction(ActionData data, ElementMapPtr elements, std::string adNetwork, IAdProvider* provider,
                          std::string placement, const Json& rewardContext, engine::Component* contextBehaviour,
                          float adTimeOut);
    ~RewardedVideoAdAction() override;
    void Show() override;
    void Dispose() override;
    void ShowVideo();
    bool SkipPopup() const { return skipPopup; }

private:
    void InitializeRewardMultiplier();
    void InitializeButtonState();
    void Provider_AdClosed(const AdClosedEventArgs& e);
    engine::Routine TimeOutRoutine();

    float adTimeOut;
    std::string adNetwork;
    std::string placement;
    engine::Ref<engine::Component> contextBehaviour;
    engine::RoutineHandle timeOutRoutine;
    bool skipPopup = false;
    // A show of this action is running: the provider's closes of other shows are not ours.
    bool showing = false;
    engine::Subscription closed;
};
