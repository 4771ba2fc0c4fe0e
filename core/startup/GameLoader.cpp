/*
 * Takes a chosen room from the request to the loading of its scene, usually with a popup in
 * between. Load keeps the room, the experience mode and the key count in fields, because the popup
 * handlers run later and read them from there. Each path that goes ahead ends in StartGame. The
 * second loader replaces only the popup step: it offers an ad, starts directly or waits for the
 * room's content.
 */
#include "core/GameLoader.h"

#include <stdexcept>

#include "content/DownloadManager.h"
#include "core/GameContext.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "engine/World.h"
#include "lobby/RoomPopups.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"

GameLoader::GameLoader(PopupsManager* popupsManager, Player* player, ScenesManager* scenesManager,
                       std::shared_ptr<GameFlow> gameFlow, GamePreviewMode taskMode, PopupMode popupMode)
    : popupsManager(popupsManager),
      player(player),
      scenesManager(scenesManager),
      gameFlow(std::move(gameFlow)),
      taskMode(taskMode),
      popupMode(popupMode) {}

GameLoader::~GameLoader() = default;

// The exotic room configuration is set anew on each load, as the player's level may have risen
// since the catalogue was filled.
void GameLoader::Load(std::shared_ptr<Game> game, XPMode experienceMode, std::int32_t keysCountToUnlock,
                      bool showPopup) {
    loadingGame = std::move(game);
    loadingExperienceMode = experienceMode;
    keysToUnlock = keysCountToUnlock;
    // The exotic games play with the classic room configuration of the player's level.
    if (gameFlow)
        if (Player* p = player.Get())
            gameFlow->SetExoticRoomConfig(gameFlow->GetRoomConfigByLevel(p->Experience().Level()));
    if (showPopup)
        ShowPlayGamePopup();
    else
        StartGame();
}

// False as well when no room is stored or the room has no scene.
bool GameLoader::RoomSceneIsActive() const {
    return loadingGame && loadingGame->Scene && engine::SceneManager::GetActiveSceneName() == loadingGame->Scene->Name;
}

// A task mode other than the standard or daily one throws before a popup is shown. If no popup can
// be shown, the load ends here without an error.
void GameLoader::ShowPlayGamePopup() {
    bool isExotic = gameFlow && gameFlow->IsExoticGame(loadingGame);
    if (taskMode != GamePreviewMode::Standard && taskMode != GamePreviewMode::DailyTask)
        throw std::out_of_range("taskMode");
    PopupsManager* popups = popupsManager.Get();
    PortalInfoPopupController* popup =
        popups ? popups->ShowPortalInfoPopup(loadingGame, isExotic, popupMode, keysToUnlock) : nullptr;
    if (!popup) return;
    playClicked = popup->PlayClicked.Add([this](int playersCount) {
        // The subscription goes first, so one popup starts the room at most once.
        playClicked.Reset();
        // The room is already there: nothing to load.
        if (RoomSceneIsActive()) return;
        // Must be in place before StartGame, which begins loading the scene.
        GameContext::SetCurrentGamePlayerCount(playersCount);
        StartGame();
    });
}

// The player's experience mode is written before StartLoading fires and the scene loads, so both
// listeners and the room find the new mode. GameFlowManager::CheckUnlockedGame picks its track by
// the same field.
void GameLoader::StartGame() {
    Player* p = player.Get();
    if (p && gameFlow && gameFlow->IsExoticGame(loadingGame)) p->Statistic().SetLastPlayedExoticGame(loadingGame->Name);
    if (p) p->ExperienceMode = loadingExperienceMode;
    StartLoading.Invoke();
    if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadGame(loadingGame);
}

// ----- the second skin -----

VerdaneGameLoader::VerdaneGameLoader(PopupsManager* popupsManager, Player* player, ScenesManager* scenesManager,
                                     std::shared_ptr<GameFlow> gameFlow, GamePreviewMode taskMode,
                                     DownloadManager* downloadManager, OffersManager* offersManager)
    : GameLoader(popupsManager, player, scenesManager, std::move(gameFlow), taskMode, PopupMode::WaitingInQueue),
      downloadManager(downloadManager),
      offersManager(offersManager) {}

// Unlike the base version, this one checks for an active room scene before showing a popup rather
// than after the click. The ad offer for exotic rooms comes before the content check, so it
// appears even when the bundles are already loaded.
void VerdaneGameLoader::ShowPlayGamePopup() {
    if (RoomSceneIsActive()) return;
    PopupsManager* popups = popupsManager.Get();
    bool isExotic = gameFlow && gameFlow->IsExoticGame(loadingGame);
    if (isExotic && ExoticBingoUtility::CanShowOffer(player.Get(), offersManager.Get())) {
        WatchAdToPlayExoticPopupController* popup =
            popups ? popups->ShowWatchAdToPlayExotic(loadingGame, PopupMode::Unique) : nullptr;
        if (!popup) return;
        watchAdPopup = popup;
        // Only this event leads on to StartGame; a popup that closes without it leaves the room
        // unloaded.
        canStartGame = popup->CanStartGame.Add([this] {
            canStartGame.Reset();
            watchAdPopup = {};
            StartGame();
        });
        return;
    }
    DownloadManager* downloads = downloadManager.Get();
    // Content already on the device needs no loading popup.
    if (downloads && downloads->IsGameBundlesPreloaded(loadingGame)) {
        StartGame();
        return;
    }
    RoomLoadingPopupController* popup = popups ? popups->ShowRoomLoadingPopup(loadingGame, PopupMode::Unique) : nullptr;
    if (!popup) return;
    roomLoading = popup;
    // The handler drops its subscription and the popup reference before starting, so nothing of
    // this popup is kept for the next load.
    preloadFinished = popup->PreloadFinished.Add([this] {
        preloadFinished.Reset();
        roomLoading = {};
        StartGame();
    });
}
