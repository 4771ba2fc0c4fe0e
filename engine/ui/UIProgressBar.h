#pragma once

#include "engine/ui/EventDelegate.h"
#include "engine/ui/Input.h"

namespace engine {

class Fields;
class UIWidget;

// A bar filled to a value 0..1. A filled sprite foreground takes the value as its fill amount; any
// other foreground is sized along the bar.
class UIProgressBar : public Component {
public:
    enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<UIWidget> foregroundWidget;
    Ref<UIWidget> backgroundWidget;
    Ref<GameObject> thumb;
    FillDirection fillDirection = FillDirection::LeftToRight;
    int numberOfSteps = 0;  // 0: continuous
    EventDelegate::List onChange;

    static UIProgressBar* current();

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void Set(float v, bool notify = true);
    // Alpha of every widget of the bar (fades it in and out).
    float alpha() const;
    void SetAlpha(float a);
    bool isHorizontal() const {
        return fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
    }
    bool isInverted() const {
        return fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
    }
    virtual void ForceUpdate();
    // Measures the bar's widgets now when it has not started yet, so a value set before the first
    // frame is drawn at the right size; the start does it otherwise.
    void Initialize();

    void Reflect(Fields& f);

protected:
    void Start() override;
    // The value a screen point gives along the bar (background rectangle).
    float ScreenToValue(Vector2 screen) const;
    float value_ = 1;

private:
    int fullWidth_ = -1, fullHeight_ = -1;
    bool initialized_ = false;
};

// A progress bar the player drags.
class UISlider : public UIProgressBar, public IUIEventHandler {
public:
    void OnPress(bool isPressed) override;
    void OnDrag(Vector2 delta) override;
};

// A bar showing a scroll position: the thumb's size is barSize of the bar, its place the value.
class UIScrollBar : public UIProgressBar, public IUIEventHandler {
public:
    float barSize() const { return barSize_; }
    void SetBarSize(float size);
    void ForceUpdate() override;
    void OnPress(bool isPressed) override;
    void OnDrag(Vector2 delta) override;
    void Reflect(Fields& f);

private:
    float barSize_ = 1;
};

}  // namespace engine
