/*
 * Runs offers one at a time from a queue that the provider builds for a location. SelectNextOffer
 * pops an offer into currentOffer; a coroutine then blocks input, gets the screen from a built-in
 * template or a bundle, and creates the actions. Their result returns through Action_Processed to
 * NextPopupRoutine, which records it, closes the screen and shows a confirm screen, ends the run
 * or moves on. Initialize must come before EnterToOfferLocation, which otherwise refuses. A
 * time-limited offer also lives in currentTimeOffer, which is saved and can be reopened from the
 * timer icon.
 */
#include "monetization/OffersManager.h"

#include <exception>

#include "analytics/AnrManager.h"
#include "analytics/Analytic.h"
#include "backend/ITimeProvider.h"
#include "backend/PlayFabManager.h"
#include "backend/PlayerListenerState.h"
#include "content/CheckAssetBundleAction.h"
#include "content/DownloadManager.h"
#include "content/ResourcesQueue.h"
#include "core/config/ConfigChecks.h"
#include "core/ApplicationManager.h"
#include "core/AudioManager.h"
#include "core/Constants.h"
#include "core/LoadingScreen.h"
#include "core/Logger.h"
#include "core/Persistence.h"
#include "core/ScenesManager.h"
#include "core/config/ITagConfigProvider.h"
#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/ui/UILabel.h"
#include "engine/runtime/TextLimits.h"
#include "engine/storage/TextResources.h"
#include "monetization/Database.h"
#include "monetization/GameLogicAdapter.h"
#include "monetization/OfferPopup.h"
#include "monetization/OffersConfigurationProvider.h"
#include "monetization/TimeOffer.h"
#include "player/Player.h"
#include "services/android/AndroidPlatform.h"
#include "ui/DepthUtility.h"
#include "ui/PopupsManager.h"

namespace {

// A failed bridge call gives an empty locale instead of an exception, so SetTags can still build
// its provider.
std::string DeviceLocale() {
    try {
        return services::AndroidPlatform::Instance().BridgeGetLocale();
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to read the device locale: ") + e.what(), LoggerGroups::OFFERS_MANAGER);
        return {};
    }
}

// A time-out in seconds; one out of range is logged and the built-in one used.
float ReadFloatTag(ITagConfigProvider* tags, const char* tag, float fallback) {
    // A null provider, an absent tag and a read that throws all end in the same fallback, so
    // callers get a usable number without checks of their own.
    if (!tags) return fallback;
    try {
        float value = fallback;
        if (tags->TryGetObjectByTag(tag, value)) return ConfigCheck::DurationOr(tag, value, fallback);
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to read ") + tag + ": " + e.what(), LoggerGroups::OFFERS_MANAGER);
    }
    return fallback;
}

}  // namespace

// One set of hooks for the whole process, created on first use. The hooks are optional and tested
// before each call. createAdProviders has to be set before Initialize, because that is when the ad
// providers are made.
OffersManager::Plugins& OffersManager::GetPlugins() {
    static Plugins plugins;
    return plugins;
}

OffersManager::~OffersManager() = default;

void OffersManager::UniqueAwake() {
    // Templates that are already assigned win; the resource list only fills an empty one.
    if (localPopups.empty()) localPopups = LoadLocalPopups();
    // The backend's listener cleans the database once logged in, through whichever manager is alive.
    PlayerListenerState::CleanUpDatabase = [](std::int32_t minItems, std::int32_t maxItems) {
        OffersManager* offers = Instance();
        return offers ? offers->CleanUp(minItems, maxItems) : std::nullopt;
    };
}

// The current actions are disposed before they are destroyed; the retired ones were disposed in
// DestroyRoutine and are just dropped. The handlers held in subscriptions capture this, so they
// must not outlive the manager.
void OffersManager::OnDestroy() {
    for (auto& action : actions)
        if (action) action->Dispose();
    actions.clear();
    retiredActions.clear();
    subscriptions.clear();
}

// ----- built-in screens -----

std::vector<engine::TemplatePtr> OffersManager::LoadLocalPopups() {
    // A missing resource gives an empty list. After an exception, the templates loaded up to that
    // point are still returned.
    std::vector<engine::TemplatePtr> popups;
    auto text = engine::TextResources::Load(LOCAL_POPUPS_RESOURCE);
    if (!text) return popups;
    try {
        Json list = JsonIO::Parse(*text);
        std::vector<std::string> paths;
        JsonIO::ReadMember(list, "templates", paths);
        for (const std::string& path : paths)
            if (auto popup = engine::Template::Load(path)) popups.push_back(std::move(popup));
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to read the built-in offer screens: ") + e.what(),
                         LoggerGroups::OFFERS_MANAGER);
    }
    return popups;
}

const std::vector<engine::TemplatePtr>& OffersManager::BuiltInLocalPopups() {
    // Read once on first use. An empty result is kept too, so a resource that failed to load is
    // not tried again through this path.
    static const std::vector<engine::TemplatePtr> builtIn = LoadLocalPopups();
    return builtIn;
}

const std::vector<engine::TemplatePtr>& OffersManager::LocalPopups() const {
    return localPopups.empty() ? BuiltInLocalPopups() : localPopups;
}

bool OffersManager::HasLocalPopup(const std::string& name) {
    // Works before a manager exists by falling back to the built-in list. Unlike TryGetLocalPopup,
    // it does not look at the mode.
    const auto& popups = Instance() ? Instance()->LocalPopups() : BuiltInLocalPopups();
    for (const auto& candidate : popups)
        if (candidate && candidate->name() == name) return true;
    return false;
}

bool OffersManager::TryGetLocalPopup(const std::string& name, engine::TemplatePtr& popup) const {
    // Cleared first, so that a false answer leaves the caller with null and not with an earlier
    // template.
    popup = nullptr;
    if (mode == OffersMode::Disabled) return false;
    for (const auto& candidate : LocalPopups()) {
        if (candidate && candidate->name() == name) {
            popup = candidate;
            return true;
        }
    }
    return false;
}

// ----- start-up -----

