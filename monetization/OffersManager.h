#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ApplicationModes.h"
#include "core/GDPRData.h"
#include "core/Singleton.h"
#include "core/config/RewardUtility.h"
#include "core/config/ScenarioLocation.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "monetization/ActionsFactory.h"
#include "monetization/Database.h"
#include "monetization/IAdProvider.h"
#include "monetization/IPaymentManager.h"
#include "monetization/OfferItem.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersProvider.h"
#include "monetization/TimeOffer.h"
#include "player/AdvancedSubscriptionState.h"
#include "player/SmartOfferState.h"

class AnrManager;
class DownloadManager;
class FriendsList;
class GiftsList;
class IAdQueue;
class ITagConfigProvider;
class ITimeProvider;
class LoadingScreen;
class PlayFabManager;
class Player;
class PopupsManager;
class ScenesManager;
class SocialConfig;

// The offers engine. The game asks it for offers at its places (ScenarioLocation); it has the
// provider build the place's queue, shows the queued offers one after another on its offer popup with
// the actions the factory makes, records every display (history database, analytics, cooldowns,
// price states) and tells through OfferFinished how each offer ended. It also owns the ad providers,
// records sessions and purchases, keeps the time-limited offer with its tray icon, and stops the
// game's time and input while an offer is on screen.
//
// Modes: Full has everything; Light has no history database and drops bundle screens; Disabled has
// no provider and no ads, so every request answers that nothing is shown.
//
// Whatever happens to a queued offer (dealt with, declined, or skipped because its screen cannot be
// loaded), OfferFinished is raised for it once, so a caller waiting for it never hangs.
class OffersManager : public Singleton<OffersManager>, public IOffersChecker {
public:
    static constexpr float DEFAULT_BLOCK_INPUT_AD_TIME_OUT = 5.0f;
    static constexpr const char* TIME_OFFER_KEY = "TimeOffer";
    static constexpr float DEFAULT_AD_TIME_OUT_SECONDS_INTERSTITIAL = 120.0f;
    static constexpr float DEFAULT_AD_TIME_OUT_SECONDS_REWARDED = 120.0f;
    // The holder key of offer screen bundles in the download manager.
    static constexpr const char* DOWNLOAD_KEY = "Offers";
    // The resource listing the built-in offer screen templates.
    static constexpr const char* LOCAL_POPUPS_RESOURCE = "Offers/LocalPopups";

    struct OfferFinishedEventArgs {
        ScenarioLocation Location = ScenarioLocation::ReturnToLobby;
        // The player acted and the action reached its goal.
        bool SuccessfulResult = false;
        // Null for none.
        RewardDictionary Reward;
    };

    // One ad provider as the offers engine holds it: bare (developer panels) and behind the
    // interstitial time filter (offers).
    struct AdProviderEntry {
        std::string name;
        IAdProviderPtr provider;
        IAdProviderPtr withTimeFilter;
    };

    // What the ads, payments and popups of the shop side plug in at start-up.
    struct Plugins {
        // The ad providers, with their shared interstitial timer; none registered: no ads.
        std::function<std::vector<AdProviderEntry>(OffersManager& host, AnrManager* anrManager, IAdQueue* adQueue,
                                                   ITagConfigProvider* tags)>
            createAdProviders;
        // The record of an ad that was running when the application last ended, and its removal.
        std::function<std::optional<AdInfo>()> getLastAdInfoWithProblem;
        std::function<void()> removeLastAdState;
        // Opens the purchase-successful popup (reward, product id, context).
        std::function<void(const RewardDictionary&, const std::string&, const Json&)> showPurchaseSuccessfulPopup;
    };
    static Plugins& GetPlugins();

    engine::Event<OffersManager&, const OfferFinishedEventArgs&> OfferFinished;
    engine::Event<> Initialized;

    // ----- set up with the manager's object in the start scene -----
    float blockInputAdTimeOut = DEFAULT_BLOCK_INPUT_AD_TIME_OUT;
    engine::Ref<OfferPopup> popupTemplate;
    engine::Ref<TimerView> timerIcon;
    engine::Ref<engine::GameObject> waitIcon;
    int offersDepth = 100;
    // The built-in offer screen templates; the resource list when none are set.
    std::vector<engine::TemplatePtr> localPopups;

    // ----- life -----
    void Initialize(OffersMode applicationMode, ITagConfigProvider* tagConfigProvider,
                    Purchases::IPaymentManager* paymentManager, Player* player, PopupsManager* popupsManager,
                    PlayFabManager* playFabManager, ITimeProvider* timeProvider, AnrManager* anrManager,
                    IAdQueue* adQueue, DownloadManager* downloadManager, const GDPRData& gdprData,
                    LoadingScreen* loadingScreen, const SocialConfig* socialConfig, FriendsList* friendsList,
                    GiftsList* giftsList);
    void SetTags(ITagConfigProvider* tags);
    // The session events of the application.
    void ApplicationManager_SessionStart();
    void ApplicationManager_SessionEnd();

