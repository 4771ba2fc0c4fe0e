#pragma once

#include <cstdint>
#include <vector>

#include "engine/Event.h"
#include "engine/ui/UIButton.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"

class Player;

// Five speeds for the ball calls of a round. Every step is stored on the player at once; OK only closes.
class GameSpeedPopupView : public PopupView {
public:
    static constexpr std::int32_t MIN_SPEED = 1;
    static constexpr std::int32_t MAX_SPEED = 5;

    engine::Event<> OkClicked;
    engine::Event<> PlusClicked;
    engine::Event<> MinusClicked;
    engine::Event<> TitleClicked;

    // The player's speed, kept within 1..5 (a stored value outside is stored back within).
    void Setup(Player* player);
    // Shows the marks up to speedValue; a value other than the stored one is reported and stored.
    void SetSpeed(std::int32_t speedValue);
    std::int32_t Speed() const { return speed; }

    // What the buttons do.
    void OnPlusClicked();
    void OnMinusClicked();
    void OnSpeedClicked(std::int32_t value);
    virtual void OnTitleClicked();

    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIButton> buttonMinus, buttonOk, buttonPlus;
    engine::Ref<engine::UIButton> speedButton1, speedButton2, speedButton3, speedButton4, speedButton5;
    engine::Ref<engine::UIButton> titleButton;
    std::vector<engine::Ref<engine::GameObject>> foreground;

protected:
    void Start() override;

private:
    void UpdatgeForeground(std::int32_t speedValue);

    std::int32_t speed = MIN_SPEED;
    engine::Ref<Player> player;
};

class GameSpeedPopupController : public AnimatedPopupController {
public:
    void Setup(Player* player);

private:
    engine::Subscription okClicked;
};
