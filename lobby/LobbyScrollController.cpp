/*
 * Builds the lobby's row of portals, holds it within scroll bounds, loads art for the portals in
 * view and passes room clicks to a loader. Initialize creates the portals at once through the
 * subclass's CreatePortals, but measures and centres only at the end of the frame; RecreatePortals
 * spreads destroying, creating and measuring over several frames behind the loading screen. Both
 * end in SetupScrollView, which starts two loops: one tells the portals what is visible, the other
 * loads or unloads images by that answer. Everything works on the shared portals list, whose
 * references are checked before use because objects can vanish between frames.
 */
#include "lobby/LobbyScrollController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "content/DownloadManager.h"
#include "core/AudioManager.h"
#include "core/GameLoader.h"
#include "core/LoadingScreen.h"
#include "core/ScenesManager.h"
#include "core/ZizoBridge.h"
#include "core/config/RoomsConfig.h"
#include "engine/Time.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "monetization/VIPManager.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

using engine::Ref;
using engine::Vector3;

namespace {
// The full collection of a room's puzzle.
constexpr std::int32_t kFullCollectionPuzzlesCount = 12;
// Passed to both Show and Hide, so that the two calls name the same source.
constexpr const char* kRecreatePortalsSource = "RECREATE_PORTALS";
}  // namespace

// ----- bounds -----

void ScrollBoundsController::Initialize(engine::UIScrollView* lobbyScrollView, engine::UIGrid* portalsGrid) {
    scrollView = lobbyScrollView;
    grid = portalsGrid;
    if (lobbyScrollView) {
        // A spring still running from an earlier move would pull against the finger, so the start
        // of a drag switches it off.
        dragStarted = lobbyScrollView->onDragStarted.Add([this] {
            if (engine::UIScrollView* sv = scrollView.Get())
                if (auto* spring = sv->GetComponent<engine::SpringPanel>()) spring->SetEnabled(false);
        });
        // LateUpdate does the limiting instead; with the view's own restriction left on, two
        // mechanisms would move the same list.
        lobbyScrollView->restrictWithinPanel = false;
    }
    isInitialized = true;
}

void ScrollBoundsController::CalculateBounds(std::int32_t portalsCount) {
    // The grid and scroll view come from Initialize, so a call before it changes nothing. Later
    // calls may repeat with a new count.
    if (!isInitialized) return;
    engine::UIGrid* g = grid.Get();
    // The cell width in the scroll view's units: a cell of 400 in a grid scaled by 0.5 gives 200.
    // Without a grid it is 0.
    float w = g ? g->gameObject().localScale().x * g->cellWidth : 0;
    // The greatest x the view may have, where the first portal's left edge meets the left anchor.
    // With w = 200 and the anchor at -300 it is 100 - 300 = -200: the first portal's centre lies
    // at -200 and its edge at -300. A missing anchor sets no bound.
    if (engine::GameObject* left = leftAnchor.Get())
        leftScrollBound = std::nearbyint(w * 0.5f + left->localPosition().x);
    // The same for the last portal's right edge, stored with its sign turned. Five portals with w
    // = 200 and the anchor at 300 give 1000 - 100 - 300 = 600, so the view may go down to x =
    // -600.
    if (engine::GameObject* right = rightAnchor.Get())
        rightScrollBound = std::nearbyint(w * static_cast<float>(portalsCount) - w * 0.5f - right->localPosition().x);
    boundsCalculated = true;
}

Vector3 ScrollBoundsController::Fit(Vector3 position) const {
    // Only x is limited, and a bound that was not set limits nothing. With bounds -200 and 600, x
    // = -150 becomes -200, x = -700 becomes -600 and x = -400 stays.
    if (leftScrollBound && position.x > *leftScrollBound)
        position.x = *leftScrollBound;
    else if (rightScrollBound && -position.x > *rightScrollBound)
        position.x = -*rightScrollBound;
    return position;
}

