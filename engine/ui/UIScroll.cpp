/*
 * Scrolls a panel's content by moving the panel's object one way and its clip region the other,
 * and lays out children in grids and tables. Presses, drags and wheel turns reach the scroll view
 * through the drag component; drags move the panel at once and build momentum, which LateUpdate
 * spends until it fades or a spring takes over. Content bounds are cached in the view's own space,
 * so moving keeps them valid while changed children do not. Grids and tables therefore report to
 * the nearest panel after placing their children, and the view listening there measures again.
 * Scroll bars are both input and output, with a flag that stops one from feeding the other.
 */
#include <algorithm>
#include <cmath>

#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIWidget.h"

namespace engine {

// Wears the velocity down in place and returns the distance covered meanwhile. At strength 9 and
// 1/60 s the decay is about 0.861 and the distance about 0.93 times the velocity. However long the
// time, the distance stays below 60 / strength times the velocity, about 6.67 times at strength 9.
// A zero or negative time or strength moves nothing and leaves the velocity alone.
Vector3 SpringDampen(Vector3& velocity, float strength, float deltaTime) {
    if (deltaTime <= 0 || strength <= 0) return {};
    float decay = std::exp(-strength * deltaTime);
    // The velocity counts units per 1/60 s; the distance is its integral over deltaTime.
    Vector3 distance = velocity * (60.0f * (1.0f - decay) / strength);
    velocity = velocity * decay;
    return distance;
}

namespace {
// Position and clip offset must change together: the opposite offset keeps the visible window in
// place while the content slides under it. Setting only the position would carry the window along.
void MovePanel(GameObject& panelObject, Vector3 offset) {
    panelObject.SetLocalPosition(panelObject.localPosition() + offset);
    if (auto* p = panelObject.GetComponent<UIPanel>()) {
        Vector2 co = p->clipOffset();
        p->SetClipOffset({co.x - offset.x, co.y - offset.y});
    }
}
}  // namespace

// ===== SpringPanel =====

SpringPanel* SpringPanel::Begin(GameObject* panelObject, Vector3 position, float strength) {
    if (!panelObject) return nullptr;
    // One spring per object is reused, so a new call retargets a spring already under way. The old
    // callback is dropped, which means a caller must set onFinished after Begin, not before.
    auto* sp = panelObject->GetComponent<SpringPanel>();
    if (!sp) sp = panelObject->AddComponent<SpringPanel>();
    sp->target = position;
    sp->strength = strength;
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return sp;
}

void SpringPanel::Update() {
    GameObject& o = gameObject();
    Vector3 before = o.localPosition();
    // Uses unscaled time, so the spring still settles while game time is slowed or stopped.
    Vector3 after = Lerp(before, target, SpringLerpFactor(strength, GetWorld().unscaledDeltaTime()));
    // The step covers a fraction of what remains and would only creep towards the target, so the
    // last 0.1 unit is taken in one jump.
    bool done = Length(after - target) < 0.1f;
    if (done) after = target;
    MovePanel(o, after - before);
    // Moving the panel does not change the content's bounds in its own space, so the cached ones
    // will do.
    if (auto* sv = GetComponent<UIScrollView>()) sv->UpdateScrollbars(false);
    if (done) {
        // Disabling comes before the callback, so a callback that calls Begin on this object
        // leaves the spring running again. The callback runs from a copy because Begin clears
        // onFinished, which would destroy the function while it executes.
        SetEnabled(false);
        if (onFinished) {
            auto callback = onFinished;
            callback();
        }
    }
}

// Jumps straight to the target, then disables and calls back in the same order as a spring that
// arrived by itself.
void SpringPanel::Finish() {
    MovePanel(gameObject(), target - gameObject().localPosition());
    SetEnabled(false);
    if (onFinished) {
        auto callback = onFinished;
        callback();
    }
}

// ===== UIScrollView =====

UIPanel* UIScrollView::panel() const {
    return GetComponent<UIPanel>();
}

void UIScrollView::Awake() {
    if (UIPanel* p = panel())
        childrenChanged_ = p->onChildrenChanged.Add([this](UIPanel&) { OnChildrenChanged(); });
}

void UIScrollView::Start() {
    // The view registers itself as the owner, which is how OnDestroy finds these handlers again.
    auto hook = [this](Ref<UIProgressBar>& bar, int& token) {
        if (UIProgressBar* b = bar.Get())
            token = EventDelegate::Add(
                b->onChange, [this] { OnScrollBar(); }, false, this);
    };
    hook(horizontalScrollBar, barTokens_[0]);
    hook(verticalScrollBar, barTokens_[1]);
    UpdateScrollbars(true);
}

// The bars may outlive the view, and their handlers capture this, so they must be removed here.
void UIScrollView::OnDestroy() {
    if (UIProgressBar* b = horizontalScrollBar.Get()) EventDelegate::RemoveOwner(b->onChange, this);
    if (UIProgressBar* b = verticalScrollBar.Get()) EventDelegate::RemoveOwner(b->onChange, this);
}

// Measures on first use and then answers from the cache. Whoever adds, moves or resizes content
// has to invalidate it, or scrolling works with the old extent.
Bounds UIScrollView::bounds() {
    if (!boundsValid_) {
        bounds_ = CalculateRelativeWidgetBounds(gameObject(), gameObject());
        boundsValid_ = true;
    }
    return bounds_;
}

namespace {
// Half the usable view. Soft clipping gives up its fading border on both sides: a 300 by 200
// region with softness 4 yields 146 by 96, where other clipping yields 150 by 100.
Vector2 ViewHalfSize(const UIPanel& p) {
    Vector4 r = p.finalClipRegion();
    Vector2 half{r.z * 0.5f, r.w * 0.5f};
    if (p.clipping() == UIPanel::Clipping::SoftClip) {
        half.x -= p.clipSoftness().x;
        half.y -= p.clipSoftness().y;
    }
    return half;
}
}  // namespace

bool UIScrollView::shouldMoveHorizontally() {
    UIPanel* p = panel();
    if (!p) return false;
    // The small tolerance keeps rounding errors from making content of exactly the view's size
    // count as too large.
    return bounds().size().x > ViewHalfSize(*p).x * 2 + 0.001f;
}

bool UIScrollView::shouldMoveVertically() {
    UIPanel* p = panel();
    if (!p) return false;
    return bounds().size().y > ViewHalfSize(*p).y * 2 + 0.001f;
}

// Brings content that left the region back, at once or by a spring, and returns whether a
// correction was needed. Axes passed as false are left alone.
bool UIScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
    UIPanel* p = panel();
    if (!p) return false;
    Bounds b = bounds();
    Vector3 lo = b.min(), hi = b.max();
    Vector3 c = p->CalculateConstrainOffset({lo.x, lo.y}, {hi.x, hi.y});
    if (!horizontal) c.x = 0;
    if (!vertical) c.y = 0;
    // Compares squared lengths: corrections up to 0.1 unit are ignored, so a settled view does not
    // keep starting springs.
    if (c.x * c.x + c.y * c.y <= 0.01f) return false;
    if (instant || dragEffect == DragEffect::None) {
        MoveRelative(c);
        momentum_ = {};
        scroll_ = {};
    } else {
        // The momentum is left as it is on this path; LateUpdate clears it when this returns true.
        SpringPanel::Begin(&gameObject(), gameObject().localPosition() + c, 13);
    }
    return true;
}

