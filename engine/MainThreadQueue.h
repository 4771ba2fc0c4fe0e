#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// Work handed from worker threads to the main loop. Workers keep a weak reference, so a completion that
// arrives after its world has gone is dropped instead of touching freed memory.
class MainThreadQueue {
public:
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        pending_.store(true, std::memory_order_release);
    }
    std::vector<std::function<void()>> Take() {
        std::lock_guard lock(mutex_);
        std::vector<std::function<void()>> taken;
        taken.swap(work_);
        pending_.store(false, std::memory_order_release);
        return taken;
    }
    // Lock-free, so idle frames cost one load.
    bool Empty() const { return !pending_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> work_;
    std::atomic<bool> pending_{false};
};

using MainThreadPoster = std::weak_ptr<MainThreadQueue>;

// Posts when the queue still exists; false when its world is gone.
inline bool PostToMain(const MainThreadPoster& poster, std::function<void()> work) {
    if (auto queue = poster.lock()) {
        queue->Post(std::move(work));
        return true;
    }
    return false;
}

}  // namespace engine
