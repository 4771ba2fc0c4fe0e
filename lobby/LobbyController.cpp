/*
 * Runs the lobby screen from waking up to its start-up popups. Awake collects configuration and
 * managers, and the first OnEnable calls Open, which wires the buttons and the room list and then
 * enters an offer location. Once no offer is showing, CheckPopups runs a chain of steps; each gets
 * a continuation that it calls to let the next step run, or withholds to end the chain.
 * LobbyController holds this shared flow, while BingoLobbyController and VIPLobbyController
 * override the virtual parts for their rooms, buttons and XP mode.
 */
#include "lobby/LobbyController.h"

#include <algorithm>
#include <exception>

#include "analytics/Analytic.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "content/DownloadManager.h"
#include "core/AndroidUtility.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/Constants.h"
#include "core/FormatUtility.h"
#include "core/GameContext.h"
#include "core/InputManager.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/ScenesManager.h"
#include "core/UpdateUtilities.h"
#include "core/config/ApplicationConfig.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/BingoTasksConfig.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlow.h"
#include "core/config/OffersConfiguration.h"
#include "core/config/PlayerConfig.h"
#include "core/config/PopupsData.h"
#include "engine/audio/Sound.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "lobby/ExoticBingoButton.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/LobbyButtons.h"
#include "lobby/LobbyPopups.h"
#include "lobby/QuestScreens.h"
#include "lobby/RoomPopups.h"
#include "lobby/TutorialController.h"
#include "lobby/VerdaneLobby.h"
#include "monetization/OffersManager.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"
#include "player/PurchasesStatistic.h"
#include "progression/BonusWheelEntry.h"
#include "progression/DailyTasksManager.h"
#include "progression/ProgressionPopups.h"
#include "social/InstallReferrerApplier.h"
#include "ui/EscapeButtonHandler.h"
#include "ui/HudUIController.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"
#include "ui/SupportPopups.h"
#include "ui/WidgetKitHelper.h"

namespace {
// The static sits inside a function so that it is built at its first use, whatever the order in
// which other globals are set up.
engine::Ref<LobbyController>& CurrentLobby() {
    static engine::Ref<LobbyController> lobby;
    return lobby;
}
}  // namespace

// Null before a lobby has woken and after the current one is destroyed, so callers have to check.
LobbyController* LobbyController::Instance() { return CurrentLobby().Get(); }

SimplePortal* LobbyController::FirstPortal() const {
    LobbyScrollController* list = lobbyScroll.Get();
    return list ? list->FirstPortal() : nullptr;
}

void LobbyController::ScrollToFirstPortal() {
    if (LobbyScrollController* list = lobbyScroll.Get()) list->ScrollToFirstPortal();
}

// Looked up on first use and then kept. A lookup that finds nothing is repeated at the next call.
engine::UIRoot* LobbyController::UIRootComponent() {
    if (!uiRoot) uiRoot = gameObject().GetComponentInParent<engine::UIRoot>();
    return uiRoot.Get();
}

// ----- creation and destruction -----

void LobbyController::Awake() {
    // Set first, so that Instance() already answers while the rest of Awake runs.
    CurrentLobby() = this;
    // Every section of the configuration is optional. A missing one leaves the matching members at
    // their initial values, and later steps test the pointers among them before use.
    if (const auto& config = GameContext::BingoConfig()) {
        if (const auto& rooms = config->RoomsConfig()) {
            specialPatternTaskCount = rooms->SpecialPatternTaskCount;
            unlockKeysConfig = rooms->UnlockKeysConfig;
        }
        if (const auto& playerConfig = config->PlayerConfig()) {
            updateBonus = playerConfig->UpdateBonus();
            initBonusHints = playerConfig->InitBonusHints();
        }
        popupsConfig = config->PopupsData();
        offersConfig = config->OffersConfiguration();
        applicationsConfig = config->ApplicationGames();
        if (const auto& application = config->ApplicationConfig())
            minimumRoundsBeforeExoticTutorial = application->MinimumRoundsBeforeExoticTutorial();
        if (const auto& tasks = config->TasksConfig()) dailyTasksPromoLaunchNumber = tasks->PromoLaunchNumber;
    }
    player = Player::Instance();
    popupsManager = PopupsManager::Instance();
    applicationManager = ApplicationManager::Instance();
    offersManager = OffersManager::Instance();
    playFabManager = PlayFabManager::Instance();
    // New configuration can arrive while the lobby is open, so the update check and the sale
    // button's polling interval are both gone through again.
    if (ApplicationManager* application = applicationManager.Get())
        configsUpdated = application->ConfigsWasUpdated.Add([this] {
            if (PopupsManager* popups = PopupsManager::Instance(); popups && IsNeedToUpdate())
                popups->ShowUpdatePopup(updateBonus);
            if (LobbyAdditionalButtons* buttons = additionalButtons.Get(); buttons && offersConfig)
                if (SaleButton* sale = buttons->saleButton.Get()) sale->UpdateTags(*offersConfig);
        });
    if (VIPManager* vip = VIPManager::Instance()) {
        vip->SetXpMode(XPMode::Classic);
        // With VIP support the launch offer waits for the status check instead of the backend
        // connection. It is left out when the return to the lobby has already led to an offer,
        // which FinishInitialization records in wasReturnToLobbyAd.
        if (VIPManager::IsGameSupportVIP())
            vipStatusChecked = vip->VipStatusChecked.Add([this] {
                if (wasReturnToLobbyAd) return;
                if (OffersManager* offers = offersManager.Get())
                    offers->EnterToOfferLocation(ScenarioLocation::AppLaunchPlayfabSynced);
            });
    }
    // Made last because it is given the managers fetched above.
    escapeButtonHandler = std::make_unique<LobbyEscapeButtonHandler>(InputManager::Instance(), popupsManager.Get(),
                                                                      applicationManager.Get());
}