void ScrollBoundsController::LateUpdate() {
    engine::UIScrollView* sv = scrollView.Get();
    // A list under the finger is left alone, so it can be pulled past its bounds and returns only
    // after release.
    if (!isInitialized || !boundsCalculated || !sv || sv->isDragging()) return;
    // A running spring is left to finish; otherwise this method would begin a new one each frame
    // and would also cut short moves begun elsewhere.
    if (auto* spring = sv->GetComponent<engine::SpringPanel>(); spring && spring->enabled()) return;
    Vector3 current = sv->gameObject().localPosition();
    Vector3 fitted = Fit(current);
    if (fitted.x != current.x || fitted.y != current.y) Move(fitted, springStrength);
}

void ScrollBoundsController::CenterOnPortal(engine::GameObject* portalTransform) {
    engine::UIScrollView* sv = scrollView.Get();
    if (!portalTransform || !sv) return;
    float scale = grid ? grid->gameObject().localScale().x : 1.0f;
    Vector3 p = portalTransform->localPosition();
    // The view moves opposite to the portal, in scaled units: a portal at x = 800 in a grid scaled
    // by 0.5 is centred with the view at -400. Fit then holds it in bounds, so portals near the
    // ends may stay off centre.
    Vector3 target = Fit({-p.x * scale, -p.y * scale, -p.z * scale});
    // Centring scrolls sideways only, so the view keeps its own height.
    target.y = sv->gameObject().localPosition().y;
    // This strength is also the signal by which Move finishes the spring at once instead of
    // animating it.
    Move(target, std::numeric_limits<float>::max());
}

void ScrollBoundsController::Move(Vector3 target, float strength) {
    engine::UIScrollView* sv = scrollView.Get();
    if (!sv) return;
    // The old spring is stopped first so that it does not go on towards its former target.
    sv->DisableSpring();
    engine::SpringPanel* spring = engine::SpringPanel::Begin(&sv->gameObject(), target, strength);
    // The strongest spring arrives at once.
    if (spring && strength == std::numeric_limits<float>::max()) spring->Finish();
}

void ScrollBoundsController::Reflect(engine::Fields& f) {
    f.Ref("leftAnchor", leftAnchor);
    f.Ref("rightAnchor", rightAnchor);
    f.Value("springStrength", springStrength);
}

// ----- arrow buttons -----

void PressingScrollButton::OnPress(bool pressed) {
    isPressed = pressed;
    // Time held does not carry over: the next press has to last the whole delay again before it
    // repeats.
    if (!pressed) timeGone = 0;
}

void PressingScrollButton::OnClick() { Clicked.Invoke(); }

void PressingScrollButton::Update() {
    if (!isPressed) return;
    // With a delay of 0.1 and frames of 0.04 seconds the count goes 0.04, 0.08, 0.12 and clicks on
    // the third frame. One frame gives at most one click, however long it was.
    timeGone += engine::Time::deltaTime();
    if (timeGone < pressDelay) return;
    // The count starts again from nothing: what the frame held beyond the delay is dropped.
    timeGone = 0;
    Clicked.Invoke();
}

void PressingScrollButton::OnDisable() {
    isPressed = false;
    timeGone = 0;
}

void PressingScrollButton::Reflect(engine::Fields& f) { f.Value("pressDelay", pressDelay); }

// ----- the list -----

void LobbyScrollController::Awake() {}

void LobbyScrollController::Initialize(DownloadManager* downloads, Player* playerValue, PopupsManager* popups,
                                       std::shared_ptr<GameFlow> flow, ScenesManager* scenes, engine::UIRoot* root,
                                       std::int32_t patternTaskCount, const GameList& games,
                                       const UnlockKeysConfig& unlockKeysConfig) {
    downloadManager = downloads;
    player = playerValue;
    popupsManager = popups;
    gameFlow = std::move(flow);
    scenesManager = scenes;
    uiRoot = root;
    specialPatternTaskCount = patternTaskCount;
    // This only empties the lists; destroying the portals' objects is the work of DestroyPortals.
    portals.clear();
    centeringPortals.clear();
    CreatePortals(games, unlockKeysConfig);
    recreateRoutine = StartCoroutine(InitializeAtEndOfFrame(this));
}