void OffersManager::Initialize(OffersMode applicationMode, ITagConfigProvider* tagConfigProvider,
                               Purchases::IPaymentManager* paymentManager, Player* player,
                               PopupsManager* popupsManager, PlayFabManager* playFabManager,
                               ITimeProvider* timeProvider, AnrManager* anrManager, IAdQueue* adQueue,
                               DownloadManager* downloadManager, const GDPRData& gdprData,
                               LoadingScreen* loadingScreen, const SocialConfig* socialConfig,
                               FriendsList* friendsList, GiftsList* giftsList) {
    // The collaborators are stored before anything else runs, because Subscribe, SetTags and the
    // later callbacks read them from the members and not from the parameters.
    mode = applicationMode;
    this->paymentManager = paymentManager;
    this->player = player;
    this->popupsManager = popupsManager;
    this->playFabManager = playFabManager;
    this->timeProvider = timeProvider;
    this->adQueue = adQueue;
    assetManager = downloadManager;
    this->loadingScreen = loadingScreen;
    this->socialConfig = socialConfig;
    this->friendsList = friendsList;
    this->giftsList = giftsList;

    // Only mode Full keeps a history; elsewhere the pointer is null unless an earlier call made
    // one, and its users test it. It has to exist before SetTags, which hands it to the provider.
    if (mode == OffersMode::Full) database = std::make_unique<Database>(timeProvider);

    // The cast finds out whether the payment manager is itself a component. If it is not, or if it
    // is null, this manager is passed to the factory instead.
    engine::Component* host = dynamic_cast<engine::Component*>(paymentManager);
    actionsFactory = std::make_unique<ActionsFactory>(
        this,
        ReadFloatTag(tagConfigProvider, "ad_interstitial_max_duration_seconds", DEFAULT_AD_TIME_OUT_SECONDS_INTERSTITIAL),
        ReadFloatTag(tagConfigProvider, "ad_rewarded_max_duration_seconds", DEFAULT_AD_TIME_OUT_SECONDS_REWARDED),
        paymentManager, host ? host : this, player, popupsManager, PurchaseSource::Offer, playFabManager,
        timeProvider, loadingScreen, socialConfig, friendsList, giftsList);
    actions.clear();

    // SetTags comes before CreateAdProviders because the ad placements are read from the provider
    // that SetTags builds.
    Subscribe();
    SetTags(tagConfigProvider);
    // Returns before isInitialized is set, so after a first start in this mode EnterLocation keeps
    // refusing.
    if (mode == OffersMode::Disabled) return;

    CreateAdProviders(anrManager, adQueue, gdprData);
    // Set before the event, so a handler of Initialized can already enter a location.
    // LoadCurrentTimeOffer runs afterwards and leaves the timer icon alone if such a handler
    // opened an offer.
    isInitialized = true;
    Initialized.Invoke();
    LoadCurrentTimeOffer();
    ReportLastAdProblem();
}

void OffersManager::Subscribe() {
    // Drops the subscriptions of an earlier call, so that a repeated Initialize does not handle
    // one event twice, for instance by recording a purchase two times.
    subscriptions.clear();
    if (ApplicationManager* application = ApplicationManager::Instance()) {
        subscriptions.push_back(application->SessionStart.Add([this] { ApplicationManager_SessionStart(); }));
        subscriptions.push_back(application->SessionEnd.Add([this] { ApplicationManager_SessionEnd(); }));
    }
    if (paymentManager) {
        // Both outcomes go to the history: 1 for a purchase that succeeded, 0 for one that failed.
        // The database is tested when the event fires, not when the handler is added.
        subscriptions.push_back(paymentManager->PurchaseSucceeded().Add(
            [this](Purchases::IPaymentManager&, Purchases::PurchaseArgs& e) {
                if (database) database->RecordPurchase(e.ProductId, 1);
            }));
        subscriptions.push_back(paymentManager->PurchaseError().Add(
            [this](Purchases::IPaymentManager&, const Purchases::PurchaseErrorArgs& e) {
                if (database) database->RecordPurchase(e.ProductId, 0);
            }));
    }
    if (ScenesManager* scenes = Scenes()) {
        subscriptions.push_back(scenes->LevelStartLoading.Add([this] { ScenesManager_LevelStartLoading(); }));
        subscriptions.push_back(scenes->LevelLoaded.Add([this] { ScenesManager_LevelLoaded(); }));
    }
    // The icon must be assigned by now, since nothing later adds these two handlers.
    // SetUpOffersManager is what assigns it.
    if (TimerView* icon = timerIcon.Get()) {
        subscriptions.push_back(icon->ButtonClick.Add([this] { TimerView_ButtonClick(); }));
        subscriptions.push_back(icon->TimerFinished.Add([this] { TimerView_TimerFinished(); }));
    }
}

void OffersManager::ApplicationManager_SessionStart() {
    Player* owner = GetPlayer();
    // The record needs the player's current day and launch number, so a session that starts before
    // the player is initialized is not recorded.
    if (!database || !owner || !owner->IsInitialized()) return;
    database->RecordStartSession(owner->Statistic().GetCurrentDay(), owner->Statistic().LaunchNumber());
}

void OffersManager::ApplicationManager_SessionEnd() {
    if (database) database->RecordEndSession();
}

void OffersManager::SetTags(ITagConfigProvider* tags) {
    // Stored even when the rest is left out, because CreateAdProviders passes it on to the plugin.
    // The method can be called again later to switch to another configuration.
    tagsProvider = tags;
    if (mode == OffersMode::Disabled || !tags) return;
    Player* owner = GetPlayer();
    // Null until the player is initialized. The state belongs to the player's statistics and is
    // shared with the provider.
    std::shared_ptr<SmartOfferState> smartOfferState =
        owner && owner->IsInitialized() ? owner->Statistic().SmartOfferState() : nullptr;
    // A new configuration gets a new provider. OffersConfigurationProvider keeps a reference to
    // the tags and the provider gets a raw database pointer, so both have to outlive it.
    provider = std::make_unique<OffersProvider>(std::make_shared<OffersConfigurationProvider>(*tags, mode),
                                                database.get(), DeviceLocale(), this, timeProvider, smartOfferState,
                                                mode, paymentManager, owner);
    // A freshly built provider knows nothing of the status marked on the one before it, so the
    // remembered status is marked again.
    if (vipStatus) ApplyVipStatus(true);
    if (actionsFactory) {
        actionsFactory->SetAdInterstitialTimeOutSeconds(
            ReadFloatTag(tags, "ad_interstitial_max_duration_seconds", DEFAULT_AD_TIME_OUT_SECONDS_INTERSTITIAL));
        actionsFactory->SetAdRewardedTimeOutSeconds(
            ReadFloatTag(tags, "ad_rewarded_max_duration_seconds", DEFAULT_AD_TIME_OUT_SECONDS_REWARDED));
    }
    blockInputAdTimeOut = ReadFloatTag(tags, "ad_block_input_timeout_seconds", DEFAULT_BLOCK_INPUT_AD_TIME_OUT);
    // On the first start the map is still empty and CreateAdProviders passes the placements
    // itself. Later calls find the providers running and only replace their placements.
    if (!adProviders.empty()) UpdateAdPlacements();
}

void OffersManager::CreateAdProviders(AnrManager* anrManager, IAdQueue* adQueue, const GDPRData& gdprData) {
    const auto& make = GetPlugins().createAdProviders;
    if (!make) return;
    for (AdProviderEntry& entry : make(*this, anrManager, adQueue, tagsProvider)) {
        if (!entry.provider) continue;
        // Both maps use the provider's name as key. TryGetAdProvider looks only in adProviders, so
        // where an entry has a time-filtered variant, that variant decides whether an ad can be
        // shown.
        adProvidersWithoutTimeFilters[entry.name] = entry.provider;
        adProviders[entry.name] = entry.withTimeFilter ? entry.withTimeFilter : entry.provider;
    }
    Player* owner = GetPlayer();
    bool doNotSell = owner && owner->IsInitialized() && owner->PersonalData().DoNotSellMyPersonalInformation();
    auto placements = provider ? provider->GetAdPlacementsByProviders() : std::nullopt;
    for (auto& [name, adProvider] : adProviders) {
        if (!placements) break;
        auto found = placements->find(name);
        if (found == placements->end()) continue;
        // Each provider is guarded by itself, so one that throws does not keep the following ones
        // from starting. A provider without placements is passed over and not initialized here.
        try {
            adProvider->Initialize(found->second, gdprData, doNotSell);
        } catch (const std::exception& e) {
            Logger::LogErrorFormat("Failed to initialize ad Provider {0} error {1}", LoggerGroups::AD_PLUGINS,
                                   {name, std::string(e.what())});
        }
    }
}

