/*
 * Queues callbacks under a mutex and runs them from the component's frame update. ExecuteInUpdate
 * appends an entry and lowers the empty flag; Update reads that flag first, then counts entries
 * down or moves the due ones to actionList, and calls them once the lock is released. Initialize
 * must have created the component, or entries simply stay queued. The list and flag are static, so
 * they outlive any one component.
 */
#include "core/Dispatcher.h"

#include <exception>

#include "core/Logger.h"
#include "core/Reporting.h"
#include "engine/runtime/Format.h"

std::mutex& Dispatcher::Lock() {
    static std::mutex lock;
    return lock;
}

std::vector<Dispatcher::InvocationData>& Dispatcher::nearestUpdateActions() {
    static std::vector<InvocationData> actions;
    return actions;
}

void Dispatcher::Initialize() {
    if (Dispatcher* live = instance.Get(); live && !live->IsDestroyed()) return;
    engine::GameObject* object = engine::GameObject::Create("Dispatcher");
    object->DontDestroyOnLoad();
    instance = object->AddComponent<Dispatcher>();
}

void Dispatcher::ExecuteInUpdate(std::function<void()> action, int waitUpdatesCount) {
    std::lock_guard guard(Lock());
    nearestUpdateActions().push_back({std::move(action), waitUpdatesCount});
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The flag is lowered while the lock is still held, so it cannot overtake an Update that is
    // just marking the list empty. If Update still reads the old true, the action is only late by
    // a frame.
    adEventsQueueEmpty.store(false, std::memory_order_relaxed);
}

std::size_t Dispatcher::PendingCount() {
    std::lock_guard guard(Lock());
    return nearestUpdateActions().size();
}

void Dispatcher::ClearPending() {
    std::lock_guard guard(Lock());
    nearestUpdateActions().clear();
    adEventsQueueEmpty.store(true);
}

void Dispatcher::Update() {
    bool empty = adEventsQueueEmpty.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (empty) return;
    {
        std::lock_guard guard(Lock());
        actionList.clear();
        auto& pending = nearestUpdateActions();
        for (std::size_t i = 0; i < pending.size();) {
            // An entry queued with 2 is lowered to 1, then 0, and runs in the third Update; one
            // queued with 0 runs in the next.
            if (pending[i].WaitUpdatesCount > 0) {
                --pending[i].WaitUpdatesCount;
                ++i;
            } else {
                actionList.push_back(std::move(pending[i].Action));
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (pending.empty()) {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            adEventsQueueEmpty.store(true, std::memory_order_relaxed);
        }
    }
    // Running outside the lock lets an action call ExecuteInUpdate without deadlocking on the
    // non-recursive mutex.
    for (auto& action : actionList) {
        if (!action) continue;
        try {
            action();
        } catch (...) {
            std::exception_ptr error = std::current_exception();
            Reporting::SendError("error_dispatcher", error);
            Logger::LogError(engine::Format("Failed to Dispatch function {0}", ExceptionText(error)),
                             LoggerGroups::UNGROUPED);
        }
    }
}

void Dispatcher::OnDisable() {
    if (instance.Get() == this) instance = nullptr;
}
