#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/GameFlow.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "lobby/ExoticBingoButton.h"
#include "ui/PoolableScrollView.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UICenterOnChild;
class UIPanel;
class UIScrollView;
}  // namespace engine
class AssetBundlesLoadersQueue;
class DownloadManager;
class GameLoader;
class Player;
class PopupsManager;
class ScenesManager;
class ScrollButtons;

namespace ExoticBingo {

// One cell of the exotic-games popup: the game and the player's puzzle pieces of it.
struct PortalModel {
    std::shared_ptr<ExoticGame> Game;
    std::int32_t Count = 0;
    std::int32_t MaxCount = 0;
};

// The heavy half of a cell, lent from the pool while the cell is in view.
class PortalItemView : public PoolableObject {
public:
    engine::Event<PortalItemView&> Clicked;

    engine::Ref<engine::GameObject> imageParent;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UILabel> progressLabel;
    engine::Ref<engine::UIPanel> puzzlesPanel;

    void Initialize(const PortalModel& model, AssetBundlesLoadersQueue* queue, int minPanelDepth);
    void Free() override;
    const std::string& PortalUrl() const { return portalUrl; }
    engine::GameObject* Image() const { return image.Get(); }
    // The asset of a portal of that size: "Portal4", "Portal2" or "Portal".
    static std::string AssetName(std::uint8_t portalSize);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void BuildArt();

    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    std::string portalUrl;
    engine::Ref<engine::GameObject> image;
    std::shared_ptr<ExoticGame> game;
    int depth = 0;
    engine::Subscription loaded;
};

// The light half of a cell, placed on its page.
class PortalItem : public ScrollItem<PortalItemView, PortalModel> {
public:
    engine::Event<PortalItem&> ViewClicked;

    void Initialize(engine::TemplatePtr viewPrefab, std::weak_ptr<Pool> pool, PortalModel model,
                    AssetBundlesLoadersQueue* queue, int itemDepth);
    void FreeView() override;

protected:
    void InitializeView(PortalItemView& view) override;

private:
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    int depth = 0;
    engine::Subscription viewClicked;
};

// The paged grid of every exotic game, two rows a page, with coming-soon cells filling the last page.
class ExoticBingoViewBase : public PopupView {
public:
    static constexpr int ITEMS_POOL_SIZE = 18;
    static constexpr int ITEMS_PER_PAGE = 6;
    static constexpr int ROWS_PER_PAGE = 2;

    struct ViewData {
        float MaxXPosition = 0;
        float MinXPosition = 0;
    };

    engine::Event<std::shared_ptr<ExoticGame>> GameSelected;

    engine::Ref<engine::GameObject> itemsParent;
    engine::Ref<engine::UIScrollView> scrollView;
    engine::TemplatePtr comingSoonPrefab;
    engine::TemplatePtr viewPrefab, viewPrefab2, viewPrefab4;
    engine::TemplatePtr itemPrefab;
    engine::TemplatePtr pagePrefab;
    float cellWidth = 455;
    float cellHeight = 575;
    engine::Ref<engine::GameObject> maxXAnchor;
    engine::Ref<engine::GameObject> minXAnchor;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    engine::Ref<ScrollButtons> buttons;
    engine::Ref<engine::UICenterOnChild> centerOnChild;

    virtual int ItemsPerPage() const { return ITEMS_PER_PAGE; }
    int ColumnsPerPage() const { return ItemsPerPage() / 2; }
    // Throws std::invalid_argument ("Can't create portal with size N") for a size other than 0, 1, 2, 4.
    void Initialize(std::shared_ptr<GameFlow> gameFlow, Player* player, int maxPuzzlesCount);
    engine::Vector2 GetCenter() const;
    engine::Vector3 GetLocalPosition(int index, float centerX, float centerY) const;

    const std::vector<engine::Ref<PortalItem>>& Items() const { return items; }
    const std::vector<engine::Ref<engine::GameObject>>& Pages() const { return pages; }
    // The coming-soon cells, in order.
    const std::vector<engine::Ref<engine::GameObject>>& Fillers() const { return fillers; }
    void Reflect(engine::Fields& f);

protected:
    void LateUpdate() override;

private:
    engine::GameObject* NewPage();
    // Coming-soon cells from cell to the page's end; the first cell of the next page.
    int FillPage(engine::GameObject& page, int cell);
    // Coming-soon cells from cell up to end (not included); end.
    int FillCells(engine::GameObject& page, int cell, int end);
    void CreateItem(const std::shared_ptr<ExoticGame>& game, engine::GameObject& page, int position);