engine::Routine LobbyScrollController::InitializeAtEndOfFrame(Ref<LobbyScrollController> self) {
    // The routine holds a Ref instead of this, because the list may be destroyed during the wait;
    // it is looked up again afterwards.
    co_await engine::EndOfFrame{};
    LobbyScrollController* list = self.Get();
    if (!list) co_return;
    if (ScrollBoundsController* bounds = list->boundsController.Get()) {
        // The order matters: CalculateBounds does nothing before Initialize, and the centring in
        // SetupScrollView is limited by the bounds computed here.
        bounds->Initialize(list->lobbyScrollView.Get(), list->portalsGrid.Get());
        bounds->CalculateBounds(list->PortalsCount());
    }
    list->SetupScrollView();
    list->initialized = true;
}

XPMode LobbyScrollController::TrackOfMode() const {
    switch (Mode()) {
        case PortalMode::Classic: return XPMode::Classic;
        case PortalMode::VIP: return XPMode::VIP;
    }
    // Reached only if Mode() returns a value outside the two cases.
    throw std::out_of_range("mode");
}

bool LobbyScrollController::IsPortalLocked(const std::shared_ptr<Game>& game) const {
    Player* p = player.Get();
    // Without a game or a player nothing counts as locked.
    if (!game || !p) return false;
    // A room bought with keys is open at any level, so this comes before the level test.
    if (p->Purchases().HasUnlockedGame(game->Name)) return false;
    // The search compares pointers: a room counts as VIP only when it is the same object as in the
    // flow's VIP list, not merely one of equal name.
    bool vipRoom = gameFlow && std::find(gameFlow->GamesVIP().begin(), gameFlow->GamesVIP().end(), game) !=
                                   gameFlow->GamesVIP().end();
    std::int32_t level = vipRoom ? p->Experience().LevelVIP() : p->Experience().Level();
    // Reaching the level is enough: a level 5 room is open to a player of level 5 and locked at
    // level 4.
    return level < game->Level();
}

void LobbyScrollController::CreateGameFlowPortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) {
    std::int32_t locked = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        std::int32_t price = 0;
        // The price follows the room's place among the locked rooms, counted from 1, not its place
        // in the list. If only rooms 3 and 5 are locked they take GetPrice(1) and GetPrice(2);
        // once room 3 is unlocked, room 5 takes GetPrice(1). Open rooms pass 0.
        if (IsPortalLocked(games[i])) price = unlockKeysConfig.GetPrice(++locked);
        CreateGamePortal(games, i, price);
    }
}

engine::GameObject* LobbyScrollController::AddToGrid(const engine::TemplatePtr& portalTemplate) {
    engine::UIGrid* grid = portalsGrid.Get();
    if (!portalTemplate || !grid) return nullptr;
    engine::GameObject* object = engine::Instantiate(portalTemplate, &grid->gameObject(), engine::Placement::Reset);
    // The new object and its children take the grid's layer, whatever layer the template had.
    if (object) object->SetLayerRecursively(grid->gameObject().layer());
    return object;
}

void LobbyScrollController::CreateGamePortal(const GameList& games, std::size_t index, std::int32_t keysCountToUnlock) {
    if (portalTemplates.empty()) return;
    // Templates repeat in turn: with three of them, room 4 uses template 1.
    engine::GameObject* object = AddToGrid(portalTemplates[index % portalTemplates.size()]);
    if (!object) return;
    auto* portal = object->GetComponent<SimplePortal>();
    if (!portal) return;
    std::shared_ptr<Game> game = games[index];
    // The last room has no next one and passes null.
    std::shared_ptr<Game> next = index + 1 < games.size() ? games[index + 1] : nullptr;
    Player* p = player.Get();
    std::int32_t level = p ? p->Level() : 1;
    // Only the fuller Portal type takes puzzle and pattern progress and the mark of the current
    // room; other room portals get the basic data.
    if (auto* full = dynamic_cast<Portal*>(portal))
        full->Setup(game, next, level, p ? p->GetPuzzlesCount(game->Name) : 0, kFullCollectionPuzzlesCount,
                    p ? p->GetSpecialPatterns(game->Name) : 0, specialPatternTaskCount,
                    static_cast<std::int32_t>(index) == CurrentGameIndex(), keysCountToUnlock);
    else
        portal->Setup(game, next, level, keysCountToUnlock);
    portalClicks.push_back(portal->Click.Add([this](SimplePortal& sender, bool isOpened) { Portal_Click(sender, isOpened); }));
    portals.emplace_back(portal);
    // Rooms enter both lists together, so while only rooms have been added an index means the same
    // portal in each.
    centeringPortals.emplace_back(&portal->gameObject());
}

