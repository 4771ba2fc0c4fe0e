/*
 * Runs the popups shown before a player enters a room: the room info with its lock, price and
 * offers, the loading screen, and the ad offer for exotic games. Controllers hold the game and the
 * managers; views show the state and turn button clicks into events that the controllers subscribe
 * to. A controller's Initialize stores the game, fills its view and then calls StartGamePreload,
 * except that a locked room waits for Unlock to do so. The preload ends in PreloadFinish, either
 * at once when the bundles are already there or later from the Progress routine. Derived
 * controllers extend PreloadFinish to swap buttons or hide the popup, so the view has to be ready
 * before the preload starts.
 */
#include "lobby/RoomPopups.h"

#include "backend/PlayFabManager.h"
#include "content/DownloadManager.h"
#include "content/LoadersQueues.h"
#include "core/ApplicationManager.h"
#include "core/GameContext.h"
#include "core/Logger.h"
#include "core/PrivacyPolicyManager.h"
#include "core/RoutineUtility.h"
#include "core/config/BingoConfig.h"
#include "core/config/GameFlow.h"
#include "core/config/Localisation.h"
#include "engine/Application.h"
#include "engine/runtime/Format.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/EventDelegate.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/LobbyPopups.h"
#include "lobby/TutorialController.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "round_ui/PatternView.h"
#include "ui/ConsentPopups.h"
#include "ui/DepthUtility.h"
#include "ui/MessagePopupControllers.h"
#include "ui/PopupsManager.h"
#include "ui/PuzzleViews.h"
#include "ui/WidgetKitHelper.h"

namespace {
// Passed to the puzzle view as the number of parts in a full collection, for locked and open rooms
// alike.
constexpr std::int32_t kFullCollectionPuzzlesCount = 12;

// An empty reference is skipped, so one view class can serve templates that leave some of these
// objects out.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.Get()) o->SetActive(active);
}
// Switches the whole game object that carries the component, not just the component itself.
template <class T>
void SetActive(const engine::Ref<T>& component, bool active) {
    if (T* c = component.Get()) c->gameObject().SetActive(active);
}
void SetText(const engine::Ref<engine::UILabel>& label, const std::string& text) {
    if (engine::UILabel* l = label.Get()) l->SetText(text);
}
}  // namespace

// ----- waiting for a room's bundles -----

void GameLoadPopupView::UpdateProgress(float progress) {
    if (engine::UIProgressBar* bar = loadingGameProgressBar.Get()) bar->SetValue(progress);
}

// The base class binds its fields first, then this class adds its own. The strings are the keys
// the fields are looked up by, so a field can be renamed freely in C++ but its string has to keep
// matching the template data.
void GameLoadPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("loadingGameProgressBar", loadingGameProgressBar);
}

// Only stores the two values. The derived Initialize has to call StartGamePreload itself once its
// view is set up.
void GameLoadPopupController::Initialize(std::shared_ptr<::Game> gameToLoad, DownloadManager* manager) {
    game = std::move(gameToLoad);
    downloadManager = manager;
}

// When the bundles are already there, PreloadFinish runs inside this call and no routine is
// started. PreloadFinished then fires before the call returns, so whoever needs the event must
// have subscribed earlier.
void GameLoadPopupController::StartGamePreload() {
    DownloadManager* downloads = downloadManager.Get();
    if (downloads) downloads->SetCurrentGame(game);
    if (downloads && downloads->IsGameBundlesPreloaded(game)) {
        PreloadFinish();
        return;
    }
    // A second call replaces the running poll, so two routines never drive the same bar or both
    // reach PreloadFinish.
    StopCoroutine(progressRoutine);
    progressRoutine = StartCoroutine(Progress(this));
}

