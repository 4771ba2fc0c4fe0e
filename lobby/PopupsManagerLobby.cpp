// The Show operations of the lobby's popups.
#include "content/DownloadManager.h"
#include "core/ScenesManager.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/LobbyPopups.h"
#include "lobby/RoomPopups.h"
#include "monetization/OffersManager.h"
#include "core/GameContext.h"
#include "core/config/GameFlow.h"
#include "lobby/TutorialPopups.h"
#include "player/Player.h"
#include "ui/GameCharacterProvider.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"

namespace {

// The start and completion popups both take their character from here, so they show the same kind.
engine::TemplatePtr SmallCharacter() {
    return GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::SmallRounded);
}

}  // namespace

UnlockRoomWithKeysPopupController* PopupsManager::ShowUnlockRoomWithKeys(std::shared_ptr<Game> game, Player* who,
                                                                         int keysCountToUnlock) {
    // The lambda captures the arguments by reference, which is valid only while this call is
    // running, so OpenPopup has to run it before returning. The same holds for the other methods
    // here that capture with [&].
    return OpenPopup<UnlockRoomWithKeysPopupController>(
        Popup::UNLOCK_ROOM_WITH_KEYS, PopupMode::Unique,
        [&](UnlockRoomWithKeysPopupController& p) { p.Setup(game, who, keysCountToUnlock); });
}

UnlockSuccessfulPopupController* PopupsManager::ShowUnlockSuccessful(std::shared_ptr<Game> game) {
    return OpenPopup<UnlockSuccessfulPopupController>(
        Popup::UNLOCK_SUCCESSFUL, PopupMode::Unique,
        [&](UnlockSuccessfulPopupController& p) { p.Initialize(game); });
}

UpdatePopupController* PopupsManager::ShowUpdatePopup(int coinsReward) {
    return OpenPopup<UpdatePopupController>(Popup::UPDATE, PopupMode::Unique,
                                            [&](UpdatePopupController& p) { p.Setup(coinsReward); });
}

TutorialStartPopupController* PopupsManager::ShowTutorialStartPopup() {
    // Nothing is captured: the character is looked up inside the lambda, so only when the popup is
    // being set up.
    return OpenPopup<TutorialStartPopupController>(
        Popup::TUTORIAL_START, PopupMode::Unique,
        [](TutorialStartPopupController& p) { p.Setup(SmallCharacter()); });
}

TutorialCompletePopup* PopupsManager::ShowTutorialCompletePopup() {
    return OpenPopup<TutorialCompletePopup>(
        Popup::TUTORIAL_COMPLETE, PopupMode::Unique,
        [](TutorialCompletePopup& p) { p.Setup(SmallCharacter()); });
}

TutorialPopup* PopupsManager::GetTutorialPopup(const std::string& path, TutorialWidgetBlocker* blocker,
                                               const engine::TemplatePtr& characterPrefab) {
    // The path comes from the caller instead of a Popup value, and duplication is allowed, so one
    // tutorial popup may open while another is still there.
    auto* popup = GetPopup<TutorialPopup>(path, PopupMode::AllowDuplication);
    if (!popup) return nullptr;
    // Depths first, so the blocker and the pointer take theirs above the popup's own panels.
    ShowPopup(popup, PopupMode::AllowDuplication);
    popup->Setup(blocker, characterPrefab);
    return popup;
}

PopupController* PopupsManager::ShowTutorialExoticNewGames(ExoticBingo::ExoticBingoButtonBase* exoticButton) {
    return OpenPopup<ExoticBingo::TutorialExoticNewGamesPopupController>(
        Popup::TUTORIAL_EXOTIC_NEW_GAMES, PopupMode::Unique,
        [&](ExoticBingo::TutorialExoticNewGamesPopupController& p) { p.Setup(exoticButton); });
}

PopupController* PopupsManager::ShowExoticBingo(ExoticBingo::ExoticBingoButtonBase* exoticButton,
                                                std::shared_ptr<GameFlow> gameFlow) {
    return OpenPopup<ExoticBingo::ExoticBingoControllerBase>(
        Popup::EXOTIC_BINGO, PopupMode::Unique, [&](ExoticBingo::ExoticBingoControllerBase& p) {
            // The game flow is the caller's, while the player, the download manager and the scenes
            // manager are the global instances.
            p.Setup(exoticButton, gameFlow, Player::Instance(), DownloadManager::Instance(), this,
                    ScenesManager::Instance());
        });
}

// ----- entering a room -----

PortalInfoPopupController* PopupsManager::ShowPortalInfoPopup(std::shared_ptr<Game> game, bool isExoticBingo,
                                                              PopupMode popupMode, int keysCountToUnlock) {
    // Rooms with a special pattern get the tabbed layout; a missing game gets the plain one. Both
    // are fetched as the same controller type, so both have to provide it. The choice reads game
    // and must therefore come before game is moved into Initialize.
    auto path = GetPath(game && game->SpecialPattern ? Popup::PORTAL_INFO_TABBED : Popup::PORTAL_INFO);
    // Here and below, an early return gives the caller null with nothing shown, so the result
    // needs a check.
    if (!path) return nullptr;
    auto* popup = GetPopup<PortalInfoPopupController>(*path, popupMode);
    if (!popup) return nullptr;
    // A download manager set on this object wins over the global one, which fills in only when
    // none is set. The player comes from this object's own reference.
    popup->Initialize(std::move(game), player.Get(), isExoticBingo, this, GameContext::GameFlow(),
                      downloadManager ? downloadManager.Get() : DownloadManager::Instance(), OffersManager::Instance(),
                      keysCountToUnlock);
    // Shown only after Initialize, so the popup appears with its contents in place. The mode has
    // to match the one given to GetPopup.
    ShowPopup(popup, popupMode);
    return popup;
}

// Follows the same sequence as ShowPortalInfoPopup: find the path, get the popup, fill it, show
// it.
RoomLoadingPopupController* PopupsManager::ShowRoomLoadingPopup(std::shared_ptr<Game> game, PopupMode popupMode) {
    auto path = GetPath(Popup::ROOM_LOADING);
    if (!path) return nullptr;
    auto* popup = GetPopup<RoomLoadingPopupController>(*path, popupMode);
    if (!popup) return nullptr;
    // The parameter is held by value, so moving it hands over this method's share and leaves the
    // caller's pointer as it was.
    popup->Initialize(std::move(game), downloadManager ? downloadManager.Get() : DownloadManager::Instance(),
                      GameContext::GameFlow());
    ShowPopup(popup, popupMode);
    return popup;
}

WatchAdToPlayExoticPopupController* PopupsManager::ShowWatchAdToPlayExotic(std::shared_ptr<Game> game, PopupMode mode) {
    auto path = GetPath(Popup::WATCH_AD_TO_PLAY_EXOTIC);
    if (!path) return nullptr;
    auto* popup = GetPopup<WatchAdToPlayExoticPopupController>(*path, mode);
    if (!popup) return nullptr;
    // Takes this manager and the offers manager where the loading popup takes the game flow.
    popup->Initialize(std::move(game), downloadManager ? downloadManager.Get() : DownloadManager::Instance(), this,
                      OffersManager::Instance());
    ShowPopup(popup, mode);
    return popup;
}