    // ----- asking for offers -----
    // True when an offer of the location is being shown; the reward context (an object, or null) is
    // handed to the actions.
    bool EnterToOfferLocation(ScenarioLocation location, const Json* rewardContext = nullptr);
    // The same, with what to restore after an ad offer and an interstitial in a scene of its own.
    bool EnterToOfferLocationInSeparateScene(ScenarioLocation location, std::shared_ptr<IAdContext> context = nullptr,
                                             const Json* rewardContext = nullptr);
    // Offers are not blocked, the manager is idle and the location has an offer now; the second form
    // also gives that offer. Building the answer brings the smart-offer price state up to date.
    bool CanShowOffer(ScenarioLocation location);
    bool CanShowOffer(ScenarioLocation location, std::optional<OfferItem>& offer);
    bool IsOfferShowing() const;
    bool IsOffersQueueEmpty() const;
    bool BlockOffers() const { return blockOffers; }
    void SetBlockOffers(bool value) { blockOffers = value; }
    // The offers configuration; null before the provider exists.
    const ::OffersConfig* OffersConfig() const;
    const std::map<std::string, IAdProviderPtr>& AdProvidersWithoutTimeFilters() const {
        return adProvidersWithoutTimeFilters;
    }
    const std::map<std::string, IAdProviderPtr>& AdProviders() const { return adProviders; }

    // ----- ads, VIP, history -----
    void UpdateConsent(const GDPRData& gdprData, bool canSellPersonalInformation);
    void BlockAd(bool value);
    void SetVipStatus(PlayerEntities::AdvancedSubscriptionState value, bool force);
    // The layout of the current smart-offer price state; none without a provider.
    std::optional<std::string> GetCurrentSmartOffersLayout() const;
    // -1 without a database.
    std::int32_t GetDaysFromLastActivity();
    // None without a database.
    std::optional<DatabaseStatistic> CleanUp(std::int32_t minItemsToCleanUp, std::int32_t maxItemsAfterCleanUp);
    // The built-in screen template whose object name is name (in list order); false in mode Disabled.
    bool TryGetLocalPopup(const std::string& name, engine::TemplatePtr& popup) const;
    // The built-in screen templates (the resource list until the scene sets its own).
    const std::vector<engine::TemplatePtr>& LocalPopups() const;
    // The resource list, read once.
    static const std::vector<engine::TemplatePtr>& BuiltInLocalPopups();
    static std::vector<engine::TemplatePtr> LoadLocalPopups();
    // Whether a built-in screen of that name exists, whatever the mode (the live manager's list, else
    // the resource list): what a configuration may name.
    static bool HasLocalPopup(const std::string& name);

    bool IsOfferValidToShow(const OfferItem& offer) override;

    // ----- developer hooks -----
    std::vector<OfferItem> GetDebugOffers();
    void ShowTestOffer(OfferItem item);
    void ToDebugPriceFlow();

    // ----- state, for the screens and tests -----
    OffersMode Mode() const { return mode; }
    bool IsInitialized() const { return isInitialized; }
    ScenarioLocation CurrentLocation() const { return currentLocation; }
    const std::optional<OfferItem>& CurrentOffer() const { return currentOffer; }
    const std::shared_ptr<TimeOffer>& CurrentTimeOffer() const { return currentTimeOffer; }
    const std::vector<OfferPopupActionPtr>& Actions() const { return actions; }
    ActionsFactory* Factory() const { return actionsFactory.get(); }
    OffersProvider* Provider() const { return provider.get(); }
    Database* GetDatabase() const { return database.get(); }
    bool IsInputBlocked() const { return inputBlocked; }
    const std::optional<float>& BlockInputTime() const { return blockInputTime; }

    ~OffersManager() override;

protected:
    void UniqueAwake() override;
    void Update() override;
    void OnDestroy() override;

