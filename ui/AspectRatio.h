#pragma once

#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/Geometry.h"

namespace engine {
class Fields;
class UIPanel;
class UISprite;
}  // namespace engine

// A variant of a layout element, laid out for one width-to-height ratio.
struct FitPositionBase {
    engine::Vector2 AspectRatio;
    // AspectRatio.x / AspectRatio.y rounded to two decimals, halves to even (as the screen factor).
    float Factor() const;
    void Reflect(engine::Fields& f);
    friend bool operator==(const FitPositionBase&, const FitPositionBase&) = default;
};

struct FitPosition : FitPositionBase {
    engine::Vector3 LocalPosition;
    engine::Vector3 Scale = engine::Vector3::One();
    void Reflect(engine::Fields& f);
    friend bool operator==(const FitPosition&, const FitPosition&) = default;
};

struct FitPanelPosition : FitPositionBase {
    engine::Vector2 panelSize;
    void Reflect(engine::Fields& f);
};

struct FitSpritePosition : FitPositionBase {
    engine::Vector2 spriteSize;
    void Reflect(engine::Fields& f);
};

// Factors in ascending order; a factor that is not a number sorts first, as the runtime's float
// comparison has it.
struct FactorOrder {
    bool operator()(float a, float b) const {
        if (std::isnan(a)) return !std::isnan(b);
        if (std::isnan(b)) return false;
        return a < b;
    }
};
using SortedFitPositions = std::map<float, FitPosition, FactorOrder>;

// The choice among variants for a screen factor f: the first variant, in the given order, with
// f <= its factor + 0.01; else the nearest (the earlier on a tie); none without variants.
template <class T>
const T* PickFitPosition(float f, const std::vector<T>& variants) {
    for (const T& v : variants)
        if (f <= v.Factor() + 0.01f) return &v;
    const T* nearest = nullptr;
    float best = 0;
    for (const T& v : variants) {
        float d = std::fabs(v.Factor() - f);
        if (!nearest || d < best) {
            nearest = &v;
            best = d;
        }
    }
    return nearest;
}

// Places its object for the screen's ratio when the object is created: the chosen variant's local
// position and scale.
class AspectRatioFitter : public engine::Component {
public:
    std::vector<FitPosition> fitPositions;
    float CurrentFactor() const { return currentFactor; }
    virtual void Fit();
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
    float currentFactor = 0;
    engine::Ref<engine::GameObject> cachedNode;
};

// Also sizes the clipping panel on its object (centred at 0, 0).
class AspectRatioPanelFitter : public AspectRatioFitter {
public:
    std::vector<FitPanelPosition> fitPanelPositions;
    void Fit() override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Ref<engine::UIPanel> panel;
};

// Also sizes the sprite on its object.
class AspectRatioSpriteFitter : public AspectRatioFitter {
public:
    std::vector<FitSpritePosition> fitSpritePositions;
    void Fit() override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Ref<engine::UISprite> sprite;
};

// Places its object for the screen's ratio: the chosen variant, or a blend of the two variants
// nearest the ratio; the list of variants can be switched while the screen runs (the round
// screen's card area follows the table of called numbers so).
class AspectRatioPosition : public engine::Component {
public:
    const std::vector<FitPosition>& Positions() const { return positions; }
    void SetPositions(std::vector<FitPosition> value) { positions = std::move(value); }
    // The variants by factor (built from Positions when the object is created).
    const SortedFitPositions& PositionsByFactor() const { return positionsByFactor; }
    // The screen factor of the last repositioning.
    float Factor() const { return factor; }
    engine::GameObject* CachedNode();
    bool Interpolation() const { return interpolation; }
    // A new value repositions the object at once (once it has been created).
    void SetInterpolation(bool value);
    // The variant picked last, or none (blending picks none).
    const std::optional<FitPosition>& Current() const { return current; }

    // The picking rule over any variants.
    template <class T>
    static const T* GetNearestPosition(float aspectRatio, const std::vector<T>& fitPositions) {
        return PickFitPosition(aspectRatio, fitPositions);
    }
    // Takes the list as the variants and moves to its choice for the screen (tweened over 0.3 s when
    // animated); nothing moves when that choice is already the current one, unless forced.
    void ChangePositions(const SortedFitPositions& positionsByFactorList, bool animated, bool force);

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    void BuildPositionsByFactor();
    void Reposition();
    void Snap();
    void Blend();
    void Apply(const FitPosition& position);

    bool interpolation = false;
    std::vector<FitPosition> positions;
    SortedFitPositions positionsByFactor;
    bool hasPositionsByFactor = false;
    std::optional<FitPosition> current;
    engine::Ref<engine::GameObject> cachedNode;
    float factor = 0;
    bool wasCreated = false;
};

// Shrinks its object on screens narrower than a reference ratio (4:3 by default), every frame.
class UIHorizontalScale : public engine::Component {
public:
    float aspectX = 4;
    float aspectY = 3;
    void Reflect(engine::Fields& f);

protected:
    void Start() override { Apply(); }
    void Update() override { Apply(); }

private:
    void Apply();
};