// The subscriptions go first, since their handlers capture this lobby and must not run once it is
// being taken apart.
void LobbyController::OnDestroy() {
    gameFlowChanged.Reset();
    levelLoaded.Reset();
    configsUpdated.Reset();
    portalsRecreated.Reset();
    connected.Reset();
    offerFinished.Reset();
    tutorialCompleted.Reset();
    vipStatusChecked.Reset();
    hiddenHandlers.clear();
    referrerHandler.reset();
    // A new lobby may have woken before this one is destroyed. Clearing without the comparison
    // would then wipe out the new lobby's entry.
    if (CurrentLobby().Get() == this) CurrentLobby() = {};
    // A loading screen held under this key must not outlast the lobby.
    LoadingScreen::Hide("RECREATE_PORTALS");
    if (escapeButtonHandler) escapeButtonHandler->Dispose();
    escapeButtonHandler.reset();
}

// Opens once in the lobby's lifetime. Disabling and enabling the object again neither subscribes
// twice nor restarts the popup chain.
void LobbyController::OnEnable() {
    if (opened) return;
    opened = true;
    Open();
}

// ----- opening -----

void LobbyController::Open() {
    // Fetched before anything else because Initialize, the exotic button and the room list below
    // all work from it. When the flow changes, the portals are rebuilt with the keys read in
    // Awake, and the exotic games follow.
    gameFlow = GameContext::GameFlow();
    if (gameFlow)
        gameFlowChanged = gameFlow->Changed.Add([this] {
            RecreateScrollPortals(unlockKeysConfig);
            if (ExoticBingo::ExoticBingoButtonBase* exotic = exoticBingoButton.Get()) exotic->UpdateGames();
        });
    Initialize();
    if (ExoticBingo::ExoticBingoButtonBase* exotic = exoticBingoButton.Get())
        exotic->Initialize(player.Get(), gameFlow, DownloadManager::Instance(), popupsManager.Get(),
                           scenesManager.Get());
    ScenesManager* scenes = scenesManager.Get();
    std::string previous = scenes ? scenes->PreviousScene() : std::string();
    // The player counts as returning when the scene before this one belongs to a game of the flow.
    // This picks the offer location in FinishInitialization.
    returnToLobby = gameFlow && gameFlow->GetGameByScene(previous) != nullptr;
    if (ApplicationManager* application = applicationManager.Get()) application->StartAssetBundlesPreload();
    if (LobbyAdditionalButtons* buttons = additionalButtons.Get()) {
        // Stands in when the configuration has no offers section, because Initialize takes a
        // reference.
        static const OffersConfiguration defaults;
        // Without their lists the friends and gifts buttons stay hidden.
        buttons->Initialize(offersManager.Get(), offersConfig ? *offersConfig : defaults,
                            DailyTasksManager::Instance(), popupsManager.Get(), GameContext::FriendsList().get(),
                            GameContext::GiftsList().get(), LobbyTimeProvider(), VIPManager::Instance(),
                            applicationManager ? applicationManager->Mode().FriendsMode : FriendsMode::Enabled);
    }
    SubscribeToScrollEvents();
    bool fromStart = false;
    // START is looked up in the flow and its scene name compared with the previous scene.
    // ContainsScene comes first because the result of GetScene is dereferenced.
    if (gameFlow && gameFlow->ContainsScene(START)) fromStart = previous == gameFlow->GetScene(START)->Name;
    Analytic::SendEvent(eventName, AnalyticParameters{{GAME_LAUNCH, fromStart}});
    FinishInitialization();
}

std::shared_ptr<ITimeProvider> LobbyController::LobbyTimeProvider() {
    // The time manager outlives every lobby (it is made by the start scene and kept across scenes).
    TimeManager* clock = TimeManager::Instance();
    // The deleter does nothing because the shared pointer does not own the time manager: when the
    // last copy goes, the manager must stay. Without a manager the provider is null.
    return clock ? std::shared_ptr<ITimeProvider>(clock, [](ITimeProvider*) {}) : nullptr;
}

