/*
 * Answers every request for the time from one replaceable clock behind a mutex, falling back to
 * the system clock when none is set.
 */
#include "backend/DeviceClock.h"

#include <mutex>

namespace {

std::mutex& ClockMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<IDeviceClock>& Installed() {
    static std::shared_ptr<IDeviceClock> clock;
    return clock;
}

}  // namespace

engine::DateTime DeviceClock::UtcNow() {
    std::shared_ptr<IDeviceClock> clock;
    {
        // The copied pointer keeps the clock alive if Set replaces it during the read.
        std::lock_guard lock(ClockMutex());
        clock = Installed();
    }
    return clock ? clock->UtcNow() : engine::DateTime::UtcNow();
}

engine::DateTime DeviceClock::Now() {
    return UtcNow().ToLocalTime();
}

void DeviceClock::Set(std::shared_ptr<IDeviceClock> clock) {
    std::lock_guard lock(ClockMutex());
    Installed() = std::move(clock);
}
