#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "engine/AsyncOperation.h"

namespace engine {

class Component;
class RoutineScheduler;
struct RoutineState;

// Waits a routine can co_await.
struct NextFrame {};
struct EndOfFrame {};
// Scaled game time; a value that can be awaited again and again.
struct WaitForSeconds {
    float seconds;
};
// Real time, unaffected by the time scale.
struct WaitForSecondsRealtime {
    float seconds;
};
// Polled once per frame.
struct WaitUntil {
    std::function<bool()> condition;
};
struct WaitWhile {
    std::function<bool()> condition;
};

// A routine: a C++20 coroutine run by the world's scheduler on the main thread, hosted by a component.
// Created suspended; StartCoroutine runs it up to its first wait. Awaiting another Routine runs it to
// its end first (its failure is rethrown in the awaiting routine).
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct ChildAwaiter {
        Handle child;  // owned until the scheduler takes it in await_suspend
        Handle parent_{};
        bool await_ready() const noexcept { return !child; }
        void await_suspend(Handle parent);
        void await_resume();
    };

    struct WaitAwaiter {
        using Spec = std::variant<NextFrame, EndOfFrame, WaitForSeconds, WaitForSecondsRealtime, WaitUntil,
                                  WaitWhile, AsyncOperationPtr>;
        Spec spec;
        bool await_ready() const noexcept;
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };

    struct promise_type {
        // Routine frames come from free lists by size: a routine started every ball of a round, or
        // every frame, allocates nothing once the lists are warm.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        RoutineState* state = nullptr;
        std::exception_ptr error;
        std::exception_ptr childError;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        WaitAwaiter await_transform(NextFrame w) { return {w}; }
        WaitAwaiter await_transform(EndOfFrame w) { return {w}; }
        WaitAwaiter await_transform(WaitForSeconds w) { return {w}; }
        WaitAwaiter await_transform(WaitForSecondsRealtime w) { return {w}; }
        WaitAwaiter await_transform(WaitUntil w) { return {std::move(w)}; }
        WaitAwaiter await_transform(WaitWhile w) { return {std::move(w)}; }
        WaitAwaiter await_transform(AsyncOperationPtr op) { return {std::move(op)}; }
        ChildAwaiter await_transform(Routine child) { return {child.Release()}; }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Destroy(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Identifies a started routine; a default handle is none.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace engine
