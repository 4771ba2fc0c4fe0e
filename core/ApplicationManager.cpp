#include "core/ApplicationManager.h"

#include "backend/PlayFabManager.h"

void ApplicationManager::SetCanPauseGame(bool value) {
    canPauseGame = value;
    if (PlayFabManager* playFab = PlayFabManager::Instance()) playFab->SetCanPauseGame(value);
}
