#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/Routine.h"
#include "engine/template/Fields.h"
#include "engine/template/Template.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIGrid.h"
#include "game/CardData.h"
#include "game/ICellView.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine

// The base of every card view: the congratulation group shown in the bingo state, and the card's
// animation triggers "Default" (play) and "CongratulateBingo" (bingo).
class BingoCardViewBase : public engine::Component {
public:
    static constexpr const char* DEFAULT_TRIGGER = "Default";
    static constexpr const char* CONGRATULATE_BINGO_TRIGGER = "CongratulateBingo";

    engine::Ref<engine::GameObject> congratulationGroupGameObject;

    void Reflect(engine::Fields& f) { f.Ref("congratulationGroup", congratulationGroupGameObject); }

protected:
    void Start() override;
    // The card's animator, found once among its children; none for a card without animation.
    engine::Animator* Animator();
    void FireTrigger(const char* trigger);
    // The length of the current state of the animator's first layer; 0 without one.
    float CurrentStateLength();

private:
    engine::Ref<engine::Animator> animator;
    bool animatorLooked = false;
};

// A player's card generic over its cell view T (a component implementing ICellView): builds its 5x5
// cells from a CardData, passes taps on unlocked cards on as CellClicked, and switches between the
// play and the bingo state.
template <class T>
class BingoCardView : public BingoCardViewBase {
public:
    using CellType = T;

    engine::Event<BingoCardView<T>&, T&> CellClicked;

    // The template of one cell; without one, bare cells are made in code.
    engine::TemplatePtr cellTemplate;
    engine::Ref<engine::GameObject> cellsGrid;
    // Present on cards that can be locked.
    engine::Ref<engine::GameObject> disabledCardOverlay;

    virtual bool IsLocked() const { return isBingoState; }
    virtual void SetIsLocked(bool value) { isBingoState = value; }

    virtual void BeginGame(CardDataPtr data) {
        SwitchToPlayState(true);
        if (data) GenerateCells(*data);
        cardData = std::move(data);
        FireTrigger(DEFAULT_TRIGGER);
    }

    virtual void SwitchToPlayState(bool immediate) {
        SetIsLocked(false);
        if (immediate) {
            if (auto* overlay = disabledCardOverlay.Get()) overlay->SetActive(false);
        } else {
            FireTrigger(DEFAULT_TRIGGER);
        }
        if (auto* group = congratulationGroupGameObject.Get()) group->SetActive(false);
    }

    void SwitchToBingoState() {
        FireTrigger(CONGRATULATE_BINGO_TRIGGER);
        SetIsLocked(false);
        isBingoState = true;
        if (auto* group = congratulationGroupGameObject.Get()) group->SetActive(true);
    }

    bool IsBingo() const { return isBingoState; }
    const CardDataPtr& CardData() const { return cardData; }

    bool CheckBingoCombination(std::span<const GridPosition> combination) const {
        return cardData && cardData->CheckBingoCombination(combination);
    }

    // The cell view holding the number, looked up in the number's column only.
    bool TryGetCellByNumber(std::uint8_t number, T*& cell) const {
        cell = nullptr;
        const int column = ::CardData::GetColumnByNumber(number);
        if (column < 0 || column >= ::CardData::SIZE) return false;
        for (int row = 0; row < ::CardData::SIZE; ++row) {
            T* candidate = Cells[column][row].Get();
            if (candidate && candidate->CellData() && candidate->CellData()->number == number && number != 0) {
                cell = candidate;
                return true;
            }
        }
        return false;
    }

    T* GetCell(int column, int row) const {
        if (column < 0 || column >= ::CardData::SIZE || row < 0 || row >= ::CardData::SIZE) return nullptr;
        return Cells[column][row].Get();
    }

    DaubStyle GetDaubStyle() {
        T* first = GetCell(0, 0);
        return first ? first->GetDaubStyle() : DaubStyle{};
    }
    void ApplyDaubStyle(const DaubStyle& style) {
        for (auto& column : Cells)
            for (auto& cell : column)
                if (T* view = cell.Get()) view->ApplyDaubStyle(style);
    }

    void Reflect(engine::Fields& f) {
        BingoCardViewBase::Reflect(f);
        f.Asset("cellTemplate", cellTemplate);
        f.Ref("cellsGrid", cellsGrid);
        f.Ref("disabledCardOverlay", disabledCardOverlay);
    }

    // Indexed [column][row] like the card's cells.
    std::array<std::array<engine::Ref<T>, ::CardData::SIZE>, ::CardData::SIZE> Cells{};

protected:
    void Cell_Clicked(ICellView& cell) {
        if (IsLocked()) return;
        if (T* view = dynamic_cast<T*>(&cell)) CellClicked.Invoke(*this, *view);
    }

