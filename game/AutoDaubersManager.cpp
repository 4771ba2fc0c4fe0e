/*
 * Decides which aid the round's dauber runs by comparing the current time with the two end times
 * in the purchase record. Initialize wires everything up and makes the first choice; after that
 * the end of a round or a state change of the timer leads back to SetCurrentMode. Forcing manual
 * mode makes that method return early from then on.
 */
#include "game/AutoDaubersManager.h"

#include "backend/TimeManager.h"
#include "engine/template/Fields.h"
#include "ui/DaubsTimerController.h"
#include "game/GameControllerBase.h"
#include "player/PurchasesStatistic.h"

void AutoDaubersManager::Initialize(GameControllerBase& gameController, PurchasesStatistic& purchasesStatistic,
                                    std::shared_ptr<ITimeProvider> timeProvider) {
    game = &gameController;
    roundFinished = gameController.RoundFinished.Add([this] { Game_RoundFinished(); });
    autoDauber = gameController.CreateAutoDauber();
    purchases = &purchasesStatistic;
    // The handler does nothing: the subscription is kept only to tell whether the record still
    // exists.
    purchasesAlive = purchasesStatistic.Changed.Add([] {});
    if (DaubsTimerController* timer = daubsTimer.Get()) {
        timer->Initialize(purchasesStatistic, *this, std::move(timeProvider));
        timerStateChanged = timer->StateChanged.Add([this] { DaubsTimer_StateChanged(); });
    }
    SetCurrentMode();
}

void AutoDaubersManager::SetCurrentMode() {
    if (forcedManually || !autoDauber || !purchases || !purchasesAlive) return;
    GameControllerBase* controller = game.Get();
    const bool inPlay = controller && controller->InPlay;
    const std::int64_t now = TimeManager::UnixTime();
    const AutoDauber::Mode mode = autoDauber->CurrentMode();
    // Auto-daub wins when both aids have time left. An end time equal to now counts as run out:
    // with an end of 100, auto-daub is chosen at 99 but not at 100.
    if (now < purchases->AutoDaubsTime) {
        autoDauber->SetCurrentMode(AutoDauber::Mode::AutoDaub);
        return;
    }
    if (now >= purchases->DaubHintsTime) {
        if (mode != AutoDauber::Mode::Manually && inPlay) return;
        autoDauber->SetCurrentMode(AutoDauber::Mode::Manually);
        return;
    }
    if (mode == AutoDauber::Mode::DaubHint) {
        autoDauber->StopDaubHintMode();
        return;
    }
    // Auto-daub has run out but hints have time left; the switch down to hints waits until no
    // round is in play.
    if (mode == AutoDauber::Mode::AutoDaub && inPlay) return;
    autoDauber->SetCurrentMode(AutoDauber::Mode::DaubHint);
}

void AutoDaubersManager::ForceManuallyMode() {
    // Set first, so that a SetCurrentMode call set off by the steps below returns at once.
    forcedManually = true;
    timerStateChanged.Reset();
    if (DaubsTimerController* timer = daubsTimer.Get()) timer->ForceDisableHints();
    if (autoDauber) autoDauber->SetCurrentMode(AutoDauber::Mode::Manually);
}

engine::Event<>& AutoDaubersManager::ShopClicked() {
    if (DaubsTimerController* timer = daubsTimer.Get()) return timer->ShopClicked;
    return shopClicked;
}

void AutoDaubersManager::OnDestroy() {
    if (DaubsTimerController* timer = daubsTimer.Get()) timer->Dispose();
    timerStateChanged.Reset();
    roundFinished.Reset();
    purchasesAlive.Reset();
    purchases = nullptr;
    // The dauber goes last, after the subscriptions whose handlers would use it.
    autoDauber.reset();
}

void AutoDaubersManager::Reflect(engine::Fields& f) {
    f.Ref("daubsTimer", daubsTimer);
}