    engine::Ref<Player> player;
    std::vector<std::shared_ptr<ExoticGame>> games;
    int puzzlesTaskCount = 0;
    ViewData viewData;
    std::vector<engine::Ref<PortalItem>> items;
    std::vector<engine::Ref<engine::GameObject>> pages;
    std::vector<engine::Ref<engine::GameObject>> fillers;
    std::shared_ptr<Pool<PortalItemView>> viewsPool;
    std::vector<engine::Subscription> itemClicks;
    bool initialized = false;
};

// The classic skin's view: it holds the lobby's exotic-games button while the popup is open.
class ExoticBingoView : public ExoticBingoViewBase {
public:
    void SetButton(ExoticBingoButtonBase* exoticButton, int depth);
    void RevertButton();
    ExoticBingoButtonBase* Button() const { return button.Get(); }

private:
    engine::Ref<ExoticBingoButtonBase> button;
};

// The second skin's grid: four columns a page.
class ExoticBingoViewVerdane : public ExoticBingoViewBase {
public:
    static constexpr int ITEMS_PER_PAGE = 8;
    int ItemsPerPage() const override { return ITEMS_PER_PAGE; }
};

// The exotic-games popup (key "ExoticBingo").
class ExoticBingoControllerBase : public AnimatedPopupController {
public:
    void Show() override;
    int SetDepth(int depth) override;
    virtual void Setup(ExoticBingoButtonBase* exoticButton, std::shared_ptr<GameFlow> gameFlow, Player* player,
                       DownloadManager* downloadManager, PopupsManager* popupsManager, ScenesManager* scenesManager);
    ExoticBingoViewBase* View();

protected:
    void PopupView_CloseClicked() override;
    virtual std::unique_ptr<GameLoader> CreateGameLoader();
    void OnDestroy() override;

    engine::Ref<Player> player;
    std::shared_ptr<GameFlow> gameFlow;
    engine::Ref<DownloadManager> downloadManager;
    engine::Ref<PopupsManager> popupsManager;
    engine::Ref<ScenesManager> scenesManager;

private:
    void GameSelected(const std::shared_ptr<ExoticGame>& game);

    std::unique_ptr<GameLoader> gameLoader;
    engine::Subscription gameSelected, startLoading;
};

// The classic skin: the lobby's own button is lent to the popup while it is open.
class ExoticBingoController : public ExoticBingoControllerBase {
public:
    int SetDepth(int depth) override;
    void OnDisappearAnimationFinished() override;
    void Setup(ExoticBingoButtonBase* exoticButton, std::shared_ptr<GameFlow> gameFlow, Player* player,
               DownloadManager* downloadManager, PopupsManager* popupsManager, ScenesManager* scenesManager) override;
    int DepthForButton() const { return depthForButton; }

private:
    engine::Ref<ExoticBingoButtonBase> button;
    bool wasSkipped = false;
    int depthForButton = 0;
    engine::Subscription buttonClicked;
};

// The second skin's popup: the lobby's button stays where it is, and a chosen game opens through the
// second skin's loader.
class ExoticBingoControllerVerdane : public ExoticBingoControllerBase {
protected:
    std::unique_ptr<GameLoader> CreateGameLoader() override;
};

// Points at the lobby's exotic-games button the first time the player is ready for the exotic games.
class TutorialExoticNewGamesPopupView : public PopupView {
public:
    engine::Event<> ButtonClicked;
    engine::Event<> ButtonHidden;

    engine::Ref<engine::GameObject> anchor;
    engine::Ref<engine::UIPanel> tutorialCursorPanel;
    float cursorShowDelay = 1;
    bool needToReturnButtonToOriginalLayer = true;

    void SetButton(ExoticBingoButtonBase* button, int popupDepth);
    virtual engine::Vector3 GetPositionForAnchor(ExoticBingoButtonBase& button);
    ExoticBingoButtonBase* Button() const { return exoticButton.Get(); }
    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;

private:
    engine::Routine WatchButton();
    engine::Routine ShowCursor();
    void Finish();
    void Release();
    // Back on its own layer.
    void Lower();

    engine::Ref<ExoticBingoButtonBase> exoticButton;
    bool loadGameOnPortalClick = true;
    bool holding = false;
    // On the layer above the popups.
    bool lifted = false;
    engine::Subscription clicked, portalClicked;
};

// The second skin's tutorial points at the button's clickable part, which sits apart from the portals.
class TutorialVerdaneExoticNewGamesPopupView : public TutorialExoticNewGamesPopupView {
public:
    engine::Vector3 GetPositionForAnchor(ExoticBingoButtonBase& button) override;
};

class TutorialExoticNewGamesPopupController : public AnimatedPopupController {
public:
    void Setup(ExoticBingoButtonBase* exoticButton);
    // Leaves room above the popup for the lobby's button it lifts over itself.
    int SetDepth(int depth) override { return AnimatedPopupController::SetDepth(depth) + 4; }

private:
    void Done();
    engine::Subscription buttonClicked, buttonHidden;
};

void RegisterExoticPopupComponents();

}  // namespace ExoticBingo
