/*
 * Keeps the top bar in step with the player and turns taps on it into shop openings. Awake takes
 * the shared player and popups manager, Start fills the bar and subscribes, and from then on a
 * change to a supported field refills the counters through SetupCounters. The gift icon also
 * depends on time, so CheckNotification starts a delayed routine that calls it again when the gift
 * is due. OnDestroy detaches the handlers, which capture the bar by bare pointer.
 */
#include "ui/HudUIController.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "backend/TimeManager.h"
#include "core/FormatUtility.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIWidget.h"
#include "ui/DaubsTimerController.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

// ----- HudPowerupView -----

void HudPowerupView::Reflect(engine::Fields& f) {
    f.Ref("enabledView", enabledView);
    f.Ref("disabledView", disabledView);
    f.Ref("valueLabel", valueLabel);
    f.Ref("button", button);
}

void HudPowerupView::Start() {
    if (engine::UIButton* b = button.Get())
        engine::EventDelegate::Add(b->onClick, [this] { Clicked.Invoke(); }, false, this);
}

void HudPowerupView::OnDestroy() {
    // The handler was added with this view as owner, which lets it be removed here without
    // touching the handlers others put on the same button.
    if (engine::UIButton* b = button.Get()) engine::EventDelegate::RemoveOwner(b->onClick, this);
}

void HudPowerupView::Initialize(std::int64_t value) {
    // Zero and negative amounts both count as nothing. The label then keeps its old text, as the
    // number belongs to the enabled view.
    bool some = value > 0;
    if (engine::GameObject* o = disabledView.Get()) o->SetActive(!some);
    if (engine::GameObject* o = enabledView.Get()) o->SetActive(some);
    if (!some) return;
    if (engine::UILabel* l = valueLabel.Get())
        l->SetText(value == std::numeric_limits<std::int64_t>::max() ? "∞"
                                                                     : FormatUtility::FormatWithMetricPrefix(value));
}

// ----- HudUIController -----

void HudUIController::Reflect(engine::Fields& f) {
    f.Ref("table", table);
    f.Ref("animator", animator);
    f.Ref("expProgressBar", expProgressBar);
    f.Ref("levelLabel", levelLabel);
    f.Ref("xpView", xpView);
    f.Ref("expProgressBarVIP", expProgressBarVIP);
    f.Ref("levelLabelVIP", levelLabelVIP);
    f.Ref("xpViewVIP", xpViewVIP);
    f.Ref("bingosLabel", bingosLabel);
    f.Ref("bingosButton", bingosButton);
    f.Ref("coinsLabel", coinsLabel);
    f.Ref("coinsButton", coinsButton);
    f.Ref("powerupsLabel", powerupsLabel);
    f.Ref("powerupsButton", powerupsButton);
    f.Ref("shopButton", shopButton);
    f.Refs("itemsWidgets", itemsWidgets);
    f.Ref("notificationIcon", notificationIcon);
    f.Ref("daubsTimer", daubsTimer);
    f.Ref("menuButton", menuButton);
    f.Ref("keysView", keysView);
    f.Ref("extraTimeView", extraTimeView);
    f.Value("isActiveSlotMode", isActiveSlotMode);
}

int HudUIController::Trigger() {
    // The name is hashed on the first call only; Show and Hide then reuse the result.
    static const int trigger = engine::Animator::StringToHash("show");
    return trigger;
}

engine::UIButton* HudUIController::MenuButton() const {
    return menuButton.Get();
}

void HudUIController::Awake() {
    player = Player::Instance();
    popupsManager = PopupsManager::Instance();
    instance = this;
    supportedFields = {PlayerField::Experience, PlayerField::Coins,       PlayerField::BingoChips,
                       PlayerField::Powerups,   PlayerField::DailyPrizes, PlayerField::Keys,
                       PlayerField::ExtraTimes};
}

