#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/config/PowerUpType.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "game/AutoDaubersManager.h"
#include "game/DaubersStyleManager.h"
#include "player/Player.h"
#include "ui/AspectRatio.h"

namespace engine {
class Camera;
class Fields;
class UIAtlas;
class UIButton;
class UILabel;
class UIScrollView;
class UISprite;
}  // namespace engine
class AnimatedBallsView;
class AspectRatioPosition;
class BallsView;
class CardsLayoutController;
class CardsPositionChangerDependsOnTable;
class CardsScroller;
class CellPowerup;
class CombinationView;
class GameControllerBase;
class HudUIController;
class IBallsView;
class ITimeProvider;
class LayoutButtonController;
class MultiLineLayoutPanel;
class PowerUpUIControllerBase;
class TableOfNumbers;
class TopUsers;

// The screen of a bingo room: the card area with its layouts and scroller, the called-ball strip, the
// table of numbers and the winners strip, the patterns panel, the marks laid on cells, the counters of
// players, cards and bingos left, the layout switch and the top bar. The round controller makes it
// from its template and drives it; it turns the top bar's menu button and the daub timer's shop
// button into events for the controller. A part the template leaves out is made bare in code, so a
// round also runs without a drawn screen.
class GameUI : public engine::Component {
public:
    // The card positions per screen ratio used while the table of numbers is closed.
    static std::vector<FitPosition> DefaultPositionsForOpedNumbersTable();

    engine::Event<> MenuButtonClicked;

    // ----- template values -----
    // The cards wear the player's dauber; the bought round aids play for the player.
    engine::Ref<DaubersStyleManager> daubersStyleManager;
    engine::Ref<AutoDaubersManager> autoDaubersManager;
    engine::Ref<HudUIController> hud;
    engine::Ref<engine::GameObject> powerUpViewParent;
    engine::Ref<TopUsers> topUsersView;
    engine::Ref<TableOfNumbers> tableOfNumbers;
    engine::Ref<::CombinationView> combinationView;
    engine::Ref<engine::UIButton> toBottomCardsUIButton;
    engine::Ref<engine::UIButton> toTopCardsUIButton;
    engine::Ref<LayoutButtonController> layoutAspectRatioButton;
    engine::Ref<MultiLineLayoutPanel> multiLinePanel;
    engine::Ref<engine::UILabel> bingoLeftCountLabel;
    engine::Ref<engine::UILabel> cardsCountLabel;
    engine::Ref<engine::UILabel> playersCountLabel;
    engine::Ref<engine::GameObject> ui;
    bool overridePositionForOpedNumbersTable = false;
    std::vector<FitPosition> positionsForOpedNumbersTable = DefaultPositionsForOpedNumbersTable();
    engine::TemplatePtr powerUpViewPrefab;
    engine::TemplatePtr profitCellPowerupPrefab;
    engine::TemplatePtr ballPrefab;
    engine::Ref<CellPowerup> cellPowerUpPrefab;

    GameUI();
    ~GameUI() override;

    // Once, when the room opens: the dauber style, the round aids (a null clock is the game clock),
    // the table of numbers, the menu and layout buttons, and the controller's round start and finish.
    template <class T>
    void Initialize(T& controller, Player* player, std::shared_ptr<ITimeProvider> timeProvider) {
        FixBackground();
        if (player) {
            if (DaubersStyleManager* styles = daubersStyleManager.Get())
                styles->Initialize(controller, player->PersonalData());
            if (AutoDaubersManager* aids = autoDaubersManager.Get()) {
                aids->Initialize(controller, player->Purchases(), std::move(timeProvider));
                if (autoDaubDisabled) aids->ForceManuallyMode();
            }
        }
        InitializeScreen(controller);
    }

    CardsLayoutController* CreateCardsLayout(engine::UIScrollView* scrollView,
                                             const std::vector<engine::Ref<engine::GameObject>>& cardsGrids,
                                             engine::GameObject* cardsAspectRatioPosition,
                                             const engine::TemplatePtr& cardTemplate,
                                             engine::GameObject* powerUpsFlyObjectParent);
    virtual std::unique_ptr<CardsPositionChangerDependsOnTable> CreateCardsPositionChangerDependsOnTable(
        AspectRatioPosition* cardsAspectRatioPosition);
    virtual std::shared_ptr<CardsScroller> CreateCardsScroller(engine::UIScrollView* scrollView,
                                                               const std::vector<engine::Ref<engine::GameObject>>& grids);
    virtual IBallsView* CreateBallsView(engine::GameObject* ballsGroup, engine::UISprite* spawnBackground,
                                        std::shared_ptr<const engine::UIAtlas> atlas, engine::Camera* camera);

