/*
 * Brings the player back to the last game after the offer and, if a room was unlocked, announces
 * it through a handler that runs once on the next level load.
 */
#include "game/FinishRoundAdContext.h"

#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "player/Player.h"
#include "round_ui/RoundPopups.h"
#include "ui/PopupsManager.h"

FinishRoundAdContext::FinishRoundAdContext(ScenesManager* scenes, std::shared_ptr<Game> unlocked, PopupsManager* popups)
    : scenesManager(scenes), unlockedGame(std::move(unlocked)), popupsManager(popups) {}

void FinishRoundAdContext::Restore() {
    ScenesManager* scenes = scenesManager.Get();
    if (!scenes) return;
    if (unlockedGame) {
        // The handler owns the context, keeping it alive until the load finishes.
        auto self = shared_from_this();
        // The token is known only after AddToken returns, so the handler shares a holder that is
        // filled in afterwards.
        auto token = std::make_shared<int>(0);
        engine::Ref<ScenesManager> scenesRef(scenes);
        *token = scenes->LevelLoaded.AddToken([self, token, scenesRef] {
            if (ScenesManager* s = scenesRef.Get()) s->LevelLoaded.Remove(*token);
            Player* player = Player::Instance();
            if (player && player->Purchases().HasUnlockedGame(self->unlockedGame->Name)) return;
            if (PopupsManager* popups = self->popupsManager.Get())
                popups->ShowUnlockedLocationPopup(self->unlockedGame, PopupMode::Unique);
        });
    }
    scenes->LoadGame(scenes->LastGame());
}