void HudUIController::Start() {
    Player* p = player.Get();
    // Without a player the classic track is shown, and the counters keep what the template gave
    // them.
    ApplyMode(p ? p->ExperienceMode : XPMode::Classic);
    if (DaubsTimerController* timer = daubsTimer.Get()) {
        if (p) timer->Initialize(p->Purchases(), *this, nullptr);
        daubsShopClicked = timer->ShopClicked.Add([this] { OpenShop(ShopTab::DaubHints); });
        // A change of the timer's state can alter the room it takes, so the row is laid out again.
        daubsStateChanged = timer->StateChanged.Add([this] { UpdateViewSize(); });
    }
    SetupCounters();
    // The bar has been filled once by now; later changes arrive through this event. The
    // subscription is kept in a member so that OnDestroy can end it.
    if (p)
        entitiesChanged = p->EntitiesChanged.Add(
            [this](const std::vector<PlayerField>& fields, bool) { Player_EntitiesChanged(fields); });
    ListenToButton(shopButton.Get(), ShopTab::Boosters);
    if (engine::GameObject* icon = notificationIcon.Get())
        ListenToButton(icon->GetComponent<engine::UIButton>(), ShopTab::Boosters);
    ListenToButton(coinsButton.Get(), ShopTab::Coins);
    ListenToButton(bingosButton.Get(), ShopTab::Bingos);
    ListenToButton(powerupsButton.Get(), ShopTab::Boosters);
    if (HudPowerupView* v = keysView.Get()) keysClicked = v->Clicked.Add([this] { OpenShop(ShopTab::Keys); });
    if (HudPowerupView* v = extraTimeView.Get())
        extraTimeClicked = v->Clicked.Add([this] { OpenShop(ShopTab::ExtraTime); });
    // Until this is set OnEnable skips its check, because Start makes the first one itself through
    // SetupCounters.
    started = true;
}

void HudUIController::OnEnable() {
    // The re-check died with the deactivation; the icon catches up now.
    if (started) CheckNotification();
}

void HudUIController::OnDisable() {
    // An empty handle tells CheckNotification that nothing is waiting, so it starts a new wait on
    // the next enable even when the gift time is the same.
    checkNotificationRoutine = {};
}

void HudUIController::OnDestroy() {
    entitiesChanged.Reset();
    daubsShopClicked.Reset();
    daubsStateChanged.Reset();
    keysClicked.Reset();
    extraTimeClicked.Reset();
    // These buttons may outlive the bar. Removing by owner leaves the click handlers of other
    // screens in place.
    for (auto& ref : listenedButtons)
        if (engine::UIButton* b = ref.Get()) engine::EventDelegate::RemoveOwner(b->onClick, this);
    listenedButtons.clear();
    // The next screen's bar may have registered itself already, and its entry must stay.
    if (instance.Get() == this) instance = nullptr;
    if (DaubsTimerController* timer = daubsTimer.Get()) timer->Dispose();
}

void HudUIController::ListenToButton(engine::UIButton* button, ShopTab tab) {
    if (!button) return;
    engine::EventDelegate::Add(button->onClick, [this, tab] { OpenShop(tab); }, false, this);
    // Remembered so that OnDestroy can find the button again, including the one looked up on the
    // notification icon, which has no field of its own.
    listenedButtons.emplace_back(button);
}

void HudUIController::OpenShop(ShopTab tab) {
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowShopPopup(tab, false);
}

void HudUIController::Show(bool showShopButton) {
    if (engine::UIButton* b = shopButton.Get()) b->gameObject().SetActive(showShopButton);
    if (engine::Animator* a = animator.Get()) a->SetBool(Trigger(), true);
}

void HudUIController::Hide() {
    if (engine::Animator* a = animator.Get()) a->SetBool(Trigger(), false);
}

void HudUIController::ApplyMode(XPMode mode) {
    switch (mode) {
        case XPMode::Classic:
            if (engine::GameObject* o = xpView.Get()) o->SetActive(true);
            if (engine::GameObject* o = xpViewVIP.Get()) o->SetActive(false);
            return;
        case XPMode::VIP:
            if (engine::GameObject* o = xpView.Get()) o->SetActive(false);
            if (engine::GameObject* o = xpViewVIP.Get()) o->SetActive(true);
            return;
    }
    // Reached only with a value that is neither track; both views are left as they were.
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'mode')");
}