    // Offer screens from downloaded bundles, held under DOWNLOAD_KEY while on screen (the download
    // manager's; tests put their own).
    virtual bool IsNeedToPreloadAssetBundle(const std::string& url);
    virtual engine::Routine LoadScreenFromBundle(PrefabData prefab, std::shared_ptr<engine::TemplatePtr> screen,
                                                 std::shared_ptr<std::string> error);
    virtual void ReleaseScreenBundle(const std::string& url);

private:
    // ----- flow -----
    bool EnterLocation(ScenarioLocation location, std::shared_ptr<IAdContext> context, const Json* rewardContext,
                       bool interstitialInSeparateScene);
    bool SelectNextOffer();
    bool SelectFirstOffer();
    void StartCurrentOffer();
    engine::Routine ShowOffer();
    engine::Routine ShowOfferUI(const OfferUIData* offerUI);
    void ShowTemplate(const engine::TemplatePtr& screen, const OfferUIData& offerUI);
    void CreateActions(engine::GameObject* view, const OfferUIData& offerUI);
    // The screen could not be made: the offer ends unsuccessfully and the queue goes on.
    void SkipCurrentOffer();
    void Action_Processed(const OfferActionEventArgs& e);
    engine::Routine NextPopupRoutine(OfferActionEventArgs e);
    engine::Routine DestroyRoutine();
    engine::Routine SuccessRoutine();
    engine::Routine PurchaseSuccessfulRoutine(OfferActionEventArgs e);
    void OnOfferDisplay(const OfferActionEventArgs& e);
    void RaiseOfferFinished(const OfferFinishedEventArgs& e);
    void RestoreAdContext();
    void EndOffersIfIdle();
    bool IsOfferAssetBundlePreloaded(const OfferItem& offer);
    bool IsScreenAvailable(const OfferUIData* screen);
    bool TryGetAdProvider(const OfferItem& offer, IAdProvider*& adProvider, std::string& network,
                          std::string& placement);
    bool CanShowAd(IAdProvider& adProvider, const std::string& adType, const std::string& placement);
    bool CanShowInterstitial(IAdProvider& adProvider, const std::string& placement);

    // ----- input -----
    void BlockInput(std::optional<float> timeLimit);
    void LiftInputBlock();

    // ----- time-limited offers -----
    std::shared_ptr<TimeOffer> CreateTimeOffer(const OfferItem& item);
    engine::Routine ShowTimeOffer(std::shared_ptr<TimeOffer> timeOffer);
    engine::Routine UpdateTimer(std::shared_ptr<TimeOffer> timeOffer);
    void CheckCurrentTimeOfferClosing(const OfferActionEventArgs& e);
    void SaveCurrentTimeOffer();
    void LoadCurrentTimeOffer();
    bool HasValidTimeOffer() const;
    static bool IsValidTimeOffer(const OfferItem& offer);
    void TryToShowTimerIcon();
    void TimerView_ButtonClick();
    void TimerView_TimerFinished();
    void ScenesManager_LevelStartLoading();
    void ScenesManager_LevelLoaded();

    // ----- set-up -----
    void CreateAdProviders(AnrManager* anrManager, IAdQueue* adQueue, const GDPRData& gdprData);
    void UpdateAdPlacements();
    void ApplyVipStatus(bool force);
    void ReportLastAdProblem();
    void Subscribe();
    ScenesManager* Scenes() const;
    Player* GetPlayer() const;

    bool blockOffers = false;
    std::vector<OfferPopupActionPtr> actions;
    // Actions of a screen already dealt with, kept until the frame's end: the one that reported may
    // still be running its own code.
    std::vector<OfferPopupActionPtr> retiredActions;
    std::unique_ptr<ActionsFactory> actionsFactory;

    Purchases::IPaymentManager* paymentManager = nullptr;
    engine::Ref<Player> player;
    ITagConfigProvider* tagsProvider = nullptr;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<PlayFabManager> playFabManager;
    ITimeProvider* timeProvider = nullptr;
    IAdQueue* adQueue = nullptr;
    engine::Ref<DownloadManager> assetManager;
    engine::Ref<LoadingScreen> loadingScreen;
    const SocialConfig* socialConfig = nullptr;
    FriendsList* friendsList = nullptr;
    GiftsList* giftsList = nullptr;

    std::optional<OfferUIData> currentConfirmUI;
    ScenarioLocation currentLocation = ScenarioLocation::ReturnToLobby;
    std::optional<OfferItem> currentOffer;
    std::optional<OffersQueue> currentOffersQueue;
    std::shared_ptr<TimeOffer> currentTimeOffer;
    std::unique_ptr<Database> database;
    std::int64_t gameBalance = 0;
    std::unique_ptr<OffersProvider> provider;
    std::optional<float> blockInputTime;
    bool inputBlocked = false;
    std::optional<PlayerEntities::AdvancedSubscriptionState> vipStatus;
    engine::RoutineHandle timeOfferRoutine;
    OfferFinishedEventArgs lastFinishOfferEventArgs;
    std::map<std::string, IAdProviderPtr> adProvidersWithoutTimeFilters;
    std::map<std::string, IAdProviderPtr> adProviders;
    bool isInitialized = false;
    OffersMode mode = OffersMode::Full;
    std::shared_ptr<IAdContext> currentAdContext;
    // Bumped whenever a new queue starts, so a routine can tell that a listener started one.
    std::uint64_t queueSerial = 0;
    // Inside EnterToOfferLocation: offers passed over are reported by its answer.
    int enteringLocation = 0;
    // The screen on display came from these bundles (released when it goes).
    std::vector<std::string> heldBundles;
    std::vector<engine::Subscription> subscriptions;
};

// The manager's scene objects (resource "Offers/OffersUI": the offer popup, the input blocker and
// the tray icon) made under its object and wired in; the start scene and tests call it once.
void SetUpOffersManager(OffersManager& manager);
