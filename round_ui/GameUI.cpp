/*
 * Builds a round's screen and keeps it in step with the round controller. Awake fills the gaps a
 * template leaves, InitializeScreen then hooks the menu button, the layout switch and the round
 * events, and the Create methods make the card area, the ball strip and the power-up panel.
 * CreateCardsLayout has to run before a round starts, since the round-start handler does nothing
 * without a layout. GameUIVerdane keeps this flow and overrides the factory methods to use its own
 * scroll view, grids, positions and ball strip.
 */
#include "round_ui/GameUI.h"

#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "game/CombinationView.h"
#include "ui/DaubsTimerController.h"
#include "game/GameControllerBase.h"
#include "game/PowerUpUIController.h"
#include "round_ui/BallsView.h"
#include "round_ui/CardsLayoutController.h"
#include "round_ui/PatternView.h"
#include "round_ui/TableOfNumbers.h"
#include "round_ui/TopUsers.h"
#include "ui/HudUIController.h"

namespace {

// One entry of a position list: Position(-10, 630, 16, 10, 0.96f) gives the ratio {16, 10}, the
// place (-10, 630, 0) and the scale (0.96, 0.96, 1). Depth is left unscaled.
FitPosition Position(float x, float y, float ax, float ay, float scale) {
    FitPosition p;
    p.AspectRatio = {ax, ay};
    p.LocalPosition = {x, y, 0};
    p.Scale = {scale, scale, 1};
    return p;
}

// The background's variant for 16:9 is drawn a hair larger, so no seam shows at its edges.
constexpr float kBackgroundRatio = 1.7777778f;
constexpr float kBackgroundScale = 1.002f;

}  // namespace

// These are the starting values of positionsForOpedNumbersTable. The entries are not in order of
// ratio; on a 4:3 screen the card area sits at (-32.53, 690) at 0.77 of its size.
std::vector<FitPosition> GameUI::DefaultPositionsForOpedNumbersTable() {
    return {
        Position(-32.53f, 690, 4, 3, 0.77f), Position(-10, 630, 16, 10, 0.96f), Position(55, 630, 16, 9, 1),
        Position(-38, 665, 1, 1, 0.5f),      Position(-34, 665, 5, 4, 0.7f),    Position(-34, 620, 3, 2, 0.9f),
        Position(55, 630, 18.5f, 9, 1),      Position(55, 630, 19.5f, 9, 1),    Position(-5, 630, 15, 9, 1),
    };
}

// Both are defined here because the unique_ptr members point to types the header only
// forward-declares; destroying them needs the full types included above.
GameUI::GameUI() = default;
GameUI::~GameUI() = default;

// Looks for the name first, so asking twice for the same node does not make a second one. A new
// node takes the screen's layer; a found one keeps its own.
engine::GameObject* GameUI::BareNode(const char* name) {
    if (engine::GameObject* found = gameObject().Find(name)) return found;
    engine::GameObject* made = engine::GameObject::Create(name, &gameObject());
    made->SetLayer(gameObject().layer());
    return made;
}

// Only references still empty are filled, so a part from the template wins. This must come before
// Initialize, which skips the dauber style and the round aids when they are null.
void GameUI::Awake() {
    if (!topUsersView) topUsersView = BareNode("TopUsers")->AddComponent<TopUsers>();
    if (!combinationView) combinationView = BareNode("Combinations")->AddComponent<::CombinationView>();
    if (!daubersStyleManager) {
        auto* styles = gameObject().AddComponent<DaubersStyleManager>();
        styles->customDaubersAtlas = engine::UIAtlas::Load("Atlases/Daubers");
        daubersStyleManager = styles;
    }
    if (!autoDaubersManager) {
        // Without a drawn timer the aids still follow purchases and the clock through a bare one.
        auto* aids = gameObject().AddComponent<AutoDaubersManager>();
        aids->daubsTimer = BareNode("DaubsTimer")->AddComponent<DaubsTimerController>();
        autoDaubersManager = aids;
    }
}

