/*
 * Asks the current game flow; having no flow counts as no.
 */
#include "core/config/VipClub.h"

#include "core/GameContext.h"
#include "core/config/GameFlow.h"

bool GameHasVipClub() {
    const auto& flow = GameContext::GameFlow();
    return flow && flow->ContainsScene(Scene::LobbyVIP);
}