void UIScrollView::DisableSpring() {
    if (auto* sp = GetComponent<SpringPanel>()) sp->SetEnabled(false);
}

void UIScrollView::UpdateScrollbars(bool recalculateBounds) {
    if (recalculateBounds) InvalidateBounds();
    UIPanel* p = panel();
    if (!p) return;
    Bounds b = bounds();
    Vector4 r = p->finalClipRegion();
    Vector2 half = ViewHalfSize(*p);
    // Set notifies the bar's listeners, this view among them. The flag makes OnScrollBar return at
    // once instead of moving the panel again.
    ignoreBars_ = true;
    auto update = [&](UIProgressBar* bar, float contentMin, float contentMax, float viewMin, float viewMax,
                      bool fromMax) {
        if (!bar) return;
        float content = contentMax - contentMin, view = viewMax - viewMin;
        float value = 0, size = 1;
        // The value is the hidden part before the view divided by all that is hidden. For content
        // from 0 to 1000 and a view from 200 to 500, the value is 200 / 700, about 0.29, and the
        // size 0.3. Content that fits gives value 0 and a full-size thumb, which also avoids
        // dividing by zero.
        if (content > view + 0.001f) {
            value = fromMax ? (contentMax - viewMax) / (content - view)
                            : (viewMin - contentMin) / (content - view);
            size = view / content;
        }
        if (auto* sb = dynamic_cast<UIScrollBar*>(bar)) sb->SetBarSize(size);
        bar->Set(value, true);
    };
    update(horizontalScrollBar.Get(), b.min().x, b.max().x, r.x - half.x, r.x + half.x, false);
    // Vertical bars count from the top, so 0 shows the content's upper end although y grows
    // upwards.
    update(verticalScrollBar.Get(), b.min().y, b.max().y, r.y - half.y, r.y + half.y, true);
    ignoreBars_ = false;
}

