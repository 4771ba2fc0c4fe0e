#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// For a test whose fault would be a call that never returns (blocked in open() or read()): when the
// test has not ended within the real-time limit, the process stops with a message, so the fault
// fails the run instead of hanging it. The limit is generous; a passing test never comes near it.
class Watchdog {
public:
    explicit Watchdog(std::string what, double limitSeconds = 120.0) : what_(std::move(what)) {
        thread_ = std::thread([this, limitSeconds] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::duration<double>(limitSeconds), [this] { return finished_; })) {
                std::fprintf(stderr, "%s did not end within %.0f seconds: it is blocked\n", what_.c_str(),
                             limitSeconds);
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace testsupport
