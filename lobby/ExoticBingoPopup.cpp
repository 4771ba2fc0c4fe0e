/*
 * Builds the paged popup of exotic games and the tutorial popup that points at its lobby button.
 * The controller's Setup hands the game list to the view, which lays games out on pages as light
 * PortalItem cells. On LateUpdate, each cell's horizontal position decides whether it is marked
 * visible, and a visible cell's PortalItemView loads its art through the popup's own bundle queue.
 * A click travels from view to cell to grid to controller, which creates a loader and hides the
 * popup when loading starts. Both the classic popup and the tutorial borrow the lobby button,
 * changing its layer and depth, and must give it back. SetDepth has to run before Setup on the
 * classic controller, because Setup uses the depth computed there.
 */
#include "lobby/ExoticBingoPopup.h"

#include <stdexcept>

#include "analytics/Analytic.h"
#include "content/DownloadManager.h"
#include "content/LoadersQueues.h"
#include "core/ScenesManager.h"
#include "core/GameLoader.h"
#include "engine/runtime/Format.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "monetization/OffersManager.h"
#include "lobby/ExoticBingoButton.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"
#include "ui/DepthUtility.h"
#include "ui/PopupsManager.h"
#include "ui/ScrollButtons.h"
#include "ui/WidgetKitHelper.h"