    void ShowHud(bool showShopButton);
    void HideHud();
    void ShowUI();
    void HideUI();
    // A new power-up panel under its parent.
    PowerUpUIControllerBase* CreatePowerUpView();
    void SetGameStatistic(int playersCount, int allCardsCount);
    void SetCountLeftBingo(int value);
    // The mark of a power-up on a card cell; none without a mark table; a type the table does not list
    // throws std::out_of_range.
    engine::TemplatePtr GetCellPowerUpPrefab(PowerUpType type);
    // The round aids play by hand for the rest of the scene.
    void DisableAutoDaub();
    static void TurnOnInterpolation(AspectRatioPosition* cardsAspectRatioPosition);

    TopUsers* TopUsersView() const { return topUsersView.Get(); }
    ::CombinationView* CombinationView() const { return combinationView.Get(); }
    const engine::TemplatePtr& ProfitCellPowerupPrefab() const { return profitCellPowerupPrefab; }
    // The daub timer's shop button: handlers go straight to the round aids (to a list of the
    // screen's own only while it has none).
    engine::Event<>& DaubsShopClicked();
    // The top bar's menu button was tapped.
    void OnMenuButtonClicked() { MenuButtonClicked.Invoke(); }
    // The daub timer's shop button was tapped.
    void OnDaubsShopClicked() { DaubsShopClicked().Invoke(); }

    // ----- what the screen shows, for tests and the parts that read it -----
    bool IsUIShown() const { return uiShown; }
    bool IsHudShown() const { return hudShown; }
    bool HudShowsShopButton() const { return hudShopButton; }
    bool IsAutoDaubDisabled() const { return autoDaubDisabled; }
    const std::string& CountLeftBingoText() const { return countLeftBingoText; }
    const std::string& PlayersCountText() const { return playersCountText; }
    const std::string& CardsCountText() const { return cardsCountText; }
    CardsLayoutController* CardsLayout() const { return cardsLayoutController.get(); }
    CardsPositionChangerDependsOnTable* PositionChanger() const { return cardsPositionChangerDependsOnTable.get(); }
    IBallsView* BallsView() const { return ballsView; }
    GameControllerBase* Controller() const { return gameController.Get(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnDestroy() override;

    // The screen's own node for what a template leaves out.
    engine::GameObject* BareNode(const char* name);
    void SetBallsView(IBallsView* view) { ballsView = view; }

private:
    void InitializeScreen(GameControllerBase& controller);
    void FixBackground();
    void Game_RoundStarted();
    void Game_RoundFinished();

    engine::Ref<GameControllerBase> gameController;
    std::unique_ptr<CardsLayoutController> cardsLayoutController;
    std::unique_ptr<CardsPositionChangerDependsOnTable> cardsPositionChangerDependsOnTable;
    std::unique_ptr<::BallsView> classicBallsView;
    IBallsView* ballsView = nullptr;
    engine::Event<> ownDaubsShopClicked;
    engine::Subscription roundStarted;
    engine::Subscription roundFinished;
    engine::Subscription layoutClicked;
    int menuClickToken = 0;
    engine::Ref<engine::UIButton> menuButton;
    bool uiShown = true;
    bool hudShown = false;
    bool hudShopButton = false;
    bool autoDaubDisabled = false;
    std::string countLeftBingoText;
    std::string playersCountText;
    std::string cardsCountText;
};

// The second skin's screen: its own animated ball strip, card scroll view, grids and card positions.
// It lives at the scene root.
class GameUIVerdane : public GameUI {
public:
    engine::Ref<AnimatedBallsView> animatedBallsView;
    engine::Ref<engine::UIScrollView> cardsScroll;
    std::vector<engine::Ref<engine::GameObject>> cardsGrids;
    engine::Ref<AspectRatioPosition> cardsAspectRatioPosition;

    std::unique_ptr<CardsPositionChangerDependsOnTable> CreateCardsPositionChangerDependsOnTable(
        AspectRatioPosition* positionSet) override;
    std::shared_ptr<CardsScroller> CreateCardsScroller(engine::UIScrollView* scrollView,
                                                       const std::vector<engine::Ref<engine::GameObject>>& grids) override;
    IBallsView* CreateBallsView(engine::GameObject* ballsGroup, engine::UISprite* spawnBackground,
                                std::shared_ptr<const engine::UIAtlas> atlas, engine::Camera* camera) override;

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};
