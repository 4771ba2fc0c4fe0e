#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "monetization/OfferPopupAction.h"

namespace engine {
class Animator;
class UIButton;
class UILabel;
}  // namespace engine

class ITimeProvider;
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