void GameUI::OnDestroy() {
    // The bar can be the shared one and outlive this screen, so the handler is taken off it here.
    // A token of 0 means none was added.
    if (engine::UIButton* button = menuButton.Get(); button && menuClickToken)
        engine::EventDelegate::Remove(button->onClick, menuClickToken);
    menuClickToken = 0;
}

void GameUI::InitializeScreen(GameControllerBase& controller) {
    if (TableOfNumbers* table = tableOfNumbers.Get()) table->Initialize(controller);
    // The screen's own bar goes before the shared instance. With neither, the menu button is left
    // unbound and the rest is still set up.
    HudUIController* bar = hud ? hud.Get() : HudUIController::Instance();
    if (engine::UIButton* button = bar ? bar->MenuButton() : nullptr) {
        menuButton = button;
        // The handler holds a Ref instead of a bare this, so a tap after the screen is gone finds
        // null and does nothing.
        engine::Ref<GameUI> self(this);
        menuClickToken = engine::EventDelegate::Add(button->onClick, [self] {
            if (GameUI* screen = self.Get()) screen->MenuButtonClicked.Invoke();
        });
    }
    if (LayoutButtonController* button = layoutAspectRatioButton.Get())
        layoutClicked = button->Clicked.Add([this] {
            // Both parts are looked up at the tap because the card layout is made by a separate
            // call. The button has already moved to its next type when Clicked fires, so
            // CardsLayout() is the new choice; false marks a switch within the round.
            LayoutButtonController* b = layoutAspectRatioButton.Get();
            if (CardsLayoutController* layout = cardsLayoutController.get(); layout && b)
                layout->UpdateCardsLayout(b->CardsLayout(), false);
        });
    // Set before the subscriptions, as the round-start handler reads the number of cards from it.
    gameController = &controller;
    roundStarted = controller.RoundStarted.Add([this] { Game_RoundStarted(); });
    roundFinished = controller.RoundFinished.Add([this] { Game_RoundFinished(); });
}

void GameUI::FixBackground() {
    // The search covers the whole tree from the root and ends at the first node whose name
    // contains "BgGroup"; later matches are left alone.
    for (AspectRatioPosition* position : gameObject().root().GetComponentsInChildren<AspectRatioPosition>(true)) {
        if (position->gameObject().name().find("BgGroup") == std::string::npos) continue;
        std::vector<FitPosition> positions = position->Positions();
        if (const FitPosition* nearest = AspectRatioPosition::GetNearestPosition(kBackgroundRatio, positions)) {
            // The write goes to an entry of the local copy, so it takes effect only through
            // SetPositions below. At 1.002 a width of 1000 units becomes 1002.
            const_cast<FitPosition*>(nearest)->Scale = {kBackgroundScale, kBackgroundScale, kBackgroundScale};
            position->SetPositions(positions);
        }
        // Rebuilt from the component's list after the change above, so the sorted set handed over
        // carries the new scale.
        SortedFitPositions sorted;
        for (const FitPosition& p : position->Positions()) sorted.emplace(p.Factor(), p);
        position->ChangePositions(sorted, false, true);
        return;
    }
}

// ----- the card area -----

CardsLayoutController* GameUI::CreateCardsLayout(engine::UIScrollView* scrollView,
                                                 const std::vector<engine::Ref<engine::GameObject>>& cardsGrids,
                                                 engine::GameObject* cardsAspectRatioPosition,
                                                 const engine::TemplatePtr& cardTemplate,
                                                 engine::GameObject* powerUpsFlyObjectParent) {
    std::shared_ptr<CardsScroller> scroller = CreateCardsScroller(scrollView, cardsGrids);
    scroller->Start();
    // Without this flag no position changer is made, and the table of numbers does not move the
    // card area.
    if (overridePositionForOpedNumbersTable) {
        AspectRatioPosition* position =
            cardsAspectRatioPosition ? cardsAspectRatioPosition->GetComponent<AspectRatioPosition>() : nullptr;
        cardsPositionChangerDependsOnTable = CreateCardsPositionChangerDependsOnTable(position);
        if (cardsPositionChangerDependsOnTable) cardsPositionChangerDependsOnTable->Start();
    }
    // The one-line layout and the controller share one scroller, so the arrows, the centring and
    // the card placing work on the same grids.
    auto oneLine = std::make_shared<OneLineLayoutPanel>(scroller);
    // The screen owns the controller. The returned pointer lasts until the next call replaces it
    // or the screen is destroyed.
    cardsLayoutController = std::make_unique<CardsLayoutController>(oneLine, multiLinePanel.Get(), scroller,
                                                                    cardTemplate, powerUpsFlyObjectParent);
    return cardsLayoutController.get();
}