void OffersManager::UpdateAdPlacements() {
    if (!provider) return;
    auto placements = provider->GetAdPlacementsByProviders();
    for (auto& [name, adProvider] : adProviders) {
        // A provider that has no placements in the new configuration is still called, with null,
        // so it hears of the change as well.
        const std::vector<PlacementData>* list = nullptr;
        if (placements)
            if (auto found = placements->find(name); found != placements->end()) list = &found->second;
        adProvider->UpdatePlacements(list);
    }
}

void OffersManager::ReportLastAdProblem() {
    const Plugins& plugins = GetPlugins();
    if (!plugins.getLastAdInfoWithProblem) return;
    std::optional<AdInfo> info = plugins.getLastAdInfoWithProblem();
    if (!info) return;
    Analytic::SendEvent("ad_problem_adv", {{"provider", info->Provider},
                                           {"placement", info->Placement},
                                           {"ad_type", info->AdType},
                                           {"adapter", info->Adapter},
                                           {"response_id", info->ResponseId}});
    // Removed after the event has been sent, so that the next start does not report the same
    // problem again.
    if (plugins.removeLastAdState) plugins.removeLastAdState();
}

// ----- asking for offers -----

bool OffersManager::EnterToOfferLocation(ScenarioLocation location, const Json* rewardContext) {
    return EnterLocation(location, nullptr, rewardContext, false);
}

bool OffersManager::EnterToOfferLocationInSeparateScene(ScenarioLocation location, std::shared_ptr<IAdContext> context,
                                                        const Json* rewardContext) {
    return EnterLocation(location, std::move(context), rewardContext, true);
}

bool OffersManager::EnterLocation(ScenarioLocation location, std::shared_ptr<IAdContext> context,
                                  const Json* rewardContext, bool interstitialInSeparateScene) {
    // A block leaves the queue as it is. The next test, by contrast, drops the offers that wait
    // behind an open one; the open offer itself stays, because currentOffer is not touched.
    if (blockOffers) return false;
    if (!isInitialized || IsOfferShowing()) {
        currentOffersQueue.reset();
        return false;
    }
    try {
        currentOffersQueue = provider ? provider->GetLocationScenario(location) : std::nullopt;
        if (!currentOffersQueue || currentOffersQueue->empty()) {
            currentOffersQueue.reset();
            return false;
        }
        // Marks a new run. SuccessRoutine and PurchaseSuccessfulRoutine compare this number to see
        // whether a handler started another run while they were ending theirs.
        ++queueSerial;
        currentAdContext = std::move(context);
        // Without a reward context a null value is set, which clears the one left by an earlier
        // entry.
        actionsFactory->SetRewardContext(rewardContext ? *rewardContext : Json());
        actionsFactory->SetInterstitialInSeparateScene(interstitialInSeparateScene);
        currentLocation = location;
        if (TimerView* icon = timerIcon.Get(); icon && icon->IsShown()) icon->Hide();
        return SelectFirstOffer();
    } catch (const std::exception& e) {
        Logger::LogError("FAILURE: EnterToOfferLocation " + ToString(location) + " error: " + e.what(),
                         LoggerGroups::OFFERS_MANAGER);
        Analytic::SendError("offer_error_" + ToString(location), std::current_exception());
        // Goes on with whatever the queue still holds. When it holds nothing, SelectNextOffer
        // clears the state and the answer is false.
        return SelectFirstOffer();
    }
}

bool OffersManager::SelectFirstOffer() {
    // Offers passed over before this call returns are told by its answer, not by OfferFinished: the
    // caller has not started waiting yet.
    ++enteringLocation;
    SelectNextOffer();
    --enteringLocation;
    // Asked anew because SelectNextOffer returns true as soon as it has popped an offer, even if
    // that offer was then skipped and the queue ran dry.
    return IsOfferShowing();
}

bool OffersManager::CanShowOffer(ScenarioLocation location) {
    std::optional<OfferItem> offer;
    return CanShowOffer(location, offer);
}

// Builds a queue just for the question and gives away its first offer. The running state is not
// changed, and a later EnterLocation asks the provider again, so its first offer may be a
// different one.
bool OffersManager::CanShowOffer(ScenarioLocation location, std::optional<OfferItem>& offer) {
    offer.reset();
    if (blockOffers || !isInitialized || !provider || IsOfferShowing()) return false;
    std::optional<OffersQueue> queue = provider->GetLocationScenario(location);
    if (!queue || queue->empty()) return false;
    offer = std::move(queue->front());
    return true;
}

// The queue alone is not enough: a queue of one offer is empty as soon as that offer is popped,
// and from then on currentOffer keeps the answer true until its run ends.
bool OffersManager::IsOfferShowing() const {
    return (currentOffersQueue && !currentOffersQueue->empty()) || currentOffer || currentConfirmUI;
}

bool OffersManager::IsOffersQueueEmpty() const { return !currentOffersQueue || currentOffersQueue->empty(); }

// The pointer leads into the provider, so it must not be kept across SetTags, which replaces the
// provider.
const OffersConfig* OffersManager::OffersConfig() const { return provider ? &provider->OffersConfig : nullptr; }

// ----- the queue, offer by offer -----

bool OffersManager::SelectNextOffer() {
    // The offer leaves the queue before it starts. StartCurrentOffer may skip it and thereby call
    // this method again, and that call has to find the next offer; with two unusable offers, the
    // nested calls end at the empty queue.
    if (currentOffersQueue && !currentOffersQueue->empty()) {
        currentOffer = std::move(currentOffersQueue->front());
        currentOffersQueue->pop_front();
        if (actionsFactory) actionsFactory->SetOfferName(currentOffer->Id);
        StartCurrentOffer();
        return true;
    }
    // Nothing is left: the state is cleared first, then sound, time scale and timer icon come
    // back. EnterLocation and handlers of later events now find the manager free.
    currentOffersQueue.reset();
    currentConfirmUI.reset();
    currentOffer.reset();
    AudioManager::ResumeSound();
    LiftInputBlock();
    TryToShowTimerIcon();
    if (const auto& remove = GetPlugins().removeLastAdState) remove();
    return false;
}

void OffersManager::StartCurrentOffer() {
    // Showing an offer needs coroutines on this object, so an inactive manager passes the offer
    // over rather than leave currentOffer set with nobody to finish it.
    if (!gameObject().activeInHierarchy()) {
        Logger::LogError("The offers manager is inactive; offer " + engine::Excerpt(currentOffer->Id) + " skipped",
                         LoggerGroups::OFFERS_MANAGER);
        SkipCurrentOffer();
        return;
    }
    if (currentOffer->Data.time > 0)
        StartCoroutine(ShowTimeOffer(CreateTimeOffer(*currentOffer)));
    else
        StartCoroutine(ShowOffer());
}

