/*
 * Runs the entries of the lobby's strip: rooms, a coming-soon card, another application's card and
 * the way to the VIP lobby. They share a base that asks the download manager for a bundle, puts
 * its art under an anchor and switches the portal's children off while it is out of view. The
 * image has to be set before LoadImage asks for it, and Unload gives the bundle back through that
 * image, so it must run before a different one is set. Room portals add a lock that depends on the
 * player's level and purchases, and report clicks through events.
 */
#include "lobby/Portals.h"

#include <cmath>

#include "content/DownloadManager.h"
#include "core/GameContext.h"
#include "core/HexConverter.h"
#include "core/Logger.h"
#include "core/config/GameFlow.h"
#include "engine/Time.h"
#include "engine/runtime/Format.h"
#include "engine/runtime/Guid.h"
#include "engine/runtime/TimeSpan.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "player/Player.h"
#include "round_ui/PatternView.h"
#include "ui/WidgetKitHelper.h"

using engine::Ref;

namespace {
// A reference that resolves to nothing is ignored, so callers need no check for parts a template
// leaves out.
void SetActive(const Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.Get()) o->SetActive(active);
}
// Switches the whole object the component sits on, not just the component.
template <class T>
void SetActive(const Ref<T>& component, bool active) {
    if (T* c = component.Get()) c->gameObject().SetActive(active);
}
// Without a player nothing counts as unlocked, and the level alone decides.
bool HasUnlockedGame(const std::string& name) {
    Player* player = Player::Instance();
    return player && player->Purchases().HasUnlockedGame(name);
}
}  // namespace

// ----- companion views -----

void PortalLockedView::Setup(std::int32_t requiredLevel) {
    if (engine::UILabel* l = lockedLevelRequiredLabel.Get()) l->SetText(std::to_string(requiredLevel));
}
void PortalLockedView::Reflect(engine::Fields& f) { f.Ref("lockedLevelRequiredLabel", lockedLevelRequiredLabel); }

void PortalLevelView::Setup(std::int32_t level) {
    if (engine::UILabel* l = openedLevelLabel.Get()) l->SetText(std::to_string(level));
}
void PortalLevelView::Reflect(engine::Fields& f) { f.Ref("openedLevelLabel", openedLevelLabel); }

void PortalPuzzleView::Setup(std::int32_t countPartsPuzzle, std::int32_t maxCountPartsPuzzle) {
    if (engine::UILabel* l = countPartsPuzzleUILabel.Get())
        l->SetText(engine::Format("{0}/{1}", countPartsPuzzle, maxCountPartsPuzzle));
}
void PortalPuzzleView::Reflect(engine::Fields& f) { f.Ref("countPartsPuzzleUILabel", countPartsPuzzleUILabel); }

std::string ComingSoonTimer::Format(double seconds) {
    // The negated test also catches NaN, which gives the empty text just as zero and negative
    // times do.
    if (!(seconds > 0)) return {};
    auto total = static_cast<std::int64_t>(seconds);
    // Each smaller unit keeps only what the larger ones leave: 93784 seconds become 1 day, 2
    // hours, 3 minutes and 4 seconds, shown as 01:02:03:04. Days do not wrap, and fractions of a
    // second are cut off.
    std::int64_t days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60, secs = total % 60;
    return engine::Format("{0:00}:{1:00}:{2:00}:{3:00}", days, hours, minutes, secs);
}
void ComingSoonTimer::SetTimer(double seconds) {
    if (engine::UILabel* l = timer.Get()) l->SetText(Format(seconds));
}
void ComingSoonTimer::Reflect(engine::Fields& f) { f.Ref("timer", timer); }

// ----- lazily loaded art -----

void ImagePortal::Awake() {
    downloadManager = DownloadManager::Instance();
    // Marks this portal as the holder of its bundle reference. Adding and removing have to pass
    // the same value, so it is made once and kept.
    guid = engine::NewGuid();
}

void ImagePortal::OnDestroy() { Unload(false); }

