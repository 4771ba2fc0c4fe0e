#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/World.h"

namespace testsupport {

// How long a test waits in real time for work on another thread before it gives up: generous, as a
// busy machine or the sanitizers slow a worker many times over. Only a fault waits this long.
inline constexpr double kRealTimeLimitSeconds = 30.0;

// For work that really goes over the network or to a worker thread: runs zero-length frames (game
// time stands still) until done() holds or the real-time limit passes. True when done.
inline bool StepUntil(engine::World& world, const std::function<bool()>& done,
                      double limitSeconds = kRealTimeLimitSeconds) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limitSeconds))
            return false;
        world.Step(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// For a worker thread that hands work to the main loop: waits in real time without running a frame,
// so a test can count the frames the handed-over work waits for. True when done.
inline bool WaitWithoutFrames(const std::function<bool()>& done, double limitSeconds = kRealTimeLimitSeconds) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limitSeconds))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Frame lengths for a run on a manual clock that now and then waits for another thread (a scene load
// opens bundles on workers). A frame that waits lasts the real time since the frame before, at most the
// full length, as a device's frame does: the game's own time-outs (a tutorial step's wait for its
// screen) then count the other thread's work as long as it really takes, however fast frames run.
// Given a shortest frame, a frame that waits is held to it in real time as well, so work the game
// spaces by frames keeps a device's pace beside work timed in seconds. Other frames last the full
// length, so game time goes on quickly where only it is awaited.
class FramePacer {
public:
    explicit FramePacer(double frameSeconds, double shortestSeconds = 0)
        : frameSeconds_(frameSeconds), shortestSeconds_(shortestSeconds) {}

    // The length of the next frame; one that waits first leaves the machine to the workers a moment.
    double Next(bool waiting) {
        if (waiting) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_until(last_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(shortestSeconds_)));
        }
        const auto now = std::chrono::steady_clock::now();
        const double seconds =
            waiting ? std::min(frameSeconds_, std::chrono::duration<double>(now - last_).count()) : frameSeconds_;
        last_ = now;
        return seconds;
    }

private:
    double frameSeconds_;
    double shortestSeconds_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// For work on another thread that the game carries on in frames (a room's bundles, then its scene and
// its popups): runs frames that each last the real time since the last one, at most frameSeconds,
// until done() holds or the real-time limit passes. True when done.
inline bool StepInRealTimeUntil(engine::World& world, const std::function<bool()>& done, double frameSeconds,
                                double limitSeconds = kRealTimeLimitSeconds) {
    const auto start = std::chrono::steady_clock::now();
    FramePacer pacer(frameSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limitSeconds))
            return false;
        world.Step(pacer.Next(true));
    }
    return true;
}

}  // namespace testsupport
