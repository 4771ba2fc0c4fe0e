#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ApplicationModes.h"
#include "core/GDPRData.h"
#include "core/Singleton.h"
#include "engine/Event.h"
#include "engine/Routine.h"

class AnalyticHelper;
class CloudMessagingManager;
class FacebookInvitesHandler;
class FirebaseDynamicLinksManager;
class AnrManager;
class AudioManager;
class BingoConfig;
class BingoResourcesManager;
class DownloadManager;
class GameFlow;
class GameFlowManager;
class InputManager;
class OffersManager;
class DailyTasksManager;
class TutorialController;
class WelcomeBackRewardManager;
class PreloadBundlesProvider;
class VIPManager;
class FramesManager;
namespace Purchases {
class ConsumableProductsManager;
class PaymentManager;
}
class LoadingScreen;
class Player;
class PlayFabManager;
class PopupsManager;
class PrivacyPolicyManager;
class ResourcesQueue;
class ScenesManager;
class TimeManager;

// The root of the running game. Driven by the privacy manager: Initialize builds the configuration and
// wires the managers to their collaborators, the consent chain runs, and StartGame starts the
// subsystems the chosen modes allow, in a fixed order. Afterwards it keeps the application-wide state
// (Mode, CanPauseGame), raises the session and configuration events, reacts to pause, quit and low
// memory, and offers the delayed quit.
class ApplicationManager : public Singleton<ApplicationManager> {
public:
    static constexpr int LIGHT_MODE_TARGET_FRAME_RATE = 30;
    static constexpr int FULL_MODE_TARGET_FRAME_RATE = 60;
    // Real seconds between the request to quit and the quit.
    static constexpr float QUIT_DELAY = 0.1f;

    engine::Event<> SessionEnd;
    engine::Event<> SessionStart;
    engine::Event<> ConfigsWasUpdated;

    ApplicationManager();
    ~ApplicationManager() override;

    // One-time wiring before the consents; a second call does nothing.
    void Initialize();
    // One-time start of the game with the modes after the consent and the consent record just read;
    // a second call does nothing. A main mode outside the three is logged and the default (Light) used.
    void StartGame(ApplicationModes mode, GDPRData gdprData);

    const ApplicationModes& Mode() const { return mode; }
    bool CanPauseGame() const { return canPauseGame; }
    void SetCanPauseGame(bool value);

    // A changed ad consent, or a changed do-not-sell flag: applied while the publisher consent keeps
    // its validity; a gained or lost publisher consent restarts the application.
    void UpdateConsent(const GDPRData& newGDPRData, bool doNotSellMyPersonalInformation);
    // Quits after 0.1 s of real time.
    void QuitWithDelay();
    bool IsAppOpenedByNotificationOrLink(std::int64_t maxTime, std::int64_t now) const;
    void StartAssetBundlesPreload();

    bool IsInitialized() const { return initialized; }
    bool IsGameStarted() const { return gameStarted; }
    bool SessionStatus() const { return sessionStatus; }
    const GDPRData& LastGDPRData() const { return lastGDPRData; }
    const std::shared_ptr<BingoConfig>& Config() const { return bingoConfig; }
    const std::shared_ptr<::GameFlow>& GameFlow() const { return gameFlow; }
    ResourcesQueue* Queue() const { return resourcesQueue.get(); }
    ::AnrManager* AnrManager() const { return anrManager.get(); }
    static constexpr const char* WAS_START_KEY = "wasStart";

    // The start-up steps carried out so far, in order (diagnostics).
    const std::vector<std::string>& StartUpSteps() const { return startUpSteps; }

protected:
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnLowMemory() override;

private:
    void Step(const char* name) { startUpSteps.emplace_back(name); }
    void CacheManagers();
    void InitializeGame();
    void InitializeFacebook();
    void CreateFriendsGameContext(FriendsMode friendsMode);
    void InitializeFirebase();
    void InitializeTutorial();
    void InitializeDownloadManager();
    void DownloadManager_AssetBundleLoadingFailed(int errorType);
    void OnConfigChanged();
    void UpdateTags();
    void BlockResourcesQueue();
    engine::Routine UnblockResourcesQueue(std::int32_t frames);
    engine::Routine UnblockAd(float seconds);
    engine::Routine QuitAfterDelay();

    std::shared_ptr<BingoConfig> bingoConfig;
    bool gameStarted = false;
    bool initialized = false;
    engine::Ref<Player> player;
    engine::Ref<BingoResourcesManager> resourcesManager;
    bool sessionStatus = false;
    engine::Ref<DownloadManager> downloadManager;
    engine::Ref<OffersManager> offersManager;
    engine::Ref<DailyTasksManager> dailyTasksManager;
    engine::Ref<TutorialController> tutorialController;
    std::unique_ptr<WelcomeBackRewardManager> welcomeBackRewardManager;
    engine::Ref<VIPManager> vipManager;
    engine::Ref<Purchases::PaymentManager> paymentManager;
    std::unique_ptr<Purchases::ConsumableProductsManager> consumableProductsManager;
    std::unique_ptr<FramesManager> framesManager;
    std::unique_ptr<PreloadBundlesProvider> bundlesProvider;
    bool canPauseGame = false;
    engine::Ref<PlayFabManager> playfabManager;
    engine::Ref<LoadingScreen> loadingScreen;
    engine::Ref<PopupsManager> popupsManager;
    std::shared_ptr<::GameFlow> gameFlow;
    engine::Ref<ScenesManager> scenesManager;
    engine::Ref<AudioManager> audioManager;
    engine::Ref<TimeManager> timeProvider;
    engine::Ref<GameFlowManager> gameFlowManager;
    engine::Ref<InputManager> inputManager;
    engine::Ref<PrivacyPolicyManager> privacyPolicyManager;
    engine::RoutineHandle unblockAdRoutine;
    std::unique_ptr<ResourcesQueue> resourcesQueue;
    std::shared_ptr<AnalyticHelper> analyticHelper;
    std::unique_ptr<::AnrManager> anrManager;
    std::unique_ptr<FacebookInvitesHandler> facebookInvitesHandler;
    std::unique_ptr<CloudMessagingManager> cloudMessagingManager;
    std::unique_ptr<FirebaseDynamicLinksManager> dynamicLinksManager;
    GDPRData lastGDPRData;
    // The do-not-sell flag last applied with the consent.
    bool lastDoNotSellMyPersonalInformation = false;
    ApplicationModes mode;

    engine::RoutineHandle unblockResourcesQueueRoutine;
    engine::Subscription configChanged;
    engine::Subscription bundleLoadingFailed;
    engine::Subscription restartPopupHidden;
    bool lowMemorySubscribed = false;
    std::vector<std::string> startUpSteps;
};