void ImagePortal::LoadImage() {
    DownloadManager* downloads = downloadManager.Get();
    // With no image, no download manager or the art already in place, both flags go up at once and
    // nothing is requested.
    if (!image || imageLoaded || !downloads) {
        isDone = true;
        imageLoaded = true;
        return;
    }
    // Subscribed, and isDone cleared, before the request: an event raised inside that call would
    // otherwise go unheard or have its isDone overwritten.
    bundleLoaded = downloads->AssetBundleLoaded.Add(
        [this](DownloadManager&, const LoadAssetBundleEventArgs& args) { DownloadManager_AssetBundleLoaded(args); });
    isDone = false;
    downloads->AddReferenceToAssetBundle(image->Url, guid);
}

void ImagePortal::DownloadManager_AssetBundleLoaded(const LoadAssetBundleEventArgs& args) {
    // The event belongs to the manager, not to this portal, so reports about other bundles are
    // dropped here.
    if (!image || args.AssetBundleUrl != image->Url) return;
    isDone = true;
    // A failed download still ends the wait: isDone is true, while imageLoaded stays false and the
    // splash is left as it was.
    if (!args.Error.empty()) return;
    DownloadManager* downloads = downloadManager.Get();
    if (!downloads) return;
    auto portal = downloads->LoadAssetFromAssetBundle<engine::Template>(AssetBundleObject::Portal, image->Url);
    if (!portal) return;
    // If the bundle is reported again, the earlier art goes first, so two copies do not lie on
    // each other.
    if (engine::GameObject* old = art.Get()) engine::Destroy(old);
    art = engine::Instantiate(portal, artAnchor ? artAnchor.Get() : &gameObject(), engine::Placement::Reset);
    SetupPortal();
    SetLoadingState(false);
    imageLoaded = true;
}

void ImagePortal::SetupPortal() {
    engine::GameObject* loaded = art.Get();
    if (!loaded) return;
    engine::GameObject* anchor = artAnchor ? artAnchor.Get() : &gameObject();
    // The art comes with its template's layers, so the whole of it takes the layer the anchor has
    // now.
    loaded->SetLayerRecursively(anchor->layer());
    WidgetKitHelper::FixPanelOrders(loaded);
}

void ImagePortal::Unload(bool showLoading) {
    if (image)
        if (DownloadManager* downloads = downloadManager.Get())
            downloads->RemoveReferenceFromAssetBundle(image->Url, guid);
    // Dropped so that a late report cannot bring back the art removed below.
    bundleLoaded.Reset();
    SetLoadingState(showLoading);
    if (engine::GameObject* loaded = art.Get()) engine::Destroy(loaded);
    art = {};
    imageLoaded = false;
}

bool ImagePortal::IsImageCached() const {
    // No image means nothing to fetch, which counts as cached. Without a download manager the
    // answer is no.
    if (!image) return true;
    DownloadManager* downloads = downloadManager.Get();
    return downloads && downloads->IsFileCachedOrLocal(image->Url);
}

void ImagePortal::SetLoadingState(bool isLoading) { SetActive(defaultSplash, isLoading); }

void ImagePortal::UpdateVisibility(float left, float right, float rootScale) {
    // Only the horizontal position counts. With size 200 and a root scale of 0.01 the margin is 2,
    // so between edges -5 and 5 the portal hides beyond 7 or below -7, and at exactly 7 it is
    // still shown.
    float x = gameObject().position().x;
    float margin = size * rootScale;
    ChangeVisibleState(!(x > right + margin || x < left - margin));
}

// Back on screen, the portal shows again what it showed when it went: switching every child on would
// bring back the parts its state keeps off (an open room's locked face, a pattern it has not).
void ImagePortal::ChangeVisibleState(bool visible) {
    // Besides saving work, this protects shownChildren: a second hide in a row would clear the
    // list and then find the children already off.
    if (isHided == !visible) return;
    isHided = !visible;
    if (!visible) {
        shownChildren.clear();
        for (auto& child : gameObject().children())
            if (child->activeSelf() && !child->IsDestroyed()) {
                shownChildren.emplace_back(child.get());
                child->SetActive(false);
            }
    } else {
        for (auto& child : shownChildren)
            if (engine::GameObject* c = child.Get()) c->SetActive(true);
        shownChildren.clear();
    }
    // The bar may be among the children just switched on, so a disabled one is put away again.
    if (visible && progressDisabled) DisableProgress();
}

