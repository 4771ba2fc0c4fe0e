/*
 * Places the round's cards in one of two layouts and remembers the choice. CardsLayoutController
 * stores the layout type, picks the panel for it and hands over the shared card list; the one-line
 * panel spreads the cards over the scroller's grids, while the multi-line panel uses fixed places
 * and turns scrolling off. The selected number of cards must be set before cards are put, because
 * it decides about arrows and centring. The remaining classes move the cards when the number table
 * opens or closes, and run the button that switches layouts.
 */
#include "round_ui/CardsLayoutController.h"

#include <stdexcept>

#include "core/Persistence.h"
#include "core/RoutineUtility.h"
#include "engine/template/Fields.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIWidget.h"
#include "game/CardViews.h"
#include "round_ui/TableOfNumbers.h"

// These names are what gets saved, so they must stay the exact inverse of
// ParseLayoutAspectRatioType. Changing one would make values saved earlier unreadable.
const char* LayoutAspectRatioTypeName(LayoutAspectRatioType type) {
    switch (type) {
        case LayoutAspectRatioType::OneLine:
            return "OneLine";
        case LayoutAspectRatioType::TwoLine:
            return "TwoLine";
    }
    return "";
}

// The match is exact, including case: "oneline" gives no type, and the caller decides what to do
// then.
std::optional<LayoutAspectRatioType> ParseLayoutAspectRatioType(std::string_view name) {
    if (name == "OneLine") return LayoutAspectRatioType::OneLine;
    if (name == "TwoLine") return LayoutAspectRatioType::TwoLine;
    return std::nullopt;
}

// ----- CardsScroller -----

CardsScroller::CardsScroller(engine::UIButton* topButton, engine::UIButton* bottomButton,
                             engine::UIScrollView* scrollView, std::vector<engine::Ref<engine::UIGrid>> grids)
    : cardScrollView(scrollView),
      cardsGrids(std::move(grids)),
      scrollCardsButtonTop(topButton),
      scrollCardsButtonBottom(bottomButton) {
    // Gives Center a line to return to before anything has been centred; it is null when there are
    // no grids.
    prevCenteredGrid = Grid(0);
}

engine::UIScrollView* CardsScroller::CardScrollView() const {
    return cardScrollView.Get();
}

engine::UICenterOnChild* CardsScroller::CenterOnChild() const {
    return centerOnChild.Get();
}

// An index past the end and a grid that is gone both give null, which CenterOn ignores.
engine::GameObject* CardsScroller::Grid(std::size_t index) const {
    if (index >= cardsGrids.size()) return nullptr;
    engine::UIGrid* grid = cardsGrids[index].Get();
    return grid ? &grid->gameObject() : nullptr;
}

void CardsScroller::Start() {
    if (engine::UIScrollView* view = cardScrollView.Get()) {
        // The component may sit on the scroll view itself or below it; its own object is tried
        // first.
        engine::UICenterOnChild* center = view->gameObject().GetComponent<engine::UICenterOnChild>();
        if (!center) center = view->gameObject().GetComponentInChildren<engine::UICenterOnChild>(true);
        centerOnChild = center;
    }
    // Whichever line the component reports goes through Centered, the one place that matches the
    // arrows to the line and remembers it.
    if (engine::UICenterOnChild* center = centerOnChild.Get())
        center->onCenter = [this](engine::GameObject* centered) { Centered(centered); };
    EngineObjectUtility::SetClickHandler(scrollCardsButtonBottom.Get(), [this] { OnBottomClicked(); });
    EngineObjectUtility::SetClickHandler(scrollCardsButtonTop.Get(), [this] { OnTopClicked(); });
}

void CardsScroller::RepositionGrids() {
    // The lines share the cell width of the first grid, so their cards stand in the same columns.
    // The width is set before Reposition, which lays the cards out with it. If the first grid is
    // gone, the others keep their own widths.
    engine::UIGrid* first = cardsGrids.empty() ? nullptr : cardsGrids.front().Get();
    for (auto& ref : cardsGrids) {
        engine::UIGrid* grid = ref.Get();
        if (!grid) continue;
        if (first) grid->cellWidth = first->cellWidth;
        grid->Reposition();
    }
}

