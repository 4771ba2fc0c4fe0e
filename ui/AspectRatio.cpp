/*
 * Chooses a layout variant by the screen's width-to-height factor and writes its position, scale
 * or size to the object. The fitters read that factor in Awake and reuse it in each later Fit,
 * with the panel and sprite versions adding a size to the base placement. The positioner reads the
 * factor anew whenever it repositions, then either snaps to one variant or blends two neighbours.
 * The horizontal scale uses no variants and works from the live screen size.
 */
#include "ui/AspectRatio.h"

#include <algorithm>
#include <limits>

#include "core/Logger.h"
#include "engine/runtime/Convert.h"
#include "engine/template/Fields.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "ui/WidgetKitHelper.h"

// ----- variants -----

float FitPositionBase::Factor() const {
    return WidgetKitHelper::ToFactor(AspectRatio.x, AspectRatio.y);
}

void FitPositionBase::Reflect(engine::Fields& f) {
    f.Value("AspectRatio", AspectRatio);
}

// Reflect is not virtual on the variants, so a derived one has to call the base itself or
// AspectRatio would be left out.
void FitPosition::Reflect(engine::Fields& f) {
    FitPositionBase::Reflect(f);
    f.Value("LocalPosition", LocalPosition);
    f.Value("Scale", Scale);
}

void FitPanelPosition::Reflect(engine::Fields& f) {
    FitPositionBase::Reflect(f);
    f.Value("panelSize", panelSize);
}

void FitSpritePosition::Reflect(engine::Fields& f) {
    FitPositionBase::Reflect(f);
    f.Value("spriteSize", spriteSize);
}

// ----- the fitters -----

void AspectRatioFitter::Reflect(engine::Fields& f) {
    f.Records("fitPositions", fitPositions);
}

// The node and the factor must be in place before Fit, which reads both. Fit is virtual, so a
// derived fitter's version runs from here.
void AspectRatioFitter::Awake() {
    cachedNode = &gameObject();
    currentFactor = WidgetKitHelper::GetAspectRatioFactor();
    Fit();
}

void AspectRatioFitter::Fit() {
    // List order matters, since the first variant that reaches the factor wins. With 1.33 listed
    // before 1.78, a screen of 1.5 takes 1.78; with 1.78 listed first, a screen of 1.33 takes 1.78
    // as well.
    const FitPosition* pick = PickFitPosition(currentFactor, fitPositions);
    engine::GameObject* node = cachedNode.Get();
    if (!pick || !node) return;
    node->SetLocalPosition(pick->LocalPosition);
    node->SetLocalScale(pick->Scale);
}

void AspectRatioPanelFitter::Reflect(engine::Fields& f) {
    AspectRatioFitter::Reflect(f);
    f.Records("fitPanelPositions", fitPanelPositions);
}

void AspectRatioPanelFitter::Awake() {
    // Looked up before the base Awake, because that one calls Fit, which would otherwise find no
    // panel. A missing panel is logged, yet the object is still placed.
    panel = GetComponent<engine::UIPanel>();
    if (!panel)
        Logger::LogError("The panel component cannot be found on '" + gameObject().Path() + "'",
                         LoggerGroups::UNGROUPED);
    AspectRatioFitter::Awake();
}

void AspectRatioPanelFitter::Fit() {
    AspectRatioFitter::Fit();
    engine::UIPanel* p = panel.Get();
    if (!p) return;
    // The size comes from its own list, so its variant may belong to another ratio than the one
    // that gave the position.
    if (const FitPanelPosition* pick = PickFitPosition(currentFactor, fitPanelPositions))
        p->SetBaseClipRegion({0, 0, pick->panelSize.x, pick->panelSize.y});
}

void AspectRatioSpriteFitter::Reflect(engine::Fields& f) {
    AspectRatioFitter::Reflect(f);
    f.Records("fitSpritePositions", fitSpritePositions);
}

void AspectRatioSpriteFitter::Awake() {
    // As with the panel, the sprite has to be known before the base Awake runs Fit.
    sprite = GetComponent<engine::UISprite>();
    if (!sprite)
        Logger::LogError("The sprite component cannot be found on '" + gameObject().Path() + "'",
                         LoggerGroups::UNGROUPED);
    AspectRatioFitter::Awake();
}

void AspectRatioSpriteFitter::Fit() {
    AspectRatioFitter::Fit();
    engine::UISprite* s = sprite.Get();
    if (!s) return;
    if (const FitSpritePosition* pick = PickFitPosition(currentFactor, fitSpritePositions))
        s->SetDimensions(engine::CastToInt32(pick->spriteSize.x), engine::CastToInt32(pick->spriteSize.y));
}

// ----- the positioner -----

void AspectRatioPosition::Reflect(engine::Fields& f) {
    f.Value("interpolation", interpolation);
    f.Records("positions", positions);
}

// Fills the reference on first use, so placing the object does not depend on Awake having run.
engine::GameObject* AspectRatioPosition::CachedNode() {
    if (!cachedNode) cachedNode = &gameObject();
    return cachedNode.Get();
}

void AspectRatioPosition::Awake() {
    // The map comes first because Blend reads it. The created flag is set last, so
    // SetInterpolation before this point only stores its value.
    BuildPositionsByFactor();
    Reposition();
    wasCreated = true;
}