void LobbyController::FinishInitialization() {
    AudioManager::ChangePlaylist(Constants::LOBBY_PLAYLIST);
    // Virtual: each kind of lobby fills the list with its own games. It comes before the offers
    // and popups so that the rooms are in place behind them.
    SetupScrollView();
    if (OffersManager* offers = offersManager.Get()) {
        if (returnToLobby) {
            wasReturnToLobbyAd = offers->EnterToOfferLocation(ScenarioLocation::ReturnToLobby);
        } else if (PlayFabManager* backend = playFabManager.Get(); backend && !VIPManager::IsGameSupportVIP()) {
            // With a VIP club the status check enters it (see Awake).
            if (backend->IsConnected())
                offers->EnterToOfferLocation(ScenarioLocation::AppLaunchPlayfabSynced);
            else
                connected = backend->Connected.Add([this] {
                    if (OffersManager* o = offersManager.Get())
                        o->EnterToOfferLocation(ScenarioLocation::AppLaunchPlayfabSynced);
                });
        }
    }
    ScenesManager* scenes = scenesManager.Get();
    std::string previous = scenes ? scenes->PreviousScene() : std::string();
    bool fromStart = previous == START || (gameFlow && gameFlow->ContainsScene(START) &&
                                           previous == gameFlow->GetScene(START)->Name);
    // The greeting is heard after the start scene and also on coming from the classic lobby, as
    // when the VIP lobby is opened from it. Returning from a game room stays silent.
    if (fromStart || previous == Scene::Lobby) AudioManager::PlayVoice(WELCOME_SOUND);
    OffersManager* offers = offersManager.Get();
    if (!offers || !offers->IsOfferShowing()) {
        CheckPopups();
        return;
    }
    // The popup chain must not open over an offer, so it waits. If another offer is already
    // showing when one finishes, the wait goes on; otherwise the subscription is dropped first, so
    // that the chain starts only once.
    offerFinished = offers->OfferFinished.Add([this](OffersManager& sender, const auto&) {
        if (sender.IsOfferShowing()) return;
        offerFinished.Reset();
        CheckPopups();
    });
}

void LobbyController::Initialize() {
    scenesManager = ScenesManager::Instance();
    if (ScenesManager* scenes = scenesManager.Get())
        levelLoaded = scenes->LevelLoaded.Add([] {
            if (HudUIController* hud = HudUIController::Instance()) hud->Show(true);
        });
    // The screen's own top bar: it wakes after the lobby, so the bar known as the current one is still
    // the last screen's (gone, or about to go with it).
    HudUIController* hud = gameObject().root().GetComponentInChildren<HudUIController>(true);
    // Without a bar of its own the screen uses the current one. If there is none either, the menu
    // button is simply not wired.
    if (!hud) hud = HudUIController::Instance();
    if (engine::UIButton* menu = hud ? hud->MenuButton() : nullptr)
        engine::EventDelegate::Add(menu->onClick, [this] { MenuButton_OnClick(); });
    // Virtual, so a derived lobby adds its own buttons here; scenesManager is already set by then.
    SetupButtons();
}

void LobbyController::SubscribeToScrollEvents() {
    // Passes the list's event on as the lobby's own, so listeners need not know the list.
    if (LobbyScrollController* list = lobbyScroll.Get())
        portalsRecreated = list->PortalsRecreated.Add([this] { PortalsRecreated.Invoke(); });
}

void LobbyController::MenuButton_OnClick() {
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowSettingsPopup(true, false);
}

void LobbyController::SetupButtons() {
    Player* p = player.Get();
    std::shared_ptr<BingoConfig> config = GameContext::BingoConfig();
    std::shared_ptr<const DailyPrizeConfig> prizes = config ? config->DailyPrizeConfig() : nullptr;
    // The spin control gets a pointer to the player's own prize state, so without a player it is
    // not set up.
    if (SpinGroupBaseController* spin = spinGroupUIController.Get(); spin && p)
        spin->SetupSpinControl(&p->DailyPrizes(), prizes);
    engine::UIButton* button = spinButton.Get();
    if (!button) return;
    // The click handler holds a reference that it checks instead of a bare pointer, and its copy
    // of prizes keeps that configuration alive. The managers are read at the click, not now.
    engine::Ref<LobbyController> self(this);
    engine::EventDelegate::Add(button->onClick, [self, prizes] {
        LobbyController* lobby = self.Get();
        if (!lobby) return;
        ApplicationManager* application = lobby->applicationManager.Get();
        const PlayfabMode mode = application ? application->Mode().PlayfabMode : PlayfabMode::Enabled;
        // The loader keeps itself alive until the server time has answered.
        std::make_shared<BonusWheelLoader>(lobby->scenesManager.Get(), PlayFabManager::Instance(),
                                           lobby->popupsManager.Get(), LoadingScreen::Instance(),
                                           lobby->player.Get(), prizes, mode)
            ->Load();
    });
}

// ----- the start-up chain -----