void CardsScroller::CenterOn(engine::GameObject* grid) {
    if (!grid) return;
    if (engine::UICenterOnChild* center = centerOnChild.Get()) {
        center->CenterOn(grid);
        return;
    }
    // Without a centring component the line is still the one the player looks at.
    Centered(grid);
}

void CardsScroller::Center() {
    // With more than two cards a new layout pass returns to the line last centred, so a player on
    // the second line stays there. With two or fewer the first line is used, whatever was
    // remembered.
    if (selectedAmountOfCards > 2)
        CenterOn(prevCenteredGrid ? prevCenteredGrid.Get() : Grid(0));
    else
        CenterOn(Grid(0));
}

static void SetButtonShown(engine::UIButton* button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

void CardsScroller::EnableButtons() {
    if (engine::UIScrollView* view = cardScrollView.Get()) view->SetEnabled(true);
    // This only permits the arrows. They appear when Centered runs next, so a call to Center has
    // to follow.
    buttonsEnabled = true;
}

void CardsScroller::DisableButtons() {
    if (engine::UIScrollView* view = cardScrollView.Get()) view->SetEnabled(false);
    SetButtonShown(scrollCardsButtonTop.Get(), false);
    SetButtonShown(scrollCardsButtonBottom.Get(), false);
    // With the flag down, a later Centered still records its line but cannot bring the arrows
    // back.
    buttonsEnabled = false;
}

void CardsScroller::Centered(engine::GameObject* centered) {
    if (buttonsEnabled) {
        if (selectedAmountOfCards > 2) {
            // On the first line only the bottom arrow shows; on another line, or when null is
            // reported, only the top one.
            const bool first = centered && centered == Grid(0);
            SetButtonShown(scrollCardsButtonTop.Get(), !first);
            SetButtonShown(scrollCardsButtonBottom.Get(), first);
        } else {
            SetButtonShown(scrollCardsButtonTop.Get(), false);
            SetButtonShown(scrollCardsButtonBottom.Get(), false);
        }
    }
    // Recorded even while the arrows are off, so that Center can find the line again.
    prevCenteredGrid = centered;
}

void CardsScroller::OnBottomClicked() {
    CenterOn(Grid(1));
    // The pressed arrow goes at once. Showing the opposite one is left to Centered, when the new
    // line is reported.
    SetButtonShown(scrollCardsButtonBottom.Get(), false);
}

void CardsScroller::OnTopClicked() {
    CenterOn(Grid(0));
    SetButtonShown(scrollCardsButtonTop.Get(), false);
}

// ----- OneLineLayoutPanel -----

void OneLineLayoutPanel::PutCards(const std::vector<engine::Ref<engine::GameObject>>& cards, bool /*isNewRound*/) {
    engine::UIScrollView* view = cardsScroller->CardScrollView();
    // The view is on while the cards are moved; for two cards or fewer DisableButtons turns it off
    // again below.
    if (view) view->SetEnabled(true);
    const auto& grids = cardsScroller->CardsGrids();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        engine::GameObject* card = cards[i].Get();
        const std::size_t line = i / CARDS_COUNT_IN_GRID;
        engine::UIGrid* grid = line < grids.size() ? grids[line].Get() : nullptr;
        if (!card || !grid) continue;
        card->SetParent(&grid->gameObject(), false);
        // Clears whatever offset and scale the card brought from its last parent; RepositionGrids
        // then gives it its cell.
        card->SetLocalPosition({});
        card->SetLocalScale(engine::Vector3::One());
    }
    // Has to follow the parenting above, since a grid can only arrange the cards it already holds.
    cardsScroller->RepositionGrids();
    if (view)
        if (engine::UIPanel* p = engine::UIPanel::Find(view->gameObject())) p->OnChildrenChanged();
    if (SelectedAmountOfCards > 2)
        cardsScroller->EnableButtons();
    else
        cardsScroller->DisableButtons();
    // Comes last because Centered reads the flag that was set just above; run earlier, it would
    // choose the arrows by the previous state.
    cardsScroller->Center();
}

// ----- MultiLineLayoutPanel -----