namespace ExoticBingo {

namespace {
// The layer of the art's first sprite follows its parent's, so the art draws where the cell draws.
void TakeLayer(engine::GameObject& art, const engine::GameObject& parent) {
    if (auto* sprite = art.GetComponentInChildren<engine::UISprite>(true)) sprite->gameObject().SetLayer(parent.layer());
}
}  // namespace

// ----- a cell's view -----

std::string PortalItemView::AssetName(std::uint8_t portalSize) {
    // Sizes other than 4 and 2 fall through to the plain portal, so 0 and 1 share one asset.
    // Initialize picks the bundle by the same rule; the two must stay in step, or the asset name
    // would be looked up in the wrong bundle.
    if (portalSize == 4) return AssetBundleObject::Portal4;
    if (portalSize == 2) return AssetBundleObject::Portal2;
    return AssetBundleObject::Portal;
}

void PortalItemView::Start() {
    if (engine::UIButton* b = button.Get()) engine::EventDelegate::Add(b->onClick, [this] { Clicked.Invoke(*this); });
}

// Prepares a view for one cell, possibly after it served another. Without a queue or a bundle URL
// it stops with the loading object still shown, and no art is requested.
void PortalItemView::Initialize(const PortalModel& model, AssetBundlesLoadersQueue* queue, int minPanelDepth) {
    loadersQueue = queue;
    depth = minPanelDepth;
    game = model.Game;
    // Cleared first, so a game without a bundle for its size doesn't keep the URL of the view's
    // previous game.
    portalUrl.clear();
    if (game) {
        const std::optional<AssetBundleObject>* bundle = &game->Portal;
        if (game->PortalSize == 4) bundle = &game->Portal4;
        else if (game->PortalSize == 2) bundle = &game->Portal2;
        if (*bundle) portalUrl = (*bundle)->Url;
    }
    // With Count 3 and MaxCount 12 the label reads "3/12".
    if (engine::UILabel* label = progressLabel.Get()) label->SetText(engine::Format("{0}/{1}", model.Count, model.MaxCount));
    // The puzzle panel goes one above the art, which BuildArt puts at depth itself: for depth 5
    // the art's panel gets 5 and this one 6.
    if (engine::UIPanel* panel = puzzlesPanel.Get()) DepthUtility::SetDepth(panel, depth + 1);
    if (engine::GameObject* l = loading.Get()) l->SetActive(true);
    // Dropped before the early return below, so a bundle awaited for an earlier game can't call
    // BuildArt for this one.
    loaded.Reset();
    if (!queue || portalUrl.empty()) return;
    queue->WhenBundleLoaded(portalUrl, loaded, [this] { BuildArt(); });
}

// Runs when the bundle is loaded. An existing image ends it at once, so the art is built one time
// per use of the view; Free clears image to allow the next. If the asset or its instance can't be
// had, the loading object stays on.
void PortalItemView::BuildArt() {
    AssetBundlesLoadersQueue* queue = loadersQueue.Get();
    if (!queue || !game || image) return;
    engine::TemplatePtr art = queue->LoadAssetFromAssetBundle(AssetName(game->PortalSize), portalUrl);
    if (!art) return;
    // Without an imageParent the art hangs directly under the view's own object.
    engine::GameObject* parent = imageParent ? imageParent.Get() : &gameObject();
    engine::GameObject* object = engine::Instantiate(art, parent, engine::Placement::Reset);
    if (!object) return;
    image = object;
    if (auto* panel = object->GetComponent<engine::UIPanel>()) DepthUtility::SetDepth(panel, depth);
    TakeLayer(*object, *parent);
    if (engine::GameObject* l = loading.Get()) l->SetActive(false);
}

// Undoes one use of the view: the URL is withdrawn from the queue, the callback dropped and the
// art destroyed. portalUrl must still hold this use's value here, which is why it is cleared in
// Initialize.
void PortalItemView::Free() {
    PoolableObject::Free();
    StopAllCoroutines();
    if (AssetBundlesLoadersQueue* queue = loadersQueue.Get()) {
        if (!portalUrl.empty()) queue->RemoveUrl(portalUrl);
        loaded.Reset();
    }
    if (engine::GameObject* art = image.Get()) engine::Destroy(art);
    // An empty reference is what lets BuildArt run again when the view is next lent out.
    image = {};
}

// The callback captures this view, so it must not outlive it.
void PortalItemView::OnDestroy() { loaded.Reset(); }

void PortalItemView::Reflect(engine::Fields& f) {
    f.Ref("imageParent", imageParent);
    f.Ref("loading", loading);
    f.Ref("button", button);
    f.Ref("progressLabel", progressLabel);
    f.Ref("puzzlesPanel", puzzlesPanel);
}

// ----- a cell -----

void PortalItem::Initialize(engine::TemplatePtr viewPrefab, std::weak_ptr<Pool> pool, PortalModel model,
                            AssetBundlesLoadersQueue* queue, int itemDepth) {
    // Stored before the base call, because InitializeView passes both on to the view.
    loadersQueue = queue;
    depth = itemDepth;
    ScrollItem::Initialize(std::move(viewPrefab), std::move(pool), std::move(model));
}

void PortalItem::InitializeView(PortalItemView& view) {
    view.Initialize(Model(), loadersQueue.Get(), depth);
    // Relays the view's click as the cell's own, so listeners hear about the cell and needn't
    // follow which view it currently holds.
    viewClicked = view.Clicked.Add([this](PortalItemView&) { ViewClicked.Invoke(*this); });
}

void PortalItem::FreeView() {
    // Unhooked before the view is given up; otherwise, once lent to another cell, its clicks would
    // still be reported by this one too.
    viewClicked.Reset();
    ScrollItem::FreeView();
}

// ----- the grid -----

void ExoticBingoViewBase::Initialize(std::shared_ptr<GameFlow> gameFlow, Player* who, int maxPuzzlesCount) {
    // Later calls are ignored, even with a different game flow or player: the grid is built once
    // per view.
    if (initialized) return;
    initialized = true;
    player = who;
    viewsPool = std::make_shared<Pool<PortalItemView>>(ITEMS_POOL_SIZE);
    // The visible range is read once here, so later movement of the anchors isn't followed. A
    // missing anchor leaves its bound at 0.
    if (engine::GameObject* max = maxXAnchor.Get()) viewData.MaxXPosition = max->position().x;
    if (engine::GameObject* min = minXAnchor.Get()) viewData.MinXPosition = min->position().x;
    games.clear();
    if (gameFlow)
        for (const auto& game : gameFlow->ExoticGames())
            if (game) games.push_back(game);
    puzzlesTaskCount = maxPuzzlesCount;
    // The cells' art comes through a queue of the popup's own, made once there is art to load.
    if (!loadersQueue && !games.empty()) loadersQueue = gameObject().AddComponent<AssetBundlesLoadersQueue>();

    const int perPage = ItemsPerPage();
    ScrollViewUtilities::ResetScrollView(scrollView.Get());
    // Counts cells across all pages; cell % perPage is the place on the current page.
    int cell = 0;
    engine::GameObject* page = nullptr;
    // Example with six cells a page: at cell 3 a game of size 2 first gets a filler, moves to cell
    // 4 and fits, since 4 + 2 is 6. A game of size 4 also moves to 4, but 4 + 4 exceeds 6, so
    // cells 4 and 5 are filled and it starts the next page at cell 6.
    for (const auto& game : games) {
        // Sizes 0 and 1 both take one cell. An unsupported size throws in CreateItem before the
        // counter advances.
        int size = game->PortalSize > 1 ? game->PortalSize : 1;
        // A game of several cells starts at the top of a column, or it would hang below the page.
        if (page && size > 1 && cell % ROWS_PER_PAGE != 0) cell = FillCells(*page, cell, cell + 1);
        // A game that would run over the page's end starts on the next page.
        if (page && cell % perPage != 0 && cell % perPage + size > perPage) cell = FillPage(*page, cell);
        // A multiple of perPage means the previous page is full, whether games or fillers
        // completed it. The test for a null page covers the very first game.
        if (cell % perPage == 0 || !page) page = NewPage();
        if (!page) break;
        CreateItem(game, *page, cell % perPage);
        cell += size;
    }
    // Completes the last page; a page that is already full gets nothing, and with no games there
    // is no page at all.
    if (page) FillPage(*page, cell);
    ScrollViewUtilities::ResetScrollView(scrollView.Get());
    if (ScrollButtons* b = buttons.Get()) b->Initialize(centerOnChild.Get());
    // A single page leaves nothing to scroll to.
    if (pages.size() == 1)
        if (engine::UIScrollView* scroll = scrollView.Get()) scroll->SetEnabled(false);
}

engine::GameObject* ExoticBingoViewBase::NewPage() {
    engine::GameObject* parent = itemsParent ? itemsParent.Get() : &gameObject();
    engine::GameObject* page = pagePrefab ? engine::Instantiate(pagePrefab, parent, engine::Placement::Reset)
                                          : engine::GameObject::Create("Page", parent);
    if (!page) return nullptr;
    // Uses the number of pages before this one is added, so the first sits at x 0. With a cell
    // width of 455 and three columns, the third is at 455 * 2 * 3 = 2730.
    page->SetLocalPosition({cellWidth * static_cast<float>(pages.size()) * static_cast<float>(ColumnsPerPage()), 0, 0});
    pages.emplace_back(page);
    return page;
}

int ExoticBingoViewBase::FillPage(engine::GameObject& page, int cell) {
    const int perPage = ItemsPerPage();
    // Without this check a full page would be given a whole further page of fillers. Otherwise the
    // end is rounded up: cell 8 with six a page gives (8 / 6 + 1) * 6 = 12.
    if (cell % perPage == 0) return cell;
    return FillCells(page, cell, (cell / perPage + 1) * perPage);
}

int ExoticBingoViewBase::FillCells(engine::GameObject& page, int cell, int end) {
    const int perPage = ItemsPerPage();
    engine::Vector2 center = GetCenter();
    for (; cell < end; ++cell) {
        // The counter advances even when no filler can be made, so the games' places don't depend
        // on the filler prefab; the cell is just left empty.
        if (!comingSoonPrefab) continue;
        engine::GameObject* filler = engine::Instantiate(comingSoonPrefab, &page, engine::Placement::Reset);
        if (!filler) continue;
        filler->SetLocalPosition(GetLocalPosition(cell % perPage, center.x, center.y));
        fillers.emplace_back(filler);
    }
    return cell;
}

// The middle of a page measured from its first cell. Three columns of 455 by 575 give (455,
// -287.5). The height assumes two rows, so changing ROWS_PER_PAGE means changing this too.
engine::Vector2 ExoticBingoViewBase::GetCenter() const {
    return {cellWidth * static_cast<float>(ColumnsPerPage() - 1) * 0.5f, -cellHeight * 0.5f};
}

// Cells run down a column before moving right. With the centre (455, -287.5), index 0 lands at
// (-455, 287.5) and index 3, in column 1 and row 1, at (0, -287.5).
engine::Vector3 ExoticBingoViewBase::GetLocalPosition(int index, float centerX, float centerY) const {
    int column = index / ROWS_PER_PAGE;
    int row = index % ROWS_PER_PAGE;
    return {cellWidth * static_cast<float>(column) - centerX, -cellHeight * static_cast<float>(row) - centerY, 0};
}

void ExoticBingoViewBase::CreateItem(const std::shared_ptr<ExoticGame>& game, engine::GameObject& page, int position) {
    engine::TemplatePtr view;
    // The prefab must match the number of cells that Initialize reserves for the size, with 0
    // treated as 1.
    switch (game->PortalSize) {
        case 0:
        case 1: view = viewPrefab; break;
        case 2: view = viewPrefab2; break;
        case 4: view = viewPrefab4; break;
        default: throw std::invalid_argument(engine::Format("Can't create portal with size {0}", static_cast<int>(game->PortalSize)));
    }
    engine::GameObject* object = itemPrefab ? engine::Instantiate(itemPrefab, &page, engine::Placement::Reset)
                                            : engine::GameObject::Create("Item", &page);
    if (!object) return;
    engine::Vector2 center = GetCenter();
    // The object is placed at its first cell whatever its size, so the larger prefabs have to
    // extend from there over the cells reserved for them.
    object->SetLocalPosition(GetLocalPosition(position, center.x, center.y));
    PortalItem* item = object->GetComponent<PortalItem>();
    // An item prefab may already carry the component; one is added only when it is absent.
    if (!item) item = object->AddComponent<PortalItem>();
    Player* who = player.Get();
    // Without a player the progress counts as 0 pieces.
    PortalModel model{game, who ? who->GetPuzzlesCount(game->Name) : 0, puzzlesTaskCount};
    // One above the scroll view's panel, so that the art isn't at the same depth as the panel
    // holding it. Without such a panel it stays 1.
    int panelDepth = 1;
    if (engine::UIScrollView* scroll = scrollView.Get())
        if (auto* panel = scroll->GetComponent<engine::UIPanel>()) panelDepth = panel->depth() + 1;
    item->Initialize(view, viewsPool, model, loadersQueue.Get(), panelDepth);
    // The subscription is kept with the grid. The game is read from the sender at click time and
    // goes out through the grid's own event.
    itemClicks.push_back(item->ViewClicked.Add([this](PortalItem& sender) { GameSelected.Invoke(sender.Model().Game); }));
    items.emplace_back(item);
}

void ExoticBingoViewBase::LateUpdate() {
    for (auto& ref : items)
        if (PortalItem* item = ref.Get()) {
            // The test uses the object's position, its first cell, not its full width. Both bounds
            // are exclusive, so a cell exactly on an anchor counts as out of view.
            float x = item->gameObject().position().x;
            item->UpdateVisibility(x > viewData.MinXPosition && x < viewData.MaxXPosition);
        }
}

void ExoticBingoViewBase::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("itemsParent", itemsParent);
    f.Ref("scrollView", scrollView);
    f.Asset("comingSoonPrefab", comingSoonPrefab);
    f.Asset("viewPrefab", viewPrefab);
    f.Asset("viewPrefab2", viewPrefab2);
    f.Asset("viewPrefab4", viewPrefab4);
    f.Asset("itemPrefab", itemPrefab);
    f.Asset("pagePrefab", pagePrefab);
    f.Value("cellWidth", cellWidth);
    f.Value("cellHeight", cellHeight);
    f.Ref("maxXAnchor", maxXAnchor);
    f.Ref("minXAnchor", minXAnchor);
    f.Ref("loadersQueue", loadersQueue);
    f.Ref("buttons", buttons);
    f.Ref("centerOnChild", centerOnChild);
}