void UIScrollView::OnScrollBar() {
    if (ignoreBars_) return;
    UIProgressBar* h = horizontalScrollBar.Get();
    UIProgressBar* v = verticalScrollBar.Get();
    ignoreBars_ = true;
    // Both bars are read whichever one changed. A missing bar counts as 0, the left or top end.
    SetDragAmount(h ? h->value() : 0, v ? v->value() : 0, false);
    ignoreBars_ = false;
}

// Places the view at a fraction of the scroll range: x runs from left to right, y from top to
// bottom. A running spring is stopped first, since it would pull the panel back to its own target.
void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
    UIPanel* p = panel();
    if (!p) return;
    DisableSpring();
    Bounds b = bounds();
    Vector4 r = p->finalClipRegion();
    Vector2 half = ViewHalfSize(*p);
    // These are the limits for the view's centre. With content from 0 to 1000 and a half size of
    // 150 they are 150 and 850, so x = 0.5 centres the view at 500.
    float left = b.min().x + half.x, right = b.max().x - half.x;
    float bottom = b.min().y + half.y, top = b.max().y - half.y;
    // Content narrower than the view rests at its pivot side.
    if (left > right) right = left;
    // With the range collapsed, x and y no longer matter: the left edges of content and view meet,
    // and so do their top edges.
    if (bottom > top) bottom = top;
    float cx = LerpF(left, right, x);
    float cy = LerpF(top, bottom, y);
    Vector3 delta{cx - r.x, cy - r.y, 0};
    if (!canMoveHorizontally()) delta.x = 0;
    if (!canMoveVertically()) delta.y = 0;
    // The view travels by delta when the content moves by its opposite.
    MoveRelative({-delta.x, -delta.y, 0});
    if (updateScrollbars) UpdateScrollbars(false);
}

void UIScrollView::ResetPosition() {
    InvalidateBounds();
    momentum_ = {};
    // The pivot's y counts upwards and the drag amount downwards, hence the 1 - y.
    SetDragAmount(contentPivot.x, 1 - contentPivot.y, false);
    UpdateScrollbars(false);
}

// Keeps the place the bars show after the content changed size; an axis without a bar goes to the
// content pivot. Momentum is kept, unlike in ResetPosition.
void UIScrollView::UpdatePosition() {
    InvalidateBounds();
    UIProgressBar* h = horizontalScrollBar.Get();
    UIProgressBar* v = verticalScrollBar.Get();
    SetDragAmount(h ? h->value() : contentPivot.x, v ? v->value() : 1 - contentPivot.y, false);
}

void UIScrollView::MoveRelative(Vector3 relative) {
    relative.z = 0;
    MovePanel(gameObject(), relative);
    UpdateScrollbars(false);
}

