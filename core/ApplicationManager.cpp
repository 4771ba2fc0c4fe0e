/*
 * Passes the permission to pause on to the backend manager while one exists, and runs the delayed
 * quit as a coroutine.
 */
#include "core/ApplicationManager.h"

#include "engine/Application.h"

#include "backend/PlayFabManager.h"

void ApplicationManager::SetCanPauseGame(bool value) {
    canPauseGame = value;
    if (PlayFabManager* playFab = PlayFabManager::Instance()) playFab->SetCanPauseGame(value);
}

void ApplicationManager::QuitWithDelay() {
    StartCoroutine(QuitAfterDelay());
}

engine::Routine ApplicationManager::QuitAfterDelay() {
    // Real time still advances while game time is stopped.
    co_await engine::WaitForSecondsRealtime{0.1f};
    engine::Application::Quit(0);
}
