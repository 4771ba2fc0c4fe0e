#pragma once

#include <cstdint>

#include "engine/runtime/DateTime.h"

// Unix time.
class TimeUtility {
public:
    // 1 January 1970 00:00:00 UTC.
    static constexpr engine::DateTime EpochStart = engine::DateTime::UnixEpoch;

    // Whole seconds from EpochStart to time, truncated toward zero; the time's kind is not looked at.
    static std::int64_t ToUnixTime(engine::DateTime time) { return time.ToUnixSeconds(); }
};