void UIScrollView::MoveAbsolute(Vector3 absolute) {
    GameObject* parent = gameObject().parent();
    // Subtracting the transformed origin removes the parent's translation and leaves only its
    // rotation and scale, as a displacement needs.
    Vector3 a = parent ? parent->InverseTransformPoint(absolute) : absolute;
    Vector3 b = parent ? parent->InverseTransformPoint({0, 0, 0}) : Vector3{};
    MoveRelative(a - b);
}

void UIScrollView::Press(bool isPressed) {
    if (!isActiveAndEnabled()) return;
    if (isPressed) {
        // Refused when no axis is both allowed to move and overfull. pressed_ then stays as it
        // was, and it is what lets Drag and the release do anything.
        if (disableDragIfFits && !(canMoveHorizontally() && shouldMoveHorizontally()) &&
            !(canMoveVertically() && shouldMoveVertically()))
            return;
        pressed_ = true;
        dragStarted_ = false;
        momentum_ = {};
        scroll_ = {};
        DisableSpring();
        return;
    }
    if (!pressed_) return;
    pressed_ = false;
    UIPanel* p = panel();
    // The correction comes before onDragFinished, so a listener that centres a child retargets the
    // same spring and has the last word.
    if (restrictWithinPanel && p && p->hasCumulativeClipping())
        RestrictWithinBounds(dragEffect == DragEffect::None, canMoveHorizontally(), canMoveVertically());
    // Only a press that really dragged reports an end, so a plain tap raises neither the start nor
    // the finish event.
    if (dragStarted_) {
        dragStarted_ = false;
        onDragFinished.Invoke();
    }
}

void UIScrollView::Drag(Vector2 screenDelta) {
    if (!pressed_ || !isActiveAndEnabled()) return;
    UISystem& s = UISystem::Get(GetWorld());
    float k = s.PixelSizeAdjustment();
    // Screen y grows downwards and the panel's y upwards, hence the sign.
    Vector3 offset{screenDelta.x * k, -screenDelta.y * k, 0};
    // Converts root units to the parent's units by multiplying by the root's scale and dividing by
    // the parent's. A 10-pixel drag at 0.5 units per pixel is 5 units; with root scale 0.01 and
    // parent scale 0.02 it becomes 2.5. A parent axis scaled to zero gives no movement instead of
    // a division by zero.
    if (GameObject* parent = gameObject().parent()) {
        Vector3 ps = parent->lossyScale();
        offset.x = ps.x != 0 ? offset.x / ps.x : 0;
        offset.y = ps.y != 0 ? offset.y / ps.y : 0;
    }
    if (UIRoot* root = s.root()) {
        Vector3 rs = root->gameObject().lossyScale();
        offset.x *= rs.x;
        offset.y *= rs.y;
    }
    switch (movement) {
        case Movement::Horizontal:
            offset.y = 0;
            break;
        case Movement::Vertical:
            offset.x = 0;
            break;
        case Movement::Custom:
            offset.x *= customMovement.x;
            offset.y *= customMovement.y;
            break;
        default:
            break;
    }
    if (!dragStarted_) {
        dragStarted_ = true;
        onDragStarted.Invoke();
    }
    UIPanel* p = panel();
    if (p && restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring &&
        p->hasCumulativeClipping()) {
        // Past the edge the content follows at half the pace, and springs back on release.
        Bounds b = bounds();
        Vector3 c = p->CalculateConstrainOffset({b.min().x, b.min().y}, {b.max().x, b.max().y});
        if (c.x != 0) offset.x *= 0.5f;
        if (c.y != 0) offset.y *= 0.5f;
    }
    // Adds 0.67 * 0.01 * momentumAmount of the offset to the momentum: at an amount of 35, a
    // 10-unit step adds about 2.3. It uses the offset after halving, so pulling past the edge also
    // builds less speed.
    momentum_ = Lerp(momentum_, momentum_ + offset * (0.01f * momentumAmount), 0.67f);
    MoveRelative(offset);
    if (restrictWithinPanel && p && p->hasCumulativeClipping() && dragEffect != DragEffect::MomentumAndSpring)
        RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
}