void ImagePortal::Reflect(engine::Fields& f) {
    f.Ref("artAnchor", artAnchor);
    f.Ref("defaultSplash", defaultSplash);
    f.Value("size", size);
}

// ----- room portals -----

float SimplePortal::RoomProgress(std::int32_t currentLevel, std::int32_t requiredLevel, std::int32_t nextLevel) {
    // At level 12, in a room that needs 10 with the next at 15, this gives 2 / 5 = 0.4. The strict
    // comparisons guarantee that nextLevel is above requiredLevel, so the divisor is positive.
    if (requiredLevel < currentLevel && currentLevel < nextLevel)
        return static_cast<float>(currentLevel - requiredLevel) / static_cast<float>(nextLevel - requiredLevel);
    // Below the range the bar is empty, and from the next room's level on it is full. Without a
    // next room Setup passes the room's own level twice, so the bar jumps from 0 to 1 there.
    return currentLevel < nextLevel ? 0.0f : 1.0f;
}

void SimplePortal::Setup(std::shared_ptr<Game> game, std::shared_ptr<Game> nextGame, std::int32_t currentLevel,
                         std::int32_t keysCountToUnlock) {
    PortalGame = std::move(game);
    KeysCountToUnlock = keysCountToUnlock;
    // Kept for the later lock checks, which start from events and bring no level with them.
    playerLevel = currentLevel;
    if (!PortalGame) return;
    image = PortalGame->Portal;
    if (engine::UIButton* b = button.Get()) {
        // Setup may run again on the same portal; without clearing, one click would then be
        // reported several times.
        b->onClick.clear();
        engine::EventDelegate::Add(b->onClick, [this] { OnClick(); });
    }
    if (engine::UIProgressBar* bar = roomProgress.Get())
        bar->SetValue(RoomProgress(currentLevel, PortalGame->Level(), (nextGame ? nextGame : PortalGame)->Level()));
    if (PortalLockedView* locked = lockedView.Get()) locked->Setup(PortalGame->Level());
    UpdateLockButton(currentLevel);
    // The room can be unlocked while the portal is already set up, so the lock is decided again
    // with the stored level.
    unlockedChanged = PortalGame->GameUnlockedChanged.Add([this] { UpdateLockButton(playerLevel); });
    if (engine::UILabel* price = unlockPriceLabel.Get()) price->SetText(engine::Format("{0}x", KeysCountToUnlock));
}

void SimplePortal::UpdateLockButton(std::int32_t currentLevel) {
    if (!PortalGame) return;
    // Either way in is enough: at level 12 a room for level 15 stays locked until it is among the
    // player's unlocked games.
    if (currentLevel < PortalGame->Level() && !HasUnlockedGame(PortalGame->Name))
        SetLockedState();
    else
        SetUnlockedState();
}

void SimplePortal::SetLockedState() {
    isOpened = false;
    if (PortalLockedView* locked = lockedView.Get()) {
        if (PortalGame) locked->Setup(PortalGame->Level());
        locked->gameObject().SetActive(true);
    }
}

void SimplePortal::SetUnlockedState() {
    isOpened = true;
    SetActive(lockedView, false);
}

void SimplePortal::SetLoadingState(bool isLoading) {
    ImagePortal::SetLoadingState(isLoading);
    // Only hides. The end of loading does not bring the lock back, because SetupPortal decides
    // that from the level and the purchases.
    if (isLoading) SetActive(lockedView, false);
}

void SimplePortal::SetupPortal() {
    ImagePortal::SetupPortal();
    UpdateLockButton(playerLevel);
}

