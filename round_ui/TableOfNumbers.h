#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UILabel;
}  // namespace engine
class GameControllerBase;

// The table of numbers opened or closed, with or without its animation.
struct StateChangedEventArgs {
    bool IsOpened = false;
    bool Animated = false;
};

// One number of the table: lit once called.
class TableNumber : public engine::Component {
public:
    engine::Ref<engine::GameObject> activeState;
    engine::Ref<engine::GameObject> inactiveState;
    std::vector<engine::Ref<engine::UILabel>> labels;

    // Every label shows the number.
    void Initialize(int number);
    void SetActiveState(bool isActive);
    bool IsActiveState() const { return isActive; }

    void Reflect(engine::Fields& f);

private:
    bool isActive = false;
};

// The 75 numbers of the round, lit as they are called. The player opens and closes it; the choice is
// kept in the preferences across rounds and runs.
class TableOfNumbers : public engine::Component {
public:
    static constexpr const char* KEY = "TableOfNumbers";
    static constexpr int COUNT = 75;

    // Raised on every Open and Close, changed or not, with the one shared Args.
    engine::Event<TableOfNumbers&, const StateChangedEventArgs&> StateChanged;
    StateChangedEventArgs Args;

    engine::Ref<engine::UIButton> closeButton;
    engine::Ref<engine::UIButton> openButton;
    // Entry n - 1 is the number n.
    std::vector<engine::Ref<TableNumber>> numbers;

    void Initialize(GameControllerBase& controller);
    void Open(bool animated);
    void Close(bool animated);
    bool IsOpened() const { return opened; }
    TableNumber* Number(int number) const;

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void SetShow(int value);
    void Game_RoundStarted();
    void Game_NumberWasCalled(std::uint8_t number);

    engine::Ref<engine::Animator> animator;
    int showId = 0;
    bool opened = true;
    engine::Subscription roundStarted;
    engine::Subscription numberWasCalled;
};
