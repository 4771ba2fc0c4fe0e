/*
 * Announces a newly unlocked room, shows its picture and either starts the room or leaves it for
 * later. The controller's Setup passes the picture's address and depth to the view, which checks
 * the bundle and then loads and places the picture. Play records LoadGame and starts a loader, and
 * the popup hides only once loading begins; PlayLater hides it at once. OnHidden settles the final
 * Result. SetDepth has to run before Setup, because the view receives the depth as a copy.
 */
#include "round_ui/UnlockLocationPopup.h"

#include "analytics/Analytic.h"
#include "content/CheckAssetBundleAction.h"
#include "content/DownloadManager.h"
#include "core/AudioManager.h"
#include "core/GameContext.h"
#include "core/GameLoader.h"
#include "core/Logger.h"
#include "core/ScenesManager.h"
#include "core/config/GameFlow.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIPanel.h"
#include "monetization/OffersManager.h"
#include "player/Player.h"
#include "ui/PopupsManager.h"

// Defined here, where GameLoader is a complete type, because destroying the owned gameLoader needs
// its full definition.
UnlockLocationPopupController::UnlockLocationPopupController() = default;
UnlockLocationPopupController::~UnlockLocationPopupController() = default;

// ----- UnlockLocationPopupView -----

void UnlockLocationPopupView::Awake() {
    PopupView::Awake();
    RegisterMessage("OnPlayAndShareClicked", [this](const std::optional<std::string>&) { OnPlayAndShareClicked(); });
}

void UnlockLocationPopupView::Start() {
    PopupView::Start();
    // The listener holds a Ref instead of a bare this, so a click that arrives after the view is
    // gone finds null and does nothing.
    engine::Ref<UnlockLocationPopupView> self(this);
    if (engine::UIButton* button = shareButton.Get())
        engine::EventDelegate::Add(button->onClick, [self] {
            if (UnlockLocationPopupView* view = self.Get()) view->OnPlayAndShareClicked();
        });
}

void UnlockLocationPopupView::Setup(const std::optional<AssetBundleObject>& picture, int depth) {
    // Stored before the early return and before any loading, since LoadSplash reads it only after
    // its wait.
    assetBundlesDepth = depth;
    if (!picture || picture->Url.empty()) return;
    std::shared_ptr<CheckAssetBundleAction> check;
    try {
        check = std::make_shared<CheckAssetBundleAction>(picture->Url, DownloadManager::Instance(), DOWNLOAD_KEY);
    } catch (const std::exception& e) {
        // A failed check costs only the picture: the error is logged and the popup stays usable
        // without it.
        Logger::LogError(std::string("The new room's picture cannot be loaded ") + e.what(), LoggerGroups::UNGROUPED);
        return;
    }
    // Kept separately from the sequence so that OnDestroy can cancel the check or unload its
    // bundle.
    actions.push_back(check);
    // The order matters: the bundle check comes first, and the picture is loaded from that bundle
    // after it.
    action = std::make_shared<LinearMultyAction>(
        std::vector<ExecutingActionPtr>{check, std::make_shared<RoutineAction>(this, LoadSplash(picture->Url))});
    action->Execute();
}

// Takes the address by value, because the coroutine is suspended during the load and a reference
// to the caller's string could dangle by then. Every failure just ends the routine, leaving splash
// unset.
engine::Routine UnlockLocationPopupView::LoadSplash(std::string url) {
    DownloadManager* manager = DownloadManager::Instance();
    if (!manager) co_return;
    auto request = manager->LoadAssetFromAssetBundleAsync(AssetBundleObject::Portal, url, engine::AssetKind::Template);
    if (!request) co_return;
    co_await engine::AsyncOperationPtr(request);
    auto source = request->asset().As<engine::Template>();
    engine::GameObject* parent = splashParent ? splashParent.Get() : &gameObject();
    if (!source) co_return;
    engine::GameObject* made = engine::Instantiate(source, parent);
    if (!made) co_return;
    // The made object brings its template's layers, so it takes the parent's to be drawn with the
    // rest of the popup.
    made->SetLayerRecursively(parent->layer());
    if (auto* panel = made->GetComponentInChildren<engine::UIPanel>(true)) panel->SetDepth(assetBundlesDepth);
    splash = made;
}

