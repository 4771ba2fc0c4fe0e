#pragma once

#include <functional>

#include "engine/World.h"

class RoutineUtility {
public:
    // Calls method after delay seconds of scaled game time, on a routine of the component.
    static engine::RoutineHandle Invoke(engine::Component& component, std::function<void()> method, float delay);
    // That routine, not started.
    static engine::Routine InvokeRoutine(std::function<void()> method, float delay);
};

class EngineObjectUtility {
public:
    // Deactivates the object first, so its widgets hear about it, then destroys it.
    static void Destroy(engine::GameObject* object);
};
