#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

// One callback of a widget's callback list (a button's clicks, a toggle's changes ...). Either code
// (callback) or, as an editor sets it, a method name called on a target object through SendMessage.
struct EventDelegate {
    using Callback = std::function<void()>;
    using List = std::vector<EventDelegate>;

    Callback callback;
    Ref<GameObject> target;
    std::string method;
    std::optional<std::string> argument;
    bool oneShot = false;
    const void* owner = nullptr;
    int id = 0;

    bool isValid() const { return callback || (target && !method.empty()); }
    void Execute() const;

    // Appends; returns the id for Remove.
    static int Add(List& list, Callback callback, bool oneShot = false, const void* owner = nullptr);
    static int Add(List& list, EventDelegate entry);
    // Puts the callback before every other.
    static int Insert(List& list, Callback callback);
    // Replaces the whole list by this one callback.
    static int Set(List& list, Callback callback);
    static bool Remove(List& list, int id);
    static void RemoveOwner(List& list, const void* owner);
    // Runs the callbacks in order. Callbacks may change the list meanwhile: one removed is not run,
    // one added runs next time. One-shot entries are removed before they run.
    // Runs every delegate of the list; one that throws is logged with its target (else `where`)
    // and the rest still run.
    static void Execute(List& list, const GameObject* where = nullptr);
    static bool IsValid(const List& list);
};

}  // namespace engine