engine::Routine OffersManager::ShowOffer() {
    // Taken before the screen opens, so OnOfferDisplay reports the balance the player had when the
    // offer appeared, not the one after a purchase or reward.
    gameBalance = GameLogicAdapter::GameBalance();
    const OfferItem& offer = *currentOffer;
    IAdProvider* adProvider = nullptr;
    std::string network;
    std::string placement;
    if (offer.CategoryType == OfferCategory::ad) {
        if (TryGetAdProvider(offer, adProvider, network, placement)) {
            actionsFactory->SetAdProvider(adProvider, network, placement);
            // An ad offer blocks input only for a limited time, which Update counts down. If no ad
            // is ready, there is no block and the screen is still opened.
            BlockInput(blockInputAdTimeOut);
        }
    } else {
        if (offer.CategoryType == OfferCategory::monetization) {
            actionsFactory->SetProducts(offer.Products, offer.ProductExpirationTime);
            // A monetization offer may carry ad data besides its products. Without that data
            // TryGetAdProvider is false and only the products are set.
            if (TryGetAdProvider(offer, adProvider, network, placement))
                actionsFactory->SetAdProvider(adProvider, network, placement);
        }
        // No limit here: the block stays until LiftInputBlock is called.
        BlockInput(std::nullopt);
    }
    co_await ShowOfferUI(currentOffer->CurrentUIData());
}

engine::Routine OffersManager::ShowOfferUI(const OfferUIData* screen) {
    // A copy: the screen's description outlives waits for its bundle.
    std::optional<OfferUIData> copy;
    if (screen) copy = *screen;
    const OfferUIData* offerUI = copy ? &*copy : nullptr;
    if (!offerUI) {
        Logger::LogError("Failed to find a screen of offer " + engine::Excerpt(currentOffer ? currentOffer->Id : ""),
                         LoggerGroups::OFFERS_PROVIDER);
        SkipCurrentOffer();
        co_return;
    }
    // An offer without a screen source still gets its actions, just with a null view, so they have
    // no elements to bind.
    if (!offerUI->prefabData) {
        CreateActions(nullptr, *offerUI);
        co_return;
    }
    const PrefabData prefab = *offerUI->prefabData;
    if (!prefab.HasBundle()) {
        engine::TemplatePtr screen;
        if (!TryGetLocalPopup(prefab.prefabName, screen)) {
            Logger::LogErrorFormat("Failed to find local popup {0}", LoggerGroups::OFFERS_PROVIDER,
                                   {engine::Excerpt(prefab.prefabName)});
            SkipCurrentOffer();
            co_return;
        }
        ShowTemplate(screen, *offerUI);
        co_return;
    }
    // A routine returns no value, so LoadScreenFromBundle writes its results through these two
    // holders. Shared ownership keeps them valid for whichever routine ends last.
    auto loaded = std::make_shared<engine::TemplatePtr>();
    auto error = std::make_shared<std::string>();
    co_await LoadScreenFromBundle(prefab, loaded, error);
    if (!error->empty() || !*loaded) {
        Logger::LogError("Failed to load offer " + engine::Excerpt(prefab.assetBundleUrl) + " with error " +
                             engine::Excerpt(error->empty() ? std::string("no template") : *error),
                         LoggerGroups::OFFERS_PROVIDER);
        // The address is not in heldBundles yet, so SkipCurrentOffer would not release it; it has
        // to be done here.
        ReleaseScreenBundle(prefab.assetBundleUrl);
        SkipCurrentOffer();
        co_return;
    }
    // From here on the list owns the reference, and DestroyRoutine or SkipCurrentOffer gives it
    // back.
    heldBundles.push_back(prefab.assetBundleUrl);
    ShowTemplate(*loaded, *offerUI);
}

void OffersManager::ShowTemplate(const engine::TemplatePtr& screen, const OfferUIData& offerUI) {
    OfferPopup* popup = popupTemplate.Get();
    // Without a popup object the screen goes directly below the manager and is shown without the
    // popup's animations.
    engine::GameObject* parent = popup ? &popup->gameObject() : &gameObject();
    engine::GameObject* view = engine::Instantiate(screen, parent, engine::Placement::Keep);
    if (!view) {
        // A bundle used for this screen is already listed in heldBundles, so skipping releases it
        // too.
        SkipCurrentOffer();
        return;
    }
    view->SetLayerRecursively(parent->layer());
    // The view, its animation components and the animation names are handed over before Show is
    // called, so the popup has them when it starts to show.
    if (popup) {
        popup->SetView(view);
        popup->SetAnimatedComponent(view->GetComponentInChildren<engine::Animation>(true));
        popup->SetAnimatorComponent(view->GetComponentInChildren<engine::Animator>(true));
        popup->hideAnimationName = offerUI.hideAnimationName;
        popup->showAnimationName = offerUI.showAnimationName;
    }
    DepthUtility::SetDepth(view, offersDepth, 2, true, false);
    if (popup) popup->Show();
    CreateActions(view, offerUI);
}

void OffersManager::CreateActions(engine::GameObject* view, const OfferUIData& offerUI) {
    try {
        actions = actionsFactory->CreateActions(view, offerUI, nullptr, -1);
    } catch (const std::exception& e) {
        // A malformed action context: the screen cannot work, so the offer is passed over.
        Logger::LogError("FAILURE: CreateActions of offer " + engine::Excerpt(currentOffer ? currentOffer->Id : "") +
                             " error: " + e.what(),
                         LoggerGroups::OFFERS_MANAGER);
        Analytic::SendError("offers_error_CreateActions", std::current_exception());
        actions.clear();
        // Closing the screen can take several frames, so it runs as a routine of its own. The
        // manager is passed as a parameter and not captured, because the captures of a coroutine
        // lambda live in the lambda object, which is gone after this statement, while parameters
        // are kept in the coroutine's frame.
        StartCoroutine([](OffersManager* self) -> engine::Routine {
            co_await self->DestroyRoutine();
            self->SkipCurrentOffer();
        }(this));
        return;
    }
    // Subscribes to each action before the first Show, so a result reported during Show is not
    // missed. The owner token, this, is what DestroyRoutine later uses to remove the handler.
    for (auto& action : actions)
        action->Processed.AddToken(
            [this](OfferPopupAction&, const OfferActionEventArgs& e) { Action_Processed(e); }, this);
    for (auto& action : actions) action->Show();
}

void OffersManager::SkipCurrentOffer() {
    // The offer's own routines end here; the queue goes on with the next offer.
    StopAllCoroutines();
    // Copied because SelectNextOffer below can lead to a nested skip, whose OfferFinished handlers
    // may enter another location and change currentLocation.
    ScenarioLocation location = currentLocation;
    currentConfirmUI.reset();
    for (const std::string& url : heldBundles) ReleaseScreenBundle(url);
    heldBundles.clear();
    // The view is destroyed at once, without the hide animation that DestroyRoutine waits for.
    if (OfferPopup* popup = popupTemplate.Get(); popup && popup->View()) {
        engine::Destroy(popup->View());
        popup->SetView(nullptr);
    }
    // The next offer is started before the event is raised, so handlers can see through
    // IsOfferShowing whether the run goes on. If that offer is skipped as well, its event comes
    // first.
    SelectNextOffer();
    if (enteringLocation == 0) RaiseOfferFinished({location, false, nullptr});
}

