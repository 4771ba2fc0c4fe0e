#pragma once

#include <functional>

#include "engine/World.h"

namespace engine {
class UIButton;
}

class RoutineUtility {
public:
    // Calls method after delay seconds of scaled game time, on a routine of the component.
    static engine::RoutineHandle Invoke(engine::Component& component, std::function<void()> method,
                                        float delay);
    // That routine, not started.
    static engine::Routine InvokeRoutine(std::function<void()> method, float delay);
};

class EngineObjectUtility {
public:
    // Deactivates the object first, so its widgets hear about it, then destroys it.
    static void Destroy(engine::GameObject* object);
    // Empties the button's click list and adds one handler that calls callback.
    static void SetClickHandler(engine::UIButton* button, std::function<void()> callback);
    // Rebinds the shaders of every material of every renderer in the tree (inactive ones included) to
    // the game's shaders of the same names.
    static void UpdateRenderers(engine::GameObject* object);
};
