/*
 * Carries the developer panel's controls over to the settings they stand for. The force toggle and
 * number field write to TestAdsPopupController's statics on every change, and the time scale
 * itself is not touched here. The quality toggles work differently: Start marks the current level,
 * and a new choice takes effect only when the button calls OnClick.
 */
#include "devtools/DeveloperSwitches.h"

#include "core/RoutineUtility.h"
#include "devtools/TestAdsPopup.h"
#include "engine/Application.h"
#include "engine/runtime/Convert.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UIToggle.h"

void ForceTimeScaleButton::Awake() {
    // Each control is wired on its own, so a panel that lacks one still works with the other.
    if (engine::UIToggle* toggle = forceToggle.Get()) {
        engine::Ref<engine::UIToggle> ref(toggle);
        engine::EventDelegate::Add(toggle->onChange, [ref] {
            if (engine::UIToggle* t = ref.Get()) TestAdsPopupController::forceTimeScaleInGame = t->value();
        });
    }
    if (engine::UIInput* input = forceInput.Get()) {
        engine::Ref<engine::UIInput> ref(input);
        engine::EventDelegate::Add(input->onChange, [ref] {
            engine::UIInput* in = ref.Get();
            if (!in) return;
            // Text that is no number leaves the last value.
            if (auto value = engine::TryParseSingle(in->value())) TestAdsPopupController::forcedTimeScale = *value;
        });
    }
}

void ForceTimeScaleButton::Reflect(engine::Fields& f) {
    f.Ref("forceToggle", forceToggle);
    f.Ref("forceInput", forceInput);
}

void SetQualityButton::Start() {
    int level = engine::QualitySettings::GetQualityLevel();
    // A level without a toggle marks none; with three toggles, levels 0 to 2 can be marked.
    if (level >= 0 && level < static_cast<int>(toggles.size()))
        if (engine::UIToggle* toggle = toggles[level].Get()) toggle->SetValue(true);
    engine::Ref<SetQualityButton> self(this);
    if (engine::UIButton* button = setQualityButton.Get())
        engine::EventDelegate::Add(button->onClick, [self] {
            if (SetQualityButton* b = self.Get()) b->OnClick();
        });
}

// With toggles 0 and 2 on, level 0 is set first and then level 2, which stays. With none on, the
// quality level is left as it was.
void SetQualityButton::OnClick() {
    // Several toggles on are applied in turn, so the highest index wins.
    for (std::size_t i = 0; i < toggles.size(); ++i)
        if (engine::UIToggle* toggle = toggles[i].Get(); toggle && toggle->value())
            engine::QualitySettings::SetQualityLevel(static_cast<int>(i));
}

void SetQualityButton::Reflect(engine::Fields& f) {
    f.Refs("toggles", toggles);
    f.Ref("setQualityButton", setQualityButton);
}