// Takes a Ref rather than a raw pointer because the popup can be destroyed while the routine
// waits; after each wait the Ref is resolved again and the loop ends if it is empty. The warnings
// at the top are shown once per start, the progress is polled afterwards.
engine::Routine GameLoadPopupController::Progress(engine::Ref<GameLoadPopupController> self) {
    GameLoadPopupController* popup = self.Get();
    if (!popup) co_return;
    PopupsManager* popups = PopupsManager::Instance();
    ApplicationManager* application = ApplicationManager::Instance();
    DownloadManager* downloads = popup->downloadManager.Get();
    // At most one of these two warnings appears. Missing consent wins over a lost connection or an
    // earlier preload error.
    if (application && application->Mode().Main == ApplicationMode::WithoutConsent) {
        if (popups) popups->ShowConsentRequiredPopup();
    } else if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable ||
               (downloads && !downloads->LastPreloadError().empty())) {
        if (popups) popups->TryShowCheckInternetConnectionPopup(true);
    }
    PrivacyPolicyManager* privacy = PrivacyPolicyManager::Instance();
    // Checked separately from the warnings above, so this consent popup can come on top of one of
    // them. The preload keeps polling behind it.
    if (privacy && !privacy->CanLoadFile() && popups)
        if (auto* consent = popups->TryShowDownloadingDataConsentPopup(true))
            popup->consentHiding = consent->StartHiding.Add([self](PopupController&, const EventArgs&) {
                GameLoadPopupController* waiting = self.Get();
                PrivacyPolicyManager* manager = PrivacyPolicyManager::Instance();
                if (waiting && manager && !manager->CanLoadFile()) waiting->HideInternal(false);
            });
    if (GameLoadPopupView* view = popup->LoadView()) view->PreloadStart();
    engine::WaitForSeconds wait{popup->waitProgressDelay};
    while (GameLoadPopupController* current = self.Get()) {
        DownloadManager* manager = current->downloadManager.Get();
        // Without a download manager there is nothing left to poll, so the routine ends and
        // PreloadFinish is not called.
        if (!manager) co_return;
        // Completion is asked of the manager instead of being read from the computed progress,
        // which can stay below 1 for a game without a scene. The bar is set to 1 first so that it
        // looks full when the view switches to its finished state.
        if (manager->IsGameBundlesPreloaded(current->game)) {
            if (GameLoadPopupView* view = current->LoadView()) view->UpdateProgress(1);
            current->PreloadFinish();
            co_return;
        }
        if (GameLoadPopupView* view = current->LoadView()) view->UpdateProgress(current->GetGameLoadProgress());
        co_await wait;
    }
}

// Weighs the bundles into one value: splash, logo and puzzle count a tenth each if the game has
// them, and the scene takes what is left. With splash and logo but no puzzle the scene weighs 0.8,
// so a splash at 1, a logo at 0.5 and a scene at 0.25 give 0.1 + 0.05 + 0.2 = 0.35. Without a game
// or a manager the result is 0.
float GameLoadPopupController::GetGameLoadProgress() {
    DownloadManager* downloads = downloadManager.Get();
    if (!game || !downloads) return 0;
    auto progressOf = [downloads](const std::optional<AssetBundleObject>& bundle) {
        // A bundle with an empty Url reports 0 but still takes its tenth of the weight, because
        // the count below depends only on the bundle being present.
        return bundle && !bundle->Url.empty() ? downloads->GetAssetBundlePreloadProgress(bundle->Url) : 0.0f;
    };
    float sum = 0;
    int n = 0;
    for (const auto* bundle : {&game->Splash, &game->Logo, &game->Puzzle})
        if (*bundle) {
            ++n;
            sum += 0.1f * progressOf(*bundle);
        }
    // A game without a scene gets no share for it, so its progress here reaches 0.3 at most;
    // Progress sets the bar to 1 at the end.
    if (game->Scene) {
        float scene = game->Scene->Url.empty() ? 0.0f : downloads->GetAssetBundlePreloadProgress(game->Scene->Url);
        sum += (1.0f - 0.1f * static_cast<float>(n)) * scene;
    }
    return sum;
}

// The view changes before the event goes out, so listeners find the popup in its finished state.
// Overrides call this version first and add their own step after it.
void GameLoadPopupController::PreloadFinish() {
    if (GameLoadPopupView* view = LoadView()) view->PreloadFinish();
    PreloadFinished.Invoke();
}

void GameLoadPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Value("waitProgressDelay", waitProgressDelay);
}

// ----- the room-info view -----

std::string PortalInfoPopupView::GetPrefabName() { return AssetBundleObject::Splash; }

// The view takes no decisions: each click goes out as an event, and the controller attaches its
// reaction in Initialize or Start. The ad and key buttons are optional in the template, hence the
// checks.
void PortalInfoPopupView::Start() {
    PopupView::Start();
    EngineObjectUtility::SetClickHandler(playUIButton.Get(), [this] { PlayClicked.Invoke(); });
    EngineObjectUtility::SetClickHandler(closeButton.Get(), [this] { OnCloseClicked(); });
    if (watchAdToPlayButton)
        EngineObjectUtility::SetClickHandler(watchAdToPlayButton.Get(), [this] { WatchAdClicked.Invoke(); });
    if (unlockWithKeysButton)
        EngineObjectUtility::SetClickHandler(unlockWithKeysButton.Get(), [this] { UnlockWithKeysClicked.Invoke(); });
}

