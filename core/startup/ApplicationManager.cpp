/*
 * Brings the game's managers up in a fixed order, then answers configuration, consent, pause,
 * low-memory and quit events. Initialize caches the singletons, reads the configuration and
 * prepares the player; StartGame follows with the modes and consent data and starts what depends
 * on them. Each does its work once, and StartGame relies on the configuration object that
 * Initialize creates. A manager that is absent has its own start-up step left out instead of
 * stopping the launch. Later a changed configuration enters through OnConfigChanged, which
 * re-reads it and has UpdateTags pass it on.
 */
#include "core/ApplicationManager.h"

#include <stdexcept>
#include <string>

#include "analytics/Analytic.h"
#include "analytics/AnrManager.h"
#include "analytics/BugSnagAnalytic.h"
#include "backend/PlayFabManager.h"
#include "backend/TimeManager.h"
#include "content/DownloadManager.h"
#include "content/PreloadBundlesProvider.h"
#include "content/ResourcesQueue.h"
#include "core/AudioManager.h"
#include "core/Dispatcher.h"
#include "core/GameContext.h"
#include "core/InputManager.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/PrivacyPolicyManager.h"
#include "core/ScenesManager.h"
#include "core/config/BingoConfig.h"
#include "core/config/BingoResourcesManager.h"
#include "core/config/Configuration.h"
#include "core/config/GameFlowManager.h"
#include "core/config/ShopConfig.h"
#include "core/startup/BingoTagConfigChecker.h"
#include "engine/Application.h"
#include "lobby/TutorialController.h"
#include "monetization/ConsumableProductsManager.h"
#include "monetization/FramesManager.h"
#include "monetization/OffersManager.h"
#include "monetization/PaymentManager.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"
#include "progression/DailyTasksManager.h"
#include "progression/WelcomeBackRewardManager.h"
#include "social/CloudMessagingManager.h"
#include "social/FacebookInvitesHandler.h"
#include "social/FacebookManager.h"
#include "social/FirebaseDynamicLinksManager.h"
#include "social/FriendsList.h"
#include "social/GiftsList.h"
#include "ui/ConsentPopups.h"
#include "ui/PopupsManager.h"

// Defaulted here, not in the header, so that the owned managers held by unique_ptr are destroyed
// where their complete types are in view.
ApplicationManager::ApplicationManager() = default;
ApplicationManager::~ApplicationManager() = default;

// ----- Initialize -----

void ApplicationManager::CacheManagers() {
    // The steps below work with these cached references and do not look the managers up again, so
    // a manager must exist by now to take part in the launch. The backend is the exception:
    // SetCanPauseGame repeats its lookup when the reference is empty.
    resourcesManager = BingoResourcesManager::Instance();
    player = Player::Instance();
    loadingScreen = LoadingScreen::Instance();
    popupsManager = PopupsManager::Instance();
    scenesManager = ScenesManager::Instance();
    playfabManager = PlayFabManager::Instance();
    downloadManager = DownloadManager::Instance();
    audioManager = AudioManager::Instance();
    timeProvider = TimeManager::Instance();
    gameFlowManager = GameFlowManager::Instance();
    inputManager = InputManager::Instance();
    privacyPolicyManager = PrivacyPolicyManager::Instance();
    offersManager = OffersManager::Instance();
    dailyTasksManager = DailyTasksManager::Instance();
    tutorialController = TutorialController::Instance();
    vipManager = VIPManager::Instance();
    paymentManager = Purchases::PaymentManager::Instance();
}

