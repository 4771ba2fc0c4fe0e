#pragma once

#include <cstdint>
#include <optional>

#include "backend/IServerClock.h"
#include "backend/ITimeProvider.h"
#include "core/ApplicationModes.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/runtime/DateTime.h"
#include "engine/runtime/TimeSpan.h"

// The game's clock: the device's time corrected by the offset to the backend's clock measured at the
// last successful time request, and a watch on the local calendar date.
class TimeManager : public Singleton<TimeManager>, public ITimeProvider {
public:
    // Template settings: whether the local date is watched, and how often (game seconds).
    bool checkDays = true;
    std::int32_t checkingDaysTime = 5;

    // The device's local time plus the offset, kind Local.
    static engine::DateTime LocalTime();
    // The device's UTC time plus the offset, kind Utc.
    static engine::DateTime UtcTime();
    static std::int64_t UnixTime();
    // EpochStart plus time seconds, kind Utc.
    static engine::DateTime FromUnixTime(std::int64_t time);

    // A time update finished (or the backend is disabled); raised on the main thread.
    static engine::Event<>& Updated();
    // A time request came back without a time.
    static engine::Event<>& Error();

    // Server UTC minus device UTC at the last successful update; zero until then.
    static engine::TimeSpan DeltaSeconds() { return deltaSeconds; }
    // True while a time request is out.
    static bool IsUpdating() { return updating; }

    // Keeps both, records the local date and, when checkDays, starts the date check. A server that is
    // a world object (PlayFabManager) is held weakly.
    void Initialize(IServerClock* playfab, PlayfabMode mode);
    // Disabled: raises Updated at once. Enabled: asks the backend for its time unless a request is out
    // already. Any other mode throws std::out_of_range.
    void UpdateTime();

    engine::Event<>& LocalDayChanged() override { return localDayChanged; }
    std::int64_t GetNextLocalDayTime() const override;
    std::int64_t GetUtcTime() const override { return UnixTime(); }
    std::int32_t GetTimeMD() const override;
    std::int32_t GetLocalDaysCount(std::int64_t startUtcDate) const override;

    // Back to no offset, no request out, no backend and no listeners (tests).
    static void ResetForTests();

protected:
    void OnApplicationPause(bool paused) override;

private:
    engine::Routine CheckDays();
    static void OnTimeAnswer(const std::optional<engine::DateTime>& serverTime);

    static inline engine::TimeSpan deltaSeconds;
    static IServerClock* Server();

    static inline IServerClock* playFabManager = nullptr;
    static inline engine::Ref<engine::Object> playFabObject;
    static inline bool playFabIsObject = false;
    static inline bool updating = false;

    engine::Event<> localDayChanged;
    std::int32_t lastDay = 0;
    PlayfabMode applicationMode = PlayfabMode::Enabled;
    engine::RoutineHandle checkDaysRoutine;
};
