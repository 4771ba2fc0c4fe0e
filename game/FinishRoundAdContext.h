#pragma once

#include <memory>

#include "engine/Object.h"
#include "monetization/OffersManager.h"

class Game;
class PopupsManager;
class ScenesManager;

// The post-round offer shown in a separate scene: when that scene ends the room is loaded again and,
// once it has loaded, a room the round unlocked is announced (unless the player already bought it).
class FinishRoundAdContext : public IAdContext, public std::enable_shared_from_this<FinishRoundAdContext> {
public:
    FinishRoundAdContext(ScenesManager* scenesManager, std::shared_ptr<Game> unlockedGame, PopupsManager* popupsManager);

    void Restore() override;

    const std::shared_ptr<Game>& UnlockedGame() const { return unlockedGame; }

private:
    engine::Ref<ScenesManager> scenesManager;
    std::shared_ptr<Game> unlockedGame;
    engine::Ref<PopupsManager> popupsManager;
};
