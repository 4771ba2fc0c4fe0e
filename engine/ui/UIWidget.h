#pragma once

#include <array>
#include <cstdint>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/Geometry.h"

namespace engine {

class Fields;
class UIPanel;
struct DrawList;
struct DrawContext;

// One side of a widget's anchoring: a target and where on it (relative 0 = left/bottom side, 1 =
// right/top side) plus an offset in units.
struct AnchorPoint {
    Ref<GameObject> target;
    float relative = 0;
    int absolute = 0;

    void Set(GameObject* t, float rel, int abs) {
        target = t;
        relative = rel;
        absolute = abs;
    }
    void Set(float rel, int abs) {
        relative = rel;
        absolute = abs;
    }
    void Reflect(Fields& f);
};

// A rectangle drawn by a panel: depth, colour (its alpha is the widget's alpha), size, pivot and
// anchors. The rectangle hangs from the object's position at the pivot.
class UIWidget : public Component {
public:
    enum class AnchorUpdate { OnEnable, OnUpdate, OnStart };

    // --- appearance ---
    int depth() const { return depth_; }
    void SetDepth(int depth);
    Color color() const { return color_; }
    void SetColor(Color c);
    float alpha() const { return color_.a; }
    void SetAlpha(float a);
    // Alpha after every parent widget and panel.
    float finalAlpha() const;
    // Active, enabled, not transparent and not clipped away by its panel.
    bool isVisible() const;

    // --- size ---
    int width() const { return width_; }
    int height() const { return height_; }
    void SetWidth(int w);
    void SetHeight(int h);
    void SetDimensions(int w, int h);
    virtual int minWidth() const { return 2; }
    virtual int minHeight() const { return 2; }
    Pivot pivot() const { return pivot_; }
    void SetPivot(Pivot p) {
        if (pivot_ != p) MarkDrawingChanged();
        pivot_ = p;
    }
    Vector2 pivotOffset() const { return PivotOffset(pivot_); }
    // Rectangle in the object's own units: x0, y0 (bottom-left), x1, y1 (top-right).
    Vector4 drawingDimensions() const;
    // Corners in order bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> localCorners() const;
    std::array<Vector3, 4> worldCorners() const;
    Vector3 localCenter() const;
    Vector3 worldCenter() const;
    // Sizes the widget to its content (sprites: the sprite's own size).
    virtual void MakePixelPerfect();

    // --- anchors ---
    AnchorPoint leftAnchor, rightAnchor, bottomAnchor, topAnchor;
    AnchorUpdate updateAnchors = AnchorUpdate::OnUpdate;
    bool isAnchored() const {
        return leftAnchor.target || rightAnchor.target || bottomAnchor.target || topAnchor.target;
    }
    bool isAnchoredHorizontally() const { return leftAnchor.target || rightAnchor.target; }
    bool isAnchoredVertically() const { return bottomAnchor.target || topAnchor.target; }
    // All four sides to the target's sides (no offsets), or with offsets left, bottom, right, top.
    void SetAnchor(GameObject* target);
    void SetAnchor(GameObject* target, int left, int bottom, int right, int top);
    void ResetAnchors();
    void UpdateAnchors();
    void ResetAndUpdateAnchors();

    // --- panel and drawing ---
    UIPanel* panel() const;  // the nearest panel on this object or above
    // Rebuild the geometry before the next drawing; raises onPostFill then.
    void MarkAsChanged();
    // Raised after the widget's geometry was rebuilt (text laid out again, sprite changed ...).
    Event<UIWidget&> onPostFill;
    // Emits the widget's drawing into the list.
    virtual void Fill(DrawList& list, const DrawContext& context) const;
    // Rebuilds derived geometry (labels lay their text out here).
    virtual void OnFill() {}

    void Reflect(Fields& f);

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    virtual void OnDimensionsChanged() {}

private:
    friend class UISystem;
    void ApplyAnchors();
    int depth_ = 0;
    Color color_{1, 1, 1, 1};
    int width_ = 100;
    int height_ = 100;
    Pivot pivot_ = Pivot::Center;
    bool changed_ = true;
    std::int64_t anchoredFrame_ = -1;
    bool updatingAnchors_ = false;
};

// Bounds of every widget below content (content included) in relativeTo's own units. No widgets:
// an empty box at content's position.
Bounds CalculateRelativeWidgetBounds(const GameObject& relativeTo, const GameObject& content,
                                     bool considerInactive = false);
Bounds CalculateRelativeWidgetBounds(const GameObject& content, bool considerInactive = false);
// The same in world units.
Bounds CalculateAbsoluteWidgetBounds(const GameObject& content);

}  // namespace engine