std::unique_ptr<CardsPositionChangerDependsOnTable> GameUI::CreateCardsPositionChangerDependsOnTable(
    AspectRatioPosition* cardsAspectRatioPosition) {
    // Done before the changer is made. The override in GameUIVerdane leaves this step out.
    TurnOnInterpolation(cardsAspectRatioPosition);
    return std::make_unique<CardsPositionChangerDependsOnTable>(tableOfNumbers.Get(), positionsForOpedNumbersTable,
                                                                cardsAspectRatioPosition);
}

std::shared_ptr<CardsScroller> GameUI::CreateCardsScroller(engine::UIScrollView* scrollView,
                                                           const std::vector<engine::Ref<engine::GameObject>>& grids) {
    std::vector<engine::Ref<engine::UIGrid>> cardGrids;
    // Dead references and nodes without a grid are dropped, and the order of the rest is kept: the
    // first grid is the first line. With two cards per grid, three nodes of which one has no grid
    // give four cards.
    for (const auto& ref : grids)
        if (engine::GameObject* o = ref.Get())
            if (engine::UIGrid* grid = o->GetComponent<engine::UIGrid>()) cardGrids.emplace_back(grid);
    if (cardGrids.empty()) {
        // A room without its card area still deals its cards: two lines of two, made bare.
        engine::GameObject* area = BareNode("Cards");
        for (const char* name : {"Line1", "Line2"}) {
            // Existing lines are reused, so a second call still ends with two lines and not four.
            engine::GameObject* line = area->Find(name);
            if (!line) line = engine::GameObject::Create(name, area);
            engine::UIGrid* grid = line->GetComponent<engine::UIGrid>();
            if (!grid) grid = line->AddComponent<engine::UIGrid>();
            cardGrids.emplace_back(grid);
        }
    }
    return std::make_shared<CardsScroller>(toTopCardsUIButton.Get(), toBottomCardsUIButton.Get(), scrollView,
                                           std::move(cardGrids));
}

// Null is accepted and ignored, since the card area may have no position component.
void GameUI::TurnOnInterpolation(AspectRatioPosition* cardsAspectRatioPosition) {
    if (cardsAspectRatioPosition) cardsAspectRatioPosition->SetInterpolation(true);
}

// ----- the ball strip -----

IBallsView* GameUI::CreateBallsView(engine::GameObject* ballsGroup, engine::UISprite* spawnBackground,
                                    std::shared_ptr<const engine::UIAtlas> atlas, engine::Camera* camera) {
    if (!ballsGroup) ballsGroup = BareNode("Balls");
    // The screen owns this view, while ballsView only points at it. A second call destroys the
    // earlier view, so pointers to it must not be kept.
    classicBallsView =
        std::make_unique<::BallsView>(ballsGroup, spawnBackground, ballPrefab, std::move(atlas), camera, this);
    ballsView = classicBallsView.get();
    return ballsView;
}

// ----- the round -----

void GameUI::Game_RoundStarted() {
    CardsLayoutController* layout = cardsLayoutController.get();
    GameControllerBase* controller = gameController.Get();
    // A round that starts before CreateCardsLayout has run places no cards.
    if (!layout || !controller) return;
    LayoutAspectRatioType type = LayoutAspectRatioType::OneLine;
    LayoutButtonController* button = layoutAspectRatioButton.Get();
    // The choice of layout only matters beyond two cards. With 4 cards the current layout is used
    // and the switch is shown; with 2 cards the type stays OneLine and the switch is hidden.
    if (controller->SelectedAmountOfCards > 2) {
        type = layout->CurrentLayoutAspectRatioType();
        if (button) {
            // The label is set before the button is shown, so the switch names the layout about to
            // be used.
            button->SetCardsLayout(type);
            button->gameObject().SetActive(true);
        }
    } else if (button) {
        button->gameObject().SetActive(false);
    }
    // True marks a new round, unlike the false passed when the player taps the switch.
    layout->UpdateCardsLayout(type, true);
}

