/*
 * Runs two-state switches that share one stored bool and differ in how they draw it. A button
 * click calls the virtual SetValue with the opposite value; the subclass updates its visuals and
 * then calls CustomToggle::SetValue, which stores the value and raises the event. Listeners
 * therefore run when the drawing is already up to date.
 */
#include "ui/CustomToggle.h"

#include "core/RoutineUtility.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIProgressBar.h"

void CustomToggle::SetValue(bool newValue) {
    // Stored before the event, so a listener that reads Value() gets the new state.
    value = newValue;
    ValueChanged.Invoke();
}

void CustomToggle::Reflect(engine::Fields& f) {
    f.Value("value", value);
}

int AnimatedToggle::State() {
    // Hashed once, on the first call, and shared by all animated toggles.
    static const int hash = engine::Animator::StringToHash("State");
    return hash;
}

void AnimatedToggle::SetValue(bool newValue) {
    if (engine::Animator* a = animator.Get()) a->SetBool(State(), newValue);
    CustomToggle::SetValue(newValue);
}

void AnimatedToggle::Start() {
    // The handler captures a Ref instead of this, so a click that comes after the toggle is gone
    // finds null and does nothing.
    engine::Ref<AnimatedToggle> self(this);
    EngineObjectUtility::SetClickHandler(button.Get(), [self] {
        if (AnimatedToggle* toggle = self.Get()) toggle->SetValue(!toggle->Value());
    });
}

void AnimatedToggle::Reflect(engine::Fields& f) {
    CustomToggle::Reflect(f);
    f.Ref("animator", animator);
    f.Ref("button", button);
}

void ToggleWithSlider::SetValue(bool newValue) {
    if (engine::UISlider* s = slider.Get()) {
        // The value may be set before the slider has measured its widgets.
        s->Initialize();
        s->Set(newValue ? 0.0f : 1.0f, true);
    }
    if (engine::GameObject* o = on.Get()) o->SetActive(newValue);
    if (engine::GameObject* o = off.Get()) o->SetActive(!newValue);
    CustomToggle::SetValue(newValue);
}

void ToggleWithSlider::Start() {
    engine::Ref<ToggleWithSlider> self(this);
    EngineObjectUtility::SetClickHandler(button.Get(), [self] {
        if (ToggleWithSlider* toggle = self.Get()) toggle->SetValue(!toggle->Value());
    });
}

void ToggleWithSlider::Reflect(engine::Fields& f) {
    CustomToggle::Reflect(f);
    f.Ref("off", off);
    f.Ref("on", on);
    f.Ref("slider", slider);
    f.Ref("button", button);
}