void MultiLineLayoutPanel::Initialize(std::shared_ptr<CardsScroller> scroller, const engine::TemplatePtr& cardTemplate) {
    cardsScroller = std::move(scroller);
    // Copies of the card template fill the places just long enough to be measured: the table is
    // laid out around them, its height is read, and they are destroyed before real cards come.
    std::vector<engine::GameObject*> temporary;
    if (cardTemplate)
        for (auto& place : cardPlaces) {
            engine::GameObject* parent = place.Get();
            if (!parent) continue;
            engine::GameObject* card = engine::Instantiate(cardTemplate, parent);
            if (!card) continue;
            // The congratulation group is switched off first so that it does not count towards the
            // measured height.
            if (auto* view = card->GetComponent<BingoCardViewBase>())
                if (auto* group = view->congratulationGroupGameObject.Get()) group->SetActive(false);
            temporary.push_back(card);
        }
    engine::UITable* t = table.Get();
    if (t) t->Reposition();
    if (t && !temporary.empty()) {
        const engine::Bounds bounds = engine::CalculateRelativeWidgetBounds(t->gameObject(), t->gameObject());
        const float height = bounds.size().y;
        // Fits the table to maxHeight: a limit of 600 and a measured 1200 give 0.5, while a table
        // only 400 high would be enlarged to 1.5. A height of zero would break the division, so
        // the scale then keeps its earlier value.
        if (height > 0) powerUpsScale = maxHeight / height;
    }
    if (engine::GameObject* s = scaler.Get()) s->SetLocalScale({powerUpsScale, powerUpsScale, powerUpsScale});
    // Removed immediately, so that no copy shares a place with a real card when PutCards runs.
    for (engine::GameObject* card : temporary) engine::DestroyImmediate(card);
    // Cards draw the same in both layouts.
    panel = GetComponent<engine::UIPanel>();
    engine::UIScrollView* view = cardsScroller ? cardsScroller->CardScrollView() : nullptr;
    engine::UIPanel* cardsPanel = view ? engine::UIPanel::Find(view->gameObject()) : nullptr;
    // Copied once, here; a later change to the depth or sorting of the cards' panel does not reach
    // this one.
    if (engine::UIPanel* own = panel.Get(); own && cardsPanel) {
        own->SetDepth(cardsPanel->depth());
        own->SetUseSortingOrder(cardsPanel->useSortingOrder());
        own->SetSortingOrder(cardsPanel->sortingOrder());
    }
}

void MultiLineLayoutPanel::PutCards(const std::vector<engine::Ref<engine::GameObject>>& cards, bool isNewRound) {
    engine::UIScrollView* view = cardsScroller ? cardsScroller->CardScrollView() : nullptr;
    // A new round brings cards whose drag parts must be pointed at the shared scroll view. A
    // change of layout within a round moves cards that already have that link.
    if (isNewRound && view)
        for (auto& ref : cards)
            if (engine::GameObject* card = ref.Get())
                for (auto* drag : card->GetComponentsInChildren<engine::UIDragScrollView>(true)) drag->scrollView = view;
    // The places are fixed, so there is nothing to scroll; this also hides the arrows left over
    // from the one-line layout.
    if (cardsScroller) cardsScroller->DisableButtons();
    // Stops at the shorter list: two cards in four places leave the last two places empty.
    for (std::size_t i = 0; i < cards.size() && i < cardPlaces.size(); ++i) {
        engine::GameObject* card = cards[i].Get();
        engine::GameObject* place = cardPlaces[i].Get();
        if (!card || !place) continue;
        card->SetParent(place, false);
        card->SetLocalPosition({});
        card->SetLocalScale(engine::Vector3::One());
    }
    if (engine::UIPanel* p = engine::UIPanel::Find(gameObject())) p->OnChildrenChanged();
}

void MultiLineLayoutPanel::Reflect(engine::Fields& f) {
    f.Ref("scaler", scaler);
    f.Ref("table", table);
    // Must be loaded before Initialize runs, which derives the scale from it.
    f.Value("maxHeight", maxHeight);
    f.Refs("cardPlaces", cardPlaces);
}

// ----- CardsLayoutController -----

