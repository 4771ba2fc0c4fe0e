#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/config/XPMode.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "player/PlayerField.h"
#include "ui/ShopTab.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UILabel;
class UIProgressBar;
class UITable;
class UIWidget;
}  // namespace engine
class DaubsTimerController;
class Player;
class PopupsManager;

// A small counter of the top bar (keys, extra times): its enabled view with the number while there
// is something, its disabled view otherwise; a tap raises Clicked.
class HudPowerupView : public engine::Component {
public:
    engine::Event<> Clicked;
    engine::Ref<engine::GameObject> enabledView;
    engine::Ref<engine::GameObject> disabledView;
    engine::Ref<engine::UILabel> valueLabel;
    engine::Ref<engine::UIButton> button;

    // The largest 64-bit value shows "∞" (the VIP's unlimited extra times).
    void Initialize(std::int64_t value);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;
};

// The top bar of the lobby and the rooms: level and progress on the player's track, the balances,
// the gift icon, the daub-hints timer, the menu button and the shortcuts into the shop. It follows
// every change of the player that it shows. The screen's current bar is Instance().
class HudUIController : public engine::Component {
public:
    // ----- template values -----
    engine::Ref<engine::UITable> table;
    engine::Ref<engine::Animator> animator;  // bool "show" slides the bar in and out
    engine::Ref<engine::UIProgressBar> expProgressBar;
    engine::Ref<engine::UILabel> levelLabel;
    engine::Ref<engine::GameObject> xpView;
    engine::Ref<engine::UIProgressBar> expProgressBarVIP;
    engine::Ref<engine::UILabel> levelLabelVIP;
    engine::Ref<engine::GameObject> xpViewVIP;
    engine::Ref<engine::UILabel> bingosLabel;
    engine::Ref<engine::UIButton> bingosButton;
    engine::Ref<engine::UILabel> coinsLabel;
    engine::Ref<engine::UIButton> coinsButton;
    engine::Ref<engine::UILabel> powerupsLabel;
    engine::Ref<engine::UIButton> powerupsButton;
    engine::Ref<engine::UIButton> shopButton;
    std::vector<engine::Ref<engine::UIWidget>> itemsWidgets;
    engine::Ref<engine::GameObject> notificationIcon;  // its button, when it has one, opens the shop
    engine::Ref<DaubsTimerController> daubsTimer;
    engine::Ref<engine::UIButton> menuButton;
    engine::Ref<HudPowerupView> keysView;
    engine::Ref<HudPowerupView> extraTimeView;

    // The current bar, or null.
    static HudUIController* Instance() { return instance.Get(); }
    // The menu button; screens attach their own click handlers to it.
    engine::UIButton* MenuButton() const;
    // Set by the slot room's screen: coins show with thousands separators instead of a metric prefix.
    bool IsActiveSlotMode() const { return isActiveSlotMode; }
    void SetIsActiveSlotMode(bool value) { isActiveSlotMode = value; }

    // Slides the bar in, with or without the shop button.
    void Show(bool showShopButton);
    // Slides it out.
    void Hide();

    // The key of the animation parameter "show".
    static int Trigger();
    // The player's fields the bar shows.
    const std::set<PlayerField>& SupportedFields() const { return supportedFields; }
    // The gift time a re-check is waiting for (Unix seconds; 0: none yet).
    std::int64_t GiftTime() const { return giftTime; }
    bool IsCheckingNotification() const { return static_cast<bool>(checkNotificationRoutine); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ApplyMode(XPMode mode);
    void SetupCounters();
    void UpdateViewSize();
    void CheckNotification();
    engine::Routine CheckNotificationLater(float seconds);
    void Player_EntitiesChanged(const std::vector<PlayerField>& fields);
    void OpenShop(ShopTab tab);
    void ListenToButton(engine::UIButton* button, ShopTab tab);

    static inline engine::Ref<HudUIController> instance;
    bool isActiveSlotMode = false;
    bool started = false;
    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    std::int64_t giftTime = 0;
    std::set<PlayerField> supportedFields;
    engine::RoutineHandle checkNotificationRoutine;
    engine::Subscription entitiesChanged;
    engine::Subscription daubsShopClicked;
    engine::Subscription daubsStateChanged;
    engine::Subscription keysClicked;
    engine::Subscription extraTimeClicked;
    std::vector<engine::Ref<engine::UIButton>> listenedButtons;
};