void LobbyController::RunChain(std::vector<std::function<void(Next)>> steps) {
    // Runs steps one after another, each started by the continuation of the one before. The first
    // run takes steps[0] and moves the index to 1, the continuation takes steps[1], and so on to
    // the end. A step has to call its continuation at most once, as a second call would start a
    // further step; one that never calls it ends the chain.
    auto shared = std::make_shared<std::vector<std::function<void(Next)>>>(std::move(steps));
    auto index = std::make_shared<std::size_t>(0);
    auto run = std::make_shared<std::function<void()>>();
    engine::Ref<LobbyController> self(this);
    // The function refers to itself only weakly. A strong pointer inside it would form a cycle,
    // and the chain would never be freed.
    std::weak_ptr<std::function<void()>> weakRun = run;
    *run = [shared, index, self, weakRun] {
        // The steps capture the lobby directly, so this check is what keeps a late continuation
        // from running one on a destroyed lobby.
        if (!self || *index >= shared->size()) return;
        // The index moves on before the step runs, because a step with nothing to show calls its
        // continuation at once, from inside this call.
        auto step = (*shared)[(*index)++];
        auto again = weakRun.lock();
        if (!again) return;
        step([again] { (*again)(); });
    };
    // The continuation keeps the chain alive while a step waits for its popup.
    (*run)();
}

// With a null popup the callback never runs, so a step must test its popup first and continue by
// itself. The subscription is held in hiddenHandlers until OnDestroy clears them.
void LobbyController::WhenHidden(PopupController* popup, std::function<void(PopupController&)> then) {
    if (!popup) return;
    engine::Ref<LobbyController> self(this);
    hiddenHandlers.push_back(popup->Hidden.Add([self, then](PopupController& sender, const EventArgs&) {
        if (self) then(sender);
    }));
}

// The order matters, because some steps end the chain and hold the rest back until another lobby:
// starting the tutorial, the exotic tutorial, the rating popup and the daily tasks promotion. A
// step whose condition is not met continues at once.
void LobbyController::CheckPopups() {
    RunChain({
        [this](Next next) { CheckReferrerParams(std::move(next)); },
        [this](Next next) { CheckRequiredApplicationUpdate(std::move(next)); },
        [this](Next next) { CheckAppWasUpdated(std::move(next)); },
        [this](Next next) { CheckTutorial(std::move(next)); },
        [this](Next next) { CheckExoticTutorial(std::move(next)); },
        [this](Next next) { CheckWelcomeBonusDaubHints(std::move(next)); },
        [this](Next next) { CheckRatePopups(std::move(next)); },
        [this](Next next) { CheckDailyTasksPromo(std::move(next)); },
    });
}

void LobbyController::CheckReferrerParams(Next next) {
    // The lobby keeps the handler: its answer may come later.
    referrerHandler = std::make_unique<InstallReferrerHandler>();
    InstallReferrerHandler* handler = referrerHandler.get();
    engine::Ref<LobbyController> self(this);
    // Subscribed before the read is started at the end, so that an immediate answer is not missed.
    // If the lobby has gone by the time the answer comes, nothing is applied and the chain stops.
    handler->ReferrerRead.AddToken([self, next](const std::optional<InstallReferrerParams>& parameters) {
        LobbyController* lobby = self.Get();
        if (!lobby) return;
        Player* p = lobby->player.Get();
        if (!parameters || !p) {
            next();
            return;
        }
        // Applied before the popup is made, so the transfer does not depend on whether the message
        // can be shown.
        InstallReferrerApplier(p).Apply(*parameters);
        std::string message = "Thank you for joining\n" + Configuration::Instance().applicationNameForDialogs +
                              "!\nWe transferred your balance and\nadded " +
                              FormatUtility::FormatWithThousandsSeparator(parameters->CoinsReward) + " bonus coins!";
        PopupsManager* popups = lobby->popupsManager.Get();
        ConfirmationPopupController* popup = popups ? popups->ShowConfirmationPopupBig() : nullptr;
        if (!popup) {
            next();
            return;
        }
        // This popup's Setup also takes the coin reward as a number; other popups show it only in
        // the message text.
        if (auto* verdane = dynamic_cast<VerdaneConfirmationPopupController*>(popup))
            verdane->Setup(message, std::string("Ok"), std::string("SUCCESSFUL!"),
                           static_cast<std::int32_t>(parameters->CoinsReward));
        else
            popup->Setup(message, std::string("Ok"), std::string("SUCCESSFUL!"));
        lobby->WhenHidden(popup, [next](PopupController&) { next(); });
    });
    handler->ReadReferrerParamsAsync();
}

