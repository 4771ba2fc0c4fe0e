#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"

namespace engine {
class Animator;
class Animation;
class Fields;
class SkeletonGraphic;
class UILabel;
class UIPanel;
class UIProgressBar;
class UISprite;
class UITexture;
class UIWidget;
struct AnimationClip;
struct Material;
struct TrackEntry;
}  // namespace engine

// Animation clips animate the numbers of these components; each copies them onto its target when
// it is enabled and then late in every frame (after the animations), writing only what changed.
class AnimatedValueComponent : public engine::Component {
protected:
    void OnEnable() override { Copy(); }
    void LateUpdate() override { Copy(); }
    virtual void Copy() = 0;
};

// The alpha of the widget on the same object, or of its panel when it has no widget.
class AnimatedAlpha : public AnimatedValueComponent {
public:
    float alpha = 1;
    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override;
    void Copy() override;

private:
    engine::Ref<engine::UIWidget> widget;
    engine::Ref<engine::UIPanel> panel;
};

class AnimatedDepth : public AnimatedValueComponent {
public:
    engine::Ref<engine::UIPanel> panel;
    engine::Ref<engine::UIWidget> widget;
    int depth = 0;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;
};

class AnimatedFillSprite : public AnimatedValueComponent {
public:
    float fillAmount = 1;
    engine::UISprite* Sprite() const { return sprite.Get(); }
    void SetSprite(engine::UISprite* s) { sprite = s; }
    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override;
    void Copy() override;

private:
    engine::Ref<engine::UISprite> sprite;
};

class AnimatedFillTexture : public AnimatedValueComponent {
public:
    float fillAmount = 1;
    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override;
    void Copy() override;

private:
    engine::Ref<engine::UITexture> texture;
};

class AnimatedMaterialColor : public AnimatedValueComponent {
public:
    engine::Color color{1, 1, 1, 1};
    std::string colorName;  // empty: the main colour
    std::shared_ptr<engine::Material> material;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;
};

// A counting label: a clip moves interpolation from 0 to 1 and the label counts from value lowered by
// deviationPercentage up to value.
class AnimatedNumber : public AnimatedValueComponent {
public:
    enum class Mode { None = 0, MetricPrefix = 1, Format = 2 };

    float interpolation = 0;
    std::int64_t value = 0;
    std::int64_t deviationPercentage = 0;
    Mode mode = Mode::None;
    std::string format;

    std::int64_t Value() const { return value; }
    void SetValue(std::int64_t v) { value = v; }
    engine::UILabel* Label() const { return label.Get(); }
    void SetLabel(engine::UILabel* l) { label = l; }
    // Writes one number at once.
    void SetText(std::int64_t target);
    // The text of a number in the component's mode; an unknown mode throws std::out_of_range.
    std::string Text(std::int64_t number) const;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;

private:
    engine::Ref<engine::UILabel> label;
    std::int64_t lastValue = std::numeric_limits<std::int64_t>::min();
};

class AnimatedOffset : public AnimatedValueComponent {
public:
    float offsetX = 0, offsetY = 0;
    std::shared_ptr<engine::Material> material;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;
};

// The panel's clip region (centre and size) from four numbers.
class AnimatedPanel : public AnimatedValueComponent {
public:
    float sizeX = 0, sizeY = 0, centerX = 0, centerY = 0;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;
};

class AnimatedPanelClip : public AnimatedValueComponent {
public:
    float clipX = 0;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;
};

class AnimatedPanelClipY : public AnimatedValueComponent {
public:
    float clipY = 0;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;
};

// A highlight frame growing from its initial size to a control's size as lerp goes from 0 to 1.
class AnimatedSizeVerdanePanel : public engine::Component {
public:
    engine::Vector2 initialSize;
    float lerp = 0;
    // Moves the frame to the target and takes the size of the first sprite below the target button's
    // tween target; a target without a button keeps the initial size.
    void Initialize(engine::GameObject* target);
    engine::Vector2 TargetSize() const { return targetSize; }
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Vector2 targetSize;
    engine::Ref<engine::UIPanel> panel;
    float prevLerp = -1;
};

class AnimatedSortingOrder : public AnimatedValueComponent {
public:
    engine::Ref<engine::UIPanel> panel;
    int sortingOrder = 0;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;
};

