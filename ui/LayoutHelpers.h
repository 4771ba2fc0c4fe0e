#pragma once

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"

namespace engine {
class Fields;
class UIPanel;
class UISprite;
class UITable;
class UIWidget;
}  // namespace engine

// Scales a node to fit a reference widget's size, after its table lays out or in each step of
// physics.
class Scaler : public engine::Component {
public:
    enum class UpdateMode { Table = 0, PhysicsStep = 1 };
    enum class ScaleMode { Width = 0, Height = 1, Min = 2, Max = 3, Fill = 4 };

    engine::Ref<engine::GameObject> targetNode;
    engine::Ref<engine::UIWidget> sizeReferenceWidget;
    engine::Ref<engine::UITable> table;  // optional
    UpdateMode currentMode = UpdateMode::Table;
    ScaleMode scaleMode = ScaleMode::Width;
    float maxScale = 1;

    // The target's scale from the sizes now; a mode outside the five throws std::out_of_range.
    void Resize();
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void FixedUpdate() override;
};

// Gives the panel on its object a clip region as large as the screen, widened by how much this
// object's widgets are wider than the useful content.
class FillPanelClip : public engine::Component {
public:
    engine::Ref<engine::GameObject> usefulContent;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// Places the active elements along a line from startPosition, interval apart (in its own units).
class GlobalGrid : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> elements;
    float startPosition = 0;
    float interval = 0;
    void Reposition();
    void Reflect(engine::Fields& f);
};

// Hides a label for good once it is drawn narrower than a minimum width.
class MinLabelSize : public engine::Component {
public:
    engine::Ref<engine::UILabel> label;
    float minSize = 0;
    void Check();
    void Reflect(engine::Fields& f);

protected:
    void Start() override;

private:
    engine::Subscription postFill;
};

// Anchors a widget to its panel's object, 8 units beyond every side.
class AnchorSetter : public engine::Component {
public:
    engine::Ref<engine::UIWidget> widget;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// Draws a panel relativeDepth above the panel on its object or above it.
class PanelRelativeParentDepth : public engine::Component {
public:
    int relativeDepth = 0;
    engine::Ref<engine::UIPanel> panel;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

// A bar drawn by a sprite's width between two widths.
class UIHorizontallyScaleScrollBar : public engine::Component {
public:
    float minXScale = 0;
    float maxXScale = 0;
    engine::Ref<engine::UISprite> target;
    // The width follows the value clamped to 0..1; the value is kept as given.
    float Value() const { return value; }
    void SetValue(float v);
    void Reflect(engine::Fields& f);

private:
    float value = 0;
};

// Switches the clipping of the panel on its object off.
class SafeAreaPanel : public engine::Component {
public:
    bool eyebrow = false;  // kept for the templates that set it
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// A button that acts as soon as it is pressed down, not on release.
class PressedButton : public engine::UIButton {
public:
    void OnPress(bool isPressed) override;
    void OnClick() override {}
};

// Plays a click sound when its object is clicked.
class ButtonClickSound : public engine::Component, public engine::IUIEventHandler {
public:
    std::string soundName = "StandardButtonClick";
    void OnClick() override;
    void Reflect(engine::Fields& f);
};

// Reports an analytics event when its button is clicked.
class AnalyticEventButton : public engine::Component {
public:
    std::string eventName;
    engine::Ref<engine::UIButton> button;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;
};

// Shows the application's name for dialogs in the label on its object, through a format with {0}.
class ApplicationNameLabel : public engine::Component {
public:
    std::string template_;
    bool toUpper = false;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
};

// A label that shows another label's text.
class LabelCopy : public engine::UILabel {
public:
    engine::Ref<engine::UILabel> target;
    void Reflect(engine::Fields& f);

protected:
    void Update() override;
};

// Shows a child only while its object's world x lies within [minX, maxX].
class VisibleChecker : public engine::Component {
public:
    float maxX = 0;
    float minX = 0;
    engine::Ref<engine::GameObject> child;
    bool Active() const { return isActive; }
    void SetActive(bool value);
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void Update() override;

private:
    void Check();
    bool isActive = false;
};

// Shows a child only while the widget on its object is visible, checked in each step of physics.
class WidgetVisibleChecker : public engine::Component {
public:
    engine::Ref<engine::GameObject> child;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    void FixedUpdate() override;

private:
    engine::Ref<engine::UIWidget> widget;
};

// Its targets are active exactly while it is enabled.
class SynchronizeObjectEnabled : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> targetObjects;
    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A marker of progress-bar templates; it does nothing.
class ProgressBarView : public engine::Component {};
