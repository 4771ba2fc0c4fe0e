#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/Price.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
}
class AssetBundlesLoadersQueue;
class DownloadManager;
class Game;
class GameFlow;
class OffersManager;
class PatternView;
class Player;
class PopupsManager;
class PuzzleView;

// The view half of the popups that wait for a room's bundles: a progress bar.
class GameLoadPopupView : public PopupView {
public:
    engine::Ref<engine::UIProgressBar> loadingGameProgressBar;
    void UpdateProgress(float progress);
    virtual void PreloadStart() {}
    virtual void PreloadFinish() {}
    void Reflect(engine::Fields& f);
};

// The base of the popups that wait for a room's bundles before the room can be entered: the room
// becomes the preload's first, the consent and connection are checked, the bar moves, and
// PreloadFinished is raised once everything is there.
class GameLoadPopupController : public AnimatedPopupController {
public:
    engine::Event<> PreloadFinished;
    float waitProgressDelay = 0.1f;

    void Initialize(std::shared_ptr<::Game> gameToLoad, DownloadManager* manager);
    void StartGamePreload();
    virtual void PreloadFinish();
    void OnPreloadFinished() { PreloadFinished.Invoke(); }
    const std::shared_ptr<::Game>& Game() const { return game; }
    void SetGame(std::shared_ptr<::Game> value) { game = std::move(value); }
    const std::shared_ptr<::Game>& CurrentGame() const { return game; }
    // The share of the room's bundles preloaded: splash, logo and puzzle weigh 0.1 each when the room
    // has them, the scene the rest.
    float GetGameLoadProgress();
    GameLoadPopupView* LoadView() { return dynamic_cast<GameLoadPopupView*>(PopupView()); }
    void Reflect(engine::Fields& f);

protected:
    std::shared_ptr<::Game> game;
    engine::Ref<DownloadManager> downloadManager;

private:
    static engine::Routine Progress(engine::Ref<GameLoadPopupController> self);
    engine::RoutineHandle progressRoutine;
    engine::Subscription consentHiding;
};

// The room-info popup's view: the room's splash, card price, players, puzzle progress; Play, or the
// lock with the level and the key price; the watch-ad and VIP buttons of exotic rooms.
class PortalInfoPopupView : public GameLoadPopupView {
public:
    static constexpr const char* VIP_CLUB_BUTTON_RESOURCES_PATH = "Popups/VIP/ButtonSubscribeVIP";

    engine::Event<> PlayClicked;
    engine::Event<> VipClicked;
    engine::Event<> WatchAdClicked;
    engine::Event<> UnlockWithKeysClicked;

    engine::Ref<engine::UILabel> titleUILabel;
    engine::Ref<engine::UILabel> unlockedTextUILabel;
    engine::Ref<engine::UILabel> cardCostTextUILabel;
    engine::Ref<engine::UILabel> levelRequredUILabel;
    engine::Ref<engine::UILabel> lockedTextUILabel;
    engine::Ref<engine::GameObject> lockGroup;
    engine::Ref<engine::GameObject> loadingGroup;
    engine::Ref<engine::UILabel> playersCountUILabel;
    engine::Ref<engine::UIButton> playUIButton;
    engine::Ref<engine::UILabel> priceUILabel;
    engine::Ref<engine::GameObject> splashParent;
    engine::Ref<PuzzleView> puzzleView;
    engine::Ref<engine::GameObject> vipClubButtonParent;
    engine::Ref<engine::UIButton> watchAdToPlayButton;
    engine::Ref<engine::UIPanel> puzzlePanel;
    engine::Ref<engine::UIPanel> portalPanel;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    engine::Ref<engine::UIButton> unlockWithKeysButton;
    engine::Vector3 contentPositionWithVIPButton{};
    engine::Ref<engine::GameObject> content;
    engine::Ref<engine::UIButton> vipClubButton;

    engine::UIButton* PlayUIButton() const { return playUIButton.Get(); }
    engine::UIPanel* PuzzlePanel() const { return puzzlePanel.Get(); }
    // Another puzzle view and its panel take the place of the template's.
    void SwitchPuzzleView(PuzzleView* view, engine::UIPanel* panel);
    static std::string GetPrefabName();

    void SetupToOpenState(const std::shared_ptr<::Game>& game, Player* player, const std::string& cardCostTextString,
                          const Price& cardCost, std::int32_t playersCount, std::int32_t maxCountPartsPuzzle);
    void SetupToCloseState(const std::shared_ptr<::Game>& game, Player* player, const std::string& lockedTextString,
                           const std::string& cardCostTextString, const Price& cardCost, std::int32_t playersCount,
                           std::int32_t maxCountPartsPuzzle, std::int32_t keysCountToUnlock);
    void UnlockView();
    void ShowWatchAdButton();
    void ShowVIPOfferButton(int depth);
    void PreloadStart() override;
    void PreloadFinish() override;
    virtual void SetupUI(const std::shared_ptr<::Game>& game, Player* player, const std::string& cardCostTextString,
                         const Price& cardCost, std::int32_t playersCount, std::int32_t maxCountPartsPuzzle);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void BuildSplash();
    std::string splashUrl;
    engine::Subscription splashLoaded;
};