// Borrows the lobby button: it takes the popup's layer and the given depth, and a classic button
// also turns its arrow down. RevertButton is the counterpart and has to undo each of these.
void ExoticBingoView::SetButton(ExoticBingoButtonBase* exoticButton, int depth) {
    button = exoticButton;
    if (!exoticButton) return;
    exoticButton->SetLayer(gameObject().layer());
    DepthUtility::SetDepth(&exoticButton->gameObject(), depth, 2, false, false);
    if (auto* classic = dynamic_cast<ExoticBingoButton*>(exoticButton)) classic->SetArrowDown();
}

void ExoticBingoView::RevertButton() {
    // The button may have gone while the popup was open; then there is nothing to restore.
    ExoticBingoButtonBase* exoticButton = button.Get();
    if (!exoticButton) return;
    exoticButton->SetOriginalLayer();
    if (auto* classic = dynamic_cast<ExoticBingoButton*>(exoticButton)) classic->SetArrowUp();
    DepthUtility::SetDepth(&exoticButton->gameObject(), exoticButton->Depth(), 2, false, false);
}

// ----- the popup -----

ExoticBingoViewBase* ExoticBingoControllerBase::View() { return dynamic_cast<ExoticBingoViewBase*>(PopupView()); }

void ExoticBingoControllerBase::Setup(ExoticBingoButtonBase*, std::shared_ptr<GameFlow> flow, Player* who,
                                      DownloadManager* downloads, PopupsManager* popups, ScenesManager* scenes) {
    // All of these are stored before the view is set up, because a chosen game reaches
    // CreateGameLoader, which reads them.
    player = who;
    gameFlow = std::move(flow);
    downloadManager = downloads;
    popupsManager = popups;
    scenesManager = scenes;
    if (ExoticBingoViewBase* view = View()) {
        // Builds the whole grid in this call. Without a view of the expected type, Setup stores
        // its arguments and does no more.
        view->Initialize(gameFlow, who, PuzzlesUtility::FullCollectionPuzzlesCount);
        gameSelected = view->GameSelected.Add([this](std::shared_ptr<ExoticGame> game) { GameSelected(game); });
    }
}

