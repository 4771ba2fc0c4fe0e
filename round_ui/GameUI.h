#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "game/PowerUpType.h"

namespace engine {
class Camera;
class Fields;
class UIAtlas;
class UILabel;
class UIScrollView;
class UISprite;
}  // namespace engine
class AutoDaubersManager;
class BallsView;
class CardsLayoutController;
class CombinationView;
class DaubersStyleManager;
class GameControllerBase;
class IBallsView;
class ITimeProvider;
class Player;
class PowerUpUIControllerBase;
class TopUsers;

// The round screen, made by the round controller from its template. It holds the card layout, the
// called-ball strip, the top players, the line panel and the round panel, and makes the power-up
// button for each round. Every part a template leaves out is made bare in code, so a round also runs
// without a drawn screen.
class GameUI : public engine::Component {
public:
    engine::Event<> MenuButtonClicked;
    engine::Event<> DaubsShopClicked;

    // Scene values.
    engine::Ref<engine::GameObject> roundPanel;
    engine::Ref<engine::GameObject> cardsLayoutParent;
    engine::Ref<engine::GameObject> powerUpAnchor;
    engine::TemplatePtr powerUpTemplate;
    engine::TemplatePtr ballsViewTemplate;
    engine::TemplatePtr profitTemplate;
    engine::TemplatePtr instantBingoCellIcon, moneyCellIcon, chestCellIcon;
    engine::Ref<engine::UILabel> countLeftBingoLabel;
    engine::Ref<engine::UILabel> playersCountLabel;
    engine::Ref<engine::UILabel> cardsCountLabel;
    engine::Ref<TopUsers> topUsersView;
    engine::Ref<CombinationView> combinationView;
    // The cards wear the player's dauber; the bought round aids play for the player.
    engine::Ref<DaubersStyleManager> daubersStyleManager;
    engine::Ref<AutoDaubersManager> autoDaubersManager;

    // The controller, the player and the clock of the round.
    void Initialize(GameControllerBase& controller, Player* player, ITimeProvider* timeProvider);
    CardsLayoutController* CreateCardsLayout(engine::UIScrollView* scrollArea,
                                             const std::vector<engine::Ref<engine::GameObject>>& cardGrids,
                                             engine::GameObject* aspectRatioAnchor,
                                             const engine::TemplatePtr& cardTemplate,
                                             engine::GameObject* flyParent);
    virtual IBallsView* CreateBallsView(engine::GameObject* ballsArea, engine::UISprite* calledNumbersBackground,
                                        std::shared_ptr<const engine::UIAtlas> atlas, engine::Camera* camera);
    // A new power-up button under its anchor.
    PowerUpUIControllerBase* CreatePowerUpView();
    void ShowUI();
    void HideUI();
    void ShowHud(bool showShopButton);
    void HideHud();
    void SetCountLeftBingo(int value);
    void SetGameStatistic(int playersCount, int allCardsCount);
    void DisableAutoDaub();
    // The icon template of a cell power-up kind; none for the kinds that do not lie on cells.
    engine::TemplatePtr GetCellPowerUpPrefab(PowerUpType type) const;

    // What the screen shows, for tests and the views that read it.
    bool IsUIShown() const { return uiShown; }
    bool IsHudShown() const { return hudShown; }
    bool HudShowsShopButton() const { return hudShopButton; }
    bool IsAutoDaubDisabled() const { return autoDaubDisabled; }
    const std::string& CountLeftBingoText() const { return countLeftBingoText; }
    const std::string& PlayersCountText() const { return playersCountText; }
    const std::string& CardsCountText() const { return cardsCountText; }
    CardsLayoutController* CardsLayout() const { return cardsLayout.Get(); }
    GameControllerBase* Controller() const { return controller.Get(); }

    void OnMenuButtonClicked() { MenuButtonClicked.Invoke(); }
    void OnDaubsShopClicked() { DaubsShopClicked.Invoke(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Ref<GameControllerBase> controller;
    engine::Ref<CardsLayoutController> cardsLayout;
    engine::Ref<BallsView> ballsView;
    bool uiShown = true;
    bool hudShown = false;
    bool hudShopButton = false;
    bool autoDaubDisabled = false;
    std::string countLeftBingoText;
    std::string playersCountText;
    std::string cardsCountText;
    engine::Subscription daubsShopClicked;
};
