#include "monetization/VIPManager.h"

#include "core/GameContext.h"
#include "core/config/GameFlow.h"

bool VIPManager::IsGameSupportVIP() {
    const auto& gameFlow = GameContext::GameFlow();
    return gameFlow && gameFlow->ContainsScene(Scene::LobbyVIP);
}

void VIPManager::AddManualSubscription(engine::DateTime expiry) {
    if (manualExpiry && *manualExpiry >= expiry) return;
    manualExpiry = expiry;
}
