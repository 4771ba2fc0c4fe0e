#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/Tweens.h"

namespace engine {
class UIAtlas;
class UIButton;
class UILabel;
class UISprite;
}  // namespace engine

// The pulse of the daub hints: every covered label and button gets a bright copy of itself on top,
// whose alpha (and the button's scale) follow one value running from 1 to 0 and back.
class DaubHintTween : public engine::UITweener {
public:
    struct ButtonInfo {
        engine::Ref<engine::UISprite> sprite;
        // The placement of the button's own sprite, which is scaled.
        engine::Ref<engine::GameObject> placement;
    };

    // Pixels of the black edge around a pulsing number.
    static constexpr float HINT_OUTLINE_DISTANCE = 1.5f;

    float from = 1, to = 0;
    float targetAlpha = 0, targetScale = 1;

    // Begins (or restarts) the tween on the object; a duration of 0 or less samples the end at once
    // and switches the tween off.
    static DaubHintTween* Begin(engine::GameObject* object, float duration, float alpha, float scale);

    float Value() const { return currentValue; }
    void SetValue(float value);
    void SetStartToCurrentValue() { from = currentValue; }
    void SetEndToCurrentValue() { to = currentValue; }

    // Value back to 1; every overlay is forgotten (their objects stay, a round's cells take them);
    // the buttons' copies are kept for the next hint.
    void Clear();
    void AddLabel(engine::UILabel* label);
    void RemoveLabel(engine::UILabel* label);
    void AddButton(engine::UIButton* button);
    bool ContainsButton(engine::UIButton* button, ButtonInfo*& info);

    std::size_t LabelsCount() const { return labels.size(); }
    std::size_t ButtonsCount() const { return buttons.size(); }
    // The overlay over a label, or none.
    engine::UILabel* OverlayOf(engine::UILabel* label) const;

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    std::shared_ptr<const engine::UIAtlas> GetButtonsAtlas(engine::UISprite* sprite);
    void ApplyTo(ButtonInfo& info, float alpha, float scale);

    float currentValue = 1;
    std::vector<engine::Ref<engine::UILabel>> labels;
    std::map<const engine::UILabel*, engine::Ref<engine::UILabel>> labelsByOriginalLabels;
    std::map<const engine::UIButton*, ButtonInfo> spritesByButtonsCache;
    std::vector<ButtonInfo> buttons;
    std::shared_ptr<const engine::UIAtlas> buttonsAtlas;
};

// Starts the hint pulse on the first hint and stops it when the hints end.
class DaubHintAnimator {
public:
    explicit DaubHintAnimator(engine::GameObject* tweenObject) : tweenObject(tweenObject) {}

    void Animate(engine::UILabel* label);
    void Animate(engine::UIButton* button);
    void StopAnimation(engine::UILabel* label);
    void StopAnimations();

    bool Started() const { return started; }
    DaubHintTween* Tween() const { return tween.Get(); }

private:
    void StartTween();

    engine::Ref<engine::GameObject> tweenObject;
    bool started = false;
    engine::Ref<DaubHintTween> tween;
};