// The flag is set before the work, so a second call returns at once, even one made from inside a
// step. The order carries dependencies: the references are cached first, the resources manager is
// initialized before BingoConfig reads from it, and the loading screen, popups and player then
// receive that configuration.
void ApplicationManager::Initialize() {
    if (initialized) return;
    initialized = true;
    CacheManagers();
    Step("Managers");

    Dispatcher::Initialize();
    Step("Dispatcher");

    auto& app = engine::Application::State();
    app.runInBackground = true;
    // Holds until StartGame sets the rate that belongs to the chosen mode.
    engine::Application::SetTargetFrameRate(LIGHT_MODE_TARGET_FRAME_RATE);
    app.sleepTimeout = -1;
    Step("ApplicationSettings");

    // Owned here and lent as a raw pointer to the friends list, the download manager and the daily
    // tasks, so it has to live as long as they use it.
    analyticHelper = std::make_shared<AnalyticHelper>();
    // A host that set up services of its own (tests, tools) keeps them.
    if (!Analytic::HasServices()) Analytic::Create(this);
    Step("Analytic");

    Player* playerData = player.Get();
    BingoResourcesManager* resources = resourcesManager.Get();
    if (resources) {
        resources->Initialize(playerData, std::make_shared<BingoTagConfigChecker>(), downloadManager.Get());
        Step("BingoResourcesManager");
    }

    bingoConfig = std::make_shared<BingoConfig>();
    if (resources) bingoConfig->Initialize(*resources);
    // OnConfigChanged later re-reads the tags into this same object, so whoever keeps the pointer
    // goes on seeing the current configuration.
    GameContext::SetBingoConfig(bingoConfig);
    Step("BingoConfig");

    if (LoadingScreen* overlay = loadingScreen.Get()) {
        overlay->SetConfig(*bingoConfig->ApplicationConfig());
        Step("LoadingScreen");
    }

    if (PopupsManager* popups = popupsManager.Get()) {
        popups->Initialize(playerData, bingoConfig, resources, playfabManager.Get(), downloadManager.Get(),
                           loadingScreen.Get(), scenesManager.Get(), audioManager.Get(), this,
                           privacyPolicyManager.Get());
        Step("PopupsManager");
    }

    // Subscribed only after the first configuration was read above, so that OnConfigChanged finds
    // bingoConfig in place and the initial load does not trigger it.
    if (resources) configChanged = resources->Changed().Add([this] { OnConfigChanged(); });

    // What the backend asks of the application: quitting and the privacy policy.
    if (PlayFabManager* backend = playfabManager.Get()) {
        auto& application = backend->Application();
        // The backend keeps these callbacks beyond this call, so they hold engine references and
        // test them on every run instead of capturing raw pointers. Once the target is gone,
        // quitting and the version check do nothing, the consent log is empty and the policy
        // version is 0.
        engine::Ref<ApplicationManager> self(this);
        application.QuitWithDelay = [self] {
            if (ApplicationManager* manager = self.Get()) manager->QuitWithDelay();
        };
        if (PrivacyPolicyManager* privacy = privacyPolicyManager.Get()) {
            engine::Ref<PrivacyPolicyManager> policy(privacy);
            application.CheckPrivacyConfigVersion = [policy](std::int32_t version) {
                if (PrivacyPolicyManager* p = policy.Get()) p->CheckConfigVersion(version);
            };
            application.PrivacyConsentLog = [policy] {
                PrivacyPolicyManager* p = policy.Get();
                return p && p->Data().GDPRConsentLog ? *p->Data().GDPRConsentLog : std::vector<std::string>();
            };
            application.PrivacyPolicyVersion = [policy] {
                PrivacyPolicyManager* p = policy.Get();
                return p ? p->Data().PrivacyPolicyVersion : 0;
            };
            // Unlike the callbacks above, this is the plain address of a member of the privacy
            // manager, so it is valid only as long as that manager exists.
            application.PrivacyPolicyUpdated = &privacy->PrivacyPolicyUpdated;
        }
    }

    if (playerData) {
        // A cached or downloaded configuration is in use only when the provider says so.
        playerData->Initialize(*bingoConfig, resources && resources->LoadedConfigData().has_value());
        Step("Player");
    }
}

// ----- StartGame -----

