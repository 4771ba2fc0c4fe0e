#pragma once

#include <string>

#include "engine/ui/EventDelegate.h"
#include "engine/ui/Input.h"

namespace engine {

class Fields;
class UIWidget;

// A tappable control: tints (or swaps the sprite of) its tween target on hover and press, and runs its
// ordered click list when clicked while enabled.
class UIButton : public Component, public IUIEventHandler {
public:
    enum class State { Normal, Hover, Pressed, Disabled };

    EventDelegate::List onClick;
    Ref<GameObject> tweenTarget;  // defaults to the button's own object
    Color hover{0.88f, 0.88f, 0.88f, 1};
    Color pressed{0.72f, 0.72f, 0.72f, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    std::string normalSprite, hoverSprite, pressedSprite, disabledSprite;

    // The button whose click list is running, or null.
    static UIButton* current();

    bool isEnabled() const;
    // Switching off also switches off the collider, so taps go through to what lies below.
    void SetIsEnabled(bool enabled);
    State state() const { return state_; }
    void SetState(State s);
    Color defaultColor() const { return defaultColor_; }
    void SetDefaultColor(Color c);

    void OnPress(bool isPressed) override;
    void OnClick() override;
    void OnHover(bool isOver) override;

    void Reflect(Fields& f);

protected:
    void Awake() override;
    void OnEnable() override;
    // Runs the click list with this button as current; nested clicks are refused.
    void RunClickHandlers();

private:
    UIWidget* TargetWidget() const;
    void Apply();
    State state_ = State::Normal;
    Color defaultColor_{1, 1, 1, 1};
    bool defaultCaptured_ = false;
    bool enabledFlag_ = true;
};

}  // namespace engine
