#pragma once

#include <cstdint>
#include <memory>

#include "engine/Event.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "ui/PopupController.h"

namespace engine {
class Fields;
}
class DownloadManager;
class Game;
class GameFlow;
class OffersManager;
class Player;
class PopupsManager;

// The popups the lobby opens on the way into a room, as far as the game loader reaches them: the
// room-info popup with its Play button, the room-loading popup that waits for the room's bundles,
// and the watch-ad-to-play popup of exotic games. Their full screens arrive with the lobby.

// The room's name and card price; Play raises PlayClicked with the room's player count and closes.
class PortalInfoPopupController : public AnimatedPopupController {
public:
    engine::Event<int> PlayClicked;

    engine::Ref<engine::UILabel> titleLabel;
    engine::Ref<engine::UILabel> priceLabel;
    engine::Ref<engine::UIButton> playButton;

    void Initialize(std::shared_ptr<Game> game, Player* player, bool isExoticBingo, PopupsManager* popupsManager,
                    std::shared_ptr<GameFlow> gameFlow, DownloadManager* downloadManager, OffersManager* offersManager,
                    std::int32_t keysCountToUnlock);
    const std::shared_ptr<Game>& CurrentGame() const { return game; }
    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void Play();

    std::shared_ptr<Game> game;
    std::int32_t keysToUnlock = 0;
};

// Shows the room's bundles loading and raises PreloadFinished (then closes) once they are all there.
class RoomLoadingPopupController : public AnimatedPopupController {
public:
    engine::Event<> PreloadFinished;

    engine::Ref<engine::UILabel> titleLabel;
    engine::Ref<engine::UIProgressBar> progressBar;

    void Initialize(std::shared_ptr<Game> game, DownloadManager* downloadManager, std::shared_ptr<GameFlow> gameFlow);
    void Reflect(engine::Fields& f);

protected:
    void Update() override;

private:
    std::shared_ptr<Game> game;
    engine::Ref<DownloadManager> downloadManager;
    bool finished = false;
};

// An ad before an exotic game; CanStartGame once it was watched or skipped.
class WatchAdToPlayExoticPopupController : public AnimatedPopupController {
public:
    engine::Event<> CanStartGame;
    void Initialize(std::shared_ptr<Game> game, DownloadManager* downloadManager, PopupsManager* popupsManager,
                    OffersManager* offersManager);

private:
    std::shared_ptr<Game> game;
};

class ExoticBingoUtility {
public:
    // The player is not in the VIP club and the offers engine can show an offer before exotic games.
    static bool CanShowOffer(Player* player, OffersManager* offersManager);
};

void RegisterRoomPopupComponents();