void OffersManager::Action_Processed(const OfferActionEventArgs& e) {
    if (!gameObject().activeInHierarchy()) return;
    // The routine takes the result by value, so it stays valid across waits after the event's own
    // argument is gone.
    StartCoroutine(NextPopupRoutine(e));
}

engine::Routine OffersManager::NextPopupRoutine(OfferActionEventArgs e) {
    // This result belongs to the confirm screen. The offer's own result was recorded before that
    // screen opened and is kept in lastFinishOfferEventArgs, which SuccessRoutine raises now.
    if (currentConfirmUI) {
        co_await SuccessRoutine();
        co_return;
    }
    // Recording and keeping the result come before anything is torn down, because both need the
    // current offer and location, and the branches below clear or replace the offer.
    OnOfferDisplay(e);
    lastFinishOfferEventArgs = {currentLocation, e.Successful(), e.Reward};
    co_await DestroyRoutine();
    // Has to run while currentOffer is still set, since it compares that offer with the
    // time-limited one.
    CheckCurrentTimeOfferClosing(e);
    // Successful needs UserAction 1 and Converted 1. With "don't show again" on, UserAction is 2,
    // so even a converted result takes the unsuccessful path below.
    if (e.Successful()) {
        // The confirm screen is for ad results that bring a reward. The reward is given to the
        // factory before the screen's actions are created from it.
        if (currentOffer && currentOffer->HasConfirmPopup() && !e.AdType.empty() && !e.Reward.is_null()) {
            actionsFactory->SetReward(e.Reward);
            currentConfirmUI = *currentOffer->ConfirmPopup();
            co_await ShowOfferUI(&*currentConfirmUI);
            co_return;
        }
        if (currentOffer && currentOffer->HasPurchaseSuccessfulPopup()) {
            co_await PurchaseSuccessfulRoutine(e);
            co_return;
        }
        co_await SuccessRoutine();
        co_return;
    }
    // Skipping an ad ends the whole run, although the result is not a success: the remaining
    // offers are dropped and OfferFinished carries the unsuccessful result.
    if (e.UserSkipAd) {
        co_await SuccessRoutine();
        co_return;
    }
    // Copied because the member can be overwritten by a result of the offer that SelectNextOffer
    // starts. The event is raised after that start, so handlers find IsOfferShowing true while the
    // queue goes on.
    OfferFinishedEventArgs finished = lastFinishOfferEventArgs;
    SelectNextOffer();
    if (!e.AdType.empty()) RestoreAdContext();
    RaiseOfferFinished(finished);
}

engine::Routine OffersManager::DestroyRoutine() {
    // The handler is removed before Dispose, so a closing action cannot report again. The actions
    // are moved aside rather than destroyed, because this may run inside an action's own Processed
    // event; Update frees them later.
    for (auto& action : actions) {
        action->Processed.RemoveOwner(this);
        action->Dispose();
        retiredActions.push_back(std::move(action));
    }
    actions.clear();
    OfferPopup* popup = popupTemplate.Get();
    if (popup && popup->View()) {
        popup->Hide();
        // The popup closes a screen whose hide never ends itself; this is the last guard.
        double until = engine::Time::unscaledTime() + popup->hideTimeOutSeconds + 1.0;
        // Measured in unscaled time, because BlockInput sets the time scale to 0 and scaled time
        // would stand still. With a hide time-out of 2 seconds the wait gives up after 3. The
        // popup is fetched again after each frame, since it may be destroyed meanwhile.
        while (popup && popup->IsShowing() && engine::Time::unscaledTime() < until) {
            co_await engine::NextFrame{};
            popup = popupTemplate.Get();
        }
        if (popup && popup->View()) {
            engine::Destroy(popup->View());
            popup->SetView(nullptr);
        }
    }
    // The bundles are released only after the view made from them has been destroyed.
    for (const std::string& url : heldBundles) ReleaseScreenBundle(url);
    heldBundles.clear();
    if (timeOfferRoutine) {
        StopCoroutine(timeOfferRoutine);
        timeOfferRoutine = {};
    }
}

engine::Routine OffersManager::SuccessRoutine() {
    // After NextPopupRoutine has closed the screen this finds nothing left to do. For a confirm
    // screen it does the actual closing.
    co_await DestroyRoutine();
    // The number is read before the event, and the state is cleared first so that a handler may
    // enter a new location. If it does, the number goes from, say, 4 to 5, the comparison fails,
    // and the new run keeps its input block.
    std::uint64_t serial = queueSerial;
    currentOffersQueue.reset();
    currentConfirmUI.reset();
    currentOffer.reset();
    RestoreAdContext();
    RaiseOfferFinished(lastFinishOfferEventArgs);
    if (serial == queueSerial) EndOffersIfIdle();
}

engine::Routine OffersManager::PurchaseSuccessfulRoutine(OfferActionEventArgs e) {
    co_await DestroyRoutine();
    std::uint64_t serial = queueSerial;
    currentOffersQueue.reset();
    currentConfirmUI.reset();
    currentOffer.reset();
    RaiseOfferFinished(lastFinishOfferEventArgs);
    if (serial == queueSerial) EndOffersIfIdle();
    // Shown last, after the run has ended and its listeners have been told. Without a product in
    // the result the price is passed as empty text.
    if (const auto& show = GetPlugins().showPurchaseSuccessfulPopup)
        show(e.Reward, e.Product ? e.Product->Price : std::string(), e.Context);
}

void OffersManager::EndOffersIfIdle() {
    // Asked again because a handler may have opened an offer; its time scale and hidden icon must
    // then stay as they are.
    if (IsOfferShowing()) return;
    AudioManager::ResumeSound();
    LiftInputBlock();
    TryToShowTimerIcon();
}

void OffersManager::RestoreAdContext() {
    // The pointer is moved out before the call, which leaves the member null, so a context is
    // restored at most once however many routines get here.
    if (auto context = std::move(currentAdContext)) context->Restore();
}

void OffersManager::RaiseOfferFinished(const OfferFinishedEventArgs& e) {
    // A listener's exception is logged here and does not reach the routine that raised the event,
    // which still has to finish its clean-up. Rethrowing is how the message is read from the
    // exception pointer.
    OfferFinished.InvokeIsolated(
        [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                Logger::LogError(std::string("Error in OfferFinished handler: ") + failure.what(),
                                 LoggerGroups::OFFERS_MANAGER);
            } catch (...) {
                Logger::LogError("Error in OfferFinished handler", LoggerGroups::OFFERS_MANAGER);
            }
        },
        *this, e);
}