void ApplicationManager::StartGame(ApplicationModes modes, GDPRData gdprData) {
    // One launch per object: a repeated call changes nothing, even with other modes or consent
    // data. Consent that changes afterwards goes through UpdateConsent.
    if (gameStarted) return;
    if (modes.Main != ApplicationMode::Light && modes.Main != ApplicationMode::Full &&
        modes.Main != ApplicationMode::WithoutConsent) {
        // Refusing it here would leave the launch half-started with no first scene ever loaded.
        Logger::LogError("Unknown application mode " + std::to_string(static_cast<std::int32_t>(modes.Main)) +
                             "; the default mode is used",
                         LoggerGroups::UNGROUPED);
        // Only the main mode is replaced; the friends, offers, notifications and PlayFab modes the
        // caller passed stay in force.
        modes.Main = ApplicationModes().Main;
    }
    // Together with the do-not-sell flag stored below, this is the baseline UpdateConsent compares
    // against. It must be set before InitializeGame, which passes it to the offers manager.
    lastGDPRData = gdprData;
    mode = modes;
    // From here on OnConfigChanged also runs UpdateTags, so a new configuration reaches the
    // managers and not just bingoConfig and the loading screen.
    gameStarted = true;
    if (Player* p = player.Get()) lastDoNotSellMyPersonalInformation = p->PersonalData().DoNotSellMyPersonalInformation();

    SetCanPauseGame(true);

    // Only full mode leaves the light rate; running without consent uses the light rate as well.
    switch (mode.Main) {
        case ApplicationMode::Light:
            engine::Application::SetTargetFrameRate(LIGHT_MODE_TARGET_FRAME_RATE);
            break;
        case ApplicationMode::Full:
            engine::Application::SetTargetFrameRate(FULL_MODE_TARGET_FRAME_RATE);
            break;
        case ApplicationMode::WithoutConsent:
            engine::Application::SetTargetFrameRate(LIGHT_MODE_TARGET_FRAME_RATE);
            break;
    }
    Step("FrameRate");

    // Created before InitializeGame because the offers manager takes a pointer to the watchdog
    // there, and analytics receives the same pointer further down.
    if (TimeManager* clock = timeProvider.Get()) {
        anrManager = std::make_unique<::AnrManager>(Analytic::BugSnagAnalytic().get(), *clock, this,
                                                    bingoConfig->ApplicationConfig()->AnrConfig(), mode.Main);
        Step("AnrManager");
    }

    InitializeFacebook();

    InitializeGame();

    // Has to follow InitializeGame: the dynamic links manager is given the friends and gifts
    // lists, which CreateFriendsGameContext puts into GameContext during that call.
    InitializeFirebase();

    if (!welcomeBackRewardManager && bingoConfig && bingoConfig->ApplicationConfig()) {
        welcomeBackRewardManager = std::make_unique<WelcomeBackRewardManager>(
            player.Get(), this, popupsManager.Get(), this, bingoConfig->ApplicationConfig()->WelcomeBackSettings());
        welcomeBackRewardManager->Start();
        Step("WelcomeBackRewardManager");
    }

    // Payments: what grants purchases nobody waited for, the VIP club (which tells the offers engine
    // its status), then the store itself.
    if (Purchases::PaymentManager* payment = paymentManager.Get()) {
        consumableProductsManager = std::make_unique<Purchases::ConsumableProductsManager>();
        consumableProductsManager->Initialize(payment, player.Get(), bingoConfig ? bingoConfig->ShopConfig() : nullptr);
        framesManager = std::make_unique<FramesManager>();
        framesManager->Initialize(payment, playfabManager.Get(), player.Get(), popupsManager.Get());
        if (VIPManager* vip = vipManager.Get())
            vip->Initialize(payment, popupsManager.Get(), offersManager.Get(), playfabManager.Get(), player.Get(),
                            mode.PlayfabMode);
        // The store gets only the product ids; the action paired with each one is not passed on.
        // Without a shop configuration the list stays empty and the store is still initialized.
        std::vector<std::string> promoted;
        if (bingoConfig && bingoConfig->ShopConfig())
            for (const auto& [productId, action] : bingoConfig->ShopConfig()->IOSPromotingPurchases)
                promoted.push_back(productId);
        payment->Initialize(playfabManager.Get(), popupsManager.Get(), std::move(promoted), mode.PlayfabMode);
        Step("PaymentManager");
    }

    // The managers above were handed the backend before this call, so their own Initialize must
    // not count on a backend that is already initialized.
    if (PlayFabManager* backend = playfabManager.Get()) {
        backend->Initialize(bingoConfig->ApplicationConfig()->PlayFabInitializationTimeOut(), player.Get(),
                            popupsManager.Get(), loadingScreen.Get(), bingoConfig, mode.PlayfabMode);
        Step("PlayFabManager");
    }

    PlayFabManager* backend = playfabManager.Get();
    // Placed this late because it takes the watchdog, the friends list and the backend's player
    // id, all of which are prepared by the steps above. Without a backend the id is an empty
    // string.
    Analytic::StartApplication(player.Get(), backend ? backend->PlayFabId() : std::string(), anrManager.get(),
                               mode.Main, GameContext::FriendsList().get());
    // The default of 0 stands for a flag that was never stored, so the branch runs on the first
    // launch only. The flag is written before the event is sent: if the launch breaks off between
    // the two, the event is lost rather than sent twice.
    if (PersistenceManager::GetInt(WAS_START_KEY, 0) == 0) {
        PersistenceManager::SetInt(WAS_START_KEY, 1);
        Analytic::FirstInteraction();
        Analytic::FlushEvents();
    }
    Step("Analytic");

    // Before any lobby runs its start-up chain.
    InitializeTutorial();

    // OnLowMemory returns at once unless this flag is set, so memory warnings block ads in light
    // mode only.
    if (mode.Main == ApplicationMode::Light) {
        lowMemorySubscribed = true;
        Step("LowMemory");
    }

    // Missing consent does not hold the launch back: the popup is shown after the services above
    // have been started.
    if (!gdprData.HasValidPublisherConsent) {
        if (PopupsManager* popups = popupsManager.Get()) popups->ShowConsentRequiredPopup();
        Step("ConsentRequiredPopup");
    }
}

