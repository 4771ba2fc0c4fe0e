#pragma once

#include <cstdint>

#include "backend/ITimeProvider.h"
#include "engine/Event.h"
#include "engine/runtime/DateTime.h"
#include "engine/runtime/TimeSpan.h"

// A game clock that moves only when stepped, for the readers of ITimeProvider in tests and tools.
// Stepping across a local midnight raises LocalDayChanged once per step. Local dates follow the
// process's time zone.
class ManualTimeProvider : public ITimeProvider {
public:
    explicit ManualTimeProvider(engine::DateTime startUtc);

    engine::DateTime UtcNow() const { return now; }
    void Step(engine::TimeSpan span);
    void StepSeconds(double seconds) { Step(engine::TimeSpan::FromSeconds(seconds)); }
    void SetUtc(engine::DateTime utc);

    engine::Event<>& LocalDayChanged() override { return localDayChanged; }
    std::int64_t GetNextLocalDayTime() const override;
    std::int64_t GetUtcTime() const override;
    std::int32_t GetTimeMD() const override;
    std::int32_t GetLocalDaysCount(std::int64_t startUtcDate) const override;

private:
    engine::DateTime now;
    engine::Event<> localDayChanged;
};