// True when the version tag of this bundle is newer than the running version and the device may
// install it. Running 1.4 with a tag of 1.5 passes the first test, while 1.5 with 1.5 does not. A
// missing provider or tag means no update.
bool LobbyController::IsNeedToUpdate() {
    BingoResourcesManager* tags = BingoResourcesManager::Instance();
    if (!tags || !tags->Provider()) return false;
    const Configuration& configuration = Configuration::Instance();
    try {
        AppVersion current = AppVersion::Parse(configuration.applicationVersion);
        std::string latestText;
        if (!tags->TryGetObjectByTag("full_version_" + configuration.bundleIdentifier, latestText)) return false;
        if (!(current < AppVersion::Parse(latestText))) return false;
    } catch (const std::exception& e) {
        Logger::LogError(std::string("A version is not a version number, so no update is asked for: ") + e.what(),
                         LoggerGroups::UNGROUPED);
        return false;
    }
    std::int32_t minimumApi = 0;
    // A device below the tagged API level is not asked to update. With a minimum of 24, level 21
    // gives false and 24 gives true. A level below 1 counts as unknown and does not hold the
    // update back, and neither does a missing or unreadable tag.
    try {
        if (tags->TryGetObjectByTag("min_update_android_api_level", minimumApi)) {
            std::int32_t api = AndroidUtility::AndroidApiLevel();
            if (api >= 1 && api < minimumApi) return false;
        }
    } catch (const std::exception& e) {
        Logger::LogError(std::string("min_update_android_api_level is not a number: ") + e.what(),
                         LoggerGroups::UNGROUPED);
    }
    return true;
}

// The chain does not wait for the update popup: the next step starts as soon as it has been
// requested.
void LobbyController::CheckRequiredApplicationUpdate(Next next) {
    if (IsNeedToUpdate())
        if (PopupsManager* popups = popupsManager.Get()) popups->ShowUpdatePopup(updateBonus);
    next();
}

void LobbyController::CheckAppWasUpdated(Next next) {
    // The answer is taken before SaveVersion records the running version, since afterwards the two
    // would no longer differ.
    bool update = UpdateUtilities::IsUpdate();
    UpdateUtilities::SaveVersion();
    PopupsManager* popups = popupsManager.Get();
    PopupController* popup = update && popups ? popups->ShowUpdateBonusPopup(updateBonus) : nullptr;
    if (!popup) {
        next();
        return;
    }
    // The bonus is paid when the popup is hidden, not when it opens. The amount and the player are
    // copied, so the handler needs no member of the lobby.
    std::int32_t bonus = updateBonus;
    engine::Ref<Player> who = player;
    WhenHidden(popup, [who, bonus, next](PopupController&) {
        if (Player* p = who.Get()) p->AddCoins(bonus, std::string("update_bonus"), false);
        next();
    });
}

// Has three outcomes: continue because the tutorial is over or impossible, close a tutorial in
// progress, or offer a new one.
void LobbyController::CheckTutorial(Next next) {
    Player* p = player.Get();
    TutorialController* tutorial = TutorialController::Instance();
    if (!p || !tutorial) {
        next();
        return;
    }
    PlayerStatistic& statistic = p->Statistic();
    // A player already past level 1 with no tutorial running is counted as having done it. At
    // level 2 the flag is set here and the step continues without a popup.
    if (!statistic.TutorialCompleted() && !tutorial->IsActive() && p->Experience().Level() > 1)
        statistic.SetTutorialCompleted(true);
    // A finished tutorial stays active until the application quits: the stored flag is what says it is
    // over, so its closing popup shows in the first lobby after its round only.
    if (statistic.TutorialCompleted()) {
        next();
        return;
    }
    // The tutorial was started in an earlier lobby. If its round is finished the closing popup
    // comes now; otherwise the chain rests until Completed is raised.
    if (tutorial->IsActive()) {
        if (tutorial->IsCompleted()) {
            FinishTutorial(std::move(next));
            return;
        }
        tutorialCompleted = tutorial->Completed.Add([this, next] {
            tutorialCompleted.Reset();
            FinishTutorial(next);
        });
        return;
    }
    PopupsManager* popups = popupsManager.Get();
    if (!popups) {
        next();
        return;
    }
    // An error message still open is taken away first, so that it does not compete with the
    // tutorial's question.
    if (MessagePopupController* error = popups->FindErrorMessage()) popups->HidePopup(error, true);
    TutorialStartPopupController* start = popups->ShowTutorialStartPopup();
    Analytic::SendUniqueEvent("show_tutorial_start_dialog");
    if (!start) {
        next();
        return;
    }
    engine::Ref<Player> who = player;
    WhenHidden(start, [who, next](PopupController& sender) {
        // The cast holds because this handler is attached only to the start popup created above.
        auto& popup = static_cast<TutorialStartPopupController&>(sender);
        TutorialController* controller = TutorialController::Instance();
        // On a yes the chain ends without its continuation, so no further popup disturbs the
        // tutorial. On a no the flag is stored, so the question does not come back, and the
        // remaining steps go on.
        if (popup.Result()) {
            if (controller) controller->StartTutorial();
            return;
        }
        if (Player* p = who.Get()) p->Statistic().SetTutorialCompleted(true);
        if (controller) controller->SkipTutorial();
        Analytic::TutorialSkip();
        Analytic::SendUniqueEvent("tutorial_completed_or_skipped");
        next();
    });
}