void ExoticBingoControllerBase::Show() {
    AnimatedPopupController::Show();
    // Show can run without a manager from Setup; the shared instance then supplies the mode, and
    // with neither the event reports "Classic".
    PopupsManager* popups = popupsManager ? popupsManager.Get() : PopupsManager::Instance();
    bool vip = popups && popups->CurrentMode() == XPMode::VIP;
    Analytic::SendEvent("exotic_popup_show", AnalyticParameters{{"lobby", std::string(vip ? "VIP" : "Classic")}});
}

// Reserves three more depths than the base popup: a base result of 10 becomes 13.
int ExoticBingoControllerBase::SetDepth(int depth) { return AnimatedPopupController::SetDepth(depth) + 3; }

void ExoticBingoControllerBase::PopupView_CloseClicked() {
    HideInternal(true);
    Analytic::SendEvent("exotic_popup_close");
}

std::unique_ptr<GameLoader> ExoticBingoControllerBase::CreateGameLoader() {
    return std::make_unique<GameLoader>(popupsManager.Get(), player.Get(), scenesManager.Get(), gameFlow,
                                        GamePreviewMode::Standard, PopupMode::WaitingInQueue);
}

void ExoticBingoControllerBase::GameSelected(const std::shared_ptr<ExoticGame>& game) {
    if (!game) return;
    // Held in a member, so the loader outlives this call. Choosing another game replaces the
    // previous loader.
    gameLoader = CreateGameLoader();
    // The popup stays under the room's popups until the room really starts loading.
    startLoading = gameLoader->StartLoading.Add([this] { HideInternal(false); });
    // Called after subscribing, so a start raised during Load itself still hides the popup.
    gameLoader->Load(game, XPMode::Classic, 0, true);
}