void AspectRatioPosition::SetInterpolation(bool value) {
    if (value == interpolation) return;
    interpolation = value;
    if (wasCreated) Reposition();
}

void AspectRatioPosition::BuildPositionsByFactor() {
    // A map already filled, for instance by ChangePositions, is kept when it has as many entries
    // as the list.
    if (hasPositionsByFactor && positionsByFactor.size() == positions.size()) return;
    positionsByFactor.clear();
    hasPositionsByFactor = true;
    // Variants with the same factor share one entry and the later one wins: 4:3 and 8:6 both give
    // 1.33.
    for (const FitPosition& p : positions) positionsByFactor[p.Factor()] = p;
}

void AspectRatioPosition::Reposition() {
    if (interpolation)
        Blend();
    else
        Snap();
}

void AspectRatioPosition::Apply(const FitPosition& position) {
    if (engine::GameObject* node = CachedNode()) {
        node->SetLocalPosition(position.LocalPosition);
        node->SetLocalScale(position.Scale);
    }
}

void AspectRatioPosition::Snap() {
    factor = WidgetKitHelper::GetAspectRatioFactor();
    const FitPosition* pick = PickFitPosition(factor, positions);
    // Compared by value with the last pick, so an unchanged choice writes nothing to the object.
    if (!pick || (current && *current == *pick)) return;
    current = *pick;
    Apply(*pick);
}

void AspectRatioPosition::Blend() {
    factor = WidgetKitHelper::GetAspectRatioFactor();
    if (positionsByFactor.empty()) return;
    const FitPosition* a = nullptr;
    const FitPosition* b = nullptr;
    float first = positionsByFactor.begin()->first;
    float last = positionsByFactor.rbegin()->first;
    // Outside the range of factors the end variant is used as it is; nothing is extrapolated.
    if (factor <= first) {
        a = &positionsByFactor.begin()->second;
    } else if (factor >= last) {
        a = &positionsByFactor.rbegin()->second;
    } else {
        for (auto it = positionsByFactor.begin(); it != positionsByFactor.end(); ++it)
            if (factor <= it->first) {
                // There is a previous entry here, because a factor at or below the first one was
                // handled above.
                a = &std::prev(it)->second;
                b = &it->second;
                break;
            }
    }
    // Comparisons with a NaN factor are false, so no variant is found and the object stays where
    // it is.
    if (!a) return;
    if (!b) {
        Apply(*a);
        return;
    }
    float fa = a->Factor(), fb = b->Factor();
    // Between 1.33 and 1.78 a factor of 1.5 gives t = 0.17 / 0.45, about 0.38, so scales of 1 and
    // 0.8 blend to about 0.92. Equal factors would divide by zero, hence the check.
    float t = fa == fb ? 0.0f : std::clamp((factor - fa) / (fb - fa), 0.0f, 1.0f);
    FitPosition blended = *a;
    blended.LocalPosition = a->LocalPosition + (b->LocalPosition - a->LocalPosition) * t;
    blended.Scale = a->Scale + (b->Scale - a->Scale) * t;
    Apply(blended);
}

void AspectRatioPosition::ChangePositions(const SortedFitPositions& positionsByFactorList, bool animated,
                                          bool force) {
    positionsByFactor = positionsByFactorList;
    hasPositionsByFactor = true;
    float f = WidgetKitHelper::GetAspectRatioFactor();
    // The picking rule takes a vector, so the map's values are copied in ascending order. The pick
    // is therefore the smallest factor that reaches the screen's, or the nearest when none does.
    std::vector<FitPosition> ordered;
    ordered.reserve(positionsByFactor.size());
    for (auto& [key, value] : positionsByFactor) ordered.push_back(value);
    const FitPosition* pick = PickFitPosition(f, ordered);
    if (!pick) return;
    if (current && *current == *pick && !force) return;
    // Copied, since the pick points into the local vector. During a tween this already holds the
    // target, so asking again for the same variant does not restart the movement unless forced.
    current = *pick;
    engine::GameObject* node = CachedNode();
    if (!node) return;
    if (animated) {
        engine::TweenPosition::Begin(node, 0.3f, pick->LocalPosition);
        engine::TweenScale::Begin(node, 0.3f, pick->Scale);
    } else {
        Apply(*pick);
    }
}

// ----- horizontal scale -----

void UIHorizontalScale::Reflect(engine::Fields& f) {
    f.Value("aspectX", aspectX);
    f.Value("aspectY", aspectY);
}

void UIHorizontalScale::Apply() {
    engine::Vector2 screen = engine::UISystem::Get().ScreenSize();
    float screenRatio = screen.x / screen.y;
    float reference = aspectX / aspectY;
    // With a 4:3 reference, a 1080 by 1920 screen has a ratio of 0.5625 and gets 0.5625 / 1.333 =
    // 0.42; a 1920 by 1080 screen is wider than the reference and stays at 1.
    float s = reference > screenRatio ? screenRatio / reference : 1.0f;
    engine::GameObject& o = gameObject();
    engine::Vector3 scale = o.localScale();
    // The smallest positive float, so a difference below it can only be zero. The check amounts to
    // exact equality and spares a write on frames where nothing changed.
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    if (std::fabs(scale.x - s) < tiny && std::fabs(scale.y - s) < tiny) return;
    o.SetLocalScale({s, s, s});
}