void GameUI::Game_RoundFinished() {
    // Hidden until the next start of a round with more than two cards.
    if (LayoutButtonController* button = layoutAspectRatioButton.Get()) button->gameObject().SetActive(false);
}

void GameUI::ShowHud(bool showShopButton) {
    // The flags record what was asked for, even when there is no bar to show it.
    hudShown = true;
    hudShopButton = showShopButton;
    if (HudUIController* bar = hud ? hud.Get() : HudUIController::Instance()) bar->Show(showShopButton);
}

void GameUI::HideHud() {
    hudShown = false;
    if (HudUIController* bar = hud ? hud.Get() : HudUIController::Instance()) bar->Hide();
}

void GameUI::ShowUI() {
    // Kept apart from the node's own state, so IsUIShown answers even when the template has no ui
    // group.
    uiShown = true;
    if (engine::GameObject* group = ui.Get()) group->SetActive(true);
}

void GameUI::HideUI() {
    uiShown = false;
    if (engine::GameObject* group = ui.Get()) group->SetActive(false);
}

PowerUpUIControllerBase* GameUI::CreatePowerUpView() {
    engine::GameObject* parent = powerUpViewParent ? powerUpViewParent.Get() : &gameObject();
    // Falls back step by step: the template's panel, then a bare node if there is no template or
    // it yields nothing. Each call makes a new panel.
    engine::GameObject* object = powerUpViewPrefab ? engine::Instantiate(powerUpViewPrefab, parent) : nullptr;
    if (!object) object = engine::GameObject::Create("PowerUp", parent);
    // Looked up by the base type, so a template may bring its own kind of panel; the standard one
    // is added only when none is found.
    PowerUpUIControllerBase* view = object->GetComponent<PowerUpUIControllerBase>();
    if (!view) view = object->AddComponent<PowerUpUIController>();
    // The fallback parent hangs under the panel itself, so it goes away with it.
    if (!view->flyObjectParent) view->flyObjectParent = engine::GameObject::Create("FlyObjects", object);
    return view;
}

void GameUI::SetGameStatistic(int playersCount, int allCardsCount) {
    // The texts are stored first, so the counts can be read back even without labels.
    playersCountText = std::to_string(playersCount);
    cardsCountText = std::to_string(allCardsCount);
    if (engine::UILabel* label = playersCountLabel.Get()) label->SetText(playersCountText);
    if (engine::UILabel* label = cardsCountLabel.Get()) label->SetText(cardsCountText);
}

void GameUI::SetCountLeftBingo(int value) {
    countLeftBingoText = std::to_string(value);
    if (engine::UILabel* label = bingoLeftCountLabel.Get()) label->SetText(countLeftBingoText);
}

engine::TemplatePtr GameUI::GetCellPowerUpPrefab(PowerUpType type) {
    CellPowerup* marks = cellPowerUpPrefab.Get();
    return marks ? marks->GetPrefab(type) : nullptr;
}

void GameUI::DisableAutoDaub() {
    // The flag covers a call made before Initialize, which applies manual mode once the aids are
    // set up; aids that already exist are switched at once.
    autoDaubDisabled = true;
    if (AutoDaubersManager* aids = autoDaubersManager.Get()) aids->ForceManuallyMode();
}

// Handlers added to the screen's own list are not carried over to the aids later. As Awake makes
// sure there are aids, that list serves before Awake or once they are gone.
engine::Event<>& GameUI::DaubsShopClicked() {
    if (AutoDaubersManager* aids = autoDaubersManager.Get()) return aids->ShopClicked();
    return ownDaubsShopClicked;
}

