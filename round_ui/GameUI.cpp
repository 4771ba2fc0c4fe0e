#include "round_ui/GameUI.h"

#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "game/AutoDaubersManager.h"
#include "game/CombinationView.h"
#include "game/DaubersStyleManager.h"
#include "game/DaubsTimerController.h"
#include "game/GameControllerBase.h"
#include "game/PowerUpUIController.h"
#include "player/Player.h"
#include "round_ui/BallsView.h"
#include "round_ui/CardsLayoutController.h"
#include "round_ui/TopUsers.h"

void GameUI::Awake() {
    if (!topUsersView) topUsersView = engine::GameObject::Create("TopUsers", &gameObject())->AddComponent<TopUsers>();
    if (!combinationView)
        combinationView = engine::GameObject::Create("Combinations", &gameObject())->AddComponent<CombinationView>();
    if (!daubersStyleManager) {
        auto* styles = gameObject().AddComponent<DaubersStyleManager>();
        styles->customDaubersAtlas = engine::UIAtlas::Load("Atlases/Daubers");
        daubersStyleManager = styles;
    }
    if (!autoDaubersManager) {
        // Without a drawn timer the aids still follow purchases and the clock through a bare one.
        auto* aids = gameObject().AddComponent<AutoDaubersManager>();
        aids->daubsTimer = engine::GameObject::Create("DaubsTimer", &gameObject())->AddComponent<DaubsTimerController>();
        autoDaubersManager = aids;
    }
}

void GameUI::Initialize(GameControllerBase& gameController, Player* player, ITimeProvider* /*timeProvider*/) {
    controller = &gameController;
    if (!player) return;
    if (DaubersStyleManager* styles = daubersStyleManager.Get())
        styles->Initialize(gameController, player->PersonalData());
    // The aids' countdown reads the game clock, whichever provider the round was given.
    if (AutoDaubersManager* aids = autoDaubersManager.Get()) {
        aids->Initialize(gameController, player->Purchases(), nullptr);
        daubsShopClicked = aids->ShopClicked().Add([this] { OnDaubsShopClicked(); });
        if (autoDaubDisabled) aids->ForceManuallyMode();
    }
}

void GameUI::DisableAutoDaub() {
    autoDaubDisabled = true;
    if (AutoDaubersManager* aids = autoDaubersManager.Get()) aids->ForceManuallyMode();
}

CardsLayoutController* GameUI::CreateCardsLayout(engine::UIScrollView* /*scrollArea*/,
                                                 const std::vector<engine::Ref<engine::GameObject>>& cardGrids,
                                                 engine::GameObject* /*aspectRatioAnchor*/,
                                                 const engine::TemplatePtr& /*cardTemplate*/,
                                                 engine::GameObject* flyParent) {
    CardsLayoutController* layout = gameObject().GetComponentInChildren<CardsLayoutController>(true);
    if (!layout) {
        engine::GameObject* parent = cardsLayoutParent ? cardsLayoutParent.Get() : &gameObject();
        layout = engine::GameObject::Create("CardsLayout", parent)->AddComponent<CardsLayoutController>();
    }
    if (layout->cardsGrids.empty()) layout->cardsGrids = cardGrids;
    if (flyParent) layout->SetPowerUpsFlyObjectParent(flyParent);
    cardsLayout = layout;
    return layout;
}

IBallsView* GameUI::CreateBallsView(engine::GameObject* ballsArea, engine::UISprite* /*calledNumbersBackground*/,
                                    std::shared_ptr<const engine::UIAtlas> /*atlas*/, engine::Camera* /*camera*/) {
    engine::GameObject* parent = ballsArea ? ballsArea : &gameObject();
    engine::GameObject* object = ballsViewTemplate ? engine::Instantiate(ballsViewTemplate, parent) : nullptr;
    if (!object) object = engine::GameObject::Create("Balls", parent);
    BallsView* view = object->GetComponent<BallsView>();
    if (!view) view = object->AddComponent<BallsView>();
    ballsView = view;
    return view;
}

PowerUpUIControllerBase* GameUI::CreatePowerUpView() {
    engine::GameObject* parent = powerUpAnchor ? powerUpAnchor.Get() : &gameObject();
    engine::GameObject* object = powerUpTemplate ? engine::Instantiate(powerUpTemplate, parent) : nullptr;
    if (!object) object = engine::GameObject::Create("PowerUp", parent);
    PowerUpUIControllerBase* view = object->GetComponent<PowerUpUIControllerBase>();
    if (!view) view = object->AddComponent<PowerUpUIController>();
    if (!view->flyObjectParent) view->flyObjectParent = engine::GameObject::Create("FlyObjects", object);
    return view;
}

void GameUI::ShowUI() {
    uiShown = true;
    if (auto* panel = roundPanel.Get()) panel->SetActive(true);
}

void GameUI::HideUI() {
    uiShown = false;
    if (auto* panel = roundPanel.Get()) panel->SetActive(false);
}

void GameUI::ShowHud(bool showShopButton) {
    hudShown = true;
    hudShopButton = showShopButton;
}

void GameUI::HideHud() {
    hudShown = false;
}

void GameUI::SetCountLeftBingo(int value) {
    countLeftBingoText = std::to_string(value);
    if (auto* label = countLeftBingoLabel.Get()) label->SetText(countLeftBingoText);
}

void GameUI::SetGameStatistic(int playersCount, int allCardsCount) {
    playersCountText = std::to_string(playersCount);
    cardsCountText = std::to_string(allCardsCount);
    if (auto* label = playersCountLabel.Get()) label->SetText(playersCountText);
    if (auto* label = cardsCountLabel.Get()) label->SetText(cardsCountText);
}

engine::TemplatePtr GameUI::GetCellPowerUpPrefab(PowerUpType type) const {
    switch (type) {
        case PowerUpType::InstantBingo:
            return instantBingoCellIcon;
        case PowerUpType::MoneyCell:
            return moneyCellIcon;
        case PowerUpType::ChestCell:
            return chestCellIcon;
        default:
            return nullptr;
    }
}

void GameUI::Reflect(engine::Fields& f) {
    f.Ref("roundPanel", roundPanel);
    f.Ref("cardsLayoutParent", cardsLayoutParent);
    f.Ref("powerUpAnchor", powerUpAnchor);
    f.Asset("powerUpTemplate", powerUpTemplate);
    f.Asset("ballsViewTemplate", ballsViewTemplate);
    f.Asset("profitTemplate", profitTemplate);
    f.Asset("instantBingoCellIcon", instantBingoCellIcon);
    f.Asset("moneyCellIcon", moneyCellIcon);
    f.Asset("chestCellIcon", chestCellIcon);
    f.Ref("countLeftBingoLabel", countLeftBingoLabel);
    f.Ref("playersCountLabel", playersCountLabel);
    f.Ref("cardsCountLabel", cardsCountLabel);
    f.Ref("topUsersView", topUsersView);
    f.Ref("combinationView", combinationView);
    f.Ref("daubersStyleManager", daubersStyleManager);
    f.Ref("autoDaubersManager", autoDaubersManager);
}
