#pragma once

#include <exception>
#include <utility>

namespace engine {

class GameObject;

// Logs a failure of game code the engine called back: "Exception in <what> of '<path>': <message>"
// (without an object: "Exception in <what>: <message>").
void LogCallbackFailure(const char* what, const GameObject* object, std::exception_ptr error);

// Runs game code the engine calls back (updates, hooks, handlers, delegates): a failure is logged
// with the object's path and the caller goes on, so one broken handler never ends the frame or the
// game. False when it failed.
template <class F>
bool Guarded(const char* what, const GameObject* object, F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        LogCallbackFailure(what, object, std::current_exception());
        return false;
    }
}

}  // namespace engine
