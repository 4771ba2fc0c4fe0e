#pragma once

#include <cstdint>
#include <memory>

#include "core/config/XPMode.h"
#include "engine/Event.h"
#include "engine/GameObject.h"

class DownloadManager;
class Game;
class GameFlow;
class OffersManager;
class Player;
class PopupsManager;
class PortalInfoPopupController;
class RoomLoadingPopupController;
class ScenesManager;
class WatchAdToPlayExoticPopupController;
// ui/Popup.h defines it; the loader only passes it on to the popups manager.
enum class PopupMode : std::int32_t;

// How a room is previewed before it loads.
enum class GamePreviewMode : std::int32_t { Standard = 0, DailyTask = 1, QuestTask = 2 };

// Takes the player into a room: the exotic games get the room configuration of the player's level,
// the room-entry popup shows (or the room starts at once), and the track, the room's player count and
// the last exotic game are recorded before the scene loader loads the room.
class GameLoader {
public:
    // Raised just before the room starts loading.
    engine::Event<> StartLoading;

    GameLoader(PopupsManager* popupsManager, Player* player, ScenesManager* scenesManager,
               std::shared_ptr<GameFlow> gameFlow, GamePreviewMode taskMode, PopupMode popupMode);
    virtual ~GameLoader();
    GameLoader(const GameLoader&) = delete;
    GameLoader& operator=(const GameLoader&) = delete;

    void Load(std::shared_ptr<Game> game, XPMode experienceMode, std::int32_t keysCountToUnlock, bool showPopup);

protected:
    // The room-info popup; Play starts the room unless its scene is active already. A preview mode
    // other than Standard or DailyTask throws std::out_of_range.
    virtual void ShowPlayGamePopup();
    void StartGame();
    bool RoomSceneIsActive() const;

    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<Player> player;
    engine::Ref<ScenesManager> scenesManager;
    std::shared_ptr<GameFlow> gameFlow;
    GamePreviewMode taskMode;
    PopupMode popupMode;
    std::shared_ptr<Game> loadingGame;
    XPMode loadingExperienceMode = XPMode::Classic;
    std::int32_t keysToUnlock = 0;

private:
    engine::Subscription playClicked;
};

// The second skin's loader: an ad offer before exotic games, else the room at once when its bundles
// are there, else a loading popup until they are. It never shows the room-info popup.
class VerdaneGameLoader : public GameLoader {
public:
    VerdaneGameLoader(PopupsManager* popupsManager, Player* player, ScenesManager* scenesManager,
                      std::shared_ptr<GameFlow> gameFlow, GamePreviewMode taskMode, DownloadManager* downloadManager,
                      OffersManager* offersManager);

protected:
    void ShowPlayGamePopup() override;

private:
    engine::Ref<DownloadManager> downloadManager;
    engine::Ref<OffersManager> offersManager;
    engine::Ref<WatchAdToPlayExoticPopupController> watchAdPopup;
    engine::Ref<RoomLoadingPopupController> roomLoading;
    engine::Subscription canStartGame;
    engine::Subscription preloadFinished;
};
