/*
 * Shared machinery of the backend states: handing over to a successor, choosing the first scene
 * and reacting to a failed login. A state leaves by building its successor and raising Exited with
 * it through OnExit, so derived states can add their own clean-up there. Timeouts and login errors
 * both end in the offline state. Scene changes run through hooks on the manager's application
 * object, and an unset loading hook means no scene is loaded.
 */
#include "backend/PlayFabState.h"

#include "backend/LoginStates.h"
#include "backend/PlayFabManager.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/config/GameFlow.h"
#include "player/Player.h"
#include "services/playfab/PlayFabClient.h"
#include "ui/PopupsManager.h"

// Copies only what the answer contains: without an entity token or a profile, the entity fields
// stay empty and DisplayName stays unset. The Facebook, Apple and country fields are not filled
// here.
std::shared_ptr<PlayFabLoginData> PlayFabLoginData::FromLoginResult(const services::LoginResult& result) {
    auto data = std::make_shared<PlayFabLoginData>();
    data->Token = result.SessionTicket;
    data->PlayFabId = result.PlayFabId;
    if (result.EntityToken && result.EntityToken->Entity) {
        data->EntityId = result.EntityToken->Entity->Id;
        data->EntityType = result.EntityToken->Entity->Type;
    }
    if (result.InfoResultPayload && result.InfoResultPayload->PlayerProfile)
        data->DisplayName = result.InfoResultPayload->PlayerProfile->DisplayName;
    return data;
}

PlayFabState::PlayFabState(Player* player, PlayFabPlayerConverter* converter, bool isOnline, bool canPauseGame)
    : converter(converter), isOnline(isOnline), player(player), canPauseGame(canPauseGame) {}

PlayFabManager* PlayFabState::Manager() {
    return PlayFabManager::Instance();
}

void PlayFabState::SetCanPauseGame(bool value) {
    // Setting the value it already has raises no event, so listeners run only on a real change.
    if (canPauseGame == value) return;
    canPauseGame = value;
    CanPauseGameChanged.Invoke();
}

void PlayFabState::Interrupt() {
    Log("Interrupt by Timeout");
    ExitToOfflineState();
}

void PlayFabState::OnExit(const ExitPlayFabManagerStateEventArgs& e) {
    Log("Exit Next State " + (e.NextState ? e.NextState->GetName() : std::string()));
    Exited.Invoke(*this, e);
}

void PlayFabState::ExitTo(std::shared_ptr<IPlayFabManagerState> next) {
    OnExit(ExitPlayFabManagerStateEventArgs{std::move(next)});
}

void PlayFabState::ExitToOfflineState() {
    // The pausable flag is passed on, so the offline state starts with the same permission to
    // pause.
    ExitTo(std::make_shared<OfflineState>(player, converter, canPauseGame));
}

void PlayFabState::StartGameIfNotStarted() {
    StartGameIfNotStarted(player);
}

void PlayFabState::StartGameIfNotStarted(Player* player) {
    PlayFabManager* manager = Manager();
    bool isStart = manager && manager->Application().IsStartScene ? manager->Application().IsStartScene()
                                                                  : engine::SceneManager::GetActiveSceneName() == "Start";
    if (isStart) LoadDefaultScene(player);
}

void PlayFabState::LoadDefaultScene(Player* player) {
    PlayFabManager* manager = Manager();
    if (!manager) return;
    auto& app = manager->Application();
    // Spins are read only once the player has data. With 1 spin waiting the bonus wheel opens and
    // the lobby is skipped; with 0 the track decides between the two lobbies.
    if (player && player->HasData() && player->DailyPrizes().Spins > 0) {
        if (app.LoadScene) app.LoadScene(Scene::BonusWheel, false);
        return;
    }
    XPMode mode = LobbyMode ? LobbyMode() : XPMode::Classic;
    if (app.LoadLobby) app.LoadLobby(mode == XPMode::VIP ? Scene::LobbyVIP : Scene::Lobby, true);
}

void PlayFabState::ReloadGame() {
    if (PlayFabManager* manager = Manager())
        if (PopupsManager* popups = manager->Popups()) popups->HideAllPopups(false);
    LoadDefaultScene(player);
}

void PlayFabState::SaveLoginFlag() {
    PersistenceManager::SetInt(WAS_LOGIN_KEY, 1);
    PersistenceManager::Save();
}

// A null error logs nothing but still leads offline.
void PlayFabState::ProcessError(const services::PlayFabError* error) {
    if (error) {
        // The offline game retries its login now and then: the same failure again is no news.
        PlayFabManager* manager = Manager();
        // The state's name is in the log text but not in this key, so the same code and message
        // from two different states give the same key.
        std::string failure = std::to_string(error->Error) + " " + error->ErrorMessage;
        const std::string text = "PlayFabError from " + GetName() + " code " + std::to_string(error->Error) +
                                 " message " + error->ErrorMessage;
        // A game given no server plays offline as asked: nothing is wrong, so it is no error.
        if (manager && !manager->Client()->CanAnswerCalls())
            Logger::Log(text, LoggerGroups::PLAY_FAB);
        else if (!manager || manager->IsNewLoginFailure(failure))
            Logger::LogError(text, LoggerGroups::PLAY_FAB);
    }
    ExitToOfflineState();
}

void PlayFabState::Log(const std::string& message) const {
    Logger::Log(GetName() + " " + message, LoggerGroups::PLAY_FAB);
}

void PlayFabState::StartRoutine(engine::Routine routine) {
    if (PlayFabManager* manager = Manager()) manager->StartCoroutine(std::move(routine));
}