CardsLayoutController::CardsLayoutController(std::shared_ptr<OneLineLayoutPanel> oneLine,
                                             MultiLineLayoutPanel* multiLine, std::shared_ptr<CardsScroller> scroller,
                                             const engine::TemplatePtr& cardTemplate, engine::GameObject* flyParent)
    : oneLineLayout(std::move(oneLine)),
      multiLinePanel(multiLine),
      cardsScroller(std::move(scroller)),
      powerUpsFlyObjectParent(flyParent) {
    LoadLayoutType();
    // Passes the member, because the constructor's own parameter was moved from in the list above.
    if (MultiLineLayoutPanel* panel = multiLinePanel.Get()) panel->Initialize(cardsScroller, cardTemplate);
}

void CardsLayoutController::LoadLayoutType() {
    // A first run has nothing stored and reads as "OneLine". Loading sets the field directly, so
    // it does not write to the store.
    const std::string stored = PersistenceManager::GetString(LAYOUT_KEY, std::string("OneLine"));
    // A value that names no type leaves the one-line layout, and the value is left as it is.
    if (auto type = ParseLayoutAspectRatioType(stored)) currentLayoutAspectRatioType = *type;
}

void CardsLayoutController::SetCurrentLayoutAspectRatioType(LayoutAspectRatioType value) {
    // An unchanged value costs no write. The setter only records the choice; moving the cards is
    // the work of UpdateCardsLayout.
    if (value == currentLayoutAspectRatioType) return;
    currentLayoutAspectRatioType = value;
    PersistenceManager::SetString(LAYOUT_KEY, LayoutAspectRatioTypeName(value));
}

// The number is held in three places: here, in the scroller for arrows and centring, and in the
// one-line panel for switching scrolling on. Setting it through this method keeps them equal.
// Cards already on screen are not moved until the next layout pass.
void CardsLayoutController::SetSelectedAmountOfCards(int value) {
    selectedAmountOfCards = value;
    cardsScroller->SetSelectedAmountOfCards(value);
    oneLineLayout->SelectedAmountOfCards = value;
}

void CardsLayoutController::SetPowerUpsFlyObjectParent(engine::GameObject* parent) {
    powerUpsFlyObjectParent = parent;
    // A parent that arrives after a layout was applied takes over that layout's scale at once,
    // without waiting for the next pass.
    if (parent) parent->SetLocalScale(powerUpScale);
}

// The result may be null for TwoLine, when the screen has no such panel; UpdateCardsLayout handles
// that case. A number cast to the type that matches neither value throws.
IChangeableLayout* CardsLayoutController::Layout(LayoutAspectRatioType type) {
    switch (type) {
        case LayoutAspectRatioType::OneLine:
            return oneLineLayout.get();
        case LayoutAspectRatioType::TwoLine:
            return multiLinePanel.Get();
    }
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'type') Actual value was " +
                            std::to_string(static_cast<int>(type)) + ".");
}

void CardsLayoutController::UpdateCardsLayout(LayoutAspectRatioType type, bool isNewRound) {
    // The choice is saved before the fallback below, so a screen without the two-line panel still
    // leaves TwoLine stored.
    SetCurrentLayoutAspectRatioType(type);
    IChangeableLayout* layout = Layout(type);
    // A screen without the two-line panel keeps its cards on the lines.
    if (!layout) layout = oneLineLayout.get();
    const float scale = layout->PowerUpsScale();
    powerUpScale = {scale, scale, scale};
    if (engine::GameObject* parent = powerUpsFlyObjectParent.Get()) parent->SetLocalScale(powerUpScale);
    // Both layouts draw from the list kept in the one-line panel, so switching moves the same
    // cards instead of making new ones.
    layout->PutCards(oneLineLayout->CardTransforms, isNewRound);
}

void CardsLayoutController::RepositionGrids() {
    cardsScroller->RepositionGrids();
}

// ----- CardsPositionChangerDependsOnTable -----

CardsPositionChangerDependsOnTable::CardsPositionChangerDependsOnTable(TableOfNumbers* table,
                                                                       const std::vector<FitPosition>& positions,
                                                                       AspectRatioPosition* position)
    : tableOfNumbers(table), positionsForOpedNumbersTable(positions), cardsAspectRatioPosition(position) {
    // The given positions, keyed by their factor, are the ones applied when the table reports that
    // it is not open.
    for (const FitPosition& p : positionsForOpedNumbersTable) positionsForClosedState.emplace(p.Factor(), p);
}