void ApplicationManager::InitializeTutorial() {
    TutorialController* tutorial = tutorialController.Get();
    if (!tutorial) return;
    tutorial->Initialize(offersManager.Get(), inputManager.Get(), popupsManager.Get());
    Step("Tutorial");
}

// Builds the game side of the launch and expects the modes and consent data to be stored already.
// Its steps feed one another, so their order matters: the game flow goes to the bundles provider
// and the daily tasks, the friends and gifts lists go to the offers manager, and the resources
// queue goes to both the offers and the download manager.
void ApplicationManager::InitializeGame() {
    if (TimeManager* clock = timeProvider.Get()) {
        clock->Initialize(playfabManager.Get(), mode.PlayfabMode);
        Step("TimeManager");
    }
    if (Purchases::PaymentManager* payment = paymentManager.Get())
        payment->InterruptedTransactionTimeOut = bingoConfig->ApplicationConfig()->InterruptedTransactionTimeOut();

    if (GameFlowManager* flowManager = gameFlowManager.Get()) {
        gameFlow = flowManager->Initialize(*bingoConfig, player.Get(), resourcesManager.Get(), playfabManager.Get(),
                                           mode.PlayfabMode);
        // Without a flow the player's games are left as they are; with one they are reloaded
        // before progress of unavailable games is cleared.
        if (Player* p = player.Get(); p && gameFlow) p->ReloadGames(*gameFlow);
        flowManager->ClearProgressForUnavailableGames();
        Step("GameFlowManager");
    }

    CreateFriendsGameContext(mode.FriendsMode);

    // Owned here and lent as a raw pointer, so it must exist before the offers and download
    // managers are initialized and must not be replaced while they use it.
    resourcesQueue = std::make_unique<ResourcesQueue>();
    Step("ResourcesQueue");

    if (OffersManager* offers = offersManager.Get()) {
        offers->Initialize(mode.OffersMode, resourcesManager.Get(), paymentManager.Get(), player.Get(), popupsManager.Get(),
                           playfabManager.Get(), timeProvider.Get(), anrManager.get(), resourcesQueue.get(),
                           downloadManager.Get(), lastGDPRData, loadingScreen.Get(),
                           bingoConfig ? bingoConfig->SocialConfig().get() : nullptr, GameContext::FriendsList().get(),
                           GameContext::GiftsList().get());
        Step("OffersManager");
    }

    if (downloadManager) {
        InitializeDownloadManager();
        Step("DownloadManager");
        auto* clock = timeProvider.Get();
        bundlesProvider = std::make_unique<PreloadBundlesProvider>(
            downloadManager.Get(), offersManager.Get(), bingoConfig, gameFlow, player.Get(), clock, mode.OffersMode,
            privacyPolicyManager.Get());
        downloadManager->SetPreloadBundlesProvider(bundlesProvider.get());
        Step("PreloadBundlesProvider");
    }

    if (DailyTasksManager* tasks = dailyTasksManager.Get(); tasks && timeProvider.Get()) {
        tasks->Initialize(scenesManager.Get(), player.Get(), popupsManager.Get(), gameFlow, *bingoConfig,
                          offersManager.Get(), analyticHelper.get(), timeProvider.Get(), downloadManager.Get());
        Step("DailyTasksManager");
    }

    // Start and end of a session come in pairs: the flag is set here and cleared in
    // OnApplicationQuit, which raises SessionEnd only while it is set.
    if (!sessionStatus) {
        sessionStatus = true;
        SessionStart.Invoke();
    }
    Step("SessionStart");

    // Kept for the end, when the daily tasks are set up and the listeners of SessionStart have
    // run.
    if (bundlesProvider) bundlesProvider->UpdateBundles();
}