// Locked portals report their clicks too; the flag tells the listener which case it is.
void SimplePortal::OnClick() { Click.Invoke(*this, isOpened); }

void SimplePortal::DisableProgress() {
    // Remembered so that ChangeVisibleState can hide the bar again after restoring the children.
    progressDisabled = true;
    SetActive(roomProgress, false);
}

void SimplePortal::Reflect(engine::Fields& f) {
    // The base lists its own fields, and without this call the anchor, the splash and the size
    // would be left out.
    ImagePortal::Reflect(f);
    f.Ref("lockedView", lockedView);
    f.Ref("button", button);
    f.Ref("roomProgress", roomProgress);
    f.Ref("unlockPriceLabel", unlockPriceLabel);
}

void Portal::Setup(std::shared_ptr<Game> game, std::shared_ptr<Game> nextGame, std::int32_t currentLevel,
                   std::int32_t countPartsPuzzle, std::int32_t maxCountPartsPuzzle, std::int32_t patternCount,
                   std::int32_t patternMaxCount, bool, std::int32_t keysCountToUnlock) {
    // Copied rather than moved, because the pattern is read from game below.
    SimplePortal::Setup(game, std::move(nextGame), currentLevel, keysCountToUnlock);
    if (PortalPuzzleView* puzzle = puzzleView.Get()) puzzle->Setup(countPartsPuzzle, maxCountPartsPuzzle);
    if (PatternView* view = pattern.Get()) {
        // Stored for SetLoadingState, which would otherwise switch on a pattern view that was
        // turned off here.
        needPattern = game && game->SpecialPattern != nullptr;
        if (needPattern)
            view->Initialize(*game->SpecialPattern, patternCount, patternMaxCount);
        else
            view->gameObject().SetActive(false);
    }
}

void Portal::SetLoadingState(bool isLoading) {
    SimplePortal::SetLoadingState(isLoading);
    SetActive(puzzleView, !isLoading);
    SetActive(pattern, !isLoading && needPattern);
}

void Portal::Reflect(engine::Fields& f) {
    SimplePortal::Reflect(f);
    f.Ref("pattern", pattern);
    f.Ref("puzzleView", puzzleView);
}

void VIPPortal::Setup(std::shared_ptr<Game> game, std::shared_ptr<Game> nextGame, std::int32_t currentLevel,
                      std::int32_t countPartsPuzzle, std::int32_t maxCountPartsPuzzle, std::int32_t patternCount,
                      std::int32_t patternMaxCount, bool isLastOpenedPortal, std::int32_t keysCountToUnlock) {
    Portal::Setup(game, std::move(nextGame), currentLevel, countPartsPuzzle, maxCountPartsPuzzle, patternCount,
                  patternMaxCount, isLastOpenedPortal, keysCountToUnlock);
    // Portal::Setup ignores this flag; here it decides whether the thumb is on. It is applied
    // before the colour check, which may return early.
    SetActive(thumb, isLastOpenedPortal);
    if (!game || game->PortalColor.empty()) return;
    // A bad colour costs only the tint: the background keeps the colour it had, and the log gets
    // the room's name with an excerpt of the value.
    try {
        engine::Color color = HexConverter::HexToColor(game->PortalColor);
        if (engine::UISprite* sprite = background.Get()) sprite->SetColor(color);
    } catch (const std::exception&) {
        Logger::LogError("Invalid Portal color " + game->Name + " " + engine::Excerpt(game->PortalColor),
                         LoggerGroups::UNGROUPED);
    }
}

void VIPPortal::Reflect(engine::Fields& f) {
    Portal::Reflect(f);
    f.Ref("background", background);
    f.Ref("thumb", thumb);
}

// ----- coming soon -----

void ComingSoonPortal::Setup(std::int32_t level, PortalMode portalMode) {
    mode = portalMode;
    if (engine::GameObject* without = comingSoonWithoutTimer.Get())
        if (auto* view = without->GetComponentInChildren<PortalLevelView>(true)) view->Setup(level);
    CheckMode();
}

