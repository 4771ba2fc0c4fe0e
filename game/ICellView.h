#pragma once

#include "engine/Event.h"
#include "game/CardData.h"
#include "game/DaubStyle.h"

namespace engine {
class GameObject;
class UILabel;
}  // namespace engine

// What every cell view of every game variant offers the round controller. A cell view shows one
// CellData of its card; the data lives in the card's CardData, which the card view keeps.
class ICellView {
public:
    using ClickedEvent = engine::Event<ICellView&>;

    virtual ~ICellView() = default;
    // The number shown while the cell is not daubed; may be none.
    virtual engine::UILabel* GetNotDaubedLabel() = 0;
    virtual bool IsDaubed() const = 0;
    // Where power-up icons and profit labels sit on the cell; may be none.
    virtual engine::GameObject* PowerupAnchor() = 0;
    // Shown for the free centre, during a power-up flight, or holding a loot; may be none.
    virtual engine::GameObject* FilledGroup() = 0;
    // Raised when the cell is tapped.
    virtual ClickedEvent& Clicked() = 0;
    virtual ::CellData* CellData() = 0;
    virtual bool NumberWasCalled() const = 0;
    virtual void SetNumberWasCalled(bool value) = 0;
    virtual void Setup(::CellData* data, bool isCenter) = 0;
    virtual DaubStyle GetDaubStyle() = 0;
    virtual void ApplyDaubStyle(const DaubStyle& style) = 0;
    virtual void SwitchToDaubState(bool isDaubedByPowerUp) = 0;
    virtual void StartPowerupFly() = 0;
};