// Stores the flag as soon as the popup has been requested, not when it closes, so quitting with
// the popup open does not bring it back in the next lobby.
void LobbyController::FinishTutorial(Next next) {
    PopupsManager* popups = popupsManager.Get();
    PopupController* popup = popups ? popups->ShowTutorialCompletePopup() : nullptr;
    if (Player* p = player.Get()) p->Statistic().SetTutorialCompleted(true);
    // Shared by both ways out: called directly when there is no popup, and on hiding otherwise.
    // Input is given back before the chain continues, as the next step may open a popup that needs
    // it.
    auto finish = [next](PopupController*) {
        Analytic::TutorialStep(TutorialController::COMPLETE_DIALOG_INDEX);
        Analytic::TutorialComplete();
        Analytic::SendUniqueEvent("tutorial_completed_or_skipped");
        if (TutorialController* tutorial = TutorialController::Instance()) tutorial->EnableInput();
        next();
    };
    if (!popup) {
        finish(nullptr);
        return;
    }
    WhenHidden(popup, [finish](PopupController& sender) { finish(&sender); });
}

// The number of rounds must exceed the minimum: with a minimum of 3 the tutorial first appears
// after the 4th round. It also needs an active exotic button to point at.
bool LobbyController::CanShowExoticTutorial() const {
    ExoticBingo::ExoticBingoButtonBase* exotic = exoticBingoButton.Get();
    Player* p = player.Get();
    if (!exotic || !exotic->gameObject().activeSelf() || !p) return false;
    return !p->Statistic().ExoticBingoTutorialCompleted() &&
           p->Statistic().RoundsPlayed > minimumRoundsBeforeExoticTutorial;
}

// The flag is stored before the popup is shown, so this happens once per player. The continuation
// is not called afterwards; in the next lobby the condition is false and the chain passes through.
void LobbyController::CheckExoticTutorial(Next next) {
    if (!CanShowExoticTutorial()) {
        next();
        return;
    }
    Analytic::SendEvent("tutorial_exotic_start");
    if (Player* p = player.Get()) p->Statistic().SetExoticBingoTutorialCompleted(true);
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowTutorialExoticNewGames(exoticBingoButton.Get());
}

void LobbyController::CheckWelcomeBonusDaubHints(Next next) {
    Player* p = player.Get();
    PopupsManager* popups = popupsManager.Get();
    if (!p || !popups || p->Statistic().GotFreeBonusHints()) {
        next();
        return;
    }
    PopupController* popup = popups->ShowWelcomeBonusDaubHintsPopup(initBonusHints);
    // Without its popup the gift waits for a lobby that can show it.
    if (!popup) {
        next();
        return;
    }
    Analytic::SendEvent("show_welcome_hints_dialog");
    engine::Ref<Player> who = player;
    std::int32_t hints = initBonusHints;
    // The flag and the hints are recorded together when the popup is hidden. If the lobby goes
    // before that, neither is, and the gift is offered again.
    WhenHidden(popup, [who, hints, next](PopupController&) {
        Analytic::SendEvent("hide_welcome_hints_dialog");
        if (Player* p = who.Get()) {
            p->Statistic().SetGotFreeBonusHints(true);
            p->Purchases().AddDaubHints(hints, TimeManager::UnixTime(), "welcome_hints", false, false);
        }
        next();
    });
}

void LobbyController::CheckRatePopups(Next next) {
    Player* p = player.Get();
    PopupsManager* popups = popupsManager.Get();
    if (!p || !popups || !popupsConfig) {
        next();
        return;
    }
    PlayerStatistic& statistic = p->Statistic();
    std::int32_t level = p->Level();
    // Two thresholds apply: the player's own next level, moved up by each refusal, and the general
    // one from the configuration. A level below either skips the popup.
    if (statistic.RateUsMissionComplete() || level < statistic.RateUsPopupsLevel() ||
        level < popupsConfig->RateUsLevel()) {
        next();
        return;
    }
    RateUsPopupController* popup = popups->ShowRateUsPopup();
    if (!popup) {
        next();
        return;
    }
    engine::Ref<Player> who = player;
    // The distance to the next request after a refusal. Refusing at level 10 with a frequency of 5
    // stores 15, so levels 11 to 14 are left in peace.
    std::int32_t frequency = popupsConfig->RateUsLevelFrequency();
    // The chain ends here whatever the answer; the later steps wait for the next lobby.
    hiddenHandlers.push_back(popup->Hidden.Add([who, frequency](PopupController&, const EventArgs& args) {
        Player* p = who.Get();
        if (!p) return;
        // The event arguments carry the answer, which is why this subscribes directly instead of
        // through WhenHidden. Arguments of another type, as well as an unfinished mission, count
        // as a no.
        auto* result = dynamic_cast<const RateUsPopupResult*>(&args);
        if (result && result->MissionCompleted) {
            Analytic::SendEvent("rate_in_store_yes");
            p->Statistic().SetRateUsMissionComplete(true);
        } else {
            Analytic::SendEvent("rate_in_store_no");
            p->Statistic().SetRateUsPopupsLevel(p->Level() + frequency);
        }
    }));
}

