#pragma once

#include <cstdint>
#include <string>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "monetization/OffersManager.h"
#include "ui/MessagePopupControllers.h"
#include "ui/MessagePopupViews.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
}  // namespace engine
class Player;
class PopupsManager;

// ----- the messages that open a round and the extra time -----

// Each hides itself duration seconds (game time) after it shows; everything they show is on their
// templates.
class ReadyPopupController : public AutoHidedMessagePopupController {};
class GoPopupController : public AutoHidedMessagePopupController {};
class ExtraTimeMessagePopupController : public AutoHidedMessagePopupController {
public:
    void Show() override;
};
class ReadyPopupView : public PopupView {};
class GoPopupView : public PopupView {};
class ExtraTimeMessagePopupView : public PopupView {};

// ----- the multiplier notices -----

class DoublePayoutPopupView : public PopupView {
public:
    engine::Ref<engine::UILabel> multiplierLabel;
    void Reflect(engine::Fields& f);
};

class DoubleXPPopupView : public PopupView {
public:
    engine::Ref<engine::UILabel> multiplierLabel;
    void Reflect(engine::Fields& f);
};

// The round's coin multiplier went up: "{0}x" and the payout voice, then hidden after duration.
class DoublePayoutPopupController : public AnimatedPopupController {
public:
    void Setup(float duration, int multiplier);
    int Multiplier() const { return multiplier; }
    static const char* VoiceOf(int multiplier);

private:
    engine::Routine HideAfter(float duration);
    int multiplier = 1;
};

// The round's experience multiplier went up: "{0}x"; the voice plays when the notice shows.
class DoubleXPPopupController : public AutoHidedMessagePopupController {
public:
    void Initialize(float duration, int multiplier);
    void Show() override;
    int Multiplier() const { return xpMultiplier; }
    static const char* VoiceOf(int multiplier);

private:
    int xpMultiplier = 1;
};

// ----- the power-up that found no free cell -----

class CantUseBoosterView : public CharacterPopupView {
public:
    using CharacterPopupView::Setup;
    // The speech bubble points at the power-up button.
    engine::Ref<engine::GameObject> alertRootObject;

    void Setup(const engine::TemplatePtr& character, engine::GameObject* target);
    void Reflect(engine::Fields& f);
};

// Open until the player closes it; the round controller keeps at most one.
class CantUseBoosterController : public AnimatedPopupController {
public:
    void Setup(const engine::TemplatePtr& character, engine::GameObject* positionTarget);
    engine::GameObject* PositionTarget() const { return positionTarget.Get(); }

private:
    engine::Ref<engine::GameObject> positionTarget;
};

// ----- how a round ends -----

enum class RoundOverResult : std::int32_t { NoExtraTime = 0, HasExtraTime = 1 };

class RoundOverExtraTimePopupView : public PopupView {
public:
    engine::Event<> SkipButtonClicked;
    engine::Event<> AddTimeButtonClicked;
    engine::Ref<engine::UIButton> skipButton;
    engine::Ref<engine::UIButton> addTimeButton;

    void OnSkipButtonClicked() { SkipButtonClicked.Invoke(); }
    void OnAddTimeButtonClicked() { AddTimeButtonClicked.Invoke(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;
};

// The extra-time offer after the bots used up the round's bingos: extra time from the stock, bought
// in the mini-shop, skipped, or run out. Exactly one result is reported per popup.
class RoundOverExtraTimePopupController : public AnimatedPopupController {
public:
    engine::Event<RoundOverResult> ResultSelected;
    // Seconds before the offer runs out.
    float duration = 3;

    void Initialize(Player* player, PopupsManager* popupsManager);
    void Show() override;
    // Marks the popup as closed by a button and stops the running out.
    void StopAutoHide();
    // The two buttons.
    void AddTime();
    void Skip();
    // Opens the extra-time mini-shop (its ad grants one extra time) and waits for it to close.
    void ShowExtraTimeMiniShop();

    bool ClosedByButton() const { return _closedByButton; }
    bool Reported() const { return reported; }
    bool WaitsForMiniShop() const { return miniShopToken != 0; }

    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnHidden() override;
    virtual void OnRoundOverResultSelected(RoundOverResult result);

private:
    engine::Routine AutoHide();
    void Report(RoundOverResult result);
    bool HasExtraTime() const;

    bool _closedByButton = false;
    bool reported = false;
    engine::Ref<Player> _player;
    engine::Ref<PopupsManager> _popupsManager;
    engine::RoutineHandle autoHide;
    engine::Subscription skipClicked;
    engine::Subscription addTimeClicked;
    engine::Ref<PopupController> miniShop;
    int miniShopToken = 0;
};

class RoundOverPopupView : public PopupView {
public:
    void Setup() {}
};

// The short round-over notice: shown for duration seconds, then hidden with its animation.
class RoundOverPopupController : public AnimatedPopupController {
public:
    void Setup(float duration);

private:
    engine::Routine HideAfter(float duration);
};

// ----- the gate of a further exotic round -----

class WatchVideoAdToContinuePopupView : public PopupView {
public:
    static constexpr const char* VIP_CLUB_BUTTON_RESOURCES_PATH = "Popups/VIP/ButtonSubscribeVIP";

    engine::Event<> WatchAdClicked;
    engine::Event<> VipClicked;
    engine::Ref<engine::UIButton> watchAdToPlayButton;
    engine::Ref<engine::UIButton> vipClubButton;
    engine::Ref<engine::GameObject> vipClubButtonParent;

    void OnWatchAdClicked() { WatchAdClicked.Invoke(); }
    void OnVipClicked() { VipClicked.Invoke(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;
};

// A rewarded ad or joining the VIP club lets the player play on; closing it goes back to the lobby.
class WatchVideoAdToContinuePopupController : public AnimatedPopupController {
public:
    enum class Result : std::int32_t { AdWatched = 0, VIP = 1, Cancel = 2 };

    void Setup();
    Result DialogResult() const { return dialogResult; }
    bool ListensToOffers() const { return offerFinishedToken != 0; }
    // The two buttons.
    void WatchAd();
    void JoinVip();

protected:
    void OnDestroy() override;

private:
    void EnterOffer(int location);
    void StopListening();
    void OffersManager_OfferFinished(const OffersManager::OfferFinishedEventArgs& args);

    Result dialogResult = Result::Cancel;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<OffersManager> offersManager;
    engine::Ref<WatchVideoAdToContinuePopupView> view;
    engine::Subscription watchAdClicked;
    engine::Subscription vipClicked;
    int offerFinishedToken = 0;
};
