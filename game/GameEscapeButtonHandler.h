#pragma once

#include "analytics/IBingoAnalytic.h"
#include "engine/GameObject.h"
#include "ui/EscapeButtonHandler.h"

class GameControllerBase;
class InputManager;
class PopupsManager;
class ScenesManager;

// A round's rule: the key leaves for the last lobby, after a confirmation when cards were bought.
class GameEscapeButtonHandler : public EscapeButtonHandler {
public:
    GameEscapeButtonHandler(GameControllerBase* gameController, InputManager* inputManager,
                            ScenesManager* scenesManager, PopupsManager* popupsManager);
    void HandleEscapeButton() override;
    void ProcessDialogResult(ConfirmGameExitPopupController::Result dialogResult) override;
    void ExitToLobby(bool hasBoughtCards);
    // The one entry "game": the name of the round's room, or "Unknown".
    const AnalyticParameters& GetGameAnalyticParams();
    void LoadLobby();

private:
    engine::Ref<GameControllerBase> gameController;
    engine::Ref<ScenesManager> scenesManager;
    AnalyticParameters gameAnalyticParams;
};