// Only adds momentum; LateUpdate turns it into movement. The vertical axis has priority, and the
// wheel drives the horizontal one, with the opposite sign, only when vertical movement is not
// allowed.
void UIScrollView::Scroll(float delta) {
    if (!isActiveAndEnabled() || scrollWheelFactor == 0) return;
    DisableSpring();
    float amount = delta * scrollWheelFactor * 10;
    if (canMoveVertically())
        scroll_.y += amount;
    else
        scroll_.x -= amount;
    momentum_ = momentum_ + scroll_;
}

void UIScrollView::OnChildrenChanged() {
    InvalidateBounds();
    UpdateScrollbars(true);
}

void UIScrollView::LateUpdate() {
    float dt = GetWorld().unscaledDeltaTime();
    if (pressed_) {
        // Holding still wears the momentum down.
        SpringDampen(momentum_, 9, dt);
        return;
    }
    scroll_ = {};
    if (Length(momentum_) > 0.0001f && dragEffect != DragEffect::None) {
        Vector3 offset = SpringDampen(momentum_, 9, dt);
        MoveRelative(offset);
        moving_ = true;
        onMomentumMove.Invoke();
        UIPanel* p = panel();
        if (restrictWithinPanel && p && p->hasCumulativeClipping()) {
            // Once past the edge, the Momentum effect stops dead there while the spring effect
            // starts a spring. Clearing the momentum keeps it from pushing against that spring in
            // the next frames.
            if (RestrictWithinBounds(dragEffect == DragEffect::Momentum, canMoveHorizontally(),
                                     canMoveVertically()))
                momentum_ = {};
        }
        if (Length(momentum_) <= 0.0001f) momentum_ = {};
        return;
    }
    momentum_ = {};
    // The stop is reported once per movement. If a spring is still pulling the content back,
    // moving_ stays set and the report waits until the spring has disabled itself.
    if (moving_ && !GetComponent<SpringPanel>()) {
        moving_ = false;
        onStoppedMoving.Invoke();
    } else if (moving_) {
        auto* sp = GetComponent<SpringPanel>();
        if (!sp->enabled()) {
            moving_ = false;
            onStoppedMoving.Invoke();
        }
    }
}

// ===== UICenterOnChild =====

void UICenterOnChild::Attach() {
    UIScrollView* sv = gameObject().GetComponentInParent<UIScrollView>();
    // Repeated calls are cheap while the same view is subscribed. After OnDisable the subscription
    // is empty, so enabling again passes this test and subscribes anew.
    if (sv == scrollView_.Get() && dragFinished_) return;
    scrollView_ = sv;
    dragFinished_.Reset();
    if (sv)
        dragFinished_ = sv->onDragFinished.Add([this] {
            if (isActiveAndEnabled()) Recenter();
        });
}

void UICenterOnChild::Start() {
    Attach();
}

void UICenterOnChild::OnEnable() {
    Attach();
    Recenter();
}

void UICenterOnChild::OnDisable() {
    dragFinished_.Reset();
}

void UICenterOnChild::Recenter() {
    UIScrollView* sv = scrollView_.Get();
    if (!sv) {
        Attach();
        sv = scrollView_.Get();
        if (!sv) return;
    }
    UIPanel* p = sv->panel();
    if (!p) return;
    auto corners = p->worldCorners();
    Vector3 centre = (corners[0] + corners[2]) * 0.5f;
    // The pick looks ahead to where the list's momentum would carry it once it settles.
    Vector3 fling = sv->currentMomentum() * sv->momentumAmount;
    // Content moving right will bring children now on the left to the centre, so the search point
    // shifts left. Two seconds of damping gives nearly the full 6.67 times: momentum 2 at amount
    // 35 shifts the point by about 4.67. fling is a copy, so the view's own momentum is not worn
    // down here.
    Vector3 picking = centre - SpringDampen(fling, 9, 2) * 0.01f;
    GameObject* closest = nullptr;
    float best = 0;
    int closestIndex = -1, index = 0;
    auto& children = gameObject().children();
    for (auto& child : children) {
        if (!child->activeInHierarchy() || child->IsDestroyed()) continue;
        Vector3 d = child->position() - picking;
        float dist = d.x * d.x + d.y * d.y;
        if (!closest || dist < best) {
            closest = child.get();
            best = dist;
            closestIndex = index;
        }
        ++index;
    }
    // A drag longer than the threshold moves at least one page.
    if (nextPageThreshold > 0 && closest == centered_.Get() && UICamera::currentTouch().pressed == nullptr) {
        Vector2 total = UICamera::currentTouch().totalDelta;
        float along = sv->canMoveHorizontally() ? total.x : -total.y;
        if (std::fabs(along) > nextPageThreshold) {
            int target = closestIndex + (along > 0 ? -1 : 1);
            int i = 0;
            for (auto& child : children) {
                if (!child->activeInHierarchy()) continue;
                if (i++ == target) {
                    closest = child.get();
                    break;
                }
            }
        }
    }
    CenterOnImpl(closest, centre);
}