// Both callbacks capture this controller, so they are dropped before the base teardown.
void ExoticBingoControllerBase::OnDestroy() {
    gameSelected.Reset();
    startLoading.Reset();
    AnimatedPopupController::OnDestroy();
}

std::unique_ptr<GameLoader> ExoticBingoControllerVerdane::CreateGameLoader() {
    return std::make_unique<VerdaneGameLoader>(popupsManager.Get(), player.Get(), scenesManager.Get(), gameFlow,
                                               GamePreviewMode::Standard, downloadManager.Get(),
                                               OffersManager::Instance());
}

int ExoticBingoController::SetDepth(int depth) {
    // Calls the animated base directly, so the three depths of ExoticBingoControllerBase aren't
    // added twice. If it returns 10, the button gets 13 and the next free depth is 14.
    int free = AnimatedPopupController::SetDepth(depth);
    depthForButton = free + 3;
    return free + 4;
}

void ExoticBingoController::Setup(ExoticBingoButtonBase* exoticButton, std::shared_ptr<GameFlow> flow, Player* who,
                                  DownloadManager* downloads, PopupsManager* popups, ScenesManager* scenes) {
    ExoticBingoControllerBase::Setup(exoticButton, std::move(flow), who, downloads, popups, scenes);
    button = exoticButton;
    // Reads depthForButton, which is still 0 if SetDepth hasn't run. Another kind of view leaves
    // the button untouched.
    if (auto* view = dynamic_cast<ExoticBingoView*>(View())) view->SetButton(exoticButton, depthForButton);
    if (!exoticButton) return;
    buttonClicked = exoticButton->Clicked.Add([this] {
        ExoticBingoButtonBase* b = button.Get();
        if (!b || !b->InPopup) return;
        // The click that opened the popup comes first.
        if (!wasSkipped) {
            // Never set back, so one click is swallowed over the controller's life and the
            // following one closes the popup.
            wasSkipped = true;
            return;
        }
        Analytic::SendEvent("exotic_popup_close");
        HideInternal(true);
    });
}