// Uses the manager without a null test, so call it only when one is present, as InitializeGame
// checks. The resources queue must have been created before, since its pointer is handed over
// here.
void ApplicationManager::InitializeDownloadManager() {
    DownloadManager* downloads = downloadManager.Get();
    downloads->Initialize(analyticHelper.get(), scenesManager.Get(), Configuration::Instance().localAssetBundles,
                          bingoConfig->ApplicationConfig()->CacheSettings(), resourcesQueue.get(),
                          privacyPolicyManager.Get(), mode.Main);
    bundleLoadingFailed = downloads->AssetBundleLoadingFailed.Add(
        [this](DownloadManager::ErrorType error) { DownloadManager_AssetBundleLoadingFailed(static_cast<int>(error)); });
}

// Shows the popup that fits a failed bundle load. Every handled error returns from its case, so
// reaching the end of the switch means a value with no case, and that throws. Without a popups
// manager the method has already returned, and such a value passes silently.
void ApplicationManager::DownloadManager_AssetBundleLoadingFailed(int errorType) {
    PopupsManager* popups = popupsManager.Get();
    if (!popups) return;
    switch (static_cast<DownloadManager::ErrorType>(errorType)) {
        case DownloadManager::ErrorType::InternetConnection:
            popups->TryShowCheckInternetConnectionPopup(false);
            return;
        case DownloadManager::ErrorType::NotEnoughDiskSpace:
            // Its quit button leaves through QuitWithDelay.
            popups->ShowNotEnoughDiskSpacePopup(this);
            return;
        case DownloadManager::ErrorType::LowDiskSpace:
        case DownloadManager::ErrorType::DiskError:
            // A bundle that could not be stored is a disk problem the player can act on like low space.
            popups->ShowLowDiskSpacePopup(false);
            return;
    }
    throw std::out_of_range("error");
}

// ----- state -----

void ApplicationManager::SetCanPauseGame(bool value) {
    canPauseGame = value;
    // Tries the lookup again so that a call made before CacheManagers, or before the backend
    // existed, can still reach it. The value is kept in canPauseGame either way.
    if (!playfabManager) playfabManager = PlayFabManager::Instance();
    if (PlayFabManager* backend = playfabManager.Get()) backend->SetCanPauseGame(value);
}