void OffersManager::OnOfferDisplay(const OfferActionEventArgs& e) {
    if (!currentOffer || !provider) return;
    const OfferItem& offer = *currentOffer;
    std::optional<OfferProduct> product = e.Product;
    // An offer with exactly one product is reported with it even if the player just closed the
    // screen. With two or more products and none named by the action, it stays open which was
    // meant, and the ad fields are sent instead.
    if (!product && offer.Products.size() == 1) product = offer.Products.front();
    provider->OnOfferDisplay(offer, currentLocation, product ? &*product : nullptr, gameBalance, e.UserAction,
                             e.Converted);
    AnalyticParameters parameters = {{"item_id", offer.Id},
                                     {"sequence", offer.Sequence},
                                     {"item_category", offer.Category},
                                     {"location", ToString(currentLocation)},
                                     {"user_action", static_cast<std::int64_t>(e.UserAction)},
                                     {"converted", static_cast<std::int64_t>(e.Converted)}};
    if (product) {
        parameters.emplace_back("product", product->Price);
        if (!product->State.empty()) parameters.emplace_back("state", product->State);
        if (!product->Layout.empty()) parameters.emplace_back("layout", product->Layout);
    } else {
        parameters.emplace_back("ad_provider", e.AdProvider);
        parameters.emplace_back("ad_placement", e.AdPlacement);
        parameters.emplace_back("ad_type", e.AdType);
        parameters.emplace_back("ad_response_id", e.AdResponseId);
    }
    Analytic::SendEvent("present_offer", parameters);
}

// ----- readiness -----

bool OffersManager::IsOfferValidToShow(const OfferItem& offer) {
    // Only one offer can wait behind the timer icon. While offer A still has time left there,
    // another offer of that kind, B, is refused, but A itself may be shown again.
    if (IsValidTimeOffer(offer) && HasValidTimeOffer() && currentTimeOffer->Id() != offer.Id) return false;
    if (!IsOfferAssetBundlePreloaded(offer)) return false;
    switch (offer.CategoryType) {
        case OfferCategory::monetization:
            return paymentManager && paymentManager->IsInitialized();
        case OfferCategory::ad: {
            // The out values are not used; the call only tells whether some provider can show this
            // offer's ad now.
            IAdProvider* adProvider = nullptr;
            std::string network;
            std::string placement;
            return offer.AdData().has_value() && TryGetAdProvider(offer, adProvider, network, placement);
        }
        case OfferCategory::social:
            return true;
    }
    return false;
}

// A screen that needs no source counts as available. One from a bundle counts only when its bundle
// needs no more preloading, so the player does not wait for a download.
bool OffersManager::IsScreenAvailable(const OfferUIData* screen) {
    if (!screen || !screen->prefabData) return true;
    const PrefabData& prefab = *screen->prefabData;
    if (!prefab.HasBundle()) {
        engine::TemplatePtr found;
        return TryGetLocalPopup(prefab.prefabName, found);
    }
    return !IsNeedToPreloadAssetBundle(prefab.assetBundleUrl);
}

bool OffersManager::IsOfferAssetBundlePreloaded(const OfferItem& offer) {
    // A missing confirm screen rules the offer out beforehand, because it would otherwise fail
    // only after the player had earned the reward.
    if (offer.ConfirmPopup() && !IsScreenAvailable(&*offer.ConfirmPopup())) return false;
    // With a layout chosen, just that screen has to be ready. Without one, a single unavailable
    // screen is enough to refuse the offer.
    if (!offer.Layout().empty()) return IsScreenAvailable(offer.CurrentUIData());
    for (const auto& [key, screen] : offer.Data.ui_data)
        if (!IsScreenAvailable(&screen)) return false;
    return true;
}

bool OffersManager::TryGetAdProvider(const OfferItem& offer, IAdProvider*& adProvider, std::string& network,
                                     std::string& placement) {
    adProvider = nullptr;
    if (!offer.AdData() || !provider) return false;
    // The order of the list is the priority: the first provider that can show the ad wins. Entries
    // with an unknown provider or an unresolvable placement are passed over, and network and
    // placement are written only on success.
    for (const AdProviderAndPlacementData& entry : offer.AdData()->adProviders) {
        auto found = adProviders.find(entry.provider);
        if (found == adProviders.end() || !found->second) continue;
        std::string name;
        try {
            name = provider->GetPlacementByData(entry);
        } catch (const std::exception&) {
            continue;
        }
        if (!CanShowAd(*found->second, offer.AdData()->adType, name)) continue;
        adProvider = found->second.get();
        network = entry.provider;
        placement = name;
        return true;
    }
    return false;
}

bool OffersManager::CanShowAd(IAdProvider& adProvider, const std::string& adType, const std::string& placement) {
    if (adType == Constants::AdTypes::INTERSTITIAL) return CanShowInterstitial(adProvider, placement);
    if (adType == Constants::AdTypes::REWARDED_VIDEO) return adProvider.CanShowRewarded(placement);
    return false;
}

bool OffersManager::CanShowInterstitial(IAdProvider& adProvider, const std::string& placement) {
    Player* owner = GetPlayer();
    // Players who have bought something or are in the VIP club get no interstitials. Rewarded
    // videos do not pass through this test. While the player is not initialized, the ad provider
    // alone decides.
    if (owner && owner->IsInitialized() && (owner->Statistic().PurchaseCount() > 0 || owner->InVIPClub()))
        return false;
    return adProvider.CanShowInterstitial(placement);
}

// ----- input and time -----

void OffersManager::BlockInput(std::optional<float> timeLimit) {
    // Shows the wait icon and stops scaled time. A null limit means that only an explicit
    // LiftInputBlock ends the block, since Update counts nothing down.
    if (engine::GameObject* icon = waitIcon.Get()) icon->SetActive(true);
    engine::Time::SetTimeScale(0);
    blockInputTime = timeLimit;
    inputBlocked = true;
}

void OffersManager::LiftInputBlock() {
    if (engine::GameObject* icon = waitIcon.Get()) icon->SetActive(false);
    blockInputTime.reset();
    // The scale is put back only if BlockInput had changed it. This method also runs at the end of
    // runs whose block was lifted earlier, and must not override a scale set elsewhere.
    if (inputBlocked) engine::Time::SetTimeScale(1);
    inputBlocked = false;
}

void OffersManager::Update() {
    // A frame update runs outside the actions' own events, so the objects can be destroyed here
    // without pulling one away from under its own call.
    retiredActions.clear();
    // The countdown uses unscaled time because the block itself stops scaled time; otherwise the
    // limit would never be reached. Lifting resets the limit, so it happens once.
    if (!blockInputTime) return;
    *blockInputTime -= engine::Time::unscaledDeltaTime();
    if (*blockInputTime <= 0) LiftInputBlock();
}

// ----- ads, VIP, history -----

void OffersManager::UpdateConsent(const GDPRData& gdprData, bool canSellPersonalInformation) {
    // Reaches only the providers that exist now; a call before CreateAdProviders has nothing to
    // update.
    for (auto& [name, adProvider] : adProviders)
        if (adProvider) adProvider->UpdateConsent(gdprData, canSellPersonalInformation);
}

void OffersManager::BlockAd(bool value) {
    for (auto& [name, adProvider] : adProviders)
        if (adProvider) adProvider->SetAdBlocked(value);
    if (adQueue) adQueue->SetIsAdBlocked(value);
}

void OffersManager::SetVipStatus(PlayerEntities::AdvancedSubscriptionState value, bool force) {
    if (mode == OffersMode::Disabled) return;
    // An unchanged status is not marked again unless the caller forces it.
    if (!force && vipStatus == value) return;
    // Remembered before it is applied, so a status that arrives while there is no provider is not
    // lost: SetTags applies it once it has built one.
    vipStatus = value;
    ApplyVipStatus(force);
}