void UICenterOnChild::CenterOn(GameObject* target) {
    UIScrollView* sv = scrollView_.Get();
    if (!sv) {
        Attach();
        sv = scrollView_.Get();
    }
    if (!sv || !sv->panel()) return;
    auto corners = sv->panel()->worldCorners();
    CenterOnImpl(target, (corners[0] + corners[2]) * 0.5f);
}

void UICenterOnChild::CenterOnImpl(GameObject* target, Vector3 panelCenter) {
    UIScrollView* sv = scrollView_.Get();
    if (!target || !sv) return;
    GameObject& po = sv->gameObject();
    // Both points are taken into the panel's space, and the difference is scaled to the parent's
    // units in which localPosition counts. A child at x 400 with the centre at 100 and scale 1
    // moves the panel 300 to the left.
    Vector3 offset = po.InverseTransformPoint(target->position()) - po.InverseTransformPoint(panelCenter);
    if (!sv->canMoveHorizontally()) offset.x = 0;
    if (!sv->canMoveVertically()) offset.y = 0;
    offset.z = 0;
    Vector3 s = po.localScale();
    offset = {offset.x * s.x, offset.y * s.y, 0};
    // Leftover momentum would move the panel in LateUpdate while the spring pulls it elsewhere.
    sv->SetCurrentMomentum({});
    SpringPanel* sp = SpringPanel::Begin(&po, po.localPosition() - offset, springStrength);
    // Has to follow Begin, which clears the callback. onCenter fires now, as the movement starts;
    // onFinished fires when the spring arrives.
    sp->onFinished = onFinished;
    centered_ = target;
    if (onCenter) onCenter(target);
}

// ===== UIDragScrollView =====

void UIDragScrollView::Start() {
    if (!scrollView) scrollView = gameObject().GetComponentInParent<UIScrollView>();
}

void UIDragScrollView::OnPress(bool isPressed) {
    // Looks for the view again when the reference is empty, so a press can find one that Start did
    // not.
    if (!scrollView) Start();
    if (UIScrollView* sv = scrollView.Get(); sv && sv->isActiveAndEnabled()) sv->Press(isPressed);
}

void UIDragScrollView::OnDrag(Vector2 delta) {
    if (UIScrollView* sv = scrollView.Get(); sv && sv->isActiveAndEnabled()) sv->Drag(delta);
}

void UIDragScrollView::OnScroll(float delta) {
    if (UIScrollView* sv = scrollView.Get(); sv && sv->isActiveAndEnabled()) sv->Scroll(delta);
}

// ===== grid and table =====