// True if the last cloud message or the last dynamic link came less than maxTime before now; all
// times must share one unit. With maxTime 60 and now 1000, a message at 950 counts (50 < 60),
// while one at 940 does not (60 < 60 is false). A manager that was never created counts as no.
bool ApplicationManager::IsAppOpenedByNotificationOrLink(std::int64_t maxTime, std::int64_t now) const {
    if (cloudMessagingManager && now - cloudMessagingManager->LastCloudMessagingTime() < maxTime) return true;
    return dynamicLinksManager && now - dynamicLinksManager->LastDynamicLinkTime() < maxTime;
}

void ApplicationManager::InitializeFacebook() {
    // Facebook that is already initialized is left as it is, since a second Init is not wanted.
    if (!FacebookManager::IsInitialized()) FacebookManager::Init(mode.PlayfabMode);
    Step("FacebookManager");
}

// Needs the backend, clock, player and social configuration; if one is missing, neither list is
// created here and the friends step is left out. With friends mode disabled the objects are still
// built and published, because other managers take pointers to them; only their Start calls are
// withheld.
void ApplicationManager::CreateFriendsGameContext(FriendsMode friendsMode) {
    PlayFabManager* backend = playfabManager.Get();
    TimeManager* clock = timeProvider.Get();
    Player* p = player.Get();
    if (!backend || !clock || !p || !bingoConfig || !bingoConfig->SocialConfig()) return;
    if (!analyticHelper) analyticHelper = std::make_shared<AnalyticHelper>();
    auto friends = std::make_shared<FriendsList>(*backend, *clock, analyticHelper.get(),
                                                 bingoConfig->SocialConfig()->FriendsMinUpdateInterval);
    GameContext::SetFriendsList(friends);
    // The invites handler and the gifts list both take the friends list by reference, so it must
    // outlive them.
    facebookInvitesHandler =
        std::make_unique<FacebookInvitesHandler>(*friends, *backend, analyticHelper.get(), p, offersManager.Get());
    auto gifts = std::make_shared<GiftsList>(*friends, *backend, p->DailyPrizes(), *clock, bingoConfig->SocialConfig());
    GameContext::SetGiftsList(gifts);
    if (friendsMode == FriendsMode::Enabled) {
        friends->Start();
        facebookInvitesHandler->Start();
        gifts->Start();
    }
    Step("FriendsList");
}

void ApplicationManager::InitializeFirebase() {
    // Switches off dynamic links along with cloud messaging; IsAppOpenedByNotificationOrLink then
    // finds neither manager and answers false.
    if (mode.NotificationsMode == NotificationsMode::Disabled) return;
    cloudMessagingManager = std::make_unique<CloudMessagingManager>(player.Get(), popupsManager.Get());
    cloudMessagingManager->Start();
    if (BingoResourcesManager* tags = resourcesManager.Get()) {
        dynamicLinksManager = std::make_unique<FirebaseDynamicLinksManager>(
            player.Get(), popupsManager.Get(), *tags, offersManager.Get(), playfabManager.Get(),
            GameContext::FriendsList().get(), GameContext::GiftsList().get());
        // A friend link opens the friends popups through the popups manager of the moment.
        DynamicLinkPopups& linkPopups = dynamicLinksManager->Popups();
        linkPopups.IsFriendsPopupShown = [] {
            PopupsManager* popups = PopupsManager::Instance();
            return popups && popups->IsOpen(Popup::FRIENDS);
        };
        linkPopups.ShowFriendsPopup = [] {
            if (PopupsManager* popups = PopupsManager::Instance())
                popups->ShowFriendsPopup(GameContext::FriendsList().get());
        };
        linkPopups.ShowFriendHelpRequestPopup = [](const std::shared_ptr<FriendData>& entry, GiftMode mode) {
            if (PopupsManager* popups = PopupsManager::Instance())
                popups->ShowFriendHelpRequestPopup(entry, GameContext::GiftsList().get(), mode);
        };
        // Comes after the popup callbacks are set, so that a link handled during the start already
        // finds them.
        dynamicLinksManager->Start();
    }
    Step("Firebase");
}