void OffersManager::ApplyVipStatus(bool) {
    if (!provider) {
        Logger::LogError("Failed to SetVipStatus provider is null", LoggerGroups::OFFERS_MANAGER);
        return;
    }
    if (vipStatus) provider->MarkSubscription(static_cast<std::int32_t>(*vipStatus));
}

std::optional<std::string> OffersManager::GetCurrentSmartOffersLayout() const {
    return provider ? provider->GetCurrentSmartOffersLayout() : std::nullopt;
}

// Returns -1 when there is no database, which is the case before Initialize and when it started in
// a mode other than Full.
std::int32_t OffersManager::GetDaysFromLastActivity() { return database ? database->GetDaysFromLastActivity() : -1; }

std::optional<DatabaseStatistic> OffersManager::CleanUp(std::int32_t minItemsToCleanUp,
                                                        std::int32_t maxItemsAfterCleanUp) {
    return database ? database->CleanUp(minItemsToCleanUp, maxItemsAfterCleanUp) : std::nullopt;
}

// ----- time-limited offers -----

std::shared_ptr<TimeOffer> OffersManager::CreateTimeOffer(const OfferItem& item) {
    // The same offer keeps its running object, so showing it again does not restart its time; only
    // its data is refreshed. Another id gets a new object.
    if (currentTimeOffer && currentTimeOffer->Id() == item.Id) {
        currentTimeOffer->SetOffer(item);
        return currentTimeOffer;
    }
    return std::make_shared<TimeOffer>(item);
}

engine::Routine OffersManager::ShowTimeOffer(std::shared_ptr<TimeOffer> timeOffer) {
    currentTimeOffer = timeOffer;
    // Set here as well, because an offer opened from the timer icon does not come through
    // SelectNextOffer.
    currentOffer = timeOffer->Offer();
    co_await ShowOffer();
    // The time starts once the screen is up, so waiting for a bundle does not use it up. An offer
    // reopened from the icon has already started and keeps its remaining time.
    if (!timeOffer->Started) timeOffer->StartTimer();
    SaveCurrentTimeOffer();
    // The handle is kept so that DestroyRoutine can stop the countdown together with the screen.
    timeOfferRoutine = StartCoroutine(UpdateTimer(timeOffer));
}