bool LobbyScrollController::TryToCreateComingSoonPortal(const GameList& games) {
    engine::GameObject* object = AddToGrid(comingSoonPortal);
    auto* portal = object ? object->GetComponent<ComingSoonPortal>() : nullptr;
    if (!portal) return false;
    // The index just past the last room: with 12 rooms, numbered 0 to 11, it asks for the level at
    // index 12. Without a game flow the level is 1.
    std::int32_t level = gameFlow ? gameFlow->GetGameLevelByIndex(TrackOfMode(), static_cast<std::int32_t>(games.size()))
                                  : 1;
    portal->Setup(level, Mode());
    portals.emplace_back(portal);
    centeringPortals.emplace_back(&portal->gameObject());
    return true;
}

void LobbyScrollController::DestroyPortals() {
    // Subscriptions go before the objects whose events they listen to. A portal that is already
    // gone is skipped below.
    portalClicks.clear();
    for (auto& portal : portals)
        if (ImagePortal* p = portal.Get()) engine::Destroy(&p->gameObject());
    portals.clear();
    centeringPortals.clear();
}

std::int32_t LobbyScrollController::CalculateCurrentGameIndex(std::int32_t index) const {
    auto n = static_cast<std::int32_t>(CenteringPortals().size());
    if (n == 0) return 0;
    // With one or two targets each may be centred on. From three up the default LastPortalIndex
    // leaves out the final one: with 10 targets, 9 becomes 8 and -1 becomes 0.
    if (n < 3) return std::clamp(index, 0, n - 1);
    // std::clamp needs its low limit not above its high one; the max keeps that true when an
    // override puts the first index past the last.
    return std::clamp(index, FirstCenteringIndex(), std::max(FirstCenteringIndex(), LastPortalIndex()));
}

void LobbyScrollController::SetupScrollView() {
    const auto& targets = CenteringPortals();
    if (!targets.empty())
        if (engine::GameObject* target = targets[static_cast<std::size_t>(CalculateCurrentGameIndex(CurrentGameIndex()))].Get())
            CenterOnPortal(target);
    // Both loops run until stopped or until the list is gone, so a repeated setup needs
    // StopRoutines first or they would run twice. They start even when there is nothing to centre
    // on.
    visibilityRoutine = StartCoroutine(VisibilityLoop(this));
    loadingRoutine = StartCoroutine(LoadingLoop(this));
}

void LobbyScrollController::CenterOnPortal(engine::GameObject* portalTransform) {
    if (ScrollBoundsController* bounds = boundsController.Get()) bounds->CenterOnPortal(portalTransform);
}

engine::GameObject* LobbyScrollController::GetFirstPortalTransform() const {
    const auto& targets = CenteringPortals();
    auto index = static_cast<std::size_t>(FirstCenteringIndex());
    // An index outside the targets gives null, which the bounds controller's CenterOnPortal
    // ignores.
    return index < targets.size() ? targets[index].Get() : nullptr;
}

void LobbyScrollController::ScrollToFirstPortal() {
    if (portals.empty() || CalculateCurrentGameIndex(CurrentGameIndex()) == 0) return;
    if (ScrollBoundsController* bounds = boundsController.Get()) bounds->CenterOnPortal(GetFirstPortalTransform());
}

SimplePortal* LobbyScrollController::FirstPortal() const {
    if (portals.empty()) return nullptr;
    return dynamic_cast<SimplePortal*>(portals.front().Get());
}

