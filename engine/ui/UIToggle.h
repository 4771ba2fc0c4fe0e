#pragma once

#include "engine/ui/EventDelegate.h"
#include "engine/ui/Input.h"

namespace engine {

class Fields;
class UIWidget;

// An on/off control; toggles sharing a group number above 0 act as radio buttons.
class UIToggle : public Component, public IUIEventHandler {
public:
    int group = 0;
    bool startsActive = false;
    bool optionCanBeNone = false;
    Ref<UIWidget> activeSprite;  // shown (alpha 1) while on, hidden (alpha 0) while off
    EventDelegate::List onChange;

    // The toggle whose change list is running, or null.
    static UIToggle* current();
    // The toggle that is on in a group, or null.
    static UIToggle* GetActiveToggle(int group);

    bool value() const { return value_; }
    void SetValue(bool v) { Set(v, true); }
    // Sets the state; with notify false no change list runs (of this toggle or of its group).
    void Set(bool state, bool notify = true);

    void OnClick() override;
    void Reflect(Fields& f);

protected:
    void Awake() override;

private:
    void ApplyVisual();
    bool value_ = false;
};

}  // namespace engine