// The texture scale of a material (the two numbers keep the names the clips use).
class AnimatedTextureScale : public AnimatedValueComponent {
public:
    float offsetX = 0, offsetY = 0;
    std::shared_ptr<engine::Material> material;
    void Reflect(engine::Fields& f);

protected:
    void Copy() override;
};

// ----- methods the clips call -----

// "Animator_Trigger": sets the trigger on the animator of that name.
class AnimatedTrigger : public engine::Component {
public:
    struct AnimatorWithName {
        engine::Ref<engine::Animator> Animator;
        std::string Name;
        void Reflect(engine::Fields& f);
    };
    std::vector<AnimatorWithName> animators;

    AnimatedTrigger();
    void SetTrigger(const std::string& animatorAndTrigger);
    void Reflect(engine::Fields& f);
};

// "Skeleton_Animation": plays the animation once on the skeleton of that name.
class MultiSpineAnimation : public engine::Component {
public:
    struct AnimatorWithName {
        engine::Ref<engine::SkeletonGraphic> Animator;
        std::string Name;
        void Reflect(engine::Fields& f);
    };
    std::vector<AnimatorWithName> animators;

    MultiSpineAnimation();
    void PlaySpineAnimation(const std::string& animatorAndTrigger);
    void Reflect(engine::Fields& f);
};

// Sounds and playlists from clips; sounds only while the visibility widget (when set) is visible.
class AudioAnimation : public engine::Component {
public:
    engine::Ref<engine::UIWidget> visibilityWidget;

    AudioAnimation();
    bool CanPlaySound() const;
    void PlayAudio(const std::string& soundGroup);
    void PlayVoice(const std::string& soundGroup);
    void ChangePlaylist(const std::string& playlist);
    void StopSound(const std::string& soundGroup);
    void Reflect(engine::Fields& f);
};

class LabelTextAnimation : public engine::Component {
public:
    engine::Ref<engine::UILabel> label;
    LabelTextAnimation();
    void SetText(const std::string& text);
    void Reflect(engine::Fields& f);
};

namespace Brastel::UI {
// Receives the end events of appear and disappear clips on objects without a popup; does nothing.
class AnimationObserver : public engine::Component {
public:
    AnimationObserver();
    void OnAppearAnimationFinished() {}
    void OnDisappearAnimationFinished() {}
};
}  // namespace Brastel::UI

// ----- components with their own timing -----

// Fires an animator trigger at random intervals (game time): a first wait, then again and again.
class AnimationController : public engine::Component {
public:
    std::string triggerName;
    float minStartDelay = 0, maxStartDelay = 0;
    float minDelay = 0, maxDelay = 0;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnEnable() override;

private:
    engine::Routine Loop();
    void StartLoop();
    int trigger = 0;
    engine::Ref<engine::Animator> animator;
    bool wasStarted = false;
    engine::RoutineHandle loop;
};

// Shows its clip's pose at the progress bar's value.
class ThumbAnimation : public engine::Component {
public:
    engine::Ref<engine::UIProgressBar> progressBar;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void Show();
    engine::Ref<engine::Animation> animation;
    std::shared_ptr<const engine::AnimationClip> clip;
    float length = 0;
};

// Turns an object in real time (it keeps turning while the game is paused).
class RotationAnimation : public engine::Component {
public:
    engine::Ref<engine::GameObject> objectToRotate;
    float rotationSpeed = -60;
    void Reflect(engine::Fields& f);

protected:
    void Update() override;

private:
    float rotation = 0;
};

// One-shot and looping skeleton animations with a return to the idle animation; requests made
// before the start wait for it.
class SpineAnimation : public engine::Component {
public:
    engine::Ref<engine::SkeletonGraphic> skeletonGraphic;
    std::string idleAnimationName;

    SpineAnimation();
    void PlaySpineAnimation(const std::string& name);
    void PlaySpineAnimationLoop(const std::string& name);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    void OnComplete(engine::TrackEntry& entry);
    bool started = false;
    std::optional<std::string> neededAnimation;
    std::optional<std::string> neededLoopAnimation;
    engine::Subscription complete;
};

// Plays the animation a clip-animated index names.
class SpineAnimationByIndex : public engine::Component {
public:
    engine::Ref<engine::SkeletonGraphic> skeletonGraphic;
    std::vector<std::string> animationNames;
    bool loop = false;
    int animationIndex = 0;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Play(int index);
    int lastAnimationIndex = 0;
    std::optional<int> reportedIndex;
};