void PortalInfoPopupView::SetupUI(const std::shared_ptr<::Game>& game, Player* player,
                                  const std::string& cardCostTextString, const Price& cardCost,
                                  std::int32_t playersCount, std::int32_t maxCountPartsPuzzle) {
    // Hidden on every setup; only ShowWatchAdButton brings it back, once the bundles are loaded
    // and an offer is available.
    SetActive(watchAdToPlayButton, false);
    if (game) SetText(titleUILabel, game->Title.empty() ? game->Name : game->Title);
    // Left empty when there is no game or no splash, which switches off all the splash loading
    // below.
    splashUrl = game && game->Splash ? game->Splash->Url : std::string();
    // The splash's own queue, made when there is something to load.
    if (!loadersQueue && !splashUrl.empty() && DownloadManager::Instance())
        loadersQueue = gameObject().AddComponent<AssetBundlesLoadersQueue>();
    if (AssetBundlesLoadersQueue* queue = loadersQueue.Get(); queue && !splashUrl.empty()) {
        // Subscribes before asking for the bundle, so a load that ends quickly is not missed. The
        // queue may report other bundles as well, so the handler compares the Url.
        splashLoaded = queue->Loaded().Add([this](IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs& args) {
            if (args.Url == splashUrl) BuildSplash();
        });
        // A bundle that is already loaded is built right away instead of waiting for the event;
        // otherwise it is queued and the handler above builds it.
        if (queue->IsAssetBundlesLoaded(splashUrl))
            BuildSplash();
        else
            queue->AddUrl(splashUrl);
    }
    SetText(cardCostTextUILabel, cardCostTextString);
    SetText(priceUILabel, std::to_string(cardCost.entityCount));
    SetText(playersCountUILabel, std::to_string(playersCount));
    if (PuzzleView* puzzle = puzzleView.Get()) {
        // The pictures' panels draw just under the puzzle's own panel (its frame and counter).
        if (engine::UIPanel* panel = puzzlePanel.Get()) puzzle->SetPuzzleDepth(panel->depth() - 1);
        puzzle->Initialize(game, player, maxCountPartsPuzzle);
    }
}

// Reached from SetupUI directly or from the queue's event. A missing asset or parent is logged and
// leaves the popup usable without its picture.
void PortalInfoPopupView::BuildSplash() {
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    engine::TemplatePtr splash = queue ? queue->LoadAssetFromAssetBundle(GetPrefabName(), splashUrl) : nullptr;
    engine::GameObject* parent = splashParent.Get();
    if (!splash || !parent) {
        Logger::LogError("Failed to load portal", LoggerGroups::ASSET_BUNDLES);
        return;
    }
    engine::GameObject* object = engine::Instantiate(splash, parent, engine::Placement::Reset);
    if (!object) return;
    object->SetLayerRecursively(parent->layer());
    // Puts the first panel found under the splash parent one depth below the portal panel, so the
    // popup's own texts and buttons draw over the picture.
    if (auto* panel = parent->GetComponentInChildren<engine::UIPanel>(true); panel && portalPanel)
        DepthUtility::SetDepth(panel, portalPanel->depth() - 1);
}

// Hides the lock only. The play button and the loading group are left to PreloadStart and
// PreloadFinish, which follow from StartGamePreload.
void PortalInfoPopupView::SetupToOpenState(const std::shared_ptr<::Game>& game, Player* player,
                                           const std::string& cardCostTextString, const Price& cardCost,
                                           std::int32_t playersCount, std::int32_t maxCountPartsPuzzle) {
    SetupUI(game, player, cardCostTextString, cardCost, playersCount, maxCountPartsPuzzle);
    SetActive(lockGroup, false);
}

// The locked room shows the lock in place of both the play button and the loading group, since the
// controller starts no preload until the room is unlocked. Without a game the required level shown
// is 1.
void PortalInfoPopupView::SetupToCloseState(const std::shared_ptr<::Game>& game, Player* player,
                                            const std::string& lockedTextString,
                                            const std::string& cardCostTextString, const Price& cardCost,
                                            std::int32_t playersCount, std::int32_t maxCountPartsPuzzle,
                                            std::int32_t keysCountToUnlock) {
    SetupUI(game, player, cardCostTextString, cardCost, playersCount, maxCountPartsPuzzle);
    SetActive(playUIButton, false);
    SetActive(loadingGroup, false);
    SetActive(lockGroup, true);
    std::int32_t level = game ? game->Level() : 1;
    // The text comes from the localisation, so its placeholders cannot be relied on. If formatting
    // throws, the raw text is shown and the error logged, and the popup still opens.
    try {
        SetText(lockedTextUILabel, engine::Format(lockedTextString, level));
    } catch (const std::exception& e) {
        Logger::LogError(std::string("The locked-room text is not a format: ") + e.what(), LoggerGroups::UNGROUPED);
        SetText(lockedTextUILabel, lockedTextString);
    }
    SetText(levelRequredUILabel, std::to_string(level));
    // For 5 keys this gives "Unlock with 5x".
    SetText(unlockedTextUILabel, engine::Format("Unlock with {0}x", keysCountToUnlock));
}

