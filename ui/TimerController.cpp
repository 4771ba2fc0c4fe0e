/*
 * Implements the countdown as a coroutine on a host component, with a single stored handle marking
 * the one that is running. SetTime picks between showing the disabled view at once and starting a
 * new routine, which refreshes the label, switches the views at the end and raises the event.
 */
#include "ui/TimerController.h"

#include "backend/ITimeProvider.h"
#include "backend/TimeManager.h"
#include "core/FormatUtility.h"
#include "engine/World.h"
#include "engine/ui/UILabel.h"

TimerController::TimerController(engine::GameObject* enabledView, engine::GameObject* disabledView,
                                 engine::UILabel* label, engine::Component* contextBehaviour,
                                 std::shared_ptr<ITimeProvider> timeProvider)
    : enabledView(enabledView),
      disabledView(disabledView),
      label(label),
      contextBehaviour(contextBehaviour),
      timeProvider(std::move(timeProvider)) {}

TimerController::~TimerController() {
    // The routine refers to this timer: it must not outlive it.
    StopCountdown();
}

std::int64_t TimerController::Now() const {
    return timeProvider ? timeProvider->GetUtcTime() : TimeManager::UnixTime();
}

void TimerController::SetTime(std::int64_t nextTime) {
    std::int64_t now = Now();
    if (now >= nextTime) {
        // A countdown left running would switch the views back and raise Stopped later.
        StopCountdown();
        DisableView();
        return;
    }
    EnableView();
    SetTimerLabel(label.Get(), nextTime, now);
    StopCountdown();
    // Without a live host no routine starts: the enabled view and the first label text stay as
    // they are, and IsCounting returns false.
    if (engine::Component* host = contextBehaviour.Get(); host && !host->IsDestroyed())
        countdownRoutine = host->StartCoroutine(Countdown(nextTime));
}

void TimerController::StopCountdown() {
    if (!countdownRoutine) return;
    // The handle is cleared before the host is asked to stop the routine, so the timer already
    // counts as idle, even when the host is gone.
    engine::RoutineHandle running = countdownRoutine;
    countdownRoutine = {};
    if (engine::Component* host = contextBehaviour.Get()) host->StopCoroutine(running);
}

void TimerController::EnableView() {
    if (engine::GameObject* o = enabledView.Get()) o->SetActive(true);
    if (engine::GameObject* o = disabledView.Get()) o->SetActive(false);
}

void TimerController::DisableView() {
    if (engine::GameObject* o = enabledView.Get()) o->SetActive(false);
    if (engine::GameObject* o = disabledView.Get()) o->SetActive(true);
}

void TimerController::SetTimerLabel(engine::UILabel* label, std::int64_t nextTime, std::int64_t currentTimestamp) {
    if (!label) return;
    label->SetText(FormatUtility::FormatToTime(nextTime - currentTimestamp, FormatUtility::TimeFormat::HMS));
}

engine::Routine TimerController::Countdown(std::int64_t nextTime) {
    for (;;) {
        std::int64_t now = Now();
        SetTimerLabel(label.Get(), nextTime, now);
        // The time is read before the wait and tested after it, so the zero stays visible for
        // about a second. With nextTime 100 and a start at 98 the label shows 2, 1 and 0 seconds,
        // and the views switch around 101.
        co_await engine::WaitForSecondsRealtime{1};
        if (now >= nextTime) {
            DisableView();
            // Forgotten before the event: a handler may set a new time (or drop this timer).
            countdownRoutine = {};
            OnStopped();
            // Ends without touching any member, since a handler may have destroyed the timer.
            co_return;
        }
    }
}