void LobbyScrollController::StopRoutines() {
    StopCoroutine(visibilityRoutine);
    StopCoroutine(loadingRoutine);
    StopCoroutine(recreateRoutine);
}

void LobbyScrollController::RecreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) {
    StopRoutines();
    // The routine outlives this call by several frames, so it gets its own copies of the games and
    // the key prices instead of the caller's references.
    recreateRoutine = StartCoroutine(Recreate(this, games, std::make_shared<UnlockKeysConfig>(unlockKeysConfig)));
}

engine::Routine LobbyScrollController::Recreate(Ref<LobbyScrollController> self, GameList games,
                                                std::shared_ptr<UnlockKeysConfig> keys) {
    LoadingScreen::Show(kRecreatePortalsSource);
    if (LobbyScrollController* list = self.Get()) list->DestroyPortals();
    // Destroying, creating and measuring each get a frame of their own, and the list is looked up
    // again after every wait.
    co_await engine::NextFrame{};
    if (LobbyScrollController* list = self.Get()) list->CreatePortals(games, *keys);
    co_await engine::NextFrame{};
    LobbyScrollController* list = self.Get();
    if (!list) co_return;
    // The bounds controller keeps its scroll view and grid; only the number of portals can have
    // changed.
    if (ScrollBoundsController* bounds = list->boundsController.Get()) bounds->CalculateBounds(list->PortalsCount());
    list->SetupScrollView();
    LoadingScreen::Hide(kRecreatePortalsSource);
    // Raised last, so listeners find the new portals measured and centred and the loading screen
    // already told to hide.
    list->PortalsRecreated.Invoke();
}

engine::Routine LobbyScrollController::VisibilityLoop(Ref<LobbyScrollController> self) {
    while (LobbyScrollController* list = self.Get()) {
        // A missing anchor leaves its side unlimited. The lowest float is written as -max because
        // min() is the smallest positive normal value.
        float left = list->leftAnchor ? list->leftAnchor->position().x : -std::numeric_limits<float>::max();
        float right = list->rightAnchor ? list->rightAnchor->position().x : std::numeric_limits<float>::max();
        float scale = list->uiRoot ? list->uiRoot->gameObject().localScale().x : 1.0f;
        for (auto& portal : list->portals)
            if (ImagePortal* p = portal.Get()) p->UpdateVisibility(left, right, scale);
        co_await engine::NextFrame{};
    }
}

engine::Routine LobbyScrollController::LoadingLoop(Ref<LobbyScrollController> self) {
    while (LobbyScrollController* list = self.Get()) {
        Ref<ImagePortal> chosen;
        DownloadManager* downloads = list->downloadManager.Get();
        // Asked once per pass. It matters only for images that must be downloaded; cached ones
        // load regardless.
        bool canLoad = downloads && downloads->CanLoad();
        for (auto& portal : list->portals) {
            ImagePortal* p = portal.Get();
            if (!p) continue;
            if (p->IsHided()) {
                // A hidden portal gives up its image and is loaded again once it is back in view.
                // The scan stops at the first portal to load, so hidden ones behind it wait for a
                // later pass.
                if (p->ImageLoaded() && p->Image()) p->Unload(true);
                continue;
            }
            if (!p->ImageLoaded() && (canLoad || p->IsImageCached())) {
                // One image loads at a time, in list order. The choice is kept as a Ref because
                // the portal may be destroyed while loading.
                chosen = p;
                break;
            }
        }
        if (ImagePortal* p = chosen.Get()) {
            p->LoadImage();
            // A destroyed portal ends the wait too; otherwise the loop would never resume.
            co_await engine::WaitUntil{[chosen] { return !chosen || chosen->IsDone(); }};
            // If a load ends with ImageLoaded() still false, the same portal can be chosen again;
            // this wait keeps such retries to different frames.
            co_await engine::NextFrame{};
        } else {
            co_await engine::NextFrame{};
        }
    }
}