// May be called repeatedly: once the preload has started, further calls do nothing.
void ApplicationManager::StartAssetBundlesPreload() {
    DownloadManager* downloads = downloadManager.Get();
    if (downloads && !downloads->IsPreloadStarted()) downloads->StartAssetBundlesPreload();
}

// ----- consent -----

void ApplicationManager::UpdateConsent(const GDPRData& newGDPRData, bool doNotSellMyPersonalInformation) {
    // The do-not-sell flag counts too: an opt-out alone is a change that must reach the ad networks.
    if (newGDPRData == lastGDPRData && doNotSellMyPersonalInformation == lastDoNotSellMyPersonalInformation) return;
    // While the publisher consent itself stays the same, the game can go on: the new values become
    // the baseline and the offers manager is told. The baseline moves even without an offers
    // manager, so the same data is not reported again.
    if (newGDPRData.HasValidPublisherConsent == lastGDPRData.HasValidPublisherConsent) {
        lastGDPRData = newGDPRData;
        lastDoNotSellMyPersonalInformation = doNotSellMyPersonalInformation;
        Analytic::SendEvent("consent_changed");
        if (OffersManager* offers = offersManager.Get())
            offers->UpdateConsent(newGDPRData, doNotSellMyPersonalInformation);
        return;
    }
    // Here the publisher consent was gained or lost, which the running services do not take over.
    // The baseline is left alone and the offers manager is not told, because this run is meant to
    // end.
    Analytic::SendEvent("consent_changed_critical");
    PopupsManager* popups = popupsManager.Get();
    ConsentRestartRequiredPopupController* popup = popups ? popups->ShowConsentRestartRequiredPopup() : nullptr;
    if (!popup) {
        // The game cannot go on under a consent that changed this much; without the message it ends now.
        engine::Application::Quit(0);
        return;
    }
    // It does not matter how the popup was closed: once it is hidden, the game quits without the
    // delay of QuitWithDelay.
    restartPopupHidden = popup->Hidden.Add([](PopupController&, const EventArgs&) { engine::Application::Quit(0); });
}

// ----- configuration changes -----

void ApplicationManager::OnConfigChanged() {
    // Runs on each change the resources manager reports. The configuration is re-read first, then
    // the loading screen and the managers take it, and ConfigsWasUpdated comes last so that its
    // listeners find them already updated.
    BingoResourcesManager* resources = resourcesManager.Get();
    if (!resources || !bingoConfig) return;
    // A configuration that cannot be read keeps the last good one (logged).
    bingoConfig->TryInitialize(*resources);
    if (LoadingScreen* overlay = loadingScreen.Get()) overlay->SetConfig(*bingoConfig->ApplicationConfig());
    // Before StartGame the managers have not been started and will read the configuration when
    // they are.
    if (gameStarted) UpdateTags();
    ConfigsWasUpdated.Invoke();
}

// Hands the configuration to the managers that keep settings of their own. It also runs when
// re-reading failed, in which case they receive the last good values again.
void ApplicationManager::UpdateTags() {
    if (anrManager) anrManager->UpdateConfig(bingoConfig->ApplicationConfig()->AnrConfig());
    if (OffersManager* offers = offersManager.Get()) offers->SetTags(resourcesManager.Get());
    if (DownloadManager* downloads = downloadManager.Get())
        downloads->SetSettings(bingoConfig->ApplicationConfig()->CacheSettings());
    if (Player* p = player.Get()) {
        auto& statistic = p->Statistic();
        const auto& installSource = p->PersonalData().InstallSource();
        // A new start balance may replace the old one only while the player has nothing to lose:
        // no rounds played, no install source and no purchases. A single round played (1 <= 0 is
        // false) is enough to keep the balance.
        bool untouched = statistic.RoundsPlayed <= 0 && (!installSource || installSource->empty()) &&
                         statistic.PurchaseCount() == 0;
        if (untouched) {
            p->UpdateStartBalance(*bingoConfig);
            Analytic::SendEvent("player_created_from_remote_config");
            Analytic::SendEvent("update_start_balance");
        }
    }
    if (GameFlowManager* flowManager = gameFlowManager.Get()) flowManager->UpdateTags(*bingoConfig);
    if (DailyTasksManager* tasks = dailyTasksManager.Get()) tasks->SetConfig(*bingoConfig);
    if (Purchases::PaymentManager* payment = paymentManager.Get())
        payment->InterruptedTransactionTimeOut = bingoConfig->ApplicationConfig()->InterruptedTransactionTimeOut();
    if (PlayFabManager* backend = playfabManager.Get()) backend->SetConfig(bingoConfig);
    // Follows the flow's UpdateTags above, so that availability is judged by the new tags rather
    // than the old ones.
    if (GameFlowManager* flowManager = gameFlowManager.Get()) flowManager->ClearProgressForUnavailableGames();
}

