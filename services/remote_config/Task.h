#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace services {

enum class TaskStatus { Running, RanToCompletion, Faulted, Canceled };

// An asynchronous call of an outside service, as its SDK hands it back. The service completes it on
// one of its own threads; continuations run on that thread. One attached after the task completed
// runs on a worker thread of its own, as a thread pool would run it: never on the caller's thread, so
// whether the service was quick never changes where the continuation runs. Game code must not touch
// the game from a continuation: it hands the work to the main thread.
template <class T = void>
class Task : public std::enable_shared_from_this<Task<T>> {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    using Continuation = std::function<void(const std::shared_ptr<Task>&)>;

    static std::shared_ptr<Task> Create() { return std::shared_ptr<Task>(new Task()); }

    bool IsCompleted() const {
        std::lock_guard lock(mutex_);
        return status_ != TaskStatus::Running;
    }
    TaskStatus Status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    // The failure's text; empty unless faulted or canceled.
    std::string Error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }
    Value Result() const {
        std::lock_guard lock(mutex_);
        return result_;
    }

    void ContinueWith(Continuation continuation) {
        {
            std::lock_guard lock(mutex_);
            if (status_ == TaskStatus::Running) {
                continuations_.push_back(std::move(continuation));
                return;
            }
        }
        std::thread([self = this->shared_from_this(), c = std::move(continuation)] { c(self); }).detach();
    }

    // Blocks the calling thread (tests and shutdown only).
    void Wait() const {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return status_ != TaskStatus::Running; });
    }

    // The service's side.
    void SetResult(Value value = {}) { Finish(TaskStatus::RanToCompletion, std::move(value), {}); }
    void SetFaulted(std::string error) { Finish(TaskStatus::Faulted, {}, std::move(error)); }
    void SetCanceled() { Finish(TaskStatus::Canceled, {}, "The task was canceled"); }

private:
    Task() = default;
    void Finish(TaskStatus status, Value value, std::string error) {
        std::vector<Continuation> continuations;
        {
            std::lock_guard lock(mutex_);
            if (status_ != TaskStatus::Running) return;
            status_ = status;
            result_ = std::move(value);
            error_ = std::move(error);
            continuations.swap(continuations_);
        }
        done_.notify_all();
        auto self = this->shared_from_this();
        for (auto& c : continuations) c(self);
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    TaskStatus status_ = TaskStatus::Running;
    Value result_{};
    std::string error_;
    std::vector<Continuation> continuations_;
};

template <class T = void>
using TaskPtr = std::shared_ptr<Task<T>>;

}  // namespace services
