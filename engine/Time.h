#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// The source of real time the world reads once per frame.
class IClock {
public:
    virtual ~IClock() = default;
    virtual double Now() const = 0;  // seconds
};

class RealClock final : public IClock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Moves only when told: tests run frames of chosen lengths without waiting.
class ManualClock final : public IClock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0;
};

// The frame's clocks, as the game reads them.
class Time {
public:
    static float deltaTime();          // scaled
    static double time();              // scaled seconds since start
    static float unscaledDeltaTime();  // real
    static double unscaledTime();
    static double realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float scale);  // 0 freezes scaled time
    static std::int64_t frameCount();
    // The length of one step of physics (scaled seconds).
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
};

}  // namespace engine
