#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/World.h"

// Hands work from any thread to the main loop after a number of dispatcher frames. Its pending list
// is guarded by the only lock in the game's code; idle frames read one flag and take no lock.
class Dispatcher : public engine::Component {
public:
    struct InvocationData {
        std::function<void()> Action;
        int WaitUpdatesCount;
    };

    // Main thread: creates the dispatcher object once.
    static void Initialize();
    // Any thread: runs the action on the main thread after waitUpdatesCount further dispatcher frames.
    static void ExecuteInUpdate(std::function<void()> action, int waitUpdatesCount);

    static Dispatcher* Instance() { return instance.Get(); }
    // Pending entries (tests and diagnostics).
    static std::size_t PendingCount();
    // Drops every pending entry; tests use it to start clean.
    static void ClearPending();

protected:
    void Update() override;
    void OnDisable() override;

private:
    static inline engine::Ref<Dispatcher> instance;
    static std::mutex& Lock();
    static std::vector<InvocationData>& nearestUpdateActions();
    // True when nearestUpdateActions is empty. Covers every dispatched action, whatever its name says.
    static inline std::atomic<bool> adEventsQueueEmpty{true};

    std::vector<std::function<void()>> actionList;
};
