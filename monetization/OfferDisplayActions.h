#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/config/SocialConfig.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "monetization/OfferPopupAction.h"

namespace engine {
class Animator;
class UIButton;
class UILabel;
}  // namespace engine

class FriendsList;
class GiftsList;
class IAnalyticHelper;
class ITimeProvider;
class LoadingScreen;
class PlayFabManager;
class Player;
class PopupsManager;
class TimerController;

// A gift that can be taken once per configured delay, with a countdown to the next one.
class DailyGiftAction : public OfferPopupAction {
public:
    // A missing "Delay" is a configuration error (std::invalid_argument).
    DailyGiftAction(ActionData data, ElementMapPtr elements, Player* player, engine::Component* contextBehaviour,
                    PopupsManager* popupsManager, PlayFabManager* playfab);
    ~DailyGiftAction() override;
    void Dispose() override;
    void TakeGift();
    // The wait as the countdown shows it: "hh:mm:ss", with whole days counted into the hours.
    static std::string FormatWait(std::int64_t seconds);
    std::int32_t Delay() const { return delay; }

private:
    void UpdateButtonState();
    void SetEnabled(bool enabled);
    engine::Routine Countdown(std::int64_t next);
    void StopCountdown();

    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<PlayFabManager> playfab;
    std::int32_t delay = 0;
    engine::Ref<engine::UILabel> buttonLabel;
    engine::Ref<engine::UILabel> timerLabel;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Component> contextBehaviour;
    engine::RoutineHandle countdown;
};

// Mirrors the player's auto-daub and daub-hint times, keys and extra times.
class UserDaubsAction : public OfferPopupAction {
public:
    UserDaubsAction(ActionData data, ElementMapPtr elements, Player* player, engine::Component* contextBehaviour,
                    ITimeProvider* timeProvider);
    ~UserDaubsAction() override;
    void Dispose() override;

private:
    void Refresh();
    void SetItem(engine::GameObject* enabledView, engine::GameObject* disabledView, engine::UILabel* label,
                 std::int64_t count);

    engine::Ref<Player> player;
    engine::Ref<engine::Component> contextBehaviour;
    std::unique_ptr<TimerController> autoDaubsTimer;
    std::unique_ptr<TimerController> daubHintsTimer;
    engine::Ref<engine::GameObject> unlockKeysEnabledView, unlockKeysDisabledView;
    engine::Ref<engine::UILabel> unlockKeysLabel;
    engine::Ref<engine::GameObject> extraTimesEnabledView, extraTimesDisabledView;
    engine::Ref<engine::UILabel> extraTimesLabel;
    engine::Subscription entitiesChanged;
};

// Mirrors the player's power-up counts.
class UserPowerupsAction : public OfferPopupAction {
public:
    UserPowerupsAction(ActionData data, ElementMapPtr elements, Player* player);
    void Dispose() override;

private:
    void FillLabels();

    engine::Ref<Player> player;
    engine::Subscription entitiesChanged;
};

// One share of an invitation link through the phone's share sheet; Finished(result) is raised once.
class InviteLinkShare {
public:
    virtual ~InviteLinkShare() = default;
    engine::Event<bool> Finished;
    virtual void Share() = 0;
};

// What an invitation link is made from.
struct InviteLinkSettings {
    ShareLinkConfig shareLink;
    std::string iosBundleIdentifier;
    std::string iosAppId;
    std::string androidBundleIdentifier;
    std::string senderId;
    std::string senderName;
    std::string applicationName;
    IAnalyticHelper* analytic = nullptr;
};

// Shares an invitation link that names the player; the share sheet's outcome is the result.
class InviteFriendsAction : public OfferPopupAction {
public:
    using LinkShareMaker = std::function<std::unique_ptr<InviteLinkShare>(const InviteLinkSettings& settings)>;
    // How a link is made and shared: through the dynamic links unless replaced (an empty maker puts them
    // back). A maker that makes nothing fails the share (logged).
    static void SetLinkShareMaker(LinkShareMaker maker);

    InviteFriendsAction(ActionData data, ElementMapPtr elements, IAnalyticHelper* analyticHelper,
                        PlayFabManager* playFabManager, std::string playerName, PopupsManager* popupsManager,
                        const SocialConfig* socialConfig, LoadingScreen* loadingScreen);
    ~InviteFriendsAction() override;
    void Dispose() override;
    void ShareLink();

private:
    void Share_Finished(bool result);
    void ShowCheckInternet();

    IAnalyticHelper* analyticHelper;
    engine::Ref<PlayFabManager> playFabManager;
    std::string playerName;
    engine::Ref<PopupsManager> popupsManager;
    const SocialConfig* socialConfig;
    engine::Ref<LoadingScreen> loadingScreen;
    std::unique_ptr<InviteLinkShare> share;
    engine::Subscription finished;
    bool sharing = false;
};

// Opens the gifts popup on its tab for asking friends for help. Reports nothing.
class RequestButtonAction : public OfferPopupAction {
public:
    RequestButtonAction(ActionData data, ElementMapPtr elements, PopupsManager* popupsManager,
                        FriendsList* friendsList, GiftsList* giftsList);
    void OpenRequests();

private:
    engine::Ref<PopupsManager> popupsManager;
    FriendsList* friendsList;
    GiftsList* giftsList;
};

// Opens the context's "Url": an https address or the store's own scheme only.
class LinkAction : public OfferPopupAction {
public:
    LinkAction(ActionData data, ElementMapPtr elements);
    void Open();
    static bool IsAllowedUrl(const std::string& url);
};

// Opens a support mail with the player's short statistics.
class MailAction : public OfferPopupAction {
public:
    MailAction(ActionData data, ElementMapPtr elements);
    void Send();
    std::string Source() const;
};

// Ends the screen without a result.
class CloseAction : public OfferPopupAction {
public:
    CloseAction(ActionData data, ElementMapPtr elements);
};

// The close button of a confirmation screen, showing what the player got.
class ConfirmAction : public CloseAction {
public:
    ConfirmAction(ActionData data, ElementMapPtr elements, const RewardDictionary& rewardDictionary);
};

// Only fills the additional labels.
class DescriptionAction : public OfferPopupAction {
public:
    DescriptionAction(ActionData data, ElementMapPtr elements);
};
