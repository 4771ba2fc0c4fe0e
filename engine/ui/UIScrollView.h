#pragma once

#include <functional>

#include "engine/Event.h"
#include "engine/ui/EventDelegate.h"
#include "engine/ui/Geometry.h"
#include "engine/ui/Input.h"
#include "engine/ui/UISystem.h"

namespace engine {

class Fields;
class UIPanel;
class UIProgressBar;

// Distance covered while a velocity decays at this strength for deltaTime; the velocity is lowered to
// what is left of it.
Vector3 SpringDampen(Vector3& velocity, float strength, float deltaTime);

// Moves a scroll view's panel (and its clip offset, so the view stays in place) to a target with a
// spring, in real time.
class SpringPanel : public Component {
public:
    Vector3 target;
    float strength = 10;
    std::function<void()> onFinished;

    // Starts (or retargets) the spring on the panel's object.
    static SpringPanel* Begin(GameObject* panelObject, Vector3 position, float strength);
    // Moves the rest of the way now and finishes.
    void Finish();

protected:
    void Update() override;
};

// A dragged view: the content under a clipping panel moves with the pointer, keeps its momentum and
// springs back inside the panel.
class UIScrollView : public Component {
public:
    enum class Movement { Horizontal, Vertical, Unrestricted, Custom };
    enum class DragEffect { None, Momentum, MomentumAndSpring };

    Movement movement = Movement::Horizontal;
    Vector2 customMovement{1, 0};
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    bool restrictWithinPanel = true;
    bool disableDragIfFits = false;
    bool smoothDragStart = true;
    float scrollWheelFactor = 0.25f;
    float momentumAmount = 35;
    Vector2 contentPivot{0, 1};  // where the content rests after ResetPosition (0,1: top-left)
    Ref<UIProgressBar> horizontalScrollBar;
    Ref<UIProgressBar> verticalScrollBar;

    Event<> onDragStarted;
    Event<> onDragFinished;
    Event<> onMomentumMove;
    Event<> onStoppedMoving;

    UIPanel* panel() const;
    Vector3 currentMomentum() const { return momentum_; }
    void SetCurrentMomentum(Vector3 m) { momentum_ = m; }
    bool isDragging() const { return pressed_ && dragStarted_; }

    // Bounds of the content in the panel's units, recomputed after InvalidateBounds.
    Bounds bounds();
    void InvalidateBounds() { boundsValid_ = false; }
    bool canMoveHorizontally() const {
        return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
               (movement == Movement::Custom && customMovement.x != 0);
    }
    bool canMoveVertically() const {
        return movement == Movement::Vertical || movement == Movement::Unrestricted ||
               (movement == Movement::Custom && customMovement.y != 0);
    }
    bool shouldMoveHorizontally();
    bool shouldMoveVertically();

    // Brings the content back inside the panel, at once or with a spring; false when it was inside.
    bool RestrictWithinBounds(bool instant, bool horizontal = true, bool vertical = true);
    void DisableSpring();
    void UpdateScrollbars(bool recalculateBounds = true);
    // 0..1 per axis: where the view stands over the content (0 left/top, 1 right/bottom).
    void SetDragAmount(float x, float y, bool updateScrollbars);
    // Back to the content pivot, without momentum.
    void ResetPosition();
    void UpdatePosition();
    void MoveRelative(Vector3 relative);
    void MoveAbsolute(Vector3 absolute);

    // What drag-scroll forwarding calls.
    void Press(bool pressed);
    void Drag(Vector2 screenDelta);
    void Scroll(float delta);
    // The content's children changed (tells the bounds and the scroll bars).
    void OnChildrenChanged();
    // A scroll bar moved: the view follows it (bars set after the view started are hooked to this).
    void OnScrollBar();

    void Reflect(Fields& f);

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    Vector3 momentum_;
    Vector3 scroll_;
    bool pressed_ = false;
    bool dragStarted_ = false;
    bool moving_ = false;
    bool ignoreBars_ = false;
    Bounds bounds_;
    bool boundsValid_ = false;
    Subscription childrenChanged_;
    int barTokens_[2] = {0, 0};
};

// Makes the scroll view settle with a child of this object centred.
class UICenterOnChild : public Component {
public:
    float springStrength = 8;
    float nextPageThreshold = 0;
    std::function<void()> onFinished;
    std::function<void(GameObject*)> onCenter;

    GameObject* centeredObject() const { return centered_.Get(); }
    // Centres the child nearest the panel's centre.
    void Recenter();
    void CenterOn(GameObject* target);
    UIScrollView* scrollView() const { return scrollView_.Get(); }

    void Reflect(Fields& f);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Attach();
    void CenterOnImpl(GameObject* target, Vector3 panelCenter);
    Ref<UIScrollView> scrollView_;
    Ref<GameObject> centered_;
    Subscription dragFinished_;
};

// Forwards presses, drags and scrolls on its object (a list item) to a scroll view.
class UIDragScrollView : public Component, public IUIEventHandler {
public:
    Ref<UIScrollView> scrollView;

    void OnPress(bool isPressed) override;
    void OnDrag(Vector2 delta) override;
    void OnScroll(float delta) override;
    void Reflect(Fields& f);

protected:
    void Start() override;
};

}  // namespace engine
