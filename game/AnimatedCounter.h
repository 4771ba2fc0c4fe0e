#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"

namespace engine {
class Animator;
class Fields;
class UILabel;
}  // namespace engine

// A counter label with an animation trigger per step.
class AnimatedCounter : public engine::Component {
public:
    engine::Ref<engine::UILabel> progressLabel;
    engine::Ref<engine::Animator> animator;
    std::vector<std::string> triggerNames;

    // "{0}/{1}"; animated: the trigger of that step.
    void SetValue(int progress, int maxProgress, bool animated);
    // The text; animated: the first step's trigger.
    void SetValue(const std::string& text, bool animated);
    // The trigger of a step (1-based); the last one beyond the list; empty without triggers.
    std::string GetTriggerByProgress(int progress) const;
    const std::string& Text() const { return text; }

    void Reflect(engine::Fields& f);

private:
    void Fire(int progress);
    std::string text;
};

// Reports the end of the animation it sits on: the animation calls OnAnimationFinished, and
// AnimationFinished follows at once or framesDelay frames later.
class AnimationEvents : public engine::Component {
public:
    int framesDelay = 0;
    engine::Event<> AnimationFinished;

    void OnAnimationFinished();
    void InvokeAnimationFinished() { AnimationFinished.Invoke(); }

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};
