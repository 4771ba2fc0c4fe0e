#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/World.h"

namespace testsupport {

// For work that really goes over the network or to a worker thread: runs zero-length frames (game
// time stands still) until done() holds or the real-time limit passes. True when done.
inline bool StepUntil(engine::World& world, const std::function<bool()>& done, double limitSeconds = 10.0) {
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
inline bool WaitWithoutFrames(const std::function<bool()>& done, double limitSeconds = 10.0) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(limitSeconds))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