void LobbyController::CheckDailyTasksPromo(Next next) {
    DailyTasksManager* tasks = DailyTasksManager::Instance();
    Player* p = player.Get();
    // ShouldShowPromo is false before the tasks exist, when the promotion could show nothing.
    if (!tasks || !p || !tasks->ShouldShowPromo(p->Statistic().LaunchNumber(), dailyTasksPromoLaunchNumber)) {
        next();
        return;
    }
    // The chain ends with the promotion.
    tasks->ShowPromo();
}

void LobbyController::Reflect(engine::Fields& f) {
    f.Ref("lobbyScroll", lobbyScroll);
    f.Ref("additionalButtons", additionalButtons);
    f.Ref("exoticBingoButton", exoticBingoButton);
    // The analytics event that Open sends takes its name from the template, so each lobby can
    // report under its own.
    f.Value("eventName", eventName);
    f.Ref("spinGroupUIController", spinGroupUIController);
    f.Ref("spinButton", spinButton);
}

// ----- the classic lobby -----

void BingoLobbyController::Awake() {
    LobbyController::Awake();
    if (VIPManager* vip = VIPManager::Instance()) vip->SetXpMode(XPMode::Classic);
}

void BingoLobbyController::OnDestroy() {
    // The derived lobby lets go of its own subscription before the base takes down the shared
    // ones.
    levelStartLoading.Reset();
    LobbyController::OnDestroy();
}

void BingoLobbyController::Initialize() {
    LobbyController::Initialize();
    // The lobby's music stops as soon as another level begins to load, not only when that level is
    // ready.
    if (ScenesManager* scenes = scenesManager.Get())
        levelStartLoading = scenes->LevelStartLoading.Add([] { engine::SoundSystem::Get().StopAllPlaylists(); });
}

void BingoLobbyController::SetupScrollView() {
    LobbyScrollController* list = lobbyScroll.Get();
    if (!list) return;
    // An empty list for a lobby without a game flow; it is static because games is a reference to
    // it.
    static const GameList none;
    const GameList& games = gameFlow ? gameFlow->Games() : none;
    // The classic list also takes the other applications' games, which the general Initialize has
    // no parameter for.
    if (auto* classic = dynamic_cast<BingoLobbyScrollController*>(list))
        classic->Initialize(DownloadManager::Instance(), player.Get(), popupsManager.Get(), gameFlow,
                            scenesManager.Get(), UIRootComponent(), specialPatternTaskCount, games, applicationsConfig,
                            unlockKeysConfig);
    else
        list->Initialize(DownloadManager::Instance(), player.Get(), popupsManager.Get(), gameFlow, scenesManager.Get(),
                         UIRootComponent(), specialPatternTaskCount, games, unlockKeysConfig);
    // The list's panels, the portals' among them, draw in the order of their depths.
    WidgetKitHelper::FixPanelOrders(&list->gameObject());
}

void BingoLobbyController::RecreateScrollPortals(const UnlockKeysConfig& keys) {
    // Reached when the game flow changes. The flow is asked again for its games, so the list shows
    // the current ones.
    if (LobbyScrollController* list = lobbyScroll.Get(); list && gameFlow) list->RecreatePortals(gameFlow->Games(), keys);
}

void BingoLobbyController::SetupButtons() {
    LobbyController::SetupButtons();
    if (engine::UIButton* vip = vipButton.Get()) {
        // The button stays wired but hidden in a game without VIP support.
        vip->gameObject().SetActive(VIPManager::IsGameSupportVIP());
        engine::EventDelegate::Add(vip->onClick, [this] {
            if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadLobby(Scene::LobbyVIP, false);
        });
    }
    if (engine::UIButton* coins = freeCoins.Get())
        engine::EventDelegate::Add(coins->onClick, [this] {
            OffersManager* offers = offersManager.Get();
            if (!offers) return;
            // The XP mode is read at the click, so the location matches the track the player is on
            // at that moment.
            Player* p = player.Get();
            bool vipTrack = p && p->ExperienceMode == XPMode::VIP;
            offers->EnterToOfferLocation(vipTrack ? ScenarioLocation::FreeCoinsVIP : ScenarioLocation::FreeCoins);
        });
}

void BingoLobbyController::Reflect(engine::Fields& f) {
    LobbyController::Reflect(f);
    f.Ref("vipButton", vipButton);
    f.Ref("freeCoins", freeCoins);
}

// ----- the VIP lobby -----

void VIPLobbyController::Awake() {
    LobbyController::Awake();
    // Must follow the base Awake, which sets the classic mode; the other way round, play here
    // would count as classic.
    if (VIPManager* vip = VIPManager::Instance()) vip->SetXpMode(XPMode::VIP);
}

void VIPLobbyController::OnDestroy() {
    entitiesChanged.Reset();
    exoticPortalClicked.Reset();
    exoticClicked.Reset();
    portalClicked.Reset();
    LobbyController::OnDestroy();
}