// The room-info view of a room with a special pattern: the pattern with the player's progress, its
// name, and a tooltip that tells what the pattern mode is.
class PortalInfoPopupViewTabbed : public PortalInfoPopupView {
public:
    engine::Ref<engine::GameObject> patternTooltipPanel;
    engine::Ref<engine::UIButton> patternTooltipButton;
    engine::Ref<engine::UIButton> patternTooltipCloseButton;
    engine::Ref<PatternView> patternView;
    engine::Ref<engine::UILabel> patternNameLabel;
    engine::Ref<engine::UILabel> patternTooltipLabel;

    void SetupUI(const std::shared_ptr<::Game>& game, Player* player, const std::string& cardCostTextString,
                 const Price& cardCost, std::int32_t playersCount, std::int32_t maxCountPartsPuzzle) override;
    void Reflect(engine::Fields& f);
};

// The room-info popup: opened by a game loader, it reports the room's player count with PlayClicked
// when the player may enter; a locked room can be unlocked with keys from here.
class PortalInfoPopupController : public GameLoadPopupController {
public:
    engine::Event<int> PlayClicked;

    void Initialize(std::shared_ptr<::Game> game, Player* player, bool isExoticBingo, PopupsManager* popupsManager,
                    std::shared_ptr<GameFlow> gameFlow, DownloadManager* downloadManager, OffersManager* offersManager,
                    std::int32_t keysCountToUnlock);
    bool IsPortalLocked() const;
    int SetDepth(int depth) override;
    void PreloadFinish() override;
    std::int32_t ShowedPlayersCount() const { return showedPlayersCount; }
    PortalInfoPopupView* View() { return dynamic_cast<PortalInfoPopupView*>(PopupView()); }
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Play();
    void UnlockWithKeys();
    void Unlock();
    void EnterOffer(int location);
    void OffersManager_OfferFinished(int location, bool successfulResult);

    std::int32_t showedPlayersCount = -1;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<OffersManager> offersManager;
    bool isExoticBingo = false;
    engine::Ref<Player> player;
    std::shared_ptr<GameFlow> gameFlow;
    int popupDepth = 0;
    std::int32_t keysCountToUnlock = 0;
    engine::Subscription offerFinished;
    std::vector<engine::Subscription> viewEvents;
    engine::Subscription unlockHidden;
};

// The room-loading view: the room's portal art (under the exotic or the standard anchor) beside the
// bar; a slot room may have a title of its own.
class RoomLoadingPopupView : public GameLoadPopupView {
public:
    engine::Ref<engine::GameObject> standardPortalAnchor;
    engine::Ref<engine::GameObject> exoticPortalAnchor;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    engine::Ref<engine::UILabel> title;
    std::string titleTextForSlots;

    void Initialize(const std::shared_ptr<::Game>& game, bool isGameExotic, bool isGameSlot);
    const std::string& PortalUrl() const { return portalUrl; }
    bool IsExotic() const { return isExotic; }
    void Reflect(engine::Fields& f);

private:
    void BuildPortal();
    std::string portalUrl;
    bool isExotic = false;
    engine::Subscription portalLoaded;
};

// Shows the room's bundles loading and raises PreloadFinished (then closes) once they are all there.
class RoomLoadingPopupController : public GameLoadPopupController {
public:
    void Initialize(std::shared_ptr<::Game> game, DownloadManager* downloadManager, std::shared_ptr<GameFlow> gameFlow);
    void PreloadFinish() override;
};

// The exotic room's loading view with its way in: the watch-ad button once the room is there, and
// the VIP club's button at once.
class WatchAdToPlayExoticPopupView : public RoomLoadingPopupView {
public:
    engine::Event<> VipClicked;
    engine::Event<> WatchAdClicked;

    engine::Ref<engine::GameObject> loadingGroup;
    engine::Ref<engine::UIButton> vipClubButton;
    engine::Ref<engine::UIButton> watchAdToPlayButton;

    void PreloadStart() override;
    void PreloadFinish() override;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// Shown by the second skin's game loader before an exotic room that needs an ad: the room preloads
// behind it, and a watched ad or the VIP club lets the player in (CanStartGame).
class WatchAdToPlayExoticPopupController : public GameLoadPopupController {
public:
    engine::Event<> CanStartGame;
    void Initialize(std::shared_ptr<::Game> game, DownloadManager* downloadManager, PopupsManager* popupsManager,
                    OffersManager* offersManager);
    void OnCanStartGame() { CanStartGame.Invoke(); }
    WatchAdToPlayExoticPopupView* View() { return dynamic_cast<WatchAdToPlayExoticPopupView*>(PopupView()); }

protected:
    void OnDestroy() override;

private:
    void EnterOffer(int location);
    void OffersManager_OfferFinished(int location, bool successfulResult);

    engine::Ref<OffersManager> offersManager;
    engine::Ref<PopupsManager> popupsManager;
    engine::Subscription offerFinished;
    std::vector<engine::Subscription> viewEvents;
};

class ExoticBingoUtility {
public:
    // The player is not in the VIP club and the offers engine can show an offer before exotic games.
    static bool CanShowOffer(Player* player, OffersManager* offersManager);
};

void RegisterRoomPopupComponents();
