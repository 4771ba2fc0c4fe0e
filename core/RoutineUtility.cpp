#include "core/RoutineUtility.h"

engine::Routine RoutineUtility::InvokeRoutine(std::function<void()> method, float delay) {
    co_await engine::WaitForSeconds{delay};
    if (method) method();
}

engine::RoutineHandle RoutineUtility::Invoke(engine::Component& component, std::function<void()> method, float delay) {
    return component.StartCoroutine(InvokeRoutine(std::move(method), delay));
}

void EngineObjectUtility::Destroy(engine::GameObject* object) {
    if (!object) return;
    object->SetActive(false);
    engine::Destroy(object);
}