// Removes the lock but does not bring back the play button; the StartGamePreload that Unlock calls
// next does that through PreloadFinish.
void PortalInfoPopupView::UnlockView() { SetActive(lockGroup, false); }

void PortalInfoPopupView::PreloadStart() {
    SetActive(playUIButton, false);
    SetActive(loadingGroup, true);
}

// Sets both objects itself because PreloadStart is skipped when the bundles were ready from the
// start.
void PortalInfoPopupView::PreloadFinish() {
    SetActive(playUIButton, true);
    SetActive(loadingGroup, false);
}

void PortalInfoPopupView::ShowWatchAdButton() {
    // Leaves the play button alone when the template has no ad button, so the player is not left
    // without a way in.
    if (!watchAdToPlayButton) return;
    SetActive(watchAdToPlayButton, true);
    SetActive(playUIButton, false);
}

// Builds the button from its template on the first call and keeps it; a later call finds it held
// and only switches it on. If the template or its button is missing, the content stays where it
// was.
void PortalInfoPopupView::ShowVIPOfferButton(int depth) {
    if (engine::UIButton* existing = vipClubButton.Get()) {
        existing->gameObject().SetActive(true);
        return;
    }
    engine::TemplatePtr source = engine::Template::Load(VIP_CLUB_BUTTON_RESOURCES_PATH);
    engine::GameObject* parent = vipClubButtonParent ? vipClubButtonParent.Get() : &gameObject();
    engine::GameObject* object = source ? engine::Instantiate(source, parent, engine::Placement::Reset) : nullptr;
    if (!object) return;
    auto* button = object->GetComponentInChildren<engine::UIButton>(true);
    if (!button) return;
    vipClubButton = button;
    DepthUtility::SetDepth(object, depth, 1, false, false);
    EngineObjectUtility::SetClickHandler(button, [this] { VipClicked.Invoke(); });
    // Moves the content to make room, and only after a button has really been built.
    if (engine::GameObject* body = content.Get()) body->SetLocalPosition(contentPositionWithVIPButton);
}

// Has to come before the setup to have an effect there: SetupUI sets the depth of, and
// initializes, whichever view and panel are held at that moment.
void PortalInfoPopupView::SwitchPuzzleView(PuzzleView* view, engine::UIPanel* panel) {
    puzzleView = view;
    puzzlePanel = panel;
}

void PortalInfoPopupView::Reflect(engine::Fields& f) {
    GameLoadPopupView::Reflect(f);
    f.Ref("titleUILabel", titleUILabel);
    f.Ref("unlockedTextUILabel", unlockedTextUILabel);
    f.Ref("cardCostTextUILabel", cardCostTextUILabel);
    f.Ref("levelRequredUILabel", levelRequredUILabel);
    f.Ref("lockedTextUILabel", lockedTextUILabel);
    f.Ref("lockGroup", lockGroup);
    f.Ref("loadingGroup", loadingGroup);
    f.Ref("playersCountUILabel", playersCountUILabel);
    f.Ref("playUIButton", playUIButton);
    f.Ref("priceUILabel", priceUILabel);
    f.Ref("splashParent", splashParent);
    f.Ref("puzzleView", puzzleView);
    f.Ref("vipClubButtonParent", vipClubButtonParent);
    f.Ref("watchAdToPlayButton", watchAdToPlayButton);
    f.Ref("puzzlePanel", puzzlePanel);
    f.Ref("portalPanel", portalPanel);
    f.Ref("loadersQueue", loadersQueue);
    f.Ref("unlockWithKeysButton", unlockWithKeysButton);
    f.Value("contentPositionWithVIPButton", contentPositionWithVIPButton);
    f.Ref("content", content);
    f.Ref("vipClubButton", vipClubButton);
}

// ----- the room-info view of a room with a special pattern -----