void ComingSoonPortal::Awake() {
    ImagePortal::Awake();
    gameFlow = GameContext::GameFlow();
    lastTime = static_cast<float>(engine::Time::time());
    // Setup may have checked the mode while gameFlow was still null, so it is decided again now.
    CheckMode();
}

void ComingSoonPortal::Update() {
    if (IsHided() || engine::Time::time() - lastTime < 1.0) return;
    CheckMode();
}

void ComingSoonPortal::CheckMode() {
    bool waiting = false;
    double remaining = 0;
    if (gameFlow) {
        waiting = mode == PortalMode::VIP ? gameFlow->IsNeedToWaitGameVIP() : gameFlow->IsNeedToWaitGame();
        remaining = mode == PortalMode::VIP ? gameFlow->RemainingSecondsVIP : gameFlow->RemainingSeconds;
    }
    ComingSoonMode wanted = ComingSoonMode::WithoutTimer;
    // Both conditions are needed: a wait with no time left gets the card without a timer, as does
    // a missing game flow.
    if (waiting && remaining > 0) {
        if (ComingSoonTimer* t = comingSoonTimer.Get()) t->SetTimer(remaining);
        wanted = ComingSoonMode::Standard;
    }
    // The timer's text is already refreshed above, so the countdown goes on while the objects are
    // switched only on a change of mode.
    if (wanted == comingSoonMode) return;
    SetActive(comingSoonTimer, wanted == ComingSoonMode::Standard);
    SetActive(comingSoonWithoutTimer, wanted == ComingSoonMode::WithoutTimer);
    comingSoonMode = wanted;
}

void ComingSoonPortal::Reflect(engine::Fields& f) {
    ImagePortal::Reflect(f);
    f.Ref("comingSoonTimer", comingSoonTimer);
    f.Ref("comingSoonWithoutTimer", comingSoonWithoutTimer);
}

// ----- another game -----

void ApplicationPortal::Awake() {
    ImagePortal::Awake();
    // The click arrives as a message by name, not through a button reference as in SimplePortal.
    RegisterMessage("OnClick", [this](const std::optional<std::string>&) { OnClick(); });
}

void ApplicationPortal::Setup(const ApplicationGame& game) {
    Item = game;
    image = game.Portal;
}

void ApplicationPortal::OnClick() {
    // The play button serves as the switch: while it is off or not bound, clicks are dropped.
    if (engine::GameObject* play = buttonPlay.Get(); play && play->activeSelf()) Click.Invoke(*this);
}

void ApplicationPortal::Reflect(engine::Fields& f) {
    ImagePortal::Reflect(f);
    f.Ref("buttonPlay", buttonPlay);
}

// ----- the VIP lobby -----

void PortalToVIPLobby::Start() {
    // This portal has no lock, so its event carries only the portal itself.
    if (engine::UIButton* b = button.Get()) engine::EventDelegate::Add(b->onClick, [this] { Click.Invoke(*this); });
}

void PortalToVIPLobby::Reflect(engine::Fields& f) {
    ImagePortal::Reflect(f);
    f.Ref("button", button);
}

// ImagePortal is not registered, since it serves here only as the base of other portals. The keys
// are plain strings, so renaming a class does not change its key.
void RegisterPortalComponents() {
    using R = engine::ComponentRegistry;
    R::Register<PortalLockedView>("PortalLockedView");
    R::Register<PortalLevelView>("PortalLevelView");
    R::Register<PortalPuzzleView>("PortalPuzzleView");
    R::Register<ComingSoonTimer>("ComingSoonTimer");
    R::Register<SimplePortal>("SimplePortal");
    R::Register<Portal>("Portal");
    R::Register<VIPPortal>("VIPPortal");
    R::Register<ComingSoonPortal>("ComingSoonPortal");
    R::Register<ApplicationPortal>("ApplicationPortal");
    R::Register<PortalToVIPLobby>("PortalToVIPLobby");
}