void CardsPositionChangerDependsOnTable::Start() {
    if (TableOfNumbers* table = tableOfNumbers.Get())
        stateChanged = table->StateChanged.Add(
            [this](TableOfNumbers&, const StateChangedEventArgs& args) { TableOfNumbers_StateChanged(args); });
}

void CardsPositionChangerDependsOnTable::TableOfNumbers_StateChanged(const StateChangedEventArgs& args) {
    AspectRatioPosition* position = cardsAspectRatioPosition.Get();
    if (!position) return;
    if (!args.IsOpened) {
        // The positions in use are taken before the first closing replaces them. Doing this again
        // on a later closing could pick up the closed positions and lose the way back.
        if (!positionsForOpenedState) positionsForOpenedState = position->PositionsByFactor();
        position->ChangePositions(positionsForClosedState, args.Animated, false);
        return;
    }
    // If the table opens before it was ever closed, nothing has been replaced and the cards stay
    // where they are.
    if (positionsForOpenedState) position->ChangePositions(*positionsForOpenedState, args.Animated, false);
}

// ----- the layout button -----

void LayoutAspectRatioButtonText::Reflect(engine::Fields& f) {
    f.Enum("AspectRatioType", AspectRatioType, {"OneLine", "TwoLine"});
    f.Value("AspectRatioTypeText", AspectRatioTypeText);
}

void LayoutButtonView::Awake() {
    RegisterMessage("OnClick", [this](const std::optional<std::string>&) { OnClick(); });
}

void LayoutButtonView::Start() {
    if (engine::UIButton* b = button.Get()) {
        // The delegate holds a reference that it checks on each click, so a click that comes after
        // the view is gone does nothing.
        engine::Ref<LayoutButtonView> self(this);
        engine::EventDelegate::Add(b->onClick, [self] {
            if (LayoutButtonView* view = self.Get()) view->OnClick();
        });
    }
}

void LayoutButtonView::SetLabel(const std::string& text) {
    // The text is kept even when there is no label to show it.
    labelText = text;
    if (engine::UILabel* l = label.Get()) l->SetText(text);
}

void LayoutButtonView::Reflect(engine::Fields& f) {
    f.Ref("button", button);
    f.Ref("label", label);
}

void LayoutButtonController::Awake() {
    buttonLabels[LayoutAspectRatioType::OneLine] = cards2Text;
    buttonLabels[LayoutAspectRatioType::TwoLine] = cards4Text;
    layoutButtonView = GetComponent<LayoutButtonView>();
    if (LayoutButtonView* view = layoutButtonView.Get()) viewClicked = view->Clicked.Add([this] { OnClick(); });
    // OnClick wraps around at this count, so it has to equal the number of layout types; a new
    // type needs a higher count and a label above.
    aspectRatioTypeCount = 2;
    // The button hides itself once it is wired up and stays hidden until other code activates it.
    gameObject().SetActive(false);
}

const std::string& LayoutButtonController::Label(LayoutAspectRatioType type) const {
    // Static, so that the returned reference stays valid for a type without a label.
    static const std::string none;
    auto it = buttonLabels.find(type);
    return it == buttonLabels.end() ? none : it->second;
}

void LayoutButtonController::SetCardsLayout(LayoutAspectRatioType value) {
    // Unlike a click, this raises no Clicked event, so code that sets the layout does not get its
    // own change reported back.
    cardsLayout = value;
    SetLabel();
}

void LayoutButtonController::SetLabel() {
    if (LayoutButtonView* view = layoutButtonView.Get()) view->SetLabel(Label(cardsLayout));
}

void LayoutButtonController::OnClick() {
    // Steps to the next type and wraps: with a count of 2, value 0 becomes 1 and 1 becomes 0. The
    // new value and label are in place before Clicked is raised, so listeners see the new layout.
    cardsLayout = static_cast<LayoutAspectRatioType>((static_cast<int>(cardsLayout) + 1) % aspectRatioTypeCount);
    SetLabel();
    Clicked.Invoke();
}

void LayoutButtonController::Reflect(engine::Fields& f) {
    // Awake copies both texts into buttonLabels, so they must be loaded before it; a later change
    // to these fields does not reach the button.
    f.Value("cards2Text", cards2Text);
    f.Value("cards4Text", cards4Text);
}
