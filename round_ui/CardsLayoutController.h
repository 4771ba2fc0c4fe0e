#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/template/Template.h"
#include "engine/ui/UIGrid.h"
#include "ui/AspectRatio.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
class UICenterOnChild;
class UIPanel;
class UIScrollView;
class UITable;
}  // namespace engine
class AspectRatioPosition;
class TableOfNumbers;
struct StateChangedEventArgs;

// How the round's cards are laid out: two full-size cards per line on lines that scroll, or all four
// places at once, scaled to fit. Stored by name.
enum class LayoutAspectRatioType : std::int32_t { OneLine = 0, TwoLine = 1 };

const char* LayoutAspectRatioTypeName(LayoutAspectRatioType type);
// The type of a stored name; none for anything else.
std::optional<LayoutAspectRatioType> ParseLayoutAspectRatioType(std::string_view name);

// A layout the cards can be put into.
class IChangeableLayout {
public:
    virtual ~IChangeableLayout() = default;
    // The scale of the power-ups flying onto cards laid out so.
    virtual float PowerUpsScale() const = 0;
    virtual void PutCards(const std::vector<engine::Ref<engine::GameObject>>& cards, bool isNewRound) = 0;
};

// The arrows and the centring of the one-line layout's scroll view: with more than two cards the
// player moves between the first and the second line.
class CardsScroller {
public:
    CardsScroller(engine::UIButton* topButton, engine::UIButton* bottomButton, engine::UIScrollView* scrollView,
                  std::vector<engine::Ref<engine::UIGrid>> grids);

    int SelectedAmountOfCards() const { return selectedAmountOfCards; }
    void SetSelectedAmountOfCards(int value) { selectedAmountOfCards = value; }
    engine::UIScrollView* CardScrollView() const;
    const std::vector<engine::Ref<engine::UIGrid>>& CardsGrids() const { return cardsGrids; }

    // Finds the centring component and binds the arrows (replacing their earlier handlers).
    void Start();
    // Every grid takes the first grid's cell width and lays its cards out again.
    void RepositionGrids();
    // More than two cards: the line centred last; otherwise the first line.
    void Center();
    void EnableButtons();
    void DisableButtons();

    bool ButtonsEnabled() const { return buttonsEnabled; }
    engine::GameObject* PrevCenteredGrid() const { return prevCenteredGrid.Get(); }
    engine::UICenterOnChild* CenterOnChild() const;
    // The two arrows' taps.
    void OnBottomClicked();
    void OnTopClicked();

private:
    void Centered(engine::GameObject* centered);
    void CenterOn(engine::GameObject* grid);
    engine::GameObject* Grid(std::size_t index) const;

    int selectedAmountOfCards = 0;
    engine::Ref<engine::UIScrollView> cardScrollView;
    std::vector<engine::Ref<engine::UIGrid>> cardsGrids;
    engine::Ref<engine::UIButton> scrollCardsButtonTop;
    engine::Ref<engine::UIButton> scrollCardsButtonBottom;
    engine::Ref<engine::UICenterOnChild> centerOnChild;
    engine::Ref<engine::GameObject> prevCenteredGrid;
    bool buttonsEnabled = false;
};

// Two cards per line on the scroller's grids, at full size.
class OneLineLayoutPanel : public IChangeableLayout {
public:
    static constexpr int CARDS_COUNT_IN_GRID = 2;

    explicit OneLineLayoutPanel(std::shared_ptr<CardsScroller> scroller) : cardsScroller(std::move(scroller)) {}

    int SelectedAmountOfCards = 0;
    // The cards' nodes, in card order; the layouts move these.
    std::vector<engine::Ref<engine::GameObject>> CardTransforms;

    float PowerUpsScale() const override { return 1; }
    void PutCards(const std::vector<engine::Ref<engine::GameObject>>& cards, bool isNewRound) override;

    // Two cards per grid from the template (bare ones of kind T without it), all hidden.
    template <class T>
    std::vector<T*> CreateBingoCards(const engine::TemplatePtr& cardTemplate);

private:
    std::shared_ptr<CardsScroller> cardsScroller;
};

// All four places at once, scaled so that they fit in maxHeight; drawn like the scroll view's cards.
class MultiLineLayoutPanel : public engine::Component, public IChangeableLayout {
public:
    engine::Ref<engine::GameObject> scaler;
    engine::Ref<engine::UITable> table;
    float maxHeight = 600;
    std::vector<engine::Ref<engine::GameObject>> cardPlaces;

    // Measures the places with a temporary card in each and takes the panel order of the cards.
    void Initialize(std::shared_ptr<CardsScroller> scroller, const engine::TemplatePtr& cardTemplate);
    float PowerUpsScale() const override { return powerUpsScale; }
    void PutCards(const std::vector<engine::Ref<engine::GameObject>>& cards, bool isNewRound) override;

    void Reflect(engine::Fields& f);

private:
    float powerUpsScale = 1;
    std::shared_ptr<CardsScroller> cardsScroller;
    engine::Ref<engine::UIPanel> panel;
};

// The round screen's card area: makes the cards once, and puts them into the chosen layout at every
// round start and every switch of the layout button. The chosen layout outlives the room.
class CardsLayoutController {
public:
    static constexpr const char* LAYOUT_KEY = "LayoutAspectRatioType";

    CardsLayoutController(std::shared_ptr<OneLineLayoutPanel> oneLineLayout, MultiLineLayoutPanel* multiLinePanel,
                          std::shared_ptr<CardsScroller> cardsScroller, const engine::TemplatePtr& cardTemplate,
                          engine::GameObject* powerUpsFlyObjectParent);

