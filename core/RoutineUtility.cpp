/*
 * Small helpers over engine objects: a delayed call run as a coroutine, and operations on buttons,
 * objects and renderers that quietly do nothing when handed a null pointer.
 */
#include "core/RoutineUtility.h"

#include "engine/ui/Texture.h"
#include "engine/ui/UIButton.h"

// The callable is taken by value because a coroutine copies its parameters into its own frame; a
// reference could dangle by the time the delay has passed. An empty callable waits and then does
// nothing.
engine::Routine RoutineUtility::InvokeRoutine(std::function<void()> method, float delay) {
    co_await engine::WaitForSeconds{delay};
    if (method) method();
}

engine::RoutineHandle RoutineUtility::Invoke(engine::Component& component, std::function<void()> method,
                                             float delay) {
    return component.StartCoroutine(InvokeRoutine(std::move(method), delay));
}

void EngineObjectUtility::Destroy(engine::GameObject* object) {
    if (!object) return;
    object->SetActive(false);
    engine::Destroy(object);
}

void EngineObjectUtility::SetClickHandler(engine::UIButton* button, std::function<void()> callback) {
    if (!button) return;
    engine::EventDelegate::Set(button->onClick, std::move(callback));
}

void EngineObjectUtility::UpdateRenderers(engine::GameObject* object) {
    if (!object) return;
    for (engine::Renderer* renderer : object->GetComponentsInChildren<engine::Renderer>(true))
        for (auto& material : renderer->sharedMaterials) {
            if (!material || !material->shader) continue;
            // Only a shader the game knows replaces the one the content brought.
            if (auto own = engine::Shader::Find(material->shader->name)) material->shader = own;
        }
}