void ExoticBingoController::OnDisappearAnimationFinished() {
    // Stops listening before the button goes back to the lobby, so its next click can't close a
    // popup that has already disappeared.
    buttonClicked.Reset();
    if (auto* view = dynamic_cast<ExoticBingoView*>(View())) view->RevertButton();
    ExoticBingoControllerBase::OnDisappearAnimationFinished();
}

// ----- the exotic-games tutorial -----

void TutorialExoticNewGamesPopupView::SetButton(ExoticBingoButtonBase* button, int popupDepth) {
    exoticButton = button;
    if (!button) return;
    // Tells Release that there is a saved setting to put back.
    holding = true;
    // Saved before it is switched off. While the tutorial holds the button, a portal click ends
    // the tutorial through Finish, just as a click on the button does.
    loadGameOnPortalClick = button->LoadGameAutomatically;
    button->LoadGameAutomatically = false;
    clicked = button->Clicked.Add([this] { Finish(); });
    portalClicked = button->PortalClicked.Add([this](LobbyExoticPortal&) { Finish(); });
    if (engine::GameObject* a = anchor.Get()) a->SetPosition(GetPositionForAnchor(*button));
    // The popups are stacked above the whole lobby, whatever the depths of its panels: the button is
    // lifted onto the layer drawn over every popup, where it alone takes a tap through the dim.
    button->SetLayer(engine::Layers::LoadingScreen);
    // Tracked apart from holding, because Finish lowers the button before it releases the rest.
    lifted = true;
    DepthUtility::SetDepth(&button->gameObject(), popupDepth + 1, 2, false, false);
    StartCoroutine(WatchButton());
    StartCoroutine(ShowCursor());
}

engine::Vector3 TutorialExoticNewGamesPopupView::GetPositionForAnchor(ExoticBingoButtonBase& button) {
    return button.gameObject().position();
}

engine::Vector3 TutorialVerdaneExoticNewGamesPopupView::GetPositionForAnchor(ExoticBingoButtonBase& button) {
    // Points at the clickable part, falling back to the whole button's position when there is
    // none.
    if (engine::GameObject* clickable = button.ButtonTransform()) return clickable->position();
    return TutorialExoticNewGamesPopupView::GetPositionForAnchor(button);
}

engine::Routine TutorialExoticNewGamesPopupView::ShowCursor() {
    engine::UIPanel* panel = tutorialCursorPanel.Get();
    if (panel) panel->gameObject().SetActive(false);
    co_await engine::WaitForSeconds{cursorShowDelay};
    // Looked up again after the wait, since the panel may have been destroyed in the meantime.
    if (engine::UIPanel* p = tutorialCursorPanel.Get()) p->gameObject().SetActive(true);
}

// Checks the button once a frame and ends the tutorial when it is destroyed or switched off;
// otherwise the player would be left waiting for a click that can't come.
engine::Routine TutorialExoticNewGamesPopupView::WatchButton() {
    while (true) {
        ExoticBingoButtonBase* button = exoticButton.Get();
        if (!button || !button->gameObject().activeSelf()) break;
        co_await engine::NextFrame{};
    }
    Release();
    ButtonHidden.Invoke();
}

