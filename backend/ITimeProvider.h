#pragma once

#include <cstdint>

#include "engine/Event.h"

// The game clock as its readers see it: server-corrected Unix time and the local calendar.
class ITimeProvider {
public:
    virtual ~ITimeProvider() = default;

    // Raised when the local calendar date changes.
    virtual engine::Event<>& LocalDayChanged() = 0;
    // The next local midnight, as UTC Unix seconds.
    virtual std::int64_t GetNextLocalDayTime() const = 0;
    // The current UTC time as Unix seconds.
    virtual std::int64_t GetUtcTime() const = 0;
    // Month * 100 + day of the local date (5 February gives 205).
    virtual std::int32_t GetTimeMD() const = 0;
    // Whole local calendar days from the date of the UTC Unix time startUtcDate to today's local date;
    // negative when the start lies in the future.
    virtual std::int32_t GetLocalDaysCount(std::int64_t startUtcDate) const = 0;
};
