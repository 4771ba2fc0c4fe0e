/*
 * Keeps a single UTC instant and derives Unix times and local calendar values from it on request.
 * Step goes through SetUtc, so the local-day event is decided in one place.
 */
#include "backend/ManualTimeProvider.h"

#include "backend/TimeUtility.h"

ManualTimeProvider::ManualTimeProvider(engine::DateTime startUtc)
    : now(engine::DateTime::SpecifyKind(startUtc, engine::DateTimeKind::Utc)) {}

void ManualTimeProvider::Step(engine::TimeSpan span) {
    SetUtc(now + span);
}

void ManualTimeProvider::SetUtc(engine::DateTime utc) {
    const engine::DateTime before = now.ToLocalTime().Date();
    now = engine::DateTime::SpecifyKind(utc, engine::DateTimeKind::Utc);
    // Handlers already read the new time here. A jump over three midnights, or back over one,
    // still raises the event once.
    if (now.ToLocalTime().Date() != before) localDayChanged.Invoke();
}

std::int64_t ManualTimeProvider::GetNextLocalDayTime() const {
    engine::DateTime nextMidnight = now.ToLocalTime().Date().AddDays(1);
    return TimeUtility::ToUnixTime(nextMidnight.ToUniversalTime());
}

std::int64_t ManualTimeProvider::GetUtcTime() const {
    return TimeUtility::ToUnixTime(now);
}

std::int32_t ManualTimeProvider::GetTimeMD() const {
    engine::DateTime local = now.ToLocalTime();
    // 5 March gives 3 * 100 + 5 = 305.
    return local.Month() * 100 + local.Day();
}

std::int32_t ManualTimeProvider::GetLocalDaysCount(std::int64_t startUtcDate) const {
    engine::DateTime start = engine::DateTime::FromUnixSeconds(startUtcDate).ToLocalTime().Date();
    // Whole local dates are compared, so 23:59 to 00:01 counts as 1 day.
    return (now.ToLocalTime().Date() - start).Days();
}