void PortalInfoPopupViewTabbed::SetupUI(const std::shared_ptr<::Game>& game, Player* player,
                                        const std::string& cardCostTextString, const Price& cardCost,
                                        std::int32_t playersCount, std::int32_t maxCountPartsPuzzle) {
    // The common part is filled for every room. A room without a special pattern stops after it,
    // and its tooltip buttons get no handlers.
    PortalInfoPopupView::SetupUI(game, player, cardCostTextString, cardCost, playersCount, maxCountPartsPuzzle);
    if (!game || !game->SpecialPattern) return;
    EngineObjectUtility::SetClickHandler(patternTooltipButton.Get(), [this] { SetActive(patternTooltipPanel, true); });
    EngineObjectUtility::SetClickHandler(patternTooltipCloseButton.Get(),
                                         [this] { SetActive(patternTooltipPanel, false); });
    Player* owner = Player::Instance();
    std::int32_t count = owner ? owner->GetSpecialPatterns(game->Name) : 0;
    // Stays 0 when the bingo or rooms configuration is not available; the pattern view and the
    // tooltip then both show 0 as the goal.
    std::int32_t maximum = 0;
    if (const auto& config = GameContext::BingoConfig())
        if (const auto& rooms = config->RoomsConfig()) maximum = rooms->SpecialPatternTaskCount;
    if (PatternView* pattern = patternView.Get()) pattern->Initialize(*game->SpecialPattern, count, maximum);
    SetText(patternNameLabel, game->SpecialPattern->Name);
    SetText(patternTooltipLabel,
            engine::Format("This room has a special pattern game mode.\x03\n\nClaim bingo with this pattern {0} times "
                           "to get a reward.",
                           maximum));
}

void PortalInfoPopupViewTabbed::Reflect(engine::Fields& f) {
    PortalInfoPopupView::Reflect(f);
    f.Ref("patternTooltipPanel", patternTooltipPanel);
    f.Ref("patternTooltipButton", patternTooltipButton);
    f.Ref("patternTooltipCloseButton", patternTooltipCloseButton);
    f.Ref("patternView", patternView);
    f.Ref("patternNameLabel", patternNameLabel);
    f.Ref("patternTooltipLabel", patternTooltipLabel);
}

// ----- the room-info popup -----

void PortalInfoPopupController::Initialize(std::shared_ptr<::Game> gameValue, Player* playerValue, bool exotic,
                                           PopupsManager* popups, std::shared_ptr<GameFlow> flow,
                                           DownloadManager* downloads, OffersManager* offers,
                                           std::int32_t keysCount) {
    GameLoadPopupController::Initialize(std::move(gameValue), downloads);
    player = playerValue;
    isExoticBingo = exotic;
    popupsManager = popups;
    gameFlow = std::move(flow);
    offersManager = offers;
    keysCountToUnlock = keysCount;
    std::string cardCostText = Localisation::GetString("PortalInfoAlert_CardCost");
    // A room whose configuration is not a BingoRoomConfig is shown with price 0 and 0 players.
    auto room = game ? std::dynamic_pointer_cast<BingoRoomConfig>(game->RoomConfig) : nullptr;
    Price cardCost(EntityType::bingo, room ? room->CardPrice : 0);
    // Kept in a member so that PlayClicked later passes on the same number the player saw.
    showedPlayersCount = room ? room->GetPlayersCount() : 0;
    PortalInfoPopupView* view = View();
    // Without a view nothing more happens: no handler is attached and no preload starts.
    if (!view) return;
    if (IsPortalLocked()) {
        view->SetupToCloseState(game, player.Get(), Localisation::GetString("PortalInfoAlert_LockedGroup_Title"),
                                cardCostText, cardCost, showedPlayersCount, kFullCollectionPuzzlesCount,
                                keysCountToUnlock);
        viewEvents.push_back(view->UnlockWithKeysClicked.Add([this] { UnlockWithKeys(); }));
    } else {
        view->SetupToOpenState(game, player.Get(), cardCostText, cardCost, showedPlayersCount,
                               kFullCollectionPuzzlesCount);
        // Comes after the view's setup because it may finish within the call, and PreloadFinish
        // then changes the buttons that were just set.
        StartGamePreload();
    }
    viewEvents.push_back(view->PlayClicked.Add([this] { Play(); }));
    // The number is turned into a ScenarioLocation by EnterOffer. The outcome counts only if the
    // location reported back is one of the two that OffersManager_OfferFinished accepts.
    viewEvents.push_back(view->WatchAdClicked.Add([this] { EnterOffer(14); }));
    viewEvents.push_back(view->VipClicked.Add([this] { EnterOffer(15); }));
}

void PortalInfoPopupController::Start() {
    // Every reaction is attached in Initialize; the close of the view hides with the animation.
    if (PortalInfoPopupView* view = View())
        closeClickedSubscription = view->CloseClicked.Add([this] { HideInternal(true); });
}

// The handler captures this popup, so it is taken off the offers manager before the popup goes
// away.
void PortalInfoPopupController::OnDestroy() {
    offerFinished.Reset();
    AnimatedPopupController::OnDestroy();
}

