/*
 * Polls the Escape key each frame and raises the back event only when no gate blocks it.
 */
#include "core/InputManager.h"

#include "core/ScenesManager.h"
#include "engine/ui/Input.h"

void InputManager::UniqueAwake() {
    scenesManager = ScenesManager::Instance();
}

bool InputManager::CanUseEscapeButton() {
    // A scenes manager made after this one is found on first use.
    if (!scenesManager) scenesManager = ScenesManager::Instance();
    // Without a scenes manager, nothing counts as loading.
    if (ScenesManager* scenes = scenesManager.Get(); scenes && scenes->IsLoading()) return false;
    if (!escapeButtonEnabled) return false;
    return !engine::UICamera::ignoreAllEvents();
}

void InputManager::Update() {
    if (!CanUseEscapeButton()) return;
    // A release during a blocked frame is dropped, not delivered later.
    if (!engine::Input::GetKeyUp(engine::KeyCode::Escape)) return;
    EscapeButtonClicked.Invoke();
}