    template <class T>
    std::vector<T*> CreateBingoCards(const engine::TemplatePtr& cardTemplate) {
        return oneLineLayout->template CreateBingoCards<T>(cardTemplate);
    }

    // Takes the type (stored when it changes) and puts the cards into its layout.
    void UpdateCardsLayout(LayoutAspectRatioType type, bool isNewRound);
    void RepositionGrids();

    int SelectedAmountOfCards() const { return selectedAmountOfCards; }
    void SetSelectedAmountOfCards(int value);
    LayoutAspectRatioType CurrentLayoutAspectRatioType() const { return currentLayoutAspectRatioType; }
    void SetCurrentLayoutAspectRatioType(LayoutAspectRatioType value);
    engine::GameObject* PowerUpsFlyObjectParent() const { return powerUpsFlyObjectParent.Get(); }
    void SetPowerUpsFlyObjectParent(engine::GameObject* parent);
    engine::Vector3 PowerUpScale() const { return powerUpScale; }

    OneLineLayoutPanel& OneLine() const { return *oneLineLayout; }
    MultiLineLayoutPanel* MultiLine() const { return multiLinePanel.Get(); }
    CardsScroller& Scroller() const { return *cardsScroller; }

private:
    IChangeableLayout* Layout(LayoutAspectRatioType type);
    void LoadLayoutType();

    std::shared_ptr<OneLineLayoutPanel> oneLineLayout;
    engine::Ref<MultiLineLayoutPanel> multiLinePanel;
    std::shared_ptr<CardsScroller> cardsScroller;
    engine::Vector3 powerUpScale{0, 0, 0};
    engine::Ref<engine::GameObject> powerUpsFlyObjectParent;
    int selectedAmountOfCards = 0;
    LayoutAspectRatioType currentLayoutAspectRatioType = LayoutAspectRatioType::OneLine;
};

// Moves the card area with the table of called numbers: the given positions while the table is
// closed, the card area's own ones (remembered at the first closing) while it is open.
class CardsPositionChangerDependsOnTable {
public:
    CardsPositionChangerDependsOnTable(TableOfNumbers* tableOfNumbers, const std::vector<FitPosition>& positions,
                                       AspectRatioPosition* cardsAspectRatioPosition);

    void Start();

    const SortedFitPositions& PositionsForClosedState() const { return positionsForClosedState; }
    const std::optional<SortedFitPositions>& PositionsForOpenedState() const { return positionsForOpenedState; }

private:
    void TableOfNumbers_StateChanged(const StateChangedEventArgs& args);

    engine::Ref<TableOfNumbers> tableOfNumbers;
    std::vector<FitPosition> positionsForOpedNumbersTable;
    engine::Ref<AspectRatioPosition> cardsAspectRatioPosition;
    std::optional<SortedFitPositions> positionsForOpenedState;
    SortedFitPositions positionsForClosedState;
    engine::Subscription stateChanged;
};

// A label of the layout button for a layout type (a template record).
struct LayoutAspectRatioButtonText {
    LayoutAspectRatioType AspectRatioType = LayoutAspectRatioType::OneLine;
    std::string AspectRatioTypeText;
    void Reflect(engine::Fields& f);
};

// The look of the layout button: its button and its label.
class LayoutButtonView : public engine::Component {
public:
    engine::Event<> Clicked;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UILabel> label;

    void SetLabel(const std::string& text);
    void OnClick() { Clicked.Invoke(); }
    const std::string& LabelText() const { return labelText; }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Start() override;

private:
    std::string labelText;
};

// The layout switch of the round screen: each tap moves to the next layout and names it. Hidden
// until a round of more than two cards shows it.
class LayoutButtonController : public engine::Component {
public:
    engine::Event<> Clicked;
    std::string cards2Text = "2 cards";
    std::string cards4Text = "4 cards";

    LayoutAspectRatioType CardsLayout() const { return cardsLayout; }
    // Also shows the type's label.
    void SetCardsLayout(LayoutAspectRatioType value);
    void SetLabel();
    // The next type in turn, its label, then Clicked.
    void OnClick();
    const std::string& Label(LayoutAspectRatioType type) const;

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Ref<LayoutButtonView> layoutButtonView;
    int aspectRatioTypeCount = 2;
    LayoutAspectRatioType cardsLayout = LayoutAspectRatioType::OneLine;
    std::map<LayoutAspectRatioType, std::string> buttonLabels;
    engine::Subscription viewClicked;
};

template <class T>
std::vector<T*> OneLineLayoutPanel::CreateBingoCards(const engine::TemplatePtr& cardTemplate) {
    CardTransforms.clear();
    std::vector<T*> cards;
    const auto& grids = cardsScroller->CardsGrids();
    int index = 0;
    for (const auto& gridRef : grids) {
        engine::UIGrid* grid = gridRef.Get();
        if (!grid) continue;
        for (int i = 0; i < CARDS_COUNT_IN_GRID; ++i, ++index) {
            engine::GameObject* parent = &grid->gameObject();
            engine::GameObject* object = cardTemplate ? engine::Instantiate(cardTemplate, parent) : nullptr;
            if (!object) object = engine::GameObject::Create("Card", parent);
            object->SetName("Card" + std::to_string(index));
            T* card = object->GetComponent<T>();
            if (!card) card = object->AddComponent<T>();
            cards.push_back(card);
            CardTransforms.emplace_back(object);
            object->SetActive(false);
        }
    }
    return cards;
}