namespace {
// The sorts are stable, so children that compare equal keep their tree order. Names compare
// character by character, which puts "Item10" before "Item2". A custom comparison must be a strict
// ordering, answering false for equal children, as std::stable_sort requires.
void SortChildren(std::vector<GameObject*>& list, UISorting sorting,
                  const std::function<bool(GameObject*, GameObject*)>& custom) {
    switch (sorting) {
        case UISorting::Alphabetic:
            std::stable_sort(list.begin(), list.end(),
                             [](GameObject* a, GameObject* b) { return a->name() < b->name(); });
            break;
        case UISorting::Horizontal:
            std::stable_sort(list.begin(), list.end(), [](GameObject* a, GameObject* b) {
                return a->localPosition().x < b->localPosition().x;
            });
            break;
        case UISorting::Vertical:
            std::stable_sort(list.begin(), list.end(), [](GameObject* a, GameObject* b) {
                return a->localPosition().y > b->localPosition().y;
            });
            break;
        case UISorting::Custom:
            if (custom) std::stable_sort(list.begin(), list.end(), custom);
            break;
        default:
            break;
    }
}

std::vector<GameObject*> Participants(const GameObject& o, bool hideInactive) {
    std::vector<GameObject*> list;
    for (auto& child : o.children()) {
        if (child->IsDestroyed()) continue;
        // Tests the child's own flag, not its state in the hierarchy, so a layout under an
        // inactive parent still places its children.
        if (hideInactive && !child->activeSelf()) continue;
        list.push_back(child.get());
    }
    return list;
}
}  // namespace

std::vector<GameObject*> UIGrid::GetChildList() const {
    auto list = Participants(gameObject(), hideInactive);
    SortChildren(list, sorting, onCustomSort);
    return list;
}

void UIGrid::Start() {
    Reposition();
}

void UIGrid::Update() {
    if (repositionNow) Reposition();
}

void UIGrid::Reposition() {
    // Cleared first, so a request made by the sort or by onReposition survives until the next
    // Update.
    repositionNow = false;
    auto list = GetChildList();
    // x is the place within a line and y the line's number; the vertical arrangement swaps their
    // axes. With three per line and 200-unit cells, the sixth child has x = 2 and y = 1: (400,
    // -200) when horizontal, (200, -400) when vertical.
    int x = 0, y = 0, maxX = 0, maxY = 0;
    for (GameObject* child : list) {
        Vector3 pos = child->localPosition();
        if (arrangement == Arrangement::CellSnap) {
            // Snaps to the nearest multiple: 290 with 200-unit cells becomes 200. A cell size of
            // zero leaves that axis alone.
            if (cellWidth > 0) pos.x = std::round(pos.x / cellWidth) * cellWidth;
            if (cellHeight > 0) pos.y = std::round(pos.y / cellHeight) * cellHeight;
        } else if (arrangement == Arrangement::Horizontal) {
            pos = {cellWidth * static_cast<float>(x), -cellHeight * static_cast<float>(y), pos.z};
        } else {
            pos = {cellWidth * static_cast<float>(y), -cellHeight * static_cast<float>(x), pos.z};
        }
        child->SetLocalPosition(pos);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        // With maxPerLine at 0 the line never breaks.
        if (++x >= maxPerLine && maxPerLine > 0) {
            x = 0;
            ++y;
        }
    }
    // Shifts the children so the pivot falls on the object's origin. The span runs from the first
    // cell's position to the last one's: three by two cells of 200 with a centre pivot give fx =
    // 200 and fy = -100. Snapped children keep their places.
    if (pivot != Pivot::TopLeft && arrangement != Arrangement::CellSnap) {
        Vector2 po = PivotOffset(pivot);
        float fx, fy;
        if (arrangement == Arrangement::Horizontal) {
            fx = LerpF(0, static_cast<float>(maxX) * cellWidth, po.x);
            fy = LerpF(-static_cast<float>(maxY) * cellHeight, 0, po.y);
        } else {
            fx = LerpF(0, static_cast<float>(maxY) * cellWidth, po.x);
            fy = LerpF(-static_cast<float>(maxX) * cellHeight, 0, po.y);
        }
        for (GameObject* child : list) {
            Vector3 p = child->localPosition();
            child->SetLocalPosition({p.x - fx, p.y - fy, p.z});
        }
    }
    if (keepWithinPanel)
        if (UIPanel* p = UIPanel::Find(gameObject())) p->ConstrainTargetToBounds(gameObject(), true);
    // A scroll view over this layout measures its content again.
    if (UIPanel* p = UIPanel::Find(gameObject())) p->OnChildrenChanged();
    if (onReposition) onReposition();
}

std::vector<GameObject*> UITable::GetChildList() const {
    auto list = Participants(gameObject(), hideInactive);
    SortChildren(list, sorting, onCustomSort);
    return list;
}

