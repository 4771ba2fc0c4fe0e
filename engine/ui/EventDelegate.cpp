/*
 * Builds and runs lists of callbacks that may edit their own list while it runs. Adding an entry
 * gives it a fresh id, which removal and the running loop use to find it again, since positions
 * shift as the list changes. Running goes through a guard for each entry.
 */
#include "engine/ui/EventDelegate.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Guard.h"

namespace engine {

namespace {
// One counter serves all lists. It starts at 1, so an entry still holding 0 was never added.
int NextId() {
    static int next = 1;
    return next++;
}
}  // namespace

void EventDelegate::Execute() const {
    if (callback) {
        callback();
        return;
    }
    // Reached only without a callback; a null target or an empty method does nothing.
    if (GameObject* t = target.Get(); t && !method.empty()) t->SendMessage(method, argument, true);
}

int EventDelegate::Add(List& list, Callback callback, bool oneShot, const void* owner) {
    EventDelegate d;
    d.callback = std::move(callback);
    d.oneShot = oneShot;
    d.owner = owner;
    return Add(list, std::move(d));
}

int EventDelegate::Add(List& list, EventDelegate entry) {
    entry.id = NextId();
    list.push_back(std::move(entry));
    return list.back().id;
}

int EventDelegate::Insert(List& list, Callback callback) {
    EventDelegate d;
    d.callback = std::move(callback);
    d.id = NextId();
    list.insert(list.begin(), std::move(d));
    return list.front().id;
}

int EventDelegate::Set(List& list, Callback callback) {
    list.clear();
    return Add(list, std::move(callback));
}

bool EventDelegate::Remove(List& list, int id) {
    auto it = std::find_if(list.begin(), list.end(), [id](const EventDelegate& d) { return d.id == id; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Entries added without an owner hold null, so a null owner removes all of those.
void EventDelegate::RemoveOwner(List& list, const void* owner) {
    std::erase_if(list, [owner](const EventDelegate& d) { return d.owner == owner; });
}

void EventDelegate::Execute(List& list, const GameObject* where) {
    if (list.empty()) return;
    // With ids 4, 5, 6, if 4 removes 5 and adds 7, this run calls 4 and 6 only.
    std::vector<int> ids;
    ids.reserve(list.size());
    for (auto& d : list) ids.push_back(d.id);
    for (int id : ids) {
        auto it = std::find_if(list.begin(), list.end(), [id](const EventDelegate& d) { return d.id == id; });
        if (it == list.end()) continue;
        // Runs from a copy, because a callback that changes the list could move or destroy the
        // entry being executed.
        EventDelegate copy = *it;
        if (copy.oneShot) list.erase(it);
        // One failing delegate neither stops the others nor the frame.
        GameObject* target = copy.target.Get();
        Guarded("an event delegate", target ? target : where, [&] { copy.Execute(); });
    }
}

bool EventDelegate::IsValid(const List& list) {
    return std::any_of(list.begin(), list.end(), [](const EventDelegate& d) { return d.isValid(); });
}

}  // namespace engine
