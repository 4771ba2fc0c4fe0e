#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/config/RoomsConfig.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRoot.h"
#include "lobby/LobbyScrollController.h"
#include "social/InstallReferrerHandler.h"

namespace engine {
class Fields;
}
class ApplicationGames;
class ApplicationManager;
class LobbyAdditionalButtons;
class OffersConfiguration;
class PopupsData;
class GameFlow;
class LobbyEscapeButtonHandler;
class OffersManager;
class ITimeProvider;
class Player;
class PlayFabManager;
class PopupController;
class PopupsManager;
class ScenesManager;
class SimplePortal;
class SpinGroupBaseController;
struct EventArgs;
namespace ExoticBingo {
class ExoticBingoButtonBase;
}

// The screen between rounds: the room list, the exotic-games entry and the top bar. It wires them
// together when the screen opens, enters the offers' lobby location and then runs its start-up chain,
// a fixed list of checks each of which may show one popup before the next runs.
class LobbyController : public engine::Component {
public:
    static constexpr const char* WELCOME_SOUND = "Welcome";
    static constexpr const char* START = "Start";
    static constexpr const char* GAME_LAUNCH = "game_launch";

    // The lobby of the current scene; null when there is none.
    static LobbyController* Instance();

    engine::Event<> PortalsRecreated;

    engine::Ref<LobbyScrollController> lobbyScroll;
    engine::Ref<ExoticBingo::ExoticBingoButtonBase> exoticBingoButton;
    engine::Ref<LobbyAdditionalButtons> additionalButtons;
    std::string eventName = "lobby";
    // The bonus wheel's button group and its spin button.
    engine::Ref<SpinGroupBaseController> spinGroupUIController;
    engine::Ref<engine::UIButton> spinButton;

    SimplePortal* FirstPortal() const;
    void ScrollToFirstPortal();
    bool ReturnToLobby() const { return returnToLobby; }

    // The required-update rule: the configuration's "full_version_<bundle id>" is above the running
    // version and the phone can install it. A version text that is not a version counts as no update.
    static bool IsNeedToUpdate();
    bool CanShowExoticTutorial() const;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    virtual void SubscribeToScrollEvents();
    virtual void Initialize();
    virtual void SetupScrollView() = 0;
    virtual void CheckPopups();
    virtual void RecreateScrollPortals(const UnlockKeysConfig& unlockKeysConfig) = 0;
    virtual void MenuButton_OnClick();
    virtual void SetupButtons();

    // The chain's steps; each calls next when it is done, or ends the chain by not calling it.
    using Next = std::function<void()>;
    void CheckReferrerParams(Next next);
    void CheckRequiredApplicationUpdate(Next next);
    void CheckAppWasUpdated(Next next);
    void CheckTutorial(Next next);
    void CheckExoticTutorial(Next next);
    void CheckWelcomeBonusDaubHints(Next next);
    void CheckRatePopups(Next next);
    void CheckDailyTasksPromo(Next next);
    // Runs the steps in order.
    void RunChain(std::vector<std::function<void(Next)>> steps);
    // Calls then once the popup has hidden (at once without a popup).
    void WhenHidden(PopupController* popup, std::function<void(PopupController&)> then);

    engine::UIRoot* UIRootComponent();

    std::shared_ptr<GameFlow> gameFlow;
    std::int32_t specialPatternTaskCount = 0;
    UnlockKeysConfig unlockKeysConfig;
    std::int32_t minimumRoundsBeforeExoticTutorial = 0;
    std::int32_t dailyTasksPromoLaunchNumber = 0;
    std::int32_t updateBonus = 0;
    std::int32_t initBonusHints = 0;
    std::shared_ptr<const PopupsData> popupsConfig;
    std::shared_ptr<const OffersConfiguration> offersConfig;
    std::shared_ptr<const ApplicationGames> applicationsConfig;
    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<ApplicationManager> applicationManager;
    engine::Ref<OffersManager> offersManager;
    engine::Ref<PlayFabManager> playFabManager;
    engine::Ref<ScenesManager> scenesManager;
    std::unique_ptr<LobbyEscapeButtonHandler> escapeButtonHandler;
    bool returnToLobby = false;
    bool wasReturnToLobbyAd = false;

private:
    void Open();
    void FinishInitialization();
    // The game clock the lobby's buttons count down by.
    static std::shared_ptr<ITimeProvider> LobbyTimeProvider();
    void FinishTutorial(Next next);

    bool opened = false;
    engine::Ref<engine::UIRoot> uiRoot;
    engine::Subscription gameFlowChanged;
    engine::Subscription levelLoaded;
    engine::Subscription configsUpdated;
    engine::Subscription portalsRecreated;
    engine::Subscription connected;
    engine::Subscription offerFinished;
    engine::Subscription tutorialCompleted;
    engine::Subscription vipStatusChecked;
    std::vector<engine::Subscription> hiddenHandlers;
    std::unique_ptr<InstallReferrerHandler> referrerHandler;
};

// The classic lobby ("BingoLobby"): the classic rooms on the classic track.
class BingoLobbyController : public LobbyController {
public:
    engine::Ref<engine::UIButton> vipButton;
    engine::Ref<engine::UIButton> freeCoins;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;
    void Initialize() override;
    void SetupScrollView() override;
    void RecreateScrollPortals(const UnlockKeysConfig& unlockKeysConfig) override;
    void SetupButtons() override;

private:
    engine::Subscription levelStartLoading;
};

// The VIP lobby ("LobbyVIP"): the VIP rooms on the VIP track, and the way back to the classic lobby.
class VIPLobbyController : public LobbyController {
public:
    engine::Ref<engine::UIButton> backToLobbyButton;
    engine::Ref<engine::UIButton> offerButton;
    engine::Ref<engine::GameObject> exoticBingoGroup;

    // The club's offer for a player outside it: the offer button shows, the exotic games hide and
    // their clicks lead to the offer.
    void UpdateVIPButtons();
    // The VIP offer; without one, why there is none (no consent, or no connection).
    void EnterToVIPLocation();
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;
    void Initialize() override;
    void SetupScrollView() override;
    void RecreateScrollPortals(const UnlockKeysConfig& unlockKeysConfig) override;
    void MenuButton_OnClick() override;

private:
    bool InClub() const;
    engine::Subscription entitiesChanged, exoticPortalClicked, exoticClicked, portalClicked;
};

void RegisterLobbyComponents();