// The checks run from strongest to weakest: exotic games are not locked, a room bought open stays
// open at whatever level, and only then does the level decide. A room of level 8 is locked at
// level 7 and open at level 8. Without a game or a player it counts as open.
bool PortalInfoPopupController::IsPortalLocked() const {
    if (isExoticBingo || !game) return false;
    Player* p = player.Get();
    if (!p) return false;
    if (p->Purchases().HasUnlockedGame(game->Name)) return false;
    // VIP rooms are measured against the VIP level, others against the ordinary one. The search
    // compares shared pointers, so the game must be the very object listed in the game flow, not a
    // copy.
    bool vipRoom = gameFlow && std::find(gameFlow->GamesVIP().begin(), gameFlow->GamesVIP().end(), game) !=
                                   gameFlow->GamesVIP().end();
    return (vipRoom ? p->Experience().LevelVIP() : p->Experience().Level()) < game->Level();
}

// The depth is kept because PreloadFinish needs it to place the VIP button; the caller gets one
// more than that.
int PortalInfoPopupController::SetDepth(int depth) {
    popupDepth = DepthUtility::SetDepth(&gameObject(), depth, 2, false, false);
    return popupDepth + 1;
}

void PortalInfoPopupController::PreloadFinish() {
    // The base call comes first because it switches the play button on. ShowWatchAdButton then
    // replaces that button with the ad; in the other order the play button would come back beside
    // it.
    GameLoadPopupController::PreloadFinish();
    if (isExoticBingo && ExoticBingoUtility::CanShowOffer(player.Get(), offersManager.Get()))
        if (PortalInfoPopupView* view = View()) {
            view->ShowWatchAdButton();
            view->ShowVIPOfferButton(popupDepth);
        }
}

void PortalInfoPopupController::Play() {
    PlayClicked.Invoke(showedPlayersCount);
    HideInternal(false);
}

// Subscribes before entering the offer, so an outcome reported during the call is still heard. The
// new subscription replaces one left from an earlier try, and if the offer cannot be entered it is
// dropped and the connection popup is shown.
void PortalInfoPopupController::EnterOffer(int location) {
    OffersManager* offers = offersManager.Get();
    if (!offers) return;
    offerFinished = offers->OfferFinished.Add(
        [this](OffersManager&, const auto& args) {
            OffersManager_OfferFinished(static_cast<int>(args.Location), args.SuccessfulResult);
        });
    if (offers->EnterToOfferLocation(static_cast<ScenarioLocation>(location), nullptr)) return;
    offerFinished.Reset();
    if (PopupsManager* popups = popupsManager.Get()) popups->TryShowCheckInternetConnectionPopup(true);
}

void PortalInfoPopupController::OffersManager_OfferFinished(int location, bool successfulResult) {
    // Outcomes from other offer locations are ignored and the subscription stays, since the one
    // awaited may still come.
    if (location != static_cast<int>(ScenarioLocation::WatchAdToPlayExoticBingo) &&
        location != static_cast<int>(ScenarioLocation::VIPExotic))
        return;
    offerFinished.Reset();
    // A failed or cancelled offer leaves the popup open, so the player can try again; success goes
    // on just as Play does.
    if (!successfulResult) return;
    PlayClicked.Invoke(showedPlayersCount);
    HideInternal(false);
}

void PortalInfoPopupController::UnlockWithKeys() {
    Player* p = player.Get();
    PopupsManager* popups = popupsManager.Get();
    if (!p || !popups) return;
    // Exactly enough keys will do: at a price of 5, a player with 5 gets the confirmation and one
    // with 4 is told that more are needed.
    if (p->Keys() < keysCountToUnlock) {
        popups->ShowYouNeedMoreKeysPopup();
        return;
    }
    UnlockRoomWithKeysPopupController* confirm = popups->ShowUnlockRoomWithKeys(game, p, keysCountToUnlock);
    if (!confirm) return;
    // Waits until the confirmation has hidden before unlocking, so the success popup does not open
    // over it. Any result other than Ok changes nothing.
    unlockHidden = confirm->Hidden.Add([this](PopupController& sender, const EventArgs&) {
        unlockHidden.Reset();
        if (static_cast<MessagePopupController&>(sender).DialogResult() == MessagePopupController::Result::Ok)
            Unlock();
    });
}

void PortalInfoPopupController::Unlock() {
    Player* p = player.Get();
    // UnlockGame stands last in the condition, so it is tried only with a player and a game, and
    // the steps below run only if it succeeds.
    if (!p || !game || !p->UnlockGame(game->Name, keysCountToUnlock)) return;
    if (PortalInfoPopupView* view = View()) view->UnlockView();
    // A locked room has had no preload yet. This starts it, and its end brings back the play
    // button that SetupToCloseState hid.
    StartGamePreload();
    game->OnGameUnlockedChanged();
    if (PlayFabManager* backend = PlayFabManager::Instance()) backend->TrySendChanges();
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowUnlockSuccessful(game);
}

