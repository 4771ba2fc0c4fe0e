#pragma once

#include <array>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/Geometry.h"

namespace engine {

class Fields;
class UIWidget;

// Draws the widgets below it (down to the next panel) in depth order, optionally clipped to a
// rectangle. Panels draw in order of sorting order (when used), then depth.
class UIPanel : public Component {
public:
    enum class Clipping { None, TextureMask, SoftClip, ConstrainButDontClip };
    enum class RenderQueue { Automatic, StartAt, Explicit };

    int depth() const { return depth_; }
    void SetDepth(int d) { Change(depth_, d); }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { Change(sortingOrder_, order); }
    bool useSortingOrder() const { return useSortingOrder_; }
    void SetUseSortingOrder(bool use) { Change(useSortingOrder_, use); }
    RenderQueue renderQueue() const { return renderQueue_; }
    void SetRenderQueue(RenderQueue q) { Change(renderQueue_, q); }
    int startingRenderQueue = 3000;

    float alpha() const { return alpha_; }
    void SetAlpha(float a) { Change(alpha_, Clamp01(a)); }
    float finalAlpha() const;

    // --- clipping ---
    Clipping clipping() const { return clipping_; }
    void SetClipping(Clipping c) { Change(clipping_, c); }
    bool hasClipping() const { return clipping_ == Clipping::SoftClip || clipping_ == Clipping::TextureMask; }
    // Clipping or constraining: the panel has a region of its own.
    bool hasCumulativeClipping() const { return clipping_ != Clipping::None; }
    Vector4 baseClipRegion() const { return baseClipRegion_; }
    void SetBaseClipRegion(Vector4 region);
    Vector2 clipOffset() const { return clipOffset_; }
    void SetClipOffset(Vector2 offset);
    Vector2 clipSoftness() const { return clipSoftness_; }
    void SetClipSoftness(Vector2 s) { Change(clipSoftness_, s); }
    // The region in the panel's own units after the offset; without a region of its own, the screen.
    Vector4 finalClipRegion() const;
    Vector2 GetViewSize() const;
    // Corners of the final region in world units: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> worldCorners() const;
    // Raised when the clip offset changes (scroll views move it).
    Event<UIPanel&> onClipMove;

    // Whether a world point or a widget is inside this panel's region and those of its parent panels.
    bool IsVisible(Vector3 worldPosition) const;
    bool IsVisible(const UIWidget& widget) const;
    // The offset that moves [min, max] (panel units) inside the region, less its softness.
    Vector3 CalculateConstrainOffset(Vector2 min, Vector2 max) const;
    // Moves target so its bounds (panel units) fit the region; false when nothing had to move.
    bool ConstrainTargetToBounds(GameObject& target, const Bounds& targetBounds, bool immediate);
    bool ConstrainTargetToBounds(GameObject& target, bool immediate);

    // The widgets this panel draws (enabled, active), in tree order.
    std::vector<UIWidget*> widgets() const;
    UIPanel* parentPanel() const;
    // The nearest panel on the object or above it.
    static UIPanel* Find(const GameObject& object);

    // Tells the panel (and scroll views listening) that its children changed.
    void OnChildrenChanged() { onChildrenChanged.Invoke(*this); }
    Event<UIPanel&> onChildrenChanged;

    void Reflect(Fields& f);

private:
    // What the panel draws changes with these: the toolkit draws again.
    template <class T>
    void Change(T& member, T value) {
        if (!(member == value)) MarkDrawingChanged();
        member = value;
    }
    int depth_ = 0;
    int sortingOrder_ = 0;
    bool useSortingOrder_ = false;
    RenderQueue renderQueue_ = RenderQueue::Automatic;
    float alpha_ = 1;
    Clipping clipping_ = Clipping::None;
    Vector4 baseClipRegion_{0, 0, 300, 200};
    Vector2 clipOffset_;
    Vector2 clipSoftness_{4, 4};
};

}  // namespace engine