void UITable::Start() {
    Reposition();
}

void UITable::LateUpdate() {
    if (repositionNow) Reposition();
}

void UITable::Reposition() {
    repositionNow = false;
    auto list = GetChildList();
    // With columns at 0 the child count becomes the column count, so an empty list would lead to a
    // division by zero below.
    if (list.empty()) {
        if (onReposition) onReposition();
        return;
    }
    std::size_t n = list.size();
    std::size_t cols = columns > 0 ? static_cast<std::size_t>(columns) : n;
    // Rounds up, so a partly filled last row counts: seven children in three columns need three
    // rows.
    std::size_t rows = (n + cols - 1) / cols;
    std::vector<Bounds> b(n);
    std::vector<float> colW(cols, 0), rowH(rows, 0);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = CalculateRelativeWidgetBounds(*list[i], *list[i], !hideInactive);
        Vector3 s = list[i]->localScale();
        // The bounds come in the child's own space and are scaled to the table's units here. A
        // negative scale mirrors the centre, but the extents must stay positive.
        b[i].center = {b[i].center.x * s.x, b[i].center.y * s.y, 0};
        b[i].extents = {b[i].extents.x * std::fabs(s.x), b[i].extents.y * std::fabs(s.y), 0};
        colW[i % cols] = std::max(colW[i % cols], b[i].size().x);
        rowH[i / cols] = std::max(rowH[i / cols], b[i].size().y);
    }
    Vector2 align = PivotOffset(cellAlignment);
    std::vector<float> colX(cols, 0), rowY(rows, 0);
    float total = 0;
    for (std::size_t c = 0; c < cols; ++c) {
        // Padding goes on both sides of each column. Widths 100 and 50 with padding 10 start at 10
        // and 130, and the total is 190.
        colX[c] = total + padding.x;
        total += colW[c] + 2 * padding.x;
    }
    float totalW = total;
    total = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        rowY[r] = total + padding.y;
        total += rowH[r] + 2 * padding.y;
    }
    float totalH = total;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t c = i % cols, r = i / cols;
        Vector3 pos = list[i]->localPosition();
        Vector3 lo = b[i].min(), hi = b[i].max();
        // Subtracting lo.x puts the left edge of the bounds, not the child's origin, in place. A
        // 60-wide child with lo.x = -30, centred in a 100-wide column starting at 10, gets 10 + 20
        // + 30 = 60 and covers 30 to 90.
        pos.x = colX[c] + (colW[c] - b[i].size().x) * align.x - lo.x;
        // Downwards, the top edge is placed and the slack above it is 1 - align.y, since alignment
        // counts upwards. Upwards, the first row lies lowest and the bottom edge is placed.
        if (direction == Direction::Down)
            pos.y = -rowY[r] - (rowH[r] - b[i].size().y) * (1 - align.y) - hi.y;
        else
            pos.y = rowY[r] + (rowH[r] - b[i].size().y) * align.y - lo.y;
        list[i]->SetLocalPosition(pos);
    }
    // Here the span is the whole table with its padding, unlike the grid's. A 190 by 100 table
    // growing down with a centre pivot shifts by fx = 95 and fy = -50.
    if (pivot != Pivot::TopLeft) {
        Vector2 po = PivotOffset(pivot);
        float fx = LerpF(0, totalW, po.x);
        float fy = direction == Direction::Down ? LerpF(-totalH, 0, po.y) : LerpF(0, totalH, po.y) - totalH;
        if (direction == Direction::Up) fy = LerpF(0, totalH, po.y);
        for (GameObject* child : list) {
            Vector3 p = child->localPosition();
            child->SetLocalPosition({p.x - fx, p.y - fy, p.z});
        }
    }
    if (keepWithinPanel)
        if (UIPanel* p = UIPanel::Find(gameObject())) p->ConstrainTargetToBounds(gameObject(), true);
    // A scroll view over this layout measures its content again.
    if (UIPanel* p = UIPanel::Find(gameObject())) p->OnChildrenChanged();
    if (onReposition) onReposition();
}

}  // namespace engine
