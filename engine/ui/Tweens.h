#pragma once

#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/UISystem.h"

namespace engine {

class Fields;

// A value moved from `from` to `to` over a duration, after a delay, with an easing; once, looping or
// back and forth. Tweens advance in the frame's Animate phase, on scaled time unless ignoreTimeScale.
// A tween enabled during a frame starts moving on the next one.
class UITweener : public Component, public IAnimated {
public:
    enum class Method { Linear, EaseIn, EaseOut, EaseInOut, BounceIn, BounceOut, Quadratic };
    enum class Style { Once, Loop, PingPong };

    Method method = Method::Linear;
    Style style = Style::Once;
    float delay = 0;
    float duration = 1;
    bool ignoreTimeScale = false;
    int tweenGroup = 0;
    // Optional shaping curve: (time, value) points, both 0..1, straight lines between them.
    std::vector<Vector2> animationCurve;
    EventDelegate::List onFinished;

    // The tween whose finish callbacks are running, or null.
    static UITweener* current();

    float tweenFactor() const { return factor_; }
    void SetTweenFactor(float f) { factor_ = Clamp01(f); }
    float amountPerDelta() const;
    int direction() const { return reversed_ ? -1 : 1; }

    void Play(bool forward = true);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Toggle() { Play(factor_ <= 0); }
    // Back to the start of the current direction, applied now.
    void ResetToBeginning();
    // Applies the state at a factor 0..1 (eased).
    void Sample(float factor, bool isFinished);
    // Completes at once: the end of the current direction is applied, the tween stops and its finish
    // callbacks run.
    void Finish();

    void Animate() override;
    void Reflect(Fields& f);

    // Creates (or reuses) a tween of kind T on the object and starts it from the beginning.
    template <class T>
    static T* Begin(GameObject* object, float duration, float delay = 0);

protected:
    virtual void OnUpdate(float factor, bool isFinished) = 0;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Finished();
    float factor_ = 0;
    bool reversed_ = false;
    bool started_ = false;
    float delayed_ = 0;
    std::int64_t enabledFrame_ = -1;
};

class TweenPosition : public UITweener {
public:
    Vector3 from, to;
    bool worldSpace = false;
    Vector3 value() const;
    void SetValue(Vector3 v);
    void SetStartToCurrentValue() { from = value(); }
    void SetEndToCurrentValue() { to = value(); }
    static TweenPosition* Begin(GameObject* object, float duration, Vector3 position,
                                bool worldSpace = false);
    void Reflect(Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

class TweenScale : public UITweener {
public:
    Vector3 from = Vector3::One(), to = Vector3::One();
    Vector3 value() const { return gameObject().localScale(); }
    void SetValue(Vector3 v) { gameObject().SetLocalScale(v); }
    static TweenScale* Begin(GameObject* object, float duration, Vector3 scale);
    void Reflect(Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The alpha of the widget or panel on the object.
class TweenAlpha : public UITweener {
public:
    float from = 1, to = 1;
    float value() const;
    void SetValue(float a);
    static TweenAlpha* Begin(GameObject* object, float duration, float alpha);
    void Reflect(Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The object's local z rotation, in degrees, straight from `from` to `to`.
class TweenRotation : public UITweener {
public:
    float from = 0, to = 0;
    static TweenRotation* Begin(GameObject* object, float duration, float degrees);
    void Reflect(Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The colour of the widget on the object.
class TweenColor : public UITweener {
public:
    Color from{1, 1, 1, 1}, to{1, 1, 1, 1};
    static TweenColor* Begin(GameObject* object, float duration, Color color);
    void Reflect(Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The local position along a path of points, at an even pace over its length.
class TweenPath : public UITweener {
public:
    std::vector<Vector3> points;
    static TweenPath* Begin(GameObject* object, float duration, std::vector<Vector3> points);
    static Vector3 Evaluate(const std::vector<Vector3>& points, float factor);
    void Reflect(Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

class TweenWidth : public UITweener {
public:
    int from = 100, to = 100;
    static TweenWidth* Begin(GameObject* object, float duration, int width);
    void Reflect(Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

class TweenHeight : public UITweener {
public:
    int from = 100, to = 100;
    static TweenHeight* Begin(GameObject* object, float duration, int height);
    void Reflect(Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The easing of a factor 0..1.
float Ease(UITweener::Method method, float t);

template <class T>
T* UITweener::Begin(GameObject* object, float duration, float delay) {
    if (!object) return nullptr;
    T* tween = nullptr;
    for (T* t : object->GetComponents<T>())
        if (t->tweenGroup == 0) {
            tween = t;
            break;
        }
    if (!tween) tween = object->AddComponent<T>();
    tween->started_ = false;
    tween->delayed_ = 0;
    tween->duration = duration;
    tween->delay = delay;
    tween->factor_ = 0;
    tween->reversed_ = false;
    tween->style = Style::Once;
    tween->animationCurve.clear();
    tween->SetEnabled(true);
    tween->enabledFrame_ = object->GetWorld().frameCount();
    return tween;
}

}  // namespace engine