void PortalInfoPopupController::Reflect(engine::Fields& f) { GameLoadPopupController::Reflect(f); }

// ----- the room-loading popup -----

void RoomLoadingPopupView::Initialize(const std::shared_ptr<::Game>& game, bool isGameExotic, bool isGameSlot) {
    // Set, like the Url below, before any art is built: BuildPortal may run within this call and
    // uses both to choose its anchor and bundle.
    isExotic = isGameExotic;
    portalUrl = game && game->Portal ? game->Portal->Url : std::string();
    // The template's own title stays unless the game is a slot and a slot title has been filled
    // in.
    if (isGameSlot && !titleTextForSlots.empty()) SetText(title, titleTextForSlots);
    if (portalUrl.empty()) return;
    // The art's own queue, made when the template has none.
    if (!loadersQueue && DownloadManager::Instance()) loadersQueue = gameObject().AddComponent<AssetBundlesLoadersQueue>();
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    if (!queue) return;
    portalLoaded = queue->Loaded().Add([this](IAssetBundlesLoadersQueue&, const BundleLoadedEventArgs& args) {
        if (args.Url == portalUrl) BuildPortal();
    });
    if (queue->IsAssetBundlesLoaded(portalUrl))
        BuildPortal();
    else
        queue->AddUrl(portalUrl);
}

// Tries the ordinary portal asset first and the quest one only if that is not in the bundle. With
// neither asset, or no anchor for the kind of game, it logs an error and the popup goes on without
// art.
void RoomLoadingPopupView::BuildPortal() {
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    engine::TemplatePtr art;
    for (const char* name : {AssetBundleObject::Portal, AssetBundleObject::PortalQuest})
        if (!art && queue) art = queue->LoadAssetFromAssetBundle(name, portalUrl);
    engine::GameObject* parent = isExotic ? exoticPortalAnchor.Get() : standardPortalAnchor.Get();
    if (!art || !parent) {
        Logger::LogError("Failed to load portal", LoggerGroups::ASSET_BUNDLES);
        return;
    }
    engine::GameObject* object = engine::Instantiate(art, parent, engine::Placement::Reset);
    if (!object) return;
    object->SetLayerRecursively(parent->layer());
    // The art starts one depth above the popup's own panel: a panel at 20 puts it at 21, and
    // without a panel it starts at 1.
    const engine::UIPanel* own = GetComponent<engine::UIPanel>();
    DepthUtility::SetDepth(object, (own ? own->depth() : 0) + 1, 2, false, false);
    // Parts that are saved inactive in the art's template are switched on as well.
    WidgetKitHelper::SetActiveRecursively(object, true);
}

void RoomLoadingPopupView::Reflect(engine::Fields& f) {
    GameLoadPopupView::Reflect(f);
    f.Ref("standardPortalAnchor", standardPortalAnchor);
    f.Ref("exoticPortalAnchor", exoticPortalAnchor);
    f.Ref("loadersQueue", loadersQueue);
    f.Ref("title", title);
    f.Value("titleTextForSlots", titleTextForSlots);
}

void RoomLoadingPopupController::Initialize(std::shared_ptr<::Game> gameValue, DownloadManager* downloads,
                                            std::shared_ptr<GameFlow> flow) {
    GameLoadPopupController::Initialize(std::move(gameValue), downloads);
    // Only this kind of view has portal art to set up; with another one the preload still runs.
    // Without a game flow the game counts as not exotic.
    if (auto* view = dynamic_cast<RoomLoadingPopupView*>(PopupView()))
        view->Initialize(game, flow && flow->IsExoticGame(game), false);
    StartGamePreload();
}

void RoomLoadingPopupController::PreloadFinish() {
    // Listeners hear PreloadFinished before the popup hides. When the bundles are already there,
    // both happen inside Initialize.
    GameLoadPopupController::PreloadFinish();
    HideInternal(false);
}

// ----- the exotic games' ad -----

void WatchAdToPlayExoticPopupView::Start() {
    RoomLoadingPopupView::Start();
    // Added beside what the template's buttons already do.
    if (engine::UIButton* vip = vipClubButton.Get())
        engine::EventDelegate::Add(vip->onClick, [this] { VipClicked.Invoke(); });
    if (engine::UIButton* ad = watchAdToPlayButton.Get())
        engine::EventDelegate::Add(ad->onClick, [this] { WatchAdClicked.Invoke(); });
}