void VIPLobbyController::Initialize() {
    LobbyController::Initialize();
    if (engine::UIButton* back = backToLobbyButton.Get())
        engine::EventDelegate::Add(back->onClick, [this] {
            if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadLobby(Scene::Lobby, false);
        });
    // Sets the buttons for the present membership; the subscription below covers only later
    // changes.
    UpdateVIPButtons();
    if (engine::UIButton* offer = offerButton.Get())
        engine::EventDelegate::Add(offer->onClick, [this] { EnterToVIPLocation(); });
    // Membership can begin while this lobby is open. Only changes that include the purchases
    // matter, so other updates of the player do not touch the buttons.
    if (Player* p = player.Get())
        entitiesChanged = p->EntitiesChanged.Add([this](const std::vector<PlayerField>& fields, bool) {
            if (std::find(fields.begin(), fields.end(), PlayerField::Purchases) != fields.end()) UpdateVIPButtons();
        });
    // In the club the room list and the exotic games load their rooms themselves.
    auto offerOutsideTheClub = [this] {
        // Membership is tested at each click, so someone who joins while the lobby is open is no
        // longer sent to the offer.
        if (!InClub()) EnterToVIPLocation();
    };
    if (ExoticBingo::ExoticBingoButtonBase* exotic = exoticBingoButton.Get()) {
        exoticPortalClicked = exotic->PortalClicked.Add([offerOutsideTheClub](ExoticBingo::LobbyExoticPortal&) {
            offerOutsideTheClub();
        });
        exoticClicked = exotic->Clicked.Add(offerOutsideTheClub);
    }
    if (LobbyScrollController* list = lobbyScroll.Get())
        portalClicked = list->PortalClicked.Add([offerOutsideTheClub](SimplePortal&) { offerOutsideTheClub(); });
}

// Without a player the answer is no, so the lobby then behaves as it does for a non-member.
bool VIPLobbyController::InClub() const {
    Player* p = player.Get();
    return p && p->InVIPClub();
}

// Keeps three things in step with the membership: members see the exotic games, which then load by
// themselves, and others see the offer button instead.
void VIPLobbyController::UpdateVIPButtons() {
    bool inClub = InClub();
    if (engine::UIButton* offer = offerButton.Get()) offer->gameObject().SetActive(!inClub);
    if (engine::GameObject* group = exoticBingoGroup.Get()) group->SetActive(inClub);
    if (ExoticBingo::ExoticBingoButtonBase* exotic = exoticBingoButton.Get()) exotic->LoadGameAutomatically = inClub;
}

// Tries the VIP offer first. If it cannot be entered, the player gets an explanation instead of a
// dead click: the consent popup when the application runs without consent, and the connection
// check otherwise.
void VIPLobbyController::EnterToVIPLocation() {
    OffersManager* offers = offersManager.Get();
    if (offers && offers->EnterToOfferLocation(ScenarioLocation::VIP)) return;
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    ApplicationManager* application = applicationManager.Get();
    if (application && application->Mode().Main == ApplicationMode::WithoutConsent)
        popups->ShowConsentRequiredPopup();
    else
        popups->TryShowCheckInternetConnectionPopup(true);
}

void VIPLobbyController::SetupScrollView() {
    LobbyScrollController* list = lobbyScroll.Get();
    if (!list) return;
    static const GameList none;
    // Uses the flow's VIP games, or the empty list without a flow. RecreateScrollPortals has to
    // draw on the same source, or a flow change would swap the rooms for others.
    list->Initialize(DownloadManager::Instance(), player.Get(), popupsManager.Get(), gameFlow, scenesManager.Get(),
                     UIRootComponent(), specialPatternTaskCount, gameFlow ? gameFlow->GamesVIP() : none,
                     unlockKeysConfig);
}

void VIPLobbyController::RecreateScrollPortals(const UnlockKeysConfig& keys) {
    if (LobbyScrollController* list = lobbyScroll.Get(); list && gameFlow)
        list->RecreatePortals(gameFlow->GamesVIP(), keys);
}

void VIPLobbyController::MenuButton_OnClick() {
    // Differs from the base only in the first argument, which is false here.
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowSettingsPopup(false, false);
}

void VIPLobbyController::Reflect(engine::Fields& f) {
    LobbyController::Reflect(f);
    f.Ref("backToLobbyButton", backToLobbyButton);
    f.Ref("offerButton", offerButton);
    f.Ref("exoticBingoGroup", exoticBingoGroup);
}

// Gathers the registrations of the whole lobby, including those of the buttons, portals and
// popups. The two concrete lobbies are registered here by name, the shared base is not.
void RegisterLobbyComponents() {
    using R = engine::ComponentRegistry;
    RegisterPortalComponents();
    RegisterLobbyButtonComponents();
    RegisterQuestComponents();
    RegisterLobbyScrollComponents();
    R::Register<BingoLobbyController>("BingoLobbyController");
    R::Register<VIPLobbyController>("VIPLobbyController");
    RegisterVerdaneLobbyComponents();
    RegisterRoomPopupComponents();
    ExoticBingo::RegisterExoticComponents();
}
