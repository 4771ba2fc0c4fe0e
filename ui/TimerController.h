#pragma once

#include <cstdint>
#include <memory>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine {
class UILabel;
}
class ITimeProvider;

// Counts down to a UTC moment (Unix seconds) on a label as hours:minutes:seconds, once per second of
// real time, and switches from the enabled view to the disabled view when the moment has come. A
// plain object owned by a screen component; the countdown routine runs on contextBehaviour.
//
// One countdown per timer: a new SetTime, StopCountdown or the timer's destruction ends the running
// routine, so Stopped is raised once per countdown that reaches its moment.
class TimerController {
public:
    // Raised when a countdown reaches its moment (after the views have switched).
    engine::Event<> Stopped;

    // Every part may be missing except the host; a null time provider reads the game clock
    // (TimeManager).
    TimerController(engine::GameObject* enabledView, engine::GameObject* disabledView, engine::UILabel* label,
                    engine::Component* contextBehaviour, std::shared_ptr<ITimeProvider> timeProvider);
    ~TimerController();
    TimerController(const TimerController&) = delete;
    TimerController& operator=(const TimerController&) = delete;

    // Counts down to nextTime. A moment already reached shows the disabled view at once and raises
    // nothing.
    void SetTime(std::int64_t nextTime);
    void StopCountdown();
    void EnableView();
    void DisableView();
    // "HH:MM:SS" of nextTime - currentTimestamp, whole days counted as 24 hours each.
    static void SetTimerLabel(engine::UILabel* label, std::int64_t nextTime, std::int64_t currentTimestamp);
    void OnStopped() { Stopped.Invoke(); }

    bool IsCounting() const { return static_cast<bool>(countdownRoutine); }

private:
    engine::Routine Countdown(std::int64_t nextTime);
    std::int64_t Now() const;

    engine::Ref<engine::GameObject> enabledView;
    engine::Ref<engine::GameObject> disabledView;
    engine::Ref<engine::UILabel> label;
    engine::Ref<engine::Component> contextBehaviour;
    std::shared_ptr<ITimeProvider> timeProvider;
    engine::RoutineHandle countdownRoutine;
};