// The ad button leads into the game, so it is held back until the bundles are there. The VIP
// button is left as it is.
void WatchAdToPlayExoticPopupView::PreloadStart() {
    SetActive(watchAdToPlayButton, false);
    SetActive(loadingGroup, true);
}

void WatchAdToPlayExoticPopupView::PreloadFinish() {
    SetActive(watchAdToPlayButton, true);
    SetActive(loadingGroup, false);
}

void WatchAdToPlayExoticPopupView::Reflect(engine::Fields& f) {
    RoomLoadingPopupView::Reflect(f);
    f.Ref("loadingGroup", loadingGroup);
    f.Ref("vipClubButton", vipClubButton);
    f.Ref("watchAdToPlayButton", watchAdToPlayButton);
}

void WatchAdToPlayExoticPopupController::Initialize(std::shared_ptr<::Game> gameValue, DownloadManager* downloads,
                                                    PopupsManager* popups, OffersManager* offers) {
    GameLoadPopupController::Initialize(std::move(gameValue), downloads);
    offersManager = offers;
    popupsManager = popups;
    if (WatchAdToPlayExoticPopupView* view = View()) {
        // Passing true for exotic makes the art go to the exotic anchor.
        view->Initialize(game, true, false);
        viewEvents.push_back(view->VipClicked.Add([this] { EnterOffer(static_cast<int>(ScenarioLocation::VIPExotic)); }));
        viewEvents.push_back(view->WatchAdClicked.Add(
            [this] { EnterOffer(static_cast<int>(ScenarioLocation::WatchAdToPlayExoticBingo)); }));
    }
    StartGamePreload();
}

void WatchAdToPlayExoticPopupController::OnDestroy() {
    offerFinished.Reset();
    GameLoadPopupController::OnDestroy();
}

// Works as in the room-info popup: subscribe first, then enter, and on refusal drop the
// subscription and show the connection popup.
void WatchAdToPlayExoticPopupController::EnterOffer(int location) {
    OffersManager* offers = offersManager.Get();
    if (!offers) return;
    offerFinished = offers->OfferFinished.Add([this](OffersManager&, const auto& args) {
        OffersManager_OfferFinished(static_cast<int>(args.Location), args.SuccessfulResult);
    });
    if (offers->EnterToOfferLocation(static_cast<ScenarioLocation>(location), nullptr)) return;
    offerFinished.Reset();
    if (PopupsManager* popups = popupsManager.Get()) popups->TryShowCheckInternetConnectionPopup(true);
}

void WatchAdToPlayExoticPopupController::OffersManager_OfferFinished(int location, bool successfulResult) {
    if (location != static_cast<int>(ScenarioLocation::WatchAdToPlayExoticBingo) &&
        location != static_cast<int>(ScenarioLocation::VIPExotic))
        return;
    offerFinished.Reset();
    // Without a successful result the popup stays open with its buttons, ready for another try.
    if (!successfulResult) return;
    OnCanStartGame();
    HideInternal(false);
}

// VIP club members get no offer, whatever the offers manager would say. A missing player or
// manager also means no offer.
bool ExoticBingoUtility::CanShowOffer(Player* player, OffersManager* offersManager) {
    if (!player || player->InVIPClub() || !offersManager) return false;
    return offersManager->CanShowOffer(ScenarioLocation::WatchAdToPlayExoticBingo);
}

void RegisterRoomPopupComponents() {
    using R = engine::ComponentRegistry;
    // The room-info popup loads its splash through a queue of its own.
    R::RegisterWithoutValues<AssetBundlesLoadersQueue>("AssetBundlesLoadersQueue");
    // Every lobby popup of the popups table, the tutorial's among them.
    RegisterLobbyPopupComponents();
    // One call covers the lobby, tutorial and exotic popups besides the classes below, so the
    // caller need not register those separately.
    RegisterTutorialComponents();
    ExoticBingo::RegisterExoticPopupComponents();
    R::Register<GameLoadPopupView>("GameLoadPopupView");
    R::Register<PortalInfoPopupView>("PortalInfoPopupView");
    R::Register<PortalInfoPopupViewTabbed>("PortalInfoPopupViewTabbed");
    R::Register<PortalInfoPopupController>("PortalInfoPopupController");
    R::Register<RoomLoadingPopupView>("RoomLoadingPopupView");
    R::Register<RoomLoadingPopupController>("RoomLoadingPopupController");
    R::Register<WatchAdToPlayExoticPopupView>("WatchAdToPlayExoticPopupView");
    R::Register<WatchAdToPlayExoticPopupController>("WatchAdToPlayExoticPopupController");
}