void LobbyScrollController::Update() {
    engine::UIScrollView* sv = lobbyScrollView.Get();
    if (!sv) return;
    Vector3 m = sv->currentMomentum();
    // The sound plays once per scroll: the flag is set at the first movement and cleared only when
    // the momentum is exactly zero.
    if (m.x == 0 && m.y == 0 && m.z == 0) {
        scrollingPortalsSoundPlayed = false;
    } else if (!scrollingPortalsSoundPlayed) {
        AudioManager::PlaySound(SCROLL_PORTALS_SOUND_NAME, 1);
        scrollingPortalsSoundPlayed = true;
    }
}

void LobbyScrollController::Portal_Click(SimplePortal& portal, bool isOpened) {
    // Clicks during a scene change are dropped, so a second tap does not start another load.
    if (ScenesManager* scenes = scenesManager.Get(); scenes && scenes->IsLoading()) return;
    // Handling the click may destroy the portal, so the event is raised only if it still exists
    // afterwards.
    Ref<SimplePortal> keep(&portal);
    ProcessPortalClick(portal, isOpened);
    if (SimplePortal* p = keep.Get()) PortalClicked.Invoke(*p);
}

// The opened flag is ignored here: a locked room goes to the loader as well, together with its
// price in keys.
void LobbyScrollController::ProcessPortalClick(SimplePortal& portal, bool) {
    gameLoader = CreateGameLoader();
    gameLoader->Load(portal.PortalGame, TrackOfMode(), portal.KeysCountToUnlock, true);
}

std::unique_ptr<GameLoader> LobbyScrollController::CreateGameLoader() {
    return std::make_unique<GameLoader>(popupsManager.Get(), player.Get(), scenesManager.Get(), gameFlow,
                                        GamePreviewMode::Standard, PopupMode::WaitingInQueue);
}

void LobbyScrollController::Reflect(engine::Fields& f) {
    f.Ref("lobbyScrollView", lobbyScrollView);
    f.Asset("comingSoonPortal", comingSoonPortal);
    f.Asset("applicationPortal", applicationPortal);
    f.Ref("portalsGrid", portalsGrid);
    f.Assets("portalTemplates", portalTemplates);
    f.Ref("leftAnchor", leftAnchor);
    f.Ref("rightAnchor", rightAnchor);
    f.Ref("boundsController", boundsController);
}

// ----- the classic list -----

std::int32_t BingoLobbyScrollController::CurrentGameIndex() const {
    Player* p = player.Get();
    // Turns a count into an index: 5 rooms unlocked give 4. No rooms give -1, which marks no
    // portal as current and is clamped to 0 for centring. Only the level counts, so rooms bought
    // with keys do not move it.
    return gameFlow && p ? gameFlow->GetUnlockedGamesAmount(p->Experience().Level()) - 1 : 0;
}

void BingoLobbyScrollController::CreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) {
    // The call order is the order in the list. When both the coming-soon and the VIP portal are
    // made, the VIP one is the final target, which the default LastPortalIndex leaves out, so
    // centring reaches the coming-soon portal at most.
    CreateGameFlowPortals(games, unlockKeysConfig);
    TryToCreateApplicationPortal();
    TryToCreateComingSoonPortal(games);
    TryToCreateVIPPortal();
    if (engine::UIGrid* grid = portalsGrid.Get()) grid->Reposition();
}

void BingoLobbyScrollController::Initialize(DownloadManager* downloads, Player* playerValue, PopupsManager* popups,
                                            std::shared_ptr<GameFlow> flow, ScenesManager* scenes,
                                            engine::UIRoot* root, std::int32_t patternTaskCount,
                                            const GameList& games, std::shared_ptr<const ApplicationGames> apps,
                                            const UnlockKeysConfig& unlockKeysConfig) {
    // Set before the base call, because that call runs CreatePortals, which already reads it.
    applicationsConfig = std::move(apps);
    LobbyScrollController::Initialize(downloads, playerValue, popups, std::move(flow), scenes, root, patternTaskCount,
                                      games, unlockKeysConfig);
}

