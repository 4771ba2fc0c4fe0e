/*
 * Advances UI tweens and writes their values to game objects, widgets and panels. Enabling a tween
 * registers it with the UI system, and disabling it takes it out again. While it is registered,
 * Animate moves a raw factor between 0 and 1, Sample bends that factor through the easing and then
 * the curve, and the subclass's OnUpdate blends its two ends or walks its path. The static Begin
 * functions set up a tween from the object's present state. Finish callbacks can find the tween
 * that called them through a pointer shared by the whole file.
 */
#include "engine/ui/Tweens.h"

#include <cmath>
#include <numbers>

#include "engine/Debug.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIWidget.h"

namespace engine {

namespace {
UITweener* currentTween = nullptr;

// Four parabolas that meet at height 1, where the ball hits the floor; the dips between hits
// bottom out at 0.75, 0.9375 and 0.984375. Since 7.5625 is 2.75 squared, the first piece reaches
// exactly 1 at t = 1 / 2.75, and the last one ends at 1 for t = 1.
float Bounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Finds the first point at or after t and blends from the one before it, so points must be sorted
// by rising x. With (0, 0), (0.5, 0.8), (1, 1) and t = 0.25, f is 0.5 and the result is 0.4.
// Outside the points the end values hold, and an empty curve changes nothing.
float EvaluateCurve(const std::vector<Vector2>& curve, float t) {
    if (curve.empty()) return t;
    if (t <= curve.front().x) return curve.front().y;
    for (std::size_t i = 1; i < curve.size(); ++i)
        if (t <= curve[i].x) {
            float span = curve[i].x - curve[i - 1].x;
            float f = span > 0 ? (t - curve[i - 1].x) / span : 1;
            return LerpF(curve[i - 1].y, curve[i].y, f);
        }
    return curve.back().y;
}
}  // namespace

float Ease(UITweener::Method method, float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    t = Clamp01(t);
    switch (method) {
        case UITweener::Method::EaseIn:
            return 1 - std::cos(t * pi * 0.5f);
        case UITweener::Method::EaseOut:
            return std::sin(t * pi * 0.5f);
        case UITweener::Method::EaseInOut:
            return 0.5f - 0.5f * std::cos(t * pi);
        case UITweener::Method::BounceIn:
            // The bounce out run backwards and upside down, so the small hops come first.
            return 1 - Bounce(1 - t);
        case UITweener::Method::BounceOut:
            return Bounce(t);
        case UITweener::Method::Quadratic:
            return t * t;
        default:
            return t;
    }
}

UITweener* UITweener::current() {
    return currentTween;
}

float UITweener::amountPerDelta() const {
    // Signed change of the factor per second: a duration of 0.25 gives 4, or -4 in reverse.
    // Animate handles a duration of zero or less itself and does not use the 1000.
    float a = duration > 0 ? 1.0f / duration : 1000.0f;
    return reversed_ ? -a : a;
}

void UITweener::OnEnable() {
    UISystem::Get(GetWorld()).AddAnimated(*this, *this);
    enabledFrame_ = GetWorld().frameCount();
}

void UITweener::OnDisable() {
    UISystem::Get(GetWorld()).RemoveAnimated(*this);
}
void UITweener::OnDestroy() {
    UISystem::Get(GetWorld()).RemoveAnimated(*this);
}

// Only the direction changes; the factor stays, so a running tween turns round where it is. A
// delay already waited out is not waited again unless ResetToBeginning or Begin clears it.
void UITweener::Play(bool forward) {
    reversed_ = !forward;
    if (!enabled()) {
        SetEnabled(true);
        enabledFrame_ = GetWorld().frameCount();
    }
}

// Needs the direction set beforehand, since reverse starts at 1. It does not enable the tween, but
// the delay will be waited again.
void UITweener::ResetToBeginning() {
    started_ = false;
    delayed_ = 0;
    factor_ = reversed_ ? 1.0f : 0.0f;
    Sample(factor_, false);
}

void UITweener::Sample(float factor, bool isFinished) {
    // Easing comes first and the curve works on its result. The curve's value is not clamped
    // afterwards, so points outside 0..1 reach OnUpdate as they are.
    float v = Ease(method, Clamp01(factor));
    v = EvaluateCurve(animationCurve, v);
    OnUpdate(v, isFinished);
}

void UITweener::Finish() {
    factor_ = reversed_ ? 0.0f : 1.0f;
    Sample(factor_, true);
    Finished();
}

void UITweener::Finished() {
    // Disabled before the callbacks, so that a callback which calls Play starts the tween again
    // instead of having it switched off afterwards.
    SetEnabled(false);
    UITweener* previous = currentTween;
    currentTween = this;
    // The earlier pointer is kept because a callback may finish another tween, which sets
    // current() for its own callbacks.
    EventDelegate::Execute(onFinished, &gameObject());
    currentTween = previous;
}

void UITweener::Animate() {
    World& w = GetWorld();
    float delta = ignoreTimeScale ? w.unscaledDeltaTime() : w.deltaTime();
    // A tween enabled during this frame has had no time yet.
    if (enabledFrame_ == w.frameCount()) delta = 0;
    if (!started_) {
        started_ = true;
        delayed_ = 0;
    }
    if (delayed_ < delay) {
        delayed_ += delta;
        if (delayed_ < delay) return;
        // Time beyond the delay goes into the movement. With a delay of 0.5, 0.48 already waited
        // and a frame of 0.05, the tween moves by 0.03.
        delta = delayed_ - delay;
        delayed_ = delay;
    }
    // Without a duration the factor jumps a whole step, even when delta is zero.
    factor_ += duration > 0 ? amountPerDelta() * delta : (reversed_ ? -1.0f : 1.0f);
    if (style == Style::Loop) {
        // Keeps the overshoot so the pace stays even: 1.25 becomes 0.25, and -0.25 becomes 0.75
        // because floor gives -1.
        if (factor_ > 1) factor_ -= std::floor(factor_);
        if (factor_ < 0) factor_ -= std::floor(factor_);
    } else if (style == Style::PingPong) {
        if (factor_ > 1) {
            // The overshoot is reflected: 1.2 becomes 0.8 going back, and below, -0.2 becomes 0.2
            // going forward.
            factor_ = 1 - (factor_ - std::floor(factor_));
            reversed_ = true;
        } else if (factor_ < 0) {
            factor_ = -factor_;
            factor_ -= std::floor(factor_);
            reversed_ = false;
        }
    }
    if (style == Style::Once) {
        bool done = duration <= 0 || (!reversed_ && factor_ >= 1) || (reversed_ && factor_ <= 0);
        if (done) {
            // Clamped so that the last sample lands on the end itself, however far the frame
            // overshot it.
            factor_ = Clamp01(factor_);
            Sample(factor_, true);
            Finished();
            return;
        }
    }
    Sample(factor_, false);
}

// ----- kinds -----

Vector3 TweenPosition::value() const {
    return worldSpace ? gameObject().position() : gameObject().localPosition();
}

void TweenPosition::SetValue(Vector3 v) {
    if (worldSpace)
        gameObject().SetPosition(v);
    else
        gameObject().SetLocalPosition(v);
}

void TweenPosition::OnUpdate(float f, bool) {
    SetValue(from * (1 - f) + to * f);
}

TweenPosition* TweenPosition::Begin(GameObject* object, float duration, Vector3 position, bool worldSpace) {
    auto* t = UITweener::Begin<TweenPosition>(object, duration);
    if (!t) return nullptr;
    // Set before value() is read, because it decides whether the start is taken in world or local
    // space.
    t->worldSpace = worldSpace;
    t->from = t->value();
    t->to = position;
    // With no duration the end is applied at once and the tween is switched off without going
    // through Finished, so onFinished does not run. The other Begin functions do the same.
    if (duration <= 0) {
        t->Sample(1, true);
        t->SetEnabled(false);
    }
    return t;
}

void TweenScale::OnUpdate(float f, bool) {
    SetValue(from * (1 - f) + to * f);
}

TweenScale* TweenScale::Begin(GameObject* object, float duration, Vector3 scale) {
    auto* t = UITweener::Begin<TweenScale>(object, duration);
    if (!t) return nullptr;
    t->from = t->value();
    t->to = scale;
    if (duration <= 0) {
        t->Sample(1, true);
        t->SetEnabled(false);
    }
    return t;
}

float TweenAlpha::value() const {
    // A widget wins over a panel when the object has both, here and in SetValue.
    if (auto* w = GetComponent<UIWidget>()) return w->alpha();
    if (auto* p = GetComponent<UIPanel>()) return p->alpha();
    return 1;
}

void TweenAlpha::SetValue(float a) {
    if (auto* w = GetComponent<UIWidget>())
        w->SetAlpha(a);
    else if (auto* p = GetComponent<UIPanel>())
        p->SetAlpha(a);
}

void TweenAlpha::OnUpdate(float f, bool) {
    SetValue(LerpF(from, to, f));
}

TweenAlpha* TweenAlpha::Begin(GameObject* object, float duration, float alpha) {
    auto* t = UITweener::Begin<TweenAlpha>(object, duration);
    if (!t) return nullptr;
    t->from = t->value();
    t->to = alpha;
    if (duration <= 0) {
        t->Sample(1, true);
        t->SetEnabled(false);
    }
    return t;
}

void TweenRotation::OnUpdate(float f, bool) {
    // Plain numbers are blended, with no shortest way round: 350 to 10 turns back through 180.
    gameObject().SetLocalRotationZ(LerpF(from, to, f));
}

TweenRotation* TweenRotation::Begin(GameObject* object, float duration, float degrees) {
    auto* t = UITweener::Begin<TweenRotation>(object, duration);
    if (!t) return nullptr;
    t->from = object->localRotationZ();
    t->to = degrees;
    if (duration <= 0) {
        t->Sample(1, true);
        t->SetEnabled(false);
    }
    return t;
}

void TweenColor::OnUpdate(float f, bool) {
    if (auto* w = GetComponent<UIWidget>()) w->SetColor(LerpColor(from, to, f));
}

TweenColor* TweenColor::Begin(GameObject* object, float duration, Color color) {
    auto* t = UITweener::Begin<TweenColor>(object, duration);
    if (!t) return nullptr;
    // Without a widget, from keeps its earlier value, and OnUpdate has nothing to colour.
    if (auto* w = object->GetComponent<UIWidget>()) t->from = w->color();
    t->to = color;
    if (duration <= 0) {
        t->Sample(1, true);
        t->SetEnabled(false);
    }
    return t;
}

// Measures the whole path, then uses up the wanted distance segment by segment. With segments of
// length 3 and 1, factor 0.5 wants 2 and lands two thirds along the first. No points give a zero
// vector, and points that all coincide give the first.
Vector3 TweenPath::Evaluate(const std::vector<Vector3>& points, float factor) {
    if (points.empty()) return {};
    if (points.size() == 1) return points[0];
    float total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += Length(points[i] - points[i - 1]);
    if (total <= 0) return points[0];
    float want = Clamp01(factor) * total;
    for (std::size_t i = 1; i < points.size(); ++i) {
        float seg = Length(points[i] - points[i - 1]);
        // The last segment takes whatever is left, so rounding in the subtractions cannot run past
        // the end.
        if (want <= seg || i + 1 == points.size())
            return Lerp(points[i - 1], points[i], seg > 0 ? std::min(1.0f, want / seg) : 1);
        want -= seg;
    }
    return points.back();
}

void TweenPath::OnUpdate(float f, bool) {
    if (!points.empty()) gameObject().SetLocalPosition(Evaluate(points, f));
}

TweenPath* TweenPath::Begin(GameObject* object, float duration, std::vector<Vector3> points) {
    auto* t = UITweener::Begin<TweenPath>(object, duration);
    if (!t) return nullptr;
    // The path is used as given; the object's present position is not added, so the object jumps
    // to the first point.
    t->points = std::move(points);
    if (duration <= 0) {
        t->Sample(1, true);
        t->SetEnabled(false);
    }
    return t;
}

void TweenWidth::OnUpdate(float f, bool) {
    // Rounded to the nearest whole size, not cut off: halfway from 100 to 103 gives 102.
    if (auto* w = GetComponent<UIWidget>())
        w->SetWidth(
            static_cast<int>(std::lround(LerpF(static_cast<float>(from), static_cast<float>(to), f))));
}

TweenWidth* TweenWidth::Begin(GameObject* object, float duration, int width) {
    auto* t = UITweener::Begin<TweenWidth>(object, duration);
    if (!t) return nullptr;
    if (auto* w = object->GetComponent<UIWidget>()) t->from = w->width();
    t->to = width;
    if (duration <= 0) {
        t->Sample(1, true);
        t->SetEnabled(false);
    }
    return t;
}

void TweenHeight::OnUpdate(float f, bool) {
    if (auto* w = GetComponent<UIWidget>())
        w->SetHeight(
            static_cast<int>(std::lround(LerpF(static_cast<float>(from), static_cast<float>(to), f))));
}

TweenHeight* TweenHeight::Begin(GameObject* object, float duration, int height) {
    auto* t = UITweener::Begin<TweenHeight>(object, duration);
    if (!t) return nullptr;
    if (auto* w = object->GetComponent<UIWidget>()) t->from = w->height();
    t->to = height;
    if (duration <= 0) {
        t->Sample(1, true);
        t->SetEnabled(false);
    }
    return t;
}

}  // namespace engine