void HudUIController::SetupCounters() {
    // Comes before the player test because it does its own, and it runs on each refresh since a
    // claimed gift moves the next gift time.
    CheckNotification();
    Player* p = player.Get();
    if (!p) return;
    bool vip = p->ExperienceMode == XPMode::VIP;
    // Only the bar and the label of the player's current track are written.
    if (engine::UIProgressBar* bar = (vip ? expProgressBarVIP : expProgressBar).Get())
        bar->SetValue(p->LevelProgress());
    if (engine::UILabel* l = (vip ? levelLabelVIP : levelLabel).Get()) l->SetText(std::to_string(p->Level()));
    if (engine::UILabel* l = coinsLabel.Get())
        l->SetText(isActiveSlotMode ? FormatUtility::FormatWithThousandsSeparator(p->Coins())
                                    : FormatUtility::FormatWithMetricPrefix(p->Coins()));
    if (engine::UILabel* l = bingosLabel.Get()) l->SetText(FormatUtility::FormatWithMetricPrefix(p->Bingo()));
    if (engine::UILabel* l = powerupsLabel.Get())
        l->SetText(FormatUtility::FormatWithMetricPrefix(p->PowerupsCount()));
    if (HudPowerupView* v = extraTimeView.Get()) v->Initialize(p->ExtraTimesOrVIPInfinity());
    if (HudPowerupView* v = keysView.Get()) v->Initialize(p->Keys());
    // New texts can change the widths of the items, so the layout comes after all of them are set.
    UpdateViewSize();
}

void HudUIController::UpdateViewSize() {
    // The widgets settle their anchors first, because the table places its items by their sizes.
    for (auto& ref : itemsWidgets)
        if (engine::UIWidget* w = ref.Get()) w->ResetAndUpdateAnchors();
    if (engine::UITable* t = table.Get()) t->Reposition();
}

void HudUIController::Player_EntitiesChanged(const std::vector<PlayerField>& fields) {
    // One match is enough: a batch of several supported fields leads to a single refresh of all
    // the counters, and a batch without one costs nothing more.
    bool shown = std::any_of(fields.begin(), fields.end(),
                             [this](PlayerField field) { return supportedFields.count(field) > 0; });
    if (shown) SetupCounters();
}

void HudUIController::CheckNotification() {
    Player* p = player.Get();
    if (!p) return;
    std::int64_t next = p->DailyPrizes().GiftNextTime;
    std::int64_t now = TimeManager::UnixTime();
    // The icon shows from the exact second on. With the gift due at 1000 and the clock at 940 it
    // is hidden and a wait of 60 seconds follows; at 1000 it is shown.
    if (engine::GameObject* icon = notificationIcon.Get()) icon->SetActive(now >= next);
    // Any other gift time than the one being waited for (earlier ones too) replaces the pending
    // check, and a check that ended early (game time runs at its own pace) is made again.
    if (now < next && (next != giftTime || !checkNotificationRoutine)) {
        giftTime = next;
        // The old wait is stopped before another starts, so at most one is pending.
        if (checkNotificationRoutine) StopCoroutine(checkNotificationRoutine);
        checkNotificationRoutine = {};
        // A deactivated bar starts no routine. The handle stays empty, and OnEnable makes up for
        // it when the bar returns.
        if (gameObject().activeInHierarchy())
            checkNotificationRoutine = StartCoroutine(CheckNotificationLater(static_cast<float>(next - now)));
    }
}

engine::Routine HudUIController::CheckNotificationLater(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // Must be cleared before the check. With the handle still set, a wait that ended at 998 for a
    // gift at 1000 would look as if it were still pending, and no new wait of 2 seconds would be
    // started.
    checkNotificationRoutine = {};
    CheckNotification();
}