    // The old cells go; one new cell per card cell, named by column then row ("23" is [2][3]).
    void GenerateCells(::CardData& data) {
        // Without a grid the cells sit on the card itself, beside its other parts.
        engine::GameObject* parent = cellsGrid ? cellsGrid.Get() : &gameObject();
        for (std::size_t i = parent->childCount(); i-- > 0;) {
            engine::GameObject* child = parent->GetChild(i);
            if (child->IsDestroyed() || (!cellsGrid && !child->GetComponent<T>())) continue;
            child->SetActive(false);
            engine::Destroy(child);
        }
        cellSubscriptions.clear();
        const int layer = gameObject().layer();
        for (int i = 0; i < ::CardData::SIZE; ++i)
            for (int j = 0; j < ::CardData::SIZE; ++j) {
                engine::GameObject* object = nullptr;
                if (cellTemplate) object = engine::Instantiate(cellTemplate, parent);
                if (!object) object = engine::GameObject::Create(std::string(), parent);
                object->SetName(std::to_string(i) + std::to_string(j));
                object->SetLayerRecursively(layer);
                T* cell = object->GetComponent<T>();
                if (!cell) cell = object->AddComponent<T>();
                Cells[i][j] = cell;
                ::CellData& cellData = data.Cells[i][j];
                cell->Setup(&cellData, cellData.clickedPosition);
                cellSubscriptions.push_back(cell->Clicked().Add([this](ICellView& c) { Cell_Clicked(c); }));
            }
        if (cellsGrid)
            if (auto* grid = cellsGrid->GetComponent<engine::UIGrid>()) grid->Reposition();
    }

    CardDataPtr cardData;
    bool isBingoState = false;

private:
    std::vector<engine::Subscription> cellSubscriptions;
};

// The cell of the classic card.
class BingoCardCellUIController : public engine::Component, public ICellView, public engine::IUIEventHandler {
public:
    engine::Ref<engine::UISprite> daubSprite;
    engine::Ref<engine::UILabel> defaultNumberLabel;
    // The number drawn over the daub mark.
    engine::Ref<engine::UILabel> daubNumberLabel;
    engine::Ref<engine::GameObject> powerupAnchor;
    engine::Ref<engine::GameObject> filledGroup;

    engine::UILabel* GetNotDaubedLabel() override;
    bool IsDaubed() const override { return cellData && cellData->clickedPosition; }
    engine::GameObject* PowerupAnchor() override { return powerupAnchor.Get(); }
    engine::GameObject* FilledGroup() override { return filledGroup.Get(); }
    ClickedEvent& Clicked() override { return clicked; }
    ::CellData* CellData() override { return cellData; }
    bool NumberWasCalled() const override { return cellData && cellData->numberWasCalled; }
    void SetNumberWasCalled(bool value) override {
        if (cellData) cellData->numberWasCalled = value;
    }
    // Clears the data's first power-up slot; both labels show the number (none for the centre).
    void Setup(::CellData* data, bool isCenter) override;
    DaubStyle GetDaubStyle() override;
    void ApplyDaubStyle(const DaubStyle& style) override;
    void SwitchToDaubState(bool isDaubedByPowerUp) override;
    void SwitchToUndaubState();
    void StartPowerupFly() override;
    bool HasInstantBingo() const { return cellData && cellData->HasInstantBingo(); }
    // The cell's tap.
    void OnCellCardClicked() { clicked.Invoke(*this); }
    void OnClick() override { OnCellCardClicked(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::UISprite* FilledSprite();

    ClickedEvent clicked;
    ::CellData* cellData = nullptr;
    engine::Ref<engine::UISprite> filledSprite;
    bool filledSpriteLooked = false;
};

// The classic card: the BINGO button, the bad-call lock with its countdown, and crosses over the
// cells daubed before their number was called.
class BingoCardUIController : public BingoCardView<BingoCardCellUIController> {
public:
    static constexpr const char* FAIL_BINGO_TRIGGER = "FailBingo";

    engine::Event<BingoCardUIController&> BingoClicked;
    engine::Event<BingoCardUIController&> Unblocked;

    engine::Ref<engine::UILabel> unlockTimerLabel;
    engine::Ref<engine::GameObject> wrongMarksContainer;
    engine::TemplatePtr crossTemplate;
    engine::Ref<engine::UIButton> bingoButton;

    bool IsLocked() const override { return isBingoState || isBadCall; }
    void SetIsLocked(bool value) override;
    void SwitchToPlayState(bool immediate) override;
    void ShowBingoButton(const std::string& title);
    // The BINGO button's tap.
    void OnBingoClick() { BingoClicked.Invoke(*this); }
    // Locks the card for lockTime seconds, then plays on and raises Unblocked.
    void SwitchToBadCallState(int lockTime);
    bool IsBadCall() const { return isBadCall; }
    // The countdown text shown while locked ("" when not locked).
    const std::string& UnlockTimerText() const { return unlockTimerText; }

    void ShowBadMarkedCells();
    void HideBadMarkedCells();
    // Cells daubed while their number was not called, as the crosses show them.
    int BadMarksCount() const { return badMarksCount; }
    void OnUnblocked() { Unblocked.Invoke(*this); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Routine UnlockTimer(int lockTime, std::string format);
    void SetTimerText(int remainingSeconds, const std::string& format);

    std::vector<engine::Ref<engine::GameObject>> activeCrosses;
    bool isBadCall = false;
    int badMarksCount = 0;
    std::string unlockTimerText;
    engine::RoutineHandle unlockRoutine;
};
