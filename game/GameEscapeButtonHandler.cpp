/*
 * Takes the player from a round back to the last lobby, asking for confirmation when cards were
 * bought. HandleEscapeButton passes that fact to ExitToLobby, which either loads the lobby or
 * shows a popup whose answer returns through ProcessDialogResult. The popup's events share one
 * parameter list, refreshed just before each is sent.
 */
#include "game/GameEscapeButtonHandler.h"

#include "analytics/Analytic.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "core/config/Localisation.h"
#include "game/GameControllerBase.h"

GameEscapeButtonHandler::GameEscapeButtonHandler(GameControllerBase* gameController, InputManager* inputManager,
                                                 ScenesManager* scenesManager, PopupsManager* popupsManager)
    : EscapeButtonHandler(inputManager, popupsManager), gameController(gameController), scenesManager(scenesManager) {}

void GameEscapeButtonHandler::HandleEscapeButton() {
    GameControllerBase* controller = gameController.Get();
    // With the controller gone this counts as no cards bought, so the lobby loads without a
    // question.
    ExitToLobby(controller && controller->HasBoughtCards());
}

void GameEscapeButtonHandler::ExitToLobby(bool hasBoughtCards) {
    if (!hasBoughtCards) {
        LoadLobby();
        return;
    }
    Analytic::SendEvent("round_exit_popup_show", GetGameAnalyticParams());
    ShowConfirmGameExitPopup(Localisation::GetString("ConfirmGameExit_Description"));
}

const AnalyticParameters& GameEscapeButtonHandler::GetGameAnalyticParams() {
    GameControllerBase* controller = gameController.Get();
    std::string game = controller && controller->Game ? controller->Game->Name : std::string("Unknown");
    // The entry is added once and then overwritten, so repeated calls never lengthen the list.
    if (gameAnalyticParams.empty())
        gameAnalyticParams.emplace_back("game", game);
    else
        gameAnalyticParams.front().second = game;
    return gameAnalyticParams;
}

void GameEscapeButtonHandler::ProcessDialogResult(ConfirmGameExitPopupController::Result dialogResult) {
    if (dialogResult == ConfirmGameExitPopupController::Result::Quit) {
        Analytic::SendEvent("round_exit_popup_exit", GetGameAnalyticParams());
        LoadLobby();
        return;
    }
    // Any result but Quit lands here: the round goes on and only the event is sent.
    Analytic::SendEvent("round_exit_popup_resume", GetGameAnalyticParams());
}

void GameEscapeButtonHandler::LoadLobby() {
    if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadLastLobby(false);
}
