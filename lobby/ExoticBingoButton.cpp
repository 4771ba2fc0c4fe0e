/*
 * Shows exotic games in the lobby as small portals on a button, and opens a popup or loads a game
 * when they are clicked. The button sorts the games, hands one to each portal and listens to the
 * portals' clicks. Each portal asks the shared loaders queue for its art bundle and builds the art
 * when the bundle arrives, showing a loading object until then. The Verdane variants change where
 * the art comes from and which loader starts the game.
 */
#include "lobby/ExoticBingoButton.h"

#include <algorithm>
#include <climits>

#include "analytics/Analytic.h"
#include "content/DownloadManager.h"
#include "content/LoadersQueues.h"
#include "core/GameLoader.h"
#include "core/ScenesManager.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/DepthUtility.h"
#include "ui/PopupsManager.h"

namespace ExoticBingo {

// ----- a small portal -----

std::string LobbyExoticPortal::GetPortalUrl(const ExoticGame& exoticGame) const {
    // A game without a lobby portal gives an empty URL, which RequestArt takes as nothing to load.
    return exoticGame.LobbyPortal ? exoticGame.LobbyPortal->Url : std::string();
}

void LobbyExoticPortal::Start() {
    if (engine::UIButton* b = trigger.Get())
        engine::EventDelegate::Add(b->onClick, [this] { Clicked.Invoke(*this); });
}

void LobbyExoticPortal::Initialize(std::shared_ptr<ExoticGame> exoticGame, AssetBundlesLoadersQueue* queue,
                                   int panelDepth) {
    // The queue and depth are set first because UpdateGame requests the art at once, and BuildArt
    // needs both.
    loadersQueue = queue;
    depth = panelDepth;
    UpdateGame(std::move(exoticGame));
}

void LobbyExoticPortal::UpdateGame(std::shared_ptr<ExoticGame> exoticGame) {
    // The old art is cleared while portalUrl still names its bundle; after the assignments below,
    // that URL would be lost to the queue.
    if (engine::GameObject* art = image.Get()) {
        engine::Destroy(art);
        image = {};
        if (AssetBundlesLoadersQueue* queue = loadersQueue.Get(); queue && !portalUrl.empty())
            queue->RemoveUrl(portalUrl);
    }
    game = std::move(exoticGame);
    portalUrl = game ? GetPortalUrl(*game) : std::string();
    RequestArt();
}

void LobbyExoticPortal::RequestArt() {
    // Shown before the early return, so a portal with no queue or no URL stays in its loading
    // look.
    if (engine::GameObject* l = loading.Get()) l->SetActive(true);
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    // Drops the wait for a previous bundle, so that its late arrival does not build art for a game
    // the portal no longer shows.
    loaded.Reset();
    if (!queue || portalUrl.empty()) return;
    queue->WhenBundleLoaded(portalUrl, loaded, [this] { BuildArt(); });
}

void LobbyExoticPortal::BuildArt() {
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    engine::TemplatePtr art = queue ? queue->LoadAssetFromAssetBundle(GetPrefabName(), portalUrl) : nullptr;
    // A missing prefab is reported and the loading object stays visible, as it is hidden only once
    // the art is in place.
    if (!art) {
        Analytic::SendEvent("error_exotic_portal",
                            AnalyticParameters{{"url", portalUrl}, {"prefab_name", GetPrefabName()}});
        return;
    }
    engine::GameObject* parent = imageParent ? imageParent.Get() : &gameObject();
    engine::GameObject* object = engine::Instantiate(art, parent, engine::Placement::Reset);
    if (!object) return;
    image = object;
    if (auto* panel = object->GetComponent<engine::UIPanel>()) DepthUtility::SetDepth(panel, depth);
    // The art joins its parent's current layer, since it may arrive after SetLayer has already
    // moved the objects that existed then.
    object->SetLayerRecursively(parent->layer());
    if (engine::GameObject* l = loading.Get()) l->SetActive(false);
}

void LobbyExoticPortal::Reflect(engine::Fields& f) {
    f.Ref("imageParent", imageParent);
    f.Ref("loading", loading);
    f.Ref("trigger", trigger);
}

std::string LobbyExoticPortalVerdane::GetPortalUrl(const ExoticGame& exoticGame) const {
    return exoticGame.Portal ? exoticGame.Portal->Url : std::string();
}

std::string LobbyExoticPortalVerdane::GetPrefabName() const { return AssetBundleObject::Portal; }

// ----- the button -----

void ExoticBingoButtonBase::Awake() { KeepOriginalLayer(); }

// A tutorial of the lobby's start-up may lend the button before it has woken: its own layer is the one
// it had before the first loan.
void ExoticBingoButtonBase::KeepOriginalLayer() {
    if (originalLayerKnown) return;
    originalLayerKnown = true;
    originalLayer = gameObject().layer();
}

// Orders games by falling weight with the last played one in front. The list is built in rising
// order and then read backwards, so games of equal weight keep their given order. For A 5, B 9, C
// 5 it grows to C, A, B and returns B, A, C; if C was played last, its key is the largest and the
// result is C, B, A.
std::vector<std::shared_ptr<ExoticGame>> ExoticBingoButtonBase::OrderGames(
    const ExoticGameList& games, const std::optional<std::string>& lastPlayed) {
    std::vector<std::pair<std::int32_t, std::shared_ptr<ExoticGame>>> keyed;
    for (const auto& game : games) {
        if (!game) continue;
        std::int32_t key = lastPlayed && game->Name == *lastPlayed ? INT_MAX : game->Weight;
        // Equal keys never compare equal: a later game goes before the earlier ones.
        auto at = std::upper_bound(keyed.begin(), keyed.end(), key,
                                   [](std::int32_t k, const auto& entry) { return k <= entry.first; });
        keyed.insert(at, {key, game});
    }
    std::vector<std::shared_ptr<ExoticGame>> ordered;
    for (auto it = keyed.rbegin(); it != keyed.rend(); ++it) ordered.push_back(it->second);
    return ordered;
}

void ExoticBingoButtonBase::Initialize(Player* playerValue, std::shared_ptr<GameFlow> flow, DownloadManager* downloads,
                                       PopupsManager* popups, ScenesManager* scenes) {
    player = playerValue;
    gameFlow = std::move(flow);
    downloadManager = downloads;
    popupsManager = popups;
    scenesManager = scenes;
    if (engine::UIButton* b = button.Get())
        engine::EventDelegate::Add(b->onClick, [this] {
            if (LoadGameAutomatically) ShowPopup();
            Clicked.Invoke();
        });
    UpdateGames();
    // Clearing drops the subscriptions of an earlier call, so each portal click is passed on once.
    portalClicks.clear();
    for (auto& portal : portals)
        if (LobbyExoticPortal* p = portal.Get())
            portalClicks.push_back(p->Clicked.Add([this](LobbyExoticPortal& sender) { Portal_Clicked(sender); }));
}

// Pairs portals with the ordered games up to the shorter of the two lists: with three portals and
// two games the third portal keeps what it had. With no exotic games nothing changes.
void ExoticBingoButtonBase::UpdateGames() {
    if (!gameFlow || !gameFlow->HasExoticGames()) return;
    Player* p = player.Get();
    auto ordered = OrderGames(gameFlow->ExoticGames(), p ? p->Statistic().LastPlayedExoticGame() : std::nullopt);
    for (std::size_t i = 0; i < portals.size() && i < ordered.size(); ++i)
        if (LobbyExoticPortal* portal = portals[i].Get()) portal->Initialize(ordered[i], loadersQueue.Get(), depth);
}

void ExoticBingoButtonBase::Portal_Clicked(LobbyExoticPortal& portal) {
    // Loading a game may tear down the portal, so it is looked up again before listeners receive
    // it.
    engine::Ref<LobbyExoticPortal> keep(&portal);
    if (LoadGameAutomatically && portal.Game()) {
        // The loader is kept in a member so that it outlives this click; a later click replaces
        // it.
        gameLoader = CreateGameLoader();
        gameLoader->Load(portal.Game(), XPMode::Classic, 0, true);
    }
    if (LobbyExoticPortal* p = keep.Get()) PortalClicked.Invoke(*p);
}

void ExoticBingoButtonBase::ShowPopup() {
    // SetArrowDown and SetArrowUp switch this flag, so a click while the button is in the popup
    // does not open the popup again.
    if (InPopup) return;
    if (PopupsManager* popups = popupsManager.Get()) popups->ShowExoticBingo(this, gameFlow);
}

std::unique_ptr<GameLoader> ExoticBingoButtonBase::CreateGameLoader() {
    return std::make_unique<GameLoader>(popupsManager.Get(), player.Get(), scenesManager.Get(), gameFlow,
                                        GamePreviewMode::Standard, PopupMode::WaitingInQueue);
}

std::unique_ptr<GameLoader> ExoticBingoButtonVerdane::CreateGameLoader() {
    return std::make_unique<VerdaneGameLoader>(popupsManager.Get(), player.Get(), scenesManager.Get(), gameFlow,
                                               GamePreviewMode::Standard, downloadManager.Get(),
                                               OffersManager::Instance());
}

void ExoticBingoButtonBase::SetLayer(int layer) {
    // The layer has to be remembered before it is overwritten, as this can run ahead of Awake.
    KeepOriginalLayer();
    gameObject().SetLayerRecursively(layer);
}
// All children get the button's own layer, including any that started on a different one.
void ExoticBingoButtonBase::SetOriginalLayer() { gameObject().SetLayerRecursively(originalLayer); }

void ExoticBingoButtonBase::Reflect(engine::Fields& f) {
    f.Ref("button", button);
    f.Refs("portals", portals);
    f.Ref("loadersQueue", loadersQueue);
    f.Value("depth", depth);
}

// Besides swapping the arrows this clears InPopup, which lets the next click open the popup again.
void ExoticBingoButton::SetArrowUp() {
    if (arrowUp) arrowUp->SetActive(true);
    if (arrowDown) arrowDown->SetActive(false);
    InPopup = false;
}

void ExoticBingoButton::SetArrowDown() {
    if (arrowUp) arrowUp->SetActive(false);
    if (arrowDown) arrowDown->SetActive(true);
    InPopup = true;
}

void ExoticBingoButton::Reflect(engine::Fields& f) {
    ExoticBingoButtonBase::Reflect(f);
    f.Ref("arrowUp", arrowUp);
    f.Ref("arrowDown", arrowDown);
}

// The registry knows each type by its string, so renaming a class does not by itself call for
// changing the string. The button's base class is not registered, only the concrete ones.
void RegisterExoticComponents() {
    using R = engine::ComponentRegistry;
    R::Register<LobbyExoticPortal>("ExoticBingo.LobbyExoticPortal");
    R::Register<ExoticBingoButton>("ExoticBingo.ExoticBingoButton");
    R::Register<LobbyExoticPortalVerdane>("ExoticBingo.LobbyExoticPortalVerdane");
    R::Register<ExoticBingoButtonVerdane>("ExoticBingo.ExoticBingoButtonVerdane");
}

}  // namespace ExoticBingo
