/*
 * Shows the time left on bought aids by feeding an end time from PurchasesStatistic to a
 * TimerController. After Initialize, a change in the record and a countdown that stops both run
 * UpdateTimer, which picks the aid to show, and then raise StateChanged. Resetting the
 * subscriptions is what breaks this cycle.
 */
#include "ui/DaubsTimerController.h"

#include "backend/ITimeProvider.h"
#include "backend/TimeManager.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "player/PurchasesStatistic.h"
#include "ui/TimerController.h"

DaubsTimerController::DaubsTimerController() = default;
// Defined here because unique_ptr needs the complete TimerController to delete it, and the header
// only forward-declares that type.
DaubsTimerController::~DaubsTimerController() = default;

void DaubsTimerController::Reflect(engine::Fields& f) {
    f.Ref("shopButton", shopButton);
    f.Ref("timerLabel", timerLabel);
    f.Ref("enabledView", enabledView);
    f.Ref("disabledView", disabledView);
    f.Ref("autoDaubIcon", autoDaubIcon);
    f.Ref("daubHintIcon", daubHintIcon);
}

void DaubsTimerController::Start() {
    if (engine::UIButton* b = shopButton.Get())
        shopClickToken = engine::EventDelegate::Add(b->onClick, [this] { OnShopClicked(); }, false, this);
}

void DaubsTimerController::Initialize(PurchasesStatistic& purchasesStatistic, engine::Component& host,
                                      std::shared_ptr<ITimeProvider> timeProvider) {
    purchases = &purchasesStatistic;
    purchasesChanged = purchasesStatistic.Changed.Add([this] { Purchases_Changed(); });
    // On a repeated Initialize this lets go of the old timer before the next statement destroys
    // it.
    timerStopped.Reset();
    timer = std::make_unique<TimerController>(enabledView.Get(), disabledView.Get(), timerLabel.Get(), &host,
                                              std::move(timeProvider));
    timerStopped = timer->Stopped.Add([this] { Timer_Stopped(); });
    UpdateTimer();
}

void DaubsTimerController::UpdateTimer() {
    // ForceDisableHints resets purchasesChanged, so later calls stop here and cannot bring the
    // icons back.
    if (!timer || !purchases || !purchasesChanged) return;
    std::int64_t now = TimeManager::UnixTime();
    // Auto-daub wins while its end lies ahead. With auto-daub until 1200 and hints until 5000,
    // time 1000 shows auto-daub; at 1200 the test fails and the hints count down to 5000.
    if (now < purchases->AutoDaubsTime) {
        SetActive(autoDaubIcon.Get(), true);
        SetActive(daubHintIcon.Get(), false);
        timer->SetTime(purchases->AutoDaubsTime);
    } else {
        SetActive(autoDaubIcon.Get(), false);
        SetActive(daubHintIcon.Get(), true);
        timer->SetTime(purchases->DaubHintsTime);
    }
}

void DaubsTimerController::Purchases_Changed() {
    UpdateTimer();
    StateChanged.Invoke();
}

void DaubsTimerController::Timer_Stopped() {
    UpdateTimer();
    StateChanged.Invoke();
}

void DaubsTimerController::ForceDisableHints() {
    purchasesChanged.Reset();
    // Must come before SetTime(0), so that ending the countdown does not run Timer_Stopped.
    timerStopped.Reset();
    if (timer) timer->SetTime(0);
    SetActive(autoDaubIcon.Get(), false);
    SetActive(daubHintIcon.Get(), false);
}

void DaubsTimerController::Dispose() {
    purchasesChanged.Reset();
    purchases = nullptr;
}

void DaubsTimerController::OnDestroy() {
    Dispose();
    timerStopped.Reset();
    timer.reset();
    // The click handler captures this, so it has to come off a button that may outlive the
    // component.
    if (engine::UIButton* b = shopButton.Get()) engine::EventDelegate::RemoveOwner(b->onClick, this);
}