// Gives back what Setup took. When there was no picture or its check could not be made, both
// members are empty and nothing happens here.
void UnlockLocationPopupView::OnDestroy() {
    if (action) action->BreakConnections();
    for (auto& check : actions)
        if (check) check->CancelOrUnloadBundle();
    actions.clear();
    action.reset();
}

void UnlockLocationPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("shareButton", shareButton);
    f.Ref("splashParent", splashParent);
}

// ----- UnlockLocationPopupController -----

void UnlockLocationPopupController::Setup(std::shared_ptr<Game> game, bool isSlot) {
    unlockedGame = std::move(game);
    gameIsSlot = isSlot;
    // The parameter has been moved from, so only unlockedGame may be used from here on.
    if (auto* view = GetComponent<UnlockLocationPopupView>(); view && unlockedGame)
        view->Setup(unlockedGame->Portal, assetBundlesDepth);
    Analytic::SendEvent("new_bingo_room_show");
}

int UnlockLocationPopupController::SetDepth(int depth) {
    const int next = AnimatedPopupController::SetDepth(depth);
    // Reserves a level for the picture between this popup and the next. If the base returns 10,
    // the picture's panel gets 11 and the next popup starts at 12.
    assetBundlesDepth = next + 1;
    return next + 2;
}

void UnlockLocationPopupController::Start() {
    // The base close reaction is not used: closing is playing later.
    if (auto* view = GetComponent<UnlockLocationPopupView>()) {
        closeClicked = view->CloseClicked.Add([this] { PlayLater(); });
        playClicked = view->PlayClicked.Add([this] { Play(); });
    }
}

void UnlockLocationPopupController::PlayVoiceAnimationEvent() {
    AudioManager::PlayVoice(gameIsSlot ? "NewSlotUnlocked" : "NewBingoRoom");
}

void UnlockLocationPopupController::Play() {
    // Set before loading starts, because the loader may hide the popup and OnHidden reads Result.
    // Play itself does not hide anything.
    Result = DialogResult::LoadGame;
    Analytic::SendEvent("new_bingo_room_play");
    PlayGame();
}

void UnlockLocationPopupController::PlayLater() {
    Result = DialogResult::PlayLater;
    Analytic::SendEvent("new_bingo_room_play_later");
    HideInternal(true);
}

void UnlockLocationPopupController::UseLoader(std::unique_ptr<GameLoader> loader) {
    gameLoader = std::move(loader);
    engine::Ref<UnlockLocationPopupController> self(this);
    // Connected before Load, so a start raised during that call is not missed. The flag is set
    // before hiding, otherwise OnHidden would take the choice for an abandoned one and clear it.
    gameLoader->StartLoading.AddToken([self] {
        if (UnlockLocationPopupController* popup = self.Get()) {
            popup->loadingStarted = true;
            popup->HideInternal(false);
        }
    });
    Player* player = Player::Instance();
    // Without a player the room loads in Classic mode.
    gameLoader->Load(unlockedGame, player ? player->ExperienceMode : XPMode::Classic, 0, true);
}

void UnlockLocationPopupController::PlayGame() {
    UseLoader(std::make_unique<GameLoader>(PopupsManager::Instance(), Player::Instance(), ScenesManager::Instance(),
                                           GameContext::GameFlow(), GamePreviewMode::Standard, PopupMode::Unique));
}

void UnlockLocationPopupController::OnHidden() {
    // Chosen to play but left before the room began to load (the player backed out of the room-info
    // popup and closed this one another way): the opener carries on as after play later.
    if (Result == DialogResult::LoadGame && !loadingStarted) Result = DialogResult::None;
    // Runs after the correction, so the base works with the settled Result: LoadGame stays only if
    // loading began, and PlayLater passes through unchanged.
    AnimatedPopupController::OnHidden();
}

// Differs only in the loader it builds; UseLoader takes it as a GameLoader, so hiding and the
// Result follow the same path.
void UnlockLocationPopupControllerVerdane::PlayGame() {
    UseLoader(std::make_unique<VerdaneGameLoader>(PopupsManager::Instance(), Player::Instance(),
                                                  ScenesManager::Instance(), GameContext::GameFlow(),
                                                  GamePreviewMode::Standard, DownloadManager::Instance(),
                                                  OffersManager::Instance()));
}