// Ends the tutorial on a click. The depth is restored and the button lowered before ShowPopup, so
// the popup takes it over from its normal state.
void TutorialExoticNewGamesPopupView::Finish() {
    ExoticBingoButtonBase* button = exoticButton.Get();
    if (button && needToReturnButtonToOriginalLayer)
        DepthUtility::SetDepth(&button->gameObject(), button->Depth(), 2, false, false);
    // Never left above every popup: the exotic games' popup lends it to itself again.
    Lower();
    if (button) button->ShowPopup();
    // Comes after ShowPopup, but Lower has already cleared lifted, so this doesn't reset the layer
    // that the new popup may have just given the button.
    Release();
    // Raised last, because the controller answers it by hiding this popup.
    ButtonClicked.Invoke();
}

void TutorialExoticNewGamesPopupView::Lower() {
    if (!lifted) return;
    // Makes a second call harmless: the layer is returned once per lift.
    lifted = false;
    if (ExoticBingoButtonBase* button = exoticButton.Get()) button->SetOriginalLayer();
}

// Gives the button its own click behaviour and its layer back.
void TutorialExoticNewGamesPopupView::Release() {
    // Reached from Finish, WatchButton and OnDestroy, possibly more than once. The holding flag
    // lets only the first call restore LoadGameAutomatically, so later changes to it aren't
    // overwritten.
    clicked.Reset();
    portalClicked.Reset();
    Lower();
    if (!holding) return;
    holding = false;
    if (ExoticBingoButtonBase* button = exoticButton.Get()) button->LoadGameAutomatically = loadGameOnPortalClick;
}

// Covers a popup destroyed before any click, which would otherwise leave the button lifted and its
// setting off.
void TutorialExoticNewGamesPopupView::OnDestroy() { Release(); }

void TutorialExoticNewGamesPopupView::Reflect(engine::Fields& f) {
    PopupView::Reflect(f);
    f.Ref("anchor", anchor);
    f.Ref("tutorialCursorPanel", tutorialCursorPanel);
    f.Value("cursorShowDelay", cursorShowDelay);
    f.Value("needToReturnButtonToOriginalLayer", needToReturnButtonToOriginalLayer);
}

void TutorialExoticNewGamesPopupController::Setup(ExoticBingoButtonBase* exoticButton) {
    auto* view = dynamic_cast<TutorialExoticNewGamesPopupView*>(PopupView());
    if (!view) return;
    // Subscribed before SetButton, which starts the watching routine; a button that is already
    // switched off could end it right away.
    buttonClicked = view->ButtonClicked.Add([this] { Done(); });
    buttonHidden = view->ButtonHidden.Add([this] { Done(); });
    int depth = 0;
    // The button is placed relative to this panel's depth, or to 0 without a panel. With depth 20
    // it goes to 21, within the room SetDepth leaves.
    if (auto* panel = GetComponent<engine::UIPanel>()) depth = panel->depth();
    view->SetButton(exoticButton, depth);
}

void TutorialExoticNewGamesPopupController::Done() {
    // Whichever event comes first drops both subscriptions, so the completion is reported once
    // even if the button is hidden after being clicked. A hidden button counts as completion too.
    buttonClicked.Reset();
    buttonHidden.Reset();
    Analytic::SendEvent("tutorial_exotic_complete");
    HideInternal(false);
}

void RegisterExoticPopupComponents() {
    using R = engine::ComponentRegistry;
    R::Register<PortalItemView>("ExoticBingo.PortalItemView");
    // PortalItem declares no Reflect of its own: its data arrives through Initialize.
    R::RegisterWithoutValues<PortalItem>("ExoticBingo.PortalItem");
    R::Register<ExoticBingoView>("ExoticBingo.ExoticBingoView");
    R::Register<ExoticBingoController>("ExoticBingo.ExoticBingoController");
    R::Register<ExoticBingoViewVerdane>("ExoticBingo.ExoticBingoViewVerdane");
    R::Register<ExoticBingoControllerVerdane>("ExoticBingo.ExoticBingoControllerVerdane");
    R::Register<TutorialVerdaneExoticNewGamesPopupView>("TutorialVerdaneExoticNewGamesPopupView");
    R::Register<TutorialExoticNewGamesPopupView>("TutorialExoticNewGamesPopupView");
    R::Register<TutorialExoticNewGamesPopupController>("TutorialExoticNewGamesPopupController");
}

}  // namespace ExoticBingo