std::optional<ApplicationGame> BingoLobbyScrollController::GetApplicationGameForCrossPromo() const {
    if (!applicationsConfig || !applicationsConfig->HasGames()) return std::nullopt;
    for (const ApplicationGame& app : applicationsConfig->Games())
        if (!ZizoBridge::IsAppInstalled(app.BundleId)) return app;
    return std::nullopt;
}

bool BingoLobbyScrollController::TryToCreateApplicationPortal() {
    if (!applicationPortal) return false;
    std::optional<ApplicationGame> app = GetApplicationGameForCrossPromo();
    if (!app) return false;
    engine::GameObject* object = AddToGrid(applicationPortal);
    auto* portal = object ? object->GetComponent<ApplicationPortal>() : nullptr;
    if (!portal) {
        // A template without the expected component is removed again, so that it does not take up
        // a cell in the grid.
        if (object) engine::Destroy(object);
        return false;
    }
    portal->Setup(*app);
    portalClicks.push_back(portal->Click.Add([this](ApplicationPortal& sender) { ApplicationPortal_Click(sender); }));
    // Listed, but never centred on.
    portals.emplace_back(portal);
    return true;
}

void BingoLobbyScrollController::ApplicationPortal_Click(ApplicationPortal& portal) {
    // The event is sent whether or not a popup can be shown. Without a configuration the reward
    // passed below is 0.
    Analytic::SendEvent(CLICK_ON_ADDITIONAL_PORTAL_EVENT);
    if (PopupsManager* popups = popupsManager.Get())
        popups->ShowUnlockMoreLevelsPopup(portal.Item, applicationsConfig ? applicationsConfig->CoinsReward() : 0);
}

bool BingoLobbyScrollController::TryToCreateVIPPortal() {
    if (!VIPManager::IsGameSupportVIP()) return false;
    engine::GameObject* object = AddToGrid(vipPortal);
    auto* portal = object ? object->GetComponent<PortalToVIPLobby>() : nullptr;
    if (!portal) return false;
    portalClicks.push_back(portal->Click.Add([this](PortalToVIPLobby&) {
        if (ScenesManager* scenes = scenesManager.Get()) scenes->LoadLobby(Scene::LobbyVIP, false);
    }));
    portals.emplace_back(portal);
    centeringPortals.emplace_back(&portal->gameObject());
    return true;
}

void BingoLobbyScrollController::Reflect(engine::Fields& f) {
    LobbyScrollController::Reflect(f);
    f.Asset("vipPortal", vipPortal);
}

// ----- the VIP list -----

std::int32_t BingoVipLobbyScrollController::CurrentGameIndex() const {
    Player* p = player.Get();
    return gameFlow && p ? gameFlow->GetUnlockedGamesAmountVIP(p->Experience().LevelVIP()) - 1 : 0;
}

void BingoVipLobbyScrollController::CreatePortals(const GameList& games, const UnlockKeysConfig& unlockKeysConfig) {
    CreateGameFlowPortals(games, unlockKeysConfig);
    // Without a coming-soon portal the last room has nothing after it to progress towards, so its
    // progress is switched off.
    if (!TryToCreateComingSoonPortal(games) && !portals.empty())
        if (ImagePortal* last = portals.back().Get()) last->DisableProgress();
    if (engine::UIGrid* grid = portalsGrid.Get()) grid->Reposition();
}

void BingoVipLobbyScrollController::ProcessPortalClick(SimplePortal& portal, bool isOpened) {
    Player* p = player.Get();
    // For anyone outside the club the click loads nothing, yet Portal_Click still raises
    // PortalClicked afterwards.
    if (p && p->InVIPClub()) LobbyScrollController::ProcessPortalClick(portal, isOpened);
}

void RegisterLobbyScrollComponents() {
    using R = engine::ComponentRegistry;
    // LobbyScrollController is absent because it is abstract; only its concrete lists can be
    // created by name.
    R::Register<ScrollBoundsController>("ScrollBoundsController");
    R::Register<PressingScrollButton>("PressingScrollButton");
    R::Register<BingoLobbyScrollController>("BingoLobbyScrollController");
    R::Register<BingoVipLobbyScrollController>("BingoVipLobbyScrollController");
}
