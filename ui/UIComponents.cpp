/*
 * Fills the component registry with the shared UI types by pairing a C++ type with a string key in
 * a run of static calls. The function holds no state, takes no input and has no branches, so each
 * run requests the same set of entries. The registry is the only place the result goes; no
 * component is created here. A type reaches templates through its key, so adding a shared
 * component means including its header and adding a call here.
 */
#include "ui/UIComponents.h"

#include "engine/template/ComponentRegistry.h"
#include "ui/DaubsTimerController.h"
#include "ui/AnimatedComponents.h"
#include "ui/AspectRatio.h"
#include "ui/HudUIController.h"
#include "ui/LayoutHelpers.h"
#include "ui/RealtimePlayback.h"
#include "ui/ScrollButtons.h"

// The type is a template argument and the key a plain string, so the compiler rejects a misspelled
// type but accepts a misspelled key. When renaming a class, treat the key as separate data:
// templates that still use the old string depend on it staying unchanged.
void RegisterUIComponents() {
    using R = engine::ComponentRegistry;
    // the top bar and paging
    R::Register<HudUIController>("HudUIController");
    R::Register<HudPowerupView>("HudPowerupView");
    R::Register<DaubsTimerController>("DaubsTimerController");
    R::Register<ScrollButtons>("ScrollButtons");
    // aspect-ratio fitting
    R::Register<AspectRatioFitter>("AspectRatioFitter");
    // The fitters are unrelated entries despite the common prefix; each needs its own call.
    R::Register<AspectRatioPanelFitter>("AspectRatioPanelFitter");
    R::Register<AspectRatioSpriteFitter>("AspectRatioSpriteFitter");
    R::Register<AspectRatioPosition>("AspectRatioPosition");
    R::Register<UIHorizontalScale>("UIHorizontalScale");
    // layout and widget helpers
    R::Register<Scaler>("Scaler");
    R::Register<FillPanelClip>("FillPanelClip");
    R::Register<GlobalGrid>("GlobalGrid");
    R::Register<MinLabelSize>("MinLabelSize");
    R::Register<AnchorSetter>("AnchorSetter");
    R::Register<PanelRelativeParentDepth>("PanelRelativeParentDepth");
    R::Register<UIHorizontallyScaleScrollBar>("UIHorizontallyScaleScrollBar");
    R::Register<SafeAreaPanel>("SafeAreaPanel");
    R::Register<PressedButton>("PressedButton");
    R::Register<ButtonClickSound>("ButtonClickSound");
    R::Register<AnalyticEventButton>("AnalyticEventButton");
    R::Register<ApplicationNameLabel>("ApplicationNameLabel");
    R::Register<LabelCopy>("LabelCopy");
    R::Register<VisibleChecker>("VisibleChecker");
    R::Register<WidgetVisibleChecker>("WidgetVisibleChecker");
    R::Register<SynchronizeObjectEnabled>("SynchronizeObjectEnabled");
    // Goes through RegisterWithoutValues, unlike its neighbours; keep that distinction when moving
    // or copying this line.
    R::RegisterWithoutValues<ProgressBarView>("ProgressBarView");
    // values and methods for animation clips
    R::Register<AnimatedAlpha>("AnimatedAlpha");
    R::Register<AnimatedDepth>("AnimatedDepth");
    R::Register<AnimatedFillSprite>("AnimatedFillSprite");
    R::Register<AnimatedFillTexture>("AnimatedFillTexture");
    R::Register<AnimatedMaterialColor>("AnimatedMaterialColor");
    R::Register<AnimatedNumber>("AnimatedNumber");
    R::Register<AnimatedOffset>("AnimatedOffset");
    R::Register<AnimatedPanel>("AnimatedPanel");
    R::Register<AnimatedPanelClip>("AnimatedPanelClip");
    // A separate type from AnimatedPanelClip with its own key, so neither entry stands in for the
    // other.
    R::Register<AnimatedPanelClipY>("AnimatedPanelClipY");
    R::Register<AnimatedSizeVerdanePanel>("AnimatedSizeVerdanePanel");
    R::Register<AnimatedSortingOrder>("AnimatedSortingOrder");
    R::Register<AnimatedTextureScale>("AnimatedTextureScale");
    R::Register<AnimatedTrigger>("AnimatedTrigger");
    R::Register<MultiSpineAnimation>("MultiSpineAnimation");
    R::Register<AudioAnimation>("AudioAnimation");
    R::Register<LabelTextAnimation>("LabelTextAnimation");
    // The key leaves out the namespace, so a type of the same name from another namespace would
    // compete for this string.
    R::RegisterWithoutValues<Brastel::UI::AnimationObserver>("AnimationObserver");
    R::Register<AnimationController>("AnimationController");
    R::Register<ThumbAnimation>("ThumbAnimation");
    R::Register<RotationAnimation>("RotationAnimation");
    R::Register<SpineAnimation>("SpineAnimation");
    R::Register<SpineAnimationByIndex>("SpineAnimationByIndex");
    // real-time playback, tweens, parallax and draw order
    R::RegisterWithoutValues<IgnoreTimeScaleAnimation>("IgnoreTimeScaleAnimation");
    R::Register<IgnoreTimeScaleParticleSystem>("IgnoreTimeScaleParticleSystem");
    R::Register<TweenRotationZ>("TweenRotationZ");
    R::Register<TweenTransformPosition>("TweenTransformPosition");
    R::Register<UIParallax>("UIParallax");
    R::Register<SetRenderQueue>("SetRenderQueue");
}