// The strings are the keys of the template's values, so they must match it exactly, including the
// spelling "Oped".
void GameUI::Reflect(engine::Fields& f) {
    f.Ref("daubersStyleManager", daubersStyleManager);
    f.Ref("autoDaubersManager", autoDaubersManager);
    f.Ref("hud", hud);
    f.Ref("powerUpViewParent", powerUpViewParent);
    f.Ref("topUsersView", topUsersView);
    f.Ref("tableOfNumbers", tableOfNumbers);
    f.Ref("combinationView", combinationView);
    f.Ref("toBottomCardsUIButton", toBottomCardsUIButton);
    f.Ref("toTopCardsUIButton", toTopCardsUIButton);
    f.Ref("layoutAspectRatioButton", layoutAspectRatioButton);
    f.Ref("multiLinePanel", multiLinePanel);
    f.Ref("bingoLeftCountLabel", bingoLeftCountLabel);
    f.Ref("cardsCountLabel", cardsCountLabel);
    f.Ref("playersCountLabel", playersCountLabel);
    f.Ref("ui", ui);
    f.Value("overridePositionForOpedNumbersTable", overridePositionForOpedNumbersTable);
    f.Records("positionsForOpedNumbersTable", positionsForOpedNumbersTable);
    f.Asset("powerUpViewPrefab", powerUpViewPrefab);
    f.Asset("profitCellPowerupPrefab", profitCellPowerupPrefab);
    f.Asset("ballPrefab", ballPrefab);
    f.Ref("cellPowerUpPrefab", cellPowerUpPrefab);
}

// ----- GameUIVerdane -----

void GameUIVerdane::Awake() {
    // The base runs first and hangs its bare nodes under this object; they then move along to the
    // scene root with it.
    GameUI::Awake();
    gameObject().SetParent(nullptr, true);
}

std::unique_ptr<CardsPositionChangerDependsOnTable> GameUIVerdane::CreateCardsPositionChangerDependsOnTable(
    AspectRatioPosition* /*positionSet*/) {
    // Uses the skin's own position component in place of the caller's, and does not change its
    // interpolation.
    return std::make_unique<CardsPositionChangerDependsOnTable>(tableOfNumbers.Get(), positionsForOpedNumbersTable,
                                                                cardsAspectRatioPosition.Get());
}

std::shared_ptr<CardsScroller> GameUIVerdane::CreateCardsScroller(
    engine::UIScrollView* /*scrollView*/, const std::vector<engine::Ref<engine::GameObject>>& /*grids*/) {
    // Only the inputs are swapped for the skin's own. The base still filters the grids and makes
    // two bare lines if none is usable.
    return GameUI::CreateCardsScroller(cardsScroll.Get(), cardsGrids);
}

IBallsView* GameUIVerdane::CreateBallsView(engine::GameObject* ballsGroup, engine::UISprite* spawnBackground,
                                           std::shared_ptr<const engine::UIAtlas> /*atlas*/,
                                           engine::Camera* /*camera*/) {
    // The classic strip's nodes are hidden, so it does not show beside the animated one.
    if (ballsGroup) ballsGroup->SetActive(false);
    if (spawnBackground) spawnBackground->gameObject().SetActive(false);
    // Runs only when the template gave no strip. The view found or made is remembered, so later
    // calls return the same one.
    if (!animatedBallsView) {
        engine::GameObject* strip = BareNode("AnimatedBalls");
        AnimatedBallsView* bare = strip->GetComponent<AnimatedBallsView>();
        animatedBallsView = bare ? bare : strip->AddComponent<AnimatedBallsView>();
    }
    // Without this, BallsView() would stay null, because the base version that sets it is not
    // called.
    SetBallsView(animatedBallsView.Get());
    return animatedBallsView.Get();
}

void GameUIVerdane::Reflect(engine::Fields& f) {
    // The base fields come first; without this call the skin would lose every value the common
    // screen reads.
    GameUI::Reflect(f);
    f.Ref("animatedBallsView", animatedBallsView);
    f.Ref("cardsScroll", cardsScroll);
    f.Refs("cardsGrids", cardsGrids);
    f.Ref("cardsAspectRatioPosition", cardsAspectRatioPosition);
}
