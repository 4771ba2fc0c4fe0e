#include "core/InputManager.h"

#include "core/ScenesManager.h"
#include "engine/ui/Input.h"
#include "lobby/InputHelper.h"

void InputManager::UniqueAwake() {
    scenesManager = ScenesManager::Instance();
}

void InputManager::Update() {
    // A scenes manager made after this one is found on first use.
    if (!scenesManager) scenesManager = ScenesManager::Instance();
    if (ScenesManager* scenes = scenesManager.Get(); scenes && scenes->IsLoading()) return;
    if (!escapeButtonEnabled) return;
    if (InputHelper::State() == InputHelper::StateOfInput::OFF) return;
    if (!engine::Input::GetKeyUp(engine::KeyCode::Escape)) return;
    EscapeButtonClicked.Invoke();
}
