/*
 * Writes a counter's text to its label and, on request, fires the animator trigger for the step
 * reached. A second component passes an animation's end on to listeners, at once or some frames
 * later.
 */
#include "game/AnimatedCounter.h"

#include "core/Dispatcher.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"

// SetValue(3, 5, true) shows "3/5" and fires triggerNames[2]. The text is kept even when the label
// is gone.
void AnimatedCounter::SetValue(int progress, int maxProgress, bool animated) {
    text = std::to_string(progress) + "/" + std::to_string(maxProgress);
    if (engine::UILabel* label = progressLabel.Get()) label->SetText(text);
    if (animated) Fire(progress);
}

void AnimatedCounter::SetValue(const std::string& value, bool animated) {
    text = value;
    if (engine::UILabel* label = progressLabel.Get()) label->SetText(text);
    if (animated) Fire(1);
}

// With three names, step 2 gives index 1, while steps outside 1 to 3, such as 7 or 0, give the
// last name.
std::string AnimatedCounter::GetTriggerByProgress(int progress) const {
    if (triggerNames.empty()) return {};
    const int index = progress - 1;
    if (index >= 0 && index < static_cast<int>(triggerNames.size()))
        return triggerNames[static_cast<std::size_t>(index)];
    return triggerNames.back();
}

void AnimatedCounter::Fire(int progress) {
    const std::string trigger = GetTriggerByProgress(progress);
    // Names the animator has no parameter for are skipped silently.
    if (engine::Animator* a = animator.Get(); a && !trigger.empty() && a->HasParameter(trigger)) a->SetTrigger(trigger);
}

void AnimatedCounter::Reflect(engine::Fields& f) {
    f.Ref("progressLabel", progressLabel);
    f.Ref("animator", animator);
    f.Value("triggerNames", triggerNames);
}

void AnimationEvents::Awake() {
    RegisterMessage("OnAnimationFinished", [this](const std::optional<std::string>&) { OnAnimationFinished(); });
}

void AnimationEvents::OnAnimationFinished() {
    if (framesDelay > 0) {
        // The component may be destroyed during the delay, so the callback holds a Ref and checks
        // it instead of capturing this.
        engine::Ref<AnimationEvents> self(this);
        Dispatcher::ExecuteInUpdate([self] {
            if (AnimationEvents* events = self.Get()) events->InvokeAnimationFinished();
        }, framesDelay);
        return;
    }
    AnimationFinished.Invoke();
}

void AnimationEvents::Reflect(engine::Fields& f) {
    f.Value("framesDelay", framesDelay);
}
