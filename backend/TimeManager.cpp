/*
 * Derives the game's local, UTC and Unix time from the device clock plus one shared offset, and
 * watches for a new local date. UpdateTime asks the server clock for its time, and OnTimeAnswer
 * turns the answer into the offset, or raises Error and leaves the old offset in place. Initialize
 * comes first, as it supplies the clock, the mode and the date that CheckDays compares with.
 */
#include "backend/TimeManager.h"

#include <stdexcept>

#include "backend/DeviceClock.h"
#include "backend/TimeUtility.h"
#include "core/Dispatcher.h"

engine::DateTime TimeManager::LocalTime() {
    return DeviceClock::Now() + deltaSeconds;
}

engine::DateTime TimeManager::UtcTime() {
    return DeviceClock::UtcNow() + deltaSeconds;
}

std::int64_t TimeManager::UnixTime() {
    return TimeUtility::ToUnixTime(UtcTime());
}

engine::DateTime TimeManager::FromUnixTime(std::int64_t time) {
    return engine::DateTime::FromUnixSeconds(time);
}

engine::Event<>& TimeManager::Updated() {
    static engine::Event<> updated;
    return updated;
}

engine::Event<>& TimeManager::Error() {
    static engine::Event<> error;
    return error;
}

void TimeManager::ResetForTests() {
    deltaSeconds = engine::TimeSpan::Zero;
    playFabManager = nullptr;
    playFabObject = nullptr;
    playFabIsObject = false;
    updating = false;
    Updated().Clear();
    Error().Clear();
}

IServerClock* TimeManager::Server() {
    // A server that is an engine object may have been destroyed. The weak reference then reads
    // null, and the raw pointer must not be used.
    if (playFabIsObject && !playFabObject) return nullptr;
    return playFabManager;
}

void TimeManager::Initialize(IServerClock* playfab, PlayfabMode mode) {
    playFabManager = playfab;
    auto* object = dynamic_cast<engine::Object*>(playfab);
    playFabObject = object;
    playFabIsObject = object != nullptr;
    applicationMode = mode;
    lastDay = GetTimeMD();
    if (checkDays && !checkDaysRoutine) checkDaysRoutine = StartCoroutine(CheckDays());
}

void TimeManager::UpdateTime() {
    switch (applicationMode) {
        case PlayfabMode::Disabled:
            Updated().Invoke();
            return;
        case PlayfabMode::Enabled:
            break;
        default:
            throw std::out_of_range(
                "Specified argument was out of the range of valid values. (Parameter 'applicationMode')");
    }
    if (updating) return;
    IServerClock* playFab = Server();
    if (!playFab) {
        // Without a backend facade there is no time to ask for.
        Error().Invoke();
        return;
    }
    // Set before the call: if GetTime answered at once, setting it afterwards would leave it true
    // and block later updates.
    updating = true;
    playFab->GetTime([](std::optional<engine::DateTime> serverTime) { OnTimeAnswer(serverTime); });
}

void TimeManager::OnTimeAnswer(const std::optional<engine::DateTime>& serverTime) {
    updating = false;
    if (!serverTime) {
        Error().Invoke();
        return;
    }
    // Server 12:00:30 against device 12:00:00 gives plus 30 seconds.
    deltaSeconds = *serverTime - DeviceClock::UtcNow();
    Updated().Invoke();
}

std::int32_t TimeManager::GetTimeMD() const {
    engine::DateTime local = LocalTime();
    // 7 March gives 307. The year is left out, so the number only serves to notice a change of
    // date.
    return local.Month() * 100 + local.Day();
}

std::int64_t TimeManager::GetNextLocalDayTime() const {
    engine::DateTime nextMidnight =
        engine::DateTime::SpecifyKind(LocalTime().Date().AddDays(1), engine::DateTimeKind::Local);
    return TimeUtility::ToUnixTime(nextMidnight.ToUniversalTime());
}

std::int32_t TimeManager::GetLocalDaysCount(std::int64_t startUtcDate) const {
    engine::DateTime start = FromUnixTime(startUtcDate).ToLocalTime().Date();
    engine::DateTime today = LocalTime().Date();
    // Counts calendar dates, not spans of 24 hours: from 23:50 to 00:10 the next day is 1.
    return (today - start).Days();
}

void TimeManager::OnApplicationPause(bool paused) {
    if (paused) return;
    // Three frames later, so the resumed frame loop has settled.
    Dispatcher::ExecuteInUpdate(
        [] {
            // Looked up when the delayed call runs, since the manager or the server may be gone by
            // then.
            TimeManager* manager = Instance();
            IServerClock* playFab = Server();
            if (manager && playFab && playFab->IsConnected()) manager->UpdateTime();
        },
        3);
}

engine::Routine TimeManager::CheckDays() {
    while (true) {
        co_await engine::WaitForSeconds{static_cast<float>(checkingDaysTime)};
        std::int32_t today = GetTimeMD();
        // Tests for a difference, not an increase, because a new offset can also move the date
        // backwards.
        if (today != lastDay) {
            lastDay = today;
            localDayChanged.Invoke();
        }
    }
}
