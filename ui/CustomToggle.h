#pragma once

#include "engine/Event.h"
#include "engine/GameObject.h"

namespace engine {
class Animator;
class Fields;
class UIButton;
class UISlider;
}  // namespace engine

// A two-state switch. Setting the value always raises ValueChanged, also when it did not change, so a
// listener can follow every set.
class CustomToggle : public engine::Component {
public:
    engine::Event<> ValueChanged;

    bool Value() const { return value; }
    virtual void SetValue(bool newValue);

    void Reflect(engine::Fields& f);

protected:
    bool value = false;
};

// A switch drawn by an animator whose bool parameter "State" follows the value; its button flips it.
class AnimatedToggle : public CustomToggle {
public:
    static int State();

    void SetValue(bool newValue) override;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::UIButton> button;

protected:
    void Start() override;
};

// A switch drawn as a slider with an "on" and an "off" object; its button flips it. The slider rests
// at 0 for on and at 1 for off.
class ToggleWithSlider : public CustomToggle {
public:
    void SetValue(bool newValue) override;

    void Reflect(engine::Fields& f);

    engine::Ref<engine::GameObject> off;
    engine::Ref<engine::GameObject> on;
    engine::Ref<engine::UISlider> slider;
    engine::Ref<engine::UIButton> button;

protected:
    void Start() override;
};
