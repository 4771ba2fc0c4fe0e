#include "monetization/VIPManager.h"

#include "core/GameContext.h"
#include "core/config/GameFlow.h"
#include "player/Player.h"

bool VIPManager::IsGameSupportVIP() {
    const auto& gameFlow = GameContext::GameFlow();
    return gameFlow && gameFlow->ContainsScene(Scene::LobbyVIP);
}

void VIPManager::AddManualSubscription(engine::DateTime expiry) {
    if (manualExpiry && *manualExpiry >= expiry) return;
    manualExpiry = expiry;
}

void VIPManager::CalculateMode() {
    Player* player = Player::Instance();
    SetXpMode(IsGameSupportVIP() && player && player->InVIPClub() ? XPMode::VIP : XPMode::Classic);
}

void VIPManager::SetXpMode(XPMode mode) {
    xpMode = mode;
    if (Player* player = Player::Instance()) player->ExperienceMode = mode;
}