// ----- pause, low memory, quit -----

void ApplicationManager::OnApplicationPause(bool paused) {
    // Resuming needs no branch of its own, because the routine started at the pause lifts the
    // block.
    if (paused) BlockResourcesQueue();
}

void ApplicationManager::BlockResourcesQueue() {
    if (!resourcesQueue) return;
    resourcesQueue->SetIsBlocked(true);
    // A countdown left from an earlier pause is stopped first; otherwise it would lift the new
    // block too early.
    if (unblockResourcesQueueRoutine) StopCoroutine(unblockResourcesQueueRoutine);
    unblockResourcesQueueRoutine = {};
    std::int32_t frames = bingoConfig ? bingoConfig->ApplicationConfig()->BlockResourcesQueueFrames() : 0;
    if (gameObject().activeInHierarchy()) unblockResourcesQueueRoutine = StartCoroutine(UnblockResourcesQueue(frames));
}

engine::Routine ApplicationManager::UnblockResourcesQueue(std::int32_t frames) {
    // Frames stand still while the application is paused, so the count runs after it resumes.
    for (std::int32_t i = 0; i < frames; ++i) co_await engine::NextFrame{};
    if (resourcesQueue) resourcesQueue->SetIsBlocked(false);
    // Forgets the finished routine, so that the next pause does not try to stop it.
    unblockResourcesQueueRoutine = {};
}

// Blocks ads for the configured time and starts that time anew with each warning. With 30 seconds,
// warnings at 0 and at 20 release the ads at 50, not at 30, because the first timer is stopped.
void ApplicationManager::OnLowMemory() {
    if (!lowMemorySubscribed) return;
    OffersManager* offers = offersManager.Get();
    if (!offers) return;
    offers->BlockAd(true);
    if (unblockAdRoutine) StopCoroutine(unblockAdRoutine);
    unblockAdRoutine = {};
    float seconds = bingoConfig ? bingoConfig->ApplicationConfig()->LowMemoryBlockAdTime() : 0.0f;
    if (gameObject().activeInHierarchy()) unblockAdRoutine = StartCoroutine(UnblockAd(seconds));
}

engine::Routine ApplicationManager::UnblockAd(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // Cleared before the ads are released, so that a warning raised from that call starts a new
    // timer instead of stopping this routine.
    unblockAdRoutine = {};
    if (OffersManager* offers = offersManager.Get()) offers->BlockAd(false);
}

void ApplicationManager::OnApplicationQuit() {
    // A freeze recorded by the watchdog in this run keeps the session open.
    if ((anrManager && anrManager->WasAnr()) || !sessionStatus) return;
    // Cleared before the listeners run, so that a second quit notice, even one caused by a
    // listener, does not end the session twice.
    sessionStatus = false;
    SessionEnd.Invoke();
}

void ApplicationManager::QuitWithDelay() {
    // A coroutine cannot run on an inactive object, so the delay is dropped and the game quits at
    // once.
    if (!gameObject().activeInHierarchy()) {
        engine::Application::Quit(0);
        return;
    }
    StartCoroutine(QuitAfterDelay());
}

engine::Routine ApplicationManager::QuitAfterDelay() {
    // Waits in real time, so a slowed or stopped game clock does not hold back the quit.
    co_await engine::WaitForSecondsRealtime{QUIT_DELAY};
    engine::Application::Quit(0);
}
