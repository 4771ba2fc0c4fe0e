/*
 * Shows a sister app's splash art from an asset bundle and turns a press of the download button
 * into a store visit. The controller's Setup keeps the game, player and reward, then passes the
 * game and a depth to the view, which wires its button and starts a chain: check the bundle, then
 * place the splash. The press comes back through DownloadClicked to the controller, which calls
 * CrossPromotion and hides the popup. SetDepth has to run before Setup, because the view copies
 * the depth it is given.
 */
#include "social/CrossPromotionPopup.h"

#include "content/CheckAssetBundleAction.h"
#include "content/DownloadManager.h"
#include "core/ExecutingAction.h"
#include "core/Logger.h"
#include "core/RoutineUtility.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIPanel.h"
#include "player/Player.h"
#include "social/CrossPromotion.h"
#include "ui/DepthUtility.h"

// ----- the view -----

void UnlockMoreLevelsPopupView::Setup(const ApplicationGame& game, int depth) {
    assetBundlesDepth = depth;
    if (engine::UIButton* b = downloadButton.Get()) {
        // The handler holds a Ref instead of a bare this, so a click that arrives after the view
        // is gone finds null and does nothing.
        engine::Ref<UnlockMoreLevelsPopupView> ref(this);
        engine::EventDelegate::Set(b->onClick, [ref] {
            if (auto* v = ref.Get()) v->DownloadClicked.Invoke();
        });
    }
    SetupSplash(game);
}

void UnlockMoreLevelsPopupView::SetupSplash(const ApplicationGame& game) {
    // Without a splash the button still works; chain stays null, which OnDestroy allows for.
    if (!game.Splash || game.Splash->Url.empty()) {
        Logger::LogError("The sister app " + game.BundleId + " has no splash bundle", LoggerGroups::UNGROUPED);
        return;
    }
    auto check = std::make_shared<CheckAssetBundleAction>(game.Splash->Url, DownloadManager::Instance(), DOWNLOAD_KEY);
    actions.push_back(check);
    auto place = std::make_shared<RoutineAction>(this, PlaceSplash(this, game.Splash->Url));
    chain = std::make_shared<LinearMultyAction>(std::vector<ExecutingActionPtr>{check, place});
    chain->Execute();
}

// Static, with the Ref and the url taken by value: the coroutine can be suspended longer than the
// view lives, and reference parameters would dangle by then.
engine::Routine UnlockMoreLevelsPopupView::PlaceSplash(engine::Ref<UnlockMoreLevelsPopupView> self, std::string url) {
    DownloadManager* manager = DownloadManager::Instance();
    if (!self.Get() || !manager) co_return;
    auto request = manager->LoadAssetFromAssetBundleAsync(AssetBundleObject::Splash, url, engine::AssetKind::Template);
    if (!request) co_return;
    co_await std::static_pointer_cast<engine::AsyncOperation>(request);
    // Looked up again because the view may have been destroyed during the wait.
    UnlockMoreLevelsPopupView* view = self.Get();
    if (!view) co_return;
    auto splash = request->asset().As<engine::Template>();
    engine::GameObject* made = splash ? engine::Instantiate(splash, view->splashParent.Get()) : nullptr;
    if (!made) co_return;
    made->SetLayerRecursively(view->gameObject().layer());
    auto panels = made->GetComponentsInChildren<engine::UIPanel>(true);
    if (panels.empty()) co_return;
    int next = DepthUtility::SetDepth(panels.front(), view->assetBundlesDepth);
    // The download panel goes one above the depth returned for the splash, which keeps the button
    // over the art.
    if (engine::UIPanel* panel = view->downloadPanel.Get()) DepthUtility::SetDepth(panel, next + 1);
}

void UnlockMoreLevelsPopupView::OnDestroy() {
    if (chain) chain->BreakConnections();
    for (auto& action : actions)
        if (action) action->CancelOrUnloadBundle();
    actions.clear();
    chain.reset();
    PopupView::OnDestroy();
}

void UnlockMoreLevelsPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("splashParent", splashParent);
    f.Ref("downloadButton", downloadButton);
    f.Ref("downloadPanel", downloadPanel);
}

// ----- the controller -----

void UnlockMoreLevelsPopupController::Setup(ApplicationGame value, Player* who, std::int64_t reward) {
    handler = std::make_unique<InstallReferrerHandler>();
    game = std::move(value);
    player = who;
    coinsReward = reward;
    auto* view = dynamic_cast<UnlockMoreLevelsPopupView*>(PopupView());
    if (!view) return;
    view->Setup(game, assetBundlesDepth);
    engine::Ref<UnlockMoreLevelsPopupController> ref(this);
    download = view->DownloadClicked.Add([ref] {
        if (auto* self = ref.Get()) self->Download();
    });
}

int UnlockMoreLevelsPopupController::SetDepth(int depth) {
    int next = AnimatedPopupController::SetDepth(depth);
    // If the base returns 10, the splash starts at 11 and the caller gets 14, which leaves 11 to
    // 13 for the splash and the download panel.
    assetBundlesDepth = next + 1;
    return next + 4;
}

void UnlockMoreLevelsPopupController::Download() {
    // Nothing is taken from the player: the referrer carries copies of the balances.
    if (Player* p = player.Get()) CrossPromotion::Download(*p, game.BundleId, coinsReward);
    // The popup closes even when the player is gone and no store page was opened.
    HideInternal(true);
}

void UnlockMoreLevelsPopupController::Reflect(engine::Fields& f) { AnimatedPopupController::Reflect(f); }

void RegisterCrossPromotionComponents() {
    using R = engine::ComponentRegistry;
    R::Register<UnlockMoreLevelsPopupView>("UnlockMoreLevelsPopupView");
    R::Register<UnlockMoreLevelsPopupController>("UnlockMoreLevelsPopupController");
}
