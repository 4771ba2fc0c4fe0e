#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/runtime/DateTime.h"
#include "engine/runtime/TimeSpan.h"

// The device's calendar clock. Everything of the game that asks the device for the date goes through
// here, so a test can put a clock of its own in place of the system's.
class IDeviceClock {
public:
    virtual ~IDeviceClock() = default;
    // Kind Utc.
    virtual engine::DateTime UtcNow() const = 0;
};

// A clock that moves only when told. Safe to read from any thread (the backend stand-in reads it on
// its workers).
class ManualDeviceClock : public IDeviceClock {
public:
    explicit ManualDeviceClock(engine::DateTime startUtc) : ticks_(startUtc.Ticks()) {}

    engine::DateTime UtcNow() const override {
        return engine::DateTime(ticks_.load(), engine::DateTimeKind::Utc);
    }
    void SetUtc(engine::DateTime utc) { ticks_.store(utc.Ticks()); }
    void Advance(engine::TimeSpan span) { ticks_.fetch_add(span.Ticks()); }
    void AdvanceSeconds(double seconds) { Advance(engine::TimeSpan::FromSeconds(seconds)); }

private:
    std::atomic<std::int64_t> ticks_;
};

class DeviceClock {
public:
    // The device's UTC time, kind Utc.
    static engine::DateTime UtcNow();
    // The device's local time (the process's time zone), kind Local.
    static engine::DateTime Now();

    // Replaces the system clock; nullptr goes back to it. Main thread, between frames.
    static void Set(std::shared_ptr<IDeviceClock> clock);
};

// Puts a clock in place for its lifetime and restores the system clock afterwards (tests).
class ScopedDeviceClock {
public:
    explicit ScopedDeviceClock(std::shared_ptr<IDeviceClock> clock) { DeviceClock::Set(std::move(clock)); }
    ~ScopedDeviceClock() { DeviceClock::Set(nullptr); }
    ScopedDeviceClock(const ScopedDeviceClock&) = delete;
    ScopedDeviceClock& operator=(const ScopedDeviceClock&) = delete;
};