engine::Routine OffersManager::UpdateTimer(std::shared_ptr<TimeOffer> timeOffer) {
    // Without actions there is no way to find the screen's elements and nobody to tell about the
    // time-out.
    if (actions.empty()) co_return;
    const TimerData* timer = timeOffer->TimerData();
    if (!timer) co_return;
    OfferPopupAction& first = *actions.front();
    // Held as references that can be tested, because the routine waits between frames and the
    // screen's objects may be gone when it continues.
    engine::Ref<engine::GameObject> ordinary = first.GetObjectById(timer->ordinaryBlockId);
    engine::Ref<engine::GameObject> clock = first.GetObjectById(timer->clockBlockId);
    engine::Ref<engine::GameObject> timeIsUp = first.GetObjectById(timer->clockBlockTimeIsUpId);
    engine::GameObject* labelObject = first.GetObjectById(timer->timeLabelId);
    engine::Ref<engine::UILabel> label = labelObject ? labelObject->GetComponentInChildren<engine::UILabel>(true) : nullptr;
    if (ordinary) {
        ordinary->SetActive(false);
        if (clock) clock->SetActive(true);
    }
    FormatUtility::TimeFormat format = timer->fullFormat ? FormatUtility::TimeFormat::HMS : timeOffer->Format();
    std::optional<std::int64_t> shown;
    while (true) {
        std::int64_t left = timeOffer->TimeLeft();
        // The loop runs each frame, but the label is rewritten only when the remaining time has
        // changed: many frames with 59 left cause one SetText. The empty optional makes the first
        // pass write too.
        if (!shown || *shown != left) {
            if (label) label->SetText(timeOffer->TimeLeftString(format));
            shown = left;
        }
        if (left <= 0) {
            if (timeIsUp) {
                if (clock) clock->SetActive(false);
                timeIsUp->SetActive(true);
            }
            // Each action is told once, as the routine ends right after. The screen stays open;
            // closing it is left to the actions' results.
            for (auto& action : actions) action->TimeOut();
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

void OffersManager::CheckCurrentTimeOfferClosing(const OfferActionEventArgs& e) {
    // An ordinary offer that closes while another one waits behind the icon must not remove that
    // one.
    if (!currentTimeOffer || !currentOffer || !currentOffer->Equals(currentTimeOffer->Offer())) return;
    // The offer is forgotten when it succeeded, cannot go to the icon or has no time left.
    // Otherwise it stays in currentTimeOffer, where TryToShowTimerIcon finds it.
    if (e.Successful() || !currentTimeOffer->IsSupportTray() || currentTimeOffer->TimeLeft() == 0) {
        currentTimeOffer.reset();
        SaveCurrentTimeOffer();
    }
}

// Judges an offer by its configuration alone; HasValidTimeOffer looks at the running one and its
// remaining time.
bool OffersManager::IsValidTimeOffer(const OfferItem& offer) {
    if (offer.Data.time <= 0) return false;
    const OfferUIData* screen = offer.CurrentUIData();
    return screen && screen->timerData && screen->timerData->supportTray;
}

bool OffersManager::HasValidTimeOffer() const {
    return currentTimeOffer && currentTimeOffer->TimeLeft() > 0 && currentTimeOffer->IsSupportTray();
}

void OffersManager::SaveCurrentTimeOffer() {
    // When no offer qualifies, empty text overwrites the old record, so an offer that was bought
    // or ran out does not return at the next start.
    PersistenceManager::SetString(TIME_OFFER_KEY, HasValidTimeOffer() ? JSONDataSerializer::ToJson(*currentTimeOffer)
                                                                      : std::string());
    try {
        PersistenceManager::Save();
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Failed to save the time-limited offer: ") + e.what(), LoggerGroups::OFFERS_MANAGER);
    }
}

void OffersManager::LoadCurrentTimeOffer() {
    std::string text = PersistenceManager::GetString(TIME_OFFER_KEY, "");
    if (text.empty()) return;
    std::shared_ptr<TimeOffer> loaded;
    try {
        // Tested before parsing; text nested too deep is treated like a missing record.
        if (engine::JsonNestsTooDeep(text)) return;
        Json json = JsonIO::Parse(text);
        if (json.is_null()) return;
        loaded = std::make_shared<TimeOffer>();
        JsonIO::Read(json, *loaded);
    } catch (const std::exception&) {
        // An unreadable record is overwritten by the next save.
        return;
    }
    // The record becomes current only when it was read completely and still has time left, so a
    // broken or expired one changes nothing.
    if (loaded->TimeLeft() <= 0) return;
    currentTimeOffer = loaded;
    if (IsOffersQueueEmpty() && !IsOfferShowing()) TryToShowTimerIcon();
}

void OffersManager::TryToShowTimerIcon() {
    TimerView* icon = timerIcon.Get();
    ScenesManager* scenes = Scenes();
    // Can be called at any moment: without an icon, scenes or a running offer that supports the
    // icon, it does nothing. It also shows the icon in the lobby and the game only.
    if (!icon || !scenes || !HasValidTimeOffer()) return;
    if (scenes->IsLobby() || scenes->IsGame()) icon->Show(currentTimeOffer);
}

void OffersManager::TimerView_ButtonClick() {
    // A click while an offer is open, or after the time has run out, is ignored.
    if (IsOfferShowing() || !HasValidTimeOffer() || !gameObject().activeInHierarchy()) return;
    // No queue is involved here, so the click counts as a run of its own, and results are reported
    // under the location Tray.
    ++queueSerial;
    currentLocation = ScenarioLocation::Tray;
    if (actionsFactory) actionsFactory->SetOfferName(currentTimeOffer->Id());
    StartCoroutine(ShowTimeOffer(currentTimeOffer));
}

// With no current offer left, saving clears the stored record too.
void OffersManager::TimerView_TimerFinished() {
    currentTimeOffer.reset();
    SaveCurrentTimeOffer();
}

void OffersManager::ScenesManager_LevelStartLoading() {
    if (TimerView* icon = timerIcon.Get()) icon->Hide();
}

// Loading hid the icon, so it is brought back here. While an offer is open it stays hidden, and
// the end of that run shows it.
void OffersManager::ScenesManager_LevelLoaded() {
    if (!IsOfferShowing()) TryToShowTimerIcon();
}

// ----- developer hooks -----

std::vector<OfferItem> OffersManager::GetDebugOffers() {
    std::vector<OfferItem> items;
    if (mode == OffersMode::Disabled || !provider) return items;
    for (const auto& [id, data] : provider->OffersConfig.Items) {
        // An offer counts as a purchase if it lists products or if an action on one of its screens
        // is a purchase; the rest are treated as ads.
        bool purchase = !data.products.empty();
        for (const auto& [key, screen] : data.ui_data)
            for (const ActionData& action : screen.actionsData)
                purchase = purchase || action.name == Constants::Action::PURCHASE;
        auto make = [&](OfferCategory category) {
            OfferItem item;
            item.Id = id;
            item.Data = data;
            item.CategoryType = category;
            item.Category = category == OfferCategory::monetization ? "monetization" : "ad";
            item.Sequence = "Test";
            return item;
        };
        // A purchase offer with several layouts is listed once per state of the price policy. A
        // policy with three states gives three items with the same id, each with its own layout,
        // products and expiration.
        if (purchase && data.ui_data.size() > 1 && provider->PricePolicyConfig) {
            // Without a time provider the expiration equals the bare delay, counted from 0.
            std::int64_t now = timeProvider ? timeProvider->GetUtcTime() : 0;
            for (const auto& [stateId, state] : *provider->PricePolicyConfig) {
                OfferItem item = make(OfferCategory::monetization);
                item.SetLayout(state.Layout);
                item.Products = state.Products;
                for (OfferProduct& product : item.Products) {
                    product.State = stateId;
                    product.Layout = state.Layout;
                    product.IsSmartOffer = true;
                }
                item.ProductExpirationTime = now + state.ExpirationDelay;
                items.push_back(std::move(item));
            }
        } else if (purchase) {
            OfferItem item = make(OfferCategory::monetization);
            item.Products = data.products;
            items.push_back(std::move(item));
        } else {
            items.push_back(make(OfferCategory::ad));
        }
    }
    return items;
}

// Makes a queue of this one offer without asking the provider, and tests neither blockOffers nor
// isInitialized. As enteringLocation is not raised, a test offer that is skipped is reported
// through OfferFinished.
void OffersManager::ShowTestOffer(OfferItem item) {
    if (mode == OffersMode::Disabled) return;
    ++queueSerial;
    currentLocation = ScenarioLocation::Test;
    currentOffersQueue = OffersQueue{};
    currentOffersQueue->push_back(std::move(item));
    SelectNextOffer();
}

void OffersManager::ToDebugPriceFlow() {
    if (provider) provider->ForceShortDelayMode();
}

// ----- bundles -----

bool OffersManager::IsNeedToPreloadAssetBundle(const std::string& url) {
    DownloadManager* manager = assetManager.Get();
    // Without a download manager the answer is true, which makes IsScreenAvailable refuse screens
    // that come from bundles.
    return !manager || manager->IsNeedToPreloadAssetBundle(url);
}

engine::Routine OffersManager::LoadScreenFromBundle(PrefabData prefab, std::shared_ptr<engine::TemplatePtr> screen,
                                                    std::shared_ptr<std::string> error) {
    // A reference that can be tested, because the manager may be destroyed while this routine
    // waits; it is tested again after each frame.
    engine::Ref<DownloadManager> manager = assetManager;
    if (!manager) {
        *error = "no download manager";
        co_return;
    }
    // Uses the same key as ReleaseScreenBundle, so the reference taken for this screen is the one
    // given back later.
    auto check = std::make_shared<CheckAssetBundleAction>(prefab.assetBundleUrl, manager.Get(), DOWNLOAD_KEY);
    check->Execute();
    while (!check->Finished()) {
        co_await engine::NextFrame{};
        if (!manager) {
            *error = "the download manager is gone";
            co_return;
        }
    }
    if (!check->Error().empty()) {
        *error = check->Error();
        co_return;
    }
    auto request = manager->LoadAssetFromAssetBundleAsync(prefab.prefabName, prefab.assetBundleUrl,
                                                          engine::AssetKind::Template);
    // A null request is reported as an error, so ShowOfferUI releases the bundle and skips the
    // offer.
    if (!request) {
        *error = "the bundle is not loaded";
        co_return;
    }
    co_await engine::AsyncOperationPtr(request);
    *screen = request->asset().As<engine::Template>();
    if (!*screen) *error = "no template " + engine::Excerpt(prefab.prefabName);
}

void OffersManager::ReleaseScreenBundle(const std::string& url) {
    if (DownloadManager* manager = assetManager.Get()) manager->RemoveReferenceFromAssetBundle(url, DOWNLOAD_KEY);
}

// ----- collaborators -----

ScenesManager* OffersManager::Scenes() const { return ScenesManager::Instance(); }

// Null when the player object is gone, so callers test the result before using it.
Player* OffersManager::GetPlayer() const { return player.Get(); }

// Has to run before Initialize, because Subscribe connects the timer icon's events only if the
// icon is already assigned. A child that is not found leaves its reference as it was, and the
// manager tests each of the three before use.
void SetUpOffersManager(OffersManager& manager) {
    engine::GameObject* ui = engine::Instantiate(engine::Template::Load("Offers/OffersUI"), &manager.gameObject(),
                                                 engine::Placement::Reset);
    if (!ui) {
        Logger::LogError("Failed to make the offers manager's screen objects", LoggerGroups::OFFERS_MANAGER);
        return;
    }
    if (engine::GameObject* popup = ui->Find("OfferPopup")) manager.popupTemplate = popup->GetComponent<OfferPopup>();
    if (engine::GameObject* wait = ui->Find("WaitIcon")) manager.waitIcon = wait;
    if (engine::GameObject* tray = ui->Find("Tray")) manager.timerIcon = tray->GetComponent<TimerView>();
}
