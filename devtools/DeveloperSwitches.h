#pragma once

#include <vector>

#include "engine/GameObject.h"

namespace engine {
class Fields;
class UIButton;
class UIInput;
class UIToggle;
}  // namespace engine

// A switch and a number of the developer panel that force the engine's time scale during rounds
// (applied by DebugManager).
class ForceTimeScaleButton : public engine::Component {
public:
    void Reflect(engine::Fields& f);

    engine::Ref<engine::UIToggle> forceToggle;  // may be missing
    engine::Ref<engine::UIInput> forceInput;

protected:
    void Awake() override;
};

// Switches the device quality level by hand: the toggle at index i stands for level i.
class SetQualityButton : public engine::Component {
public:
    void Reflect(engine::Fields& f);
    void OnClick();

    std::vector<engine::Ref<engine::UIToggle>> toggles;
    engine::Ref<engine::UIButton> setQualityButton;

protected:
    void Start() override;
};
