// The values of the engine's own component kinds, and their registration.
#include "engine/animation/Animation.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Fields.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Collider.h"
#include "engine/ui/Input.h"
#include "engine/ui/Texture.h"
#include "engine/ui/Tweens.h"
#include "engine/ui/UIAnchor.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIToggle.h"
#include "engine/ui/UIToggledObjects.h"
#include "engine/ui/UIWidget.h"

namespace engine {

namespace {
// Shared by the anchor's side, the pivots of widgets, grids and tables, and the table's cell
// alignment, so a change to a name or to the order reaches all of them. At namespace scope the
// array behind the list lives as long as the program.
const std::initializer_list<const char*> kPivots = {
    "TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom", "BottomRight"};
const std::initializer_list<const char*> kSorting = {"None", "Alphabetic", "Horizontal", "Vertical",
                                                     "Custom"};
}  // namespace

// Each line passes the field itself under its template name, so one listing serves both reading a
// template and the passes where reading() is false. The quoted names are what templates use:
// renaming a field is harmless, renaming a string is not.
void UIAnchor::Reflect(Fields& f) {
    f.Enum("side", side, kPivots);
    f.Value("relativeOffset", relativeOffset);
    f.Value("pixelOffset", pixelOffset);
    f.Value("runOnlyOnce", runOnlyOnce);
}

void UIRoot::Reflect(Fields& f) {
    f.Value("manualHeight", manualHeight);
    f.Value("minimumHeight", minimumHeight);
    f.Value("maximumHeight", maximumHeight);
    f.Value("depth", depth);
}

void Camera::Reflect(Fields& f) {
    f.Enum("clearFlags", clearFlags, {"Skybox", "SolidColor", "Depth", "Nothing"});
    f.Value("backgroundColor", backgroundColor);
    f.Value("cullingMask", cullingMask);
    f.Value("depth", depth);
}

void BoxCollider::Reflect(Fields& f) {
    f.Value("center", center);
    f.Value("size", size);
    // The template name is shorter than the field's; templates must say autoResize.
    f.Value("autoResize", autoResizeFromWidget);
}

// Not registered as a component kind below. UIWidget nests it through Record, once for each side,
// so its three names appear inside leftAnchor, rightAnchor, bottomAnchor and topAnchor.
void AnchorPoint::Reflect(Fields& f) {
    f.Ref("target", target);
    f.Value("relative", relative);
    f.Value("absolute", absolute);
}

// Labels, sprites and textures call this first and then add their own values. The order of the
// steps matters: later ones override what earlier ones read.
void UIWidget::Reflect(Fields& f) {
    f.Value("depth", depth_);
    f.Value("color", color_);
    // A second name for the alpha inside color_, passed through a local and stored back. It is
    // listed after color so that it has the last word: a color with alpha 1 and an alpha of 0.5
    // leave 0.5.
    float a = color_.a;
    f.Value("alpha", a);
    color_.a = a;
    f.Value("width", width_);
    f.Value("height", height_);
    f.Enum("pivot", pivot_, kPivots);
    f.Record("leftAnchor", leftAnchor);
    f.Record("rightAnchor", rightAnchor);
    f.Record("bottomAnchor", bottomAnchor);
    f.Record("topAnchor", topAnchor);
    f.Enum("updateAnchors", updateAnchors, {"OnEnable", "OnUpdate", "OnStart"});
    // A shortcut: every side to one target with offsets { "target", "left", "bottom", "right", "top" }.
    if (f.reading() && f.Has("anchor")) {
        // A local record with its own Reflect, which is what Record needs to list its members.
        // Offsets left out of the template start at 0.
        struct Whole {
            Ref<GameObject> target;
            int left = 0, bottom = 0, right = 0, top = 0;
            void Reflect(Fields& g) {
                g.Ref("target", target);
                g.Value("left", left);
                g.Value("bottom", bottom);
                g.Value("right", right);
                g.Value("top", top);
            }
        } whole;
        f.Record("anchor", whole);
        // Without a target nothing is applied, and the anchors read from the separate sides stay.
        // The offsets go in the order left, bottom, right, top.
        if (whole.target) SetAnchor(whole.target.Get(), whole.left, whole.bottom, whole.right, whole.top);
    }
    // A widget is at least 2 by 2 after every pass, reading or not: a width of 0 becomes 2. This
    // runs before a derived class lists its own values.
    if (width_ < 2) width_ = 2;
    if (height_ < 2) height_ = 2;
}

void UIPanel::Reflect(Fields& f) {
    f.Value("depth", depth_);
    f.Value("sortingOrder", sortingOrder_);
    f.Value("useSortingOrder", useSortingOrder_);
    f.Enum("renderQueue", renderQueue_, {"Automatic", "StartAt", "Explicit"});
    f.Value("startingRenderQueue", startingRenderQueue);
    f.Value("alpha", alpha_);
    f.Enum("clipping", clipping_, {"None", "TextureMask", "SoftClip", "ConstrainButDontClip"});
    f.Value("baseClipRegion", baseClipRegion_);
    f.Value("clipOffset", clipOffset_);
    f.Value("clipSoftness", clipSoftness_);
}

void UILabel::Reflect(Fields& f) {
    UIWidget::Reflect(f);
    f.Value("text", text_);
    f.Value("fontSize", fontSize_);
    f.Enum("overflow", overflow_, {"ShrinkContent", "ClampContent", "ResizeFreely", "ResizeHeight"});
    f.Enum("alignment", alignment_, {"Automatic", "Left", "Center", "Right", "Justified"});
    f.Value("bold", bold_);
    f.Value("spacingY", spacingY);
    f.Value("maxLineCount", maxLineCount);
    f.Enum("effectStyle", effectStyle, {"None", "Shadow", "Outline"});
    f.Value("effectColor", effectColor);
    f.Value("effectDistance", effectDistance);
    // The values above go straight into the fields, so the label has to be marked changed here. A
    // pass that does not read leaves the flag as it was.
    if (f.reading()) dirty_ = true;
}

void UISprite::Reflect(Fields& f) {
    UIWidget::Reflect(f);
    f.Asset("atlas", atlas_);
    f.Value("spriteName", spriteName_);
    f.Enum("spriteType", type_, {"Simple", "Sliced", "Tiled", "Filled", "Advanced"});
    f.Enum("fillDirection", fillDirection_, {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"});
    f.Value("fillAmount", fillAmount_);
    f.Value("invert", invert_);
    // An instruction carried out once, not a stored value, so it is looked at only when reading.
    // It must follow atlas and spriteName, which choose the sprite, and the widget's size, which
    // it replaces: with a 64 by 48 sprite, a width of 100 in the template gives way to 64. If no
    // sprite is found, the template's size stays.
    if (f.reading() && f.Has("pixelPerfect")) {
        bool pp = false;
        f.Value("pixelPerfect", pp);
        if (pp)
            if (auto* s = GetAtlasSprite()) SetDimensions(s->width, s->height);
    }
}

void UITexture::Reflect(Fields& f) {
    UIWidget::Reflect(f);
    f.Asset("texture", texture_);
    // The shader is held as a pointer but listed by name; none is listed as an empty name.
    std::string shaderName = shader_ ? shader_->name : std::string();
    f.Value("shader", shaderName);
    // Looked up only when the template names a shader; otherwise the one already set is kept.
    if (f.reading() && f.Has("shader")) shader_ = Shader::Find(shaderName);
    f.Asset("material", material);
    f.Value("uvRect", uvRect);
    f.Value("fillAmount", fillAmount_);
    f.Enum("fillDirection", fillDirection, {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"});
    f.Value("invert", invert);
}

void UIButton::Reflect(Fields& f) {
    f.Events("onClick", onClick);
    f.Ref("tweenTarget", tweenTarget);
    f.Value("hover", hover);
    f.Value("pressed", pressed);
    f.Value("disabledColor", disabledColor);
    f.Value("normalSprite", normalSprite);
    f.Value("hoverSprite", hoverSprite);
    f.Value("pressedSprite", pressedSprite);
    f.Value("disabledSprite", disabledSprite);
    f.Value("isEnabled", enabledFlag_);
}

void UIToggle::Reflect(Fields& f) {
    f.Value("group", group);
    f.Value("startsActive", startsActive);
    f.Value("optionCanBeNone", optionCanBeNone);
    f.Ref("activeSprite", activeSprite);
    f.Events("onChange", onChange);
}

// UIScrollBar calls this and adds barSize; UISlider is registered below with this listing alone. A
// new value added here therefore reaches all three kinds.
void UIProgressBar::Reflect(Fields& f) {
    f.Ref("foregroundWidget", foregroundWidget);
    f.Ref("backgroundWidget", backgroundWidget);
    f.Ref("thumb", thumb);
    f.Enum("fillDirection", fillDirection, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
    f.Value("numberOfSteps", numberOfSteps);
    f.Value("value", value_);
    f.Events("onChange", onChange);
}

void UIScrollBar::Reflect(Fields& f) {
    UIProgressBar::Reflect(f);
    f.Value("barSize", barSize_);
}

void UIScrollView::Reflect(Fields& f) {
    f.Enum("movement", movement, {"Horizontal", "Vertical", "Unrestricted", "Custom"});
    f.Value("customMovement", customMovement);
    f.Enum("dragEffect", dragEffect, {"None", "Momentum", "MomentumAndSpring"});
    f.Value("restrictWithinPanel", restrictWithinPanel);
    f.Value("disableDragIfFits", disableDragIfFits);
    f.Value("smoothDragStart", smoothDragStart);
    f.Value("scrollWheelFactor", scrollWheelFactor);
    f.Value("momentumAmount", momentumAmount);
    f.Value("contentPivot", contentPivot);
    f.Ref("horizontalScrollBar", horizontalScrollBar);
    f.Ref("verticalScrollBar", verticalScrollBar);
}

void UICenterOnChild::Reflect(Fields& f) {
    f.Value("springStrength", springStrength);
    f.Value("nextPageThreshold", nextPageThreshold);
}

void UIDragScrollView::Reflect(Fields& f) {
    f.Ref("scrollView", scrollView);
}

void UIGrid::Reflect(Fields& f) {
    f.Enum("arrangement", arrangement, {"Horizontal", "Vertical", "CellSnap"});
    f.Enum("sorting", sorting, kSorting);
    f.Enum("pivot", pivot, kPivots);
    f.Value("maxPerLine", maxPerLine);
    f.Value("cellWidth", cellWidth);
    f.Value("cellHeight", cellHeight);
    f.Value("hideInactive", hideInactive);
    f.Value("keepWithinPanel", keepWithinPanel);
}

void UITable::Reflect(Fields& f) {
    f.Value("columns", columns);
    f.Enum("direction", direction, {"Down", "Up"});
    f.Enum("sorting", sorting, kSorting);
    f.Enum("pivot", pivot, kPivots);
    f.Enum("cellAlignment", cellAlignment, kPivots);
    f.Value("hideInactive", hideInactive);
    f.Value("keepWithinPanel", keepWithinPanel);
    f.Value("padding", padding);
}

void UIInput::Reflect(Fields& f) {
    f.Ref("label", label);
    // Stored directly, ahead of characterLimit and validation, so neither of them is applied to
    // the text in this function.
    f.Value("value", value_);
    f.Value("defaultText", defaultText);
    f.Value("characterLimit", characterLimit);
    f.Enum("validation", validation, {"None", "Integer", "Float", "Alphanumeric", "Username", "Name"});
    f.Enum("inputType", inputType, {"Standard", "AutoCorrect", "Password"});
    f.Events("onChange", onChange);
    f.Events("onSubmit", onSubmit);
}

// The timing, curve and event values that all the tweens below have in common. Each tween calls
// this first, then lists its end points, or its points in the case of TweenPath.
void UITweener::Reflect(Fields& f) {
    f.Enum("method", method,
           {"Linear", "EaseIn", "EaseOut", "EaseInOut", "BounceIn", "BounceOut", "Quadratic"});
    f.Enum("style", style, {"Once", "Loop", "PingPong"});
    f.Value("delay", delay);
    f.Value("duration", duration);
    f.Value("ignoreTimeScale", ignoreTimeScale);
    f.Value("tweenGroup", tweenGroup);
    f.Value("animationCurve", animationCurve);
    f.Events("onFinished", onFinished);
    f.Value("tweenFactor", factor_);
}

void TweenPosition::Reflect(Fields& f) {
    UITweener::Reflect(f);
    // The names from and to recur in the other tweens except TweenPath, each time bound to that
    // tween's own fields, so the value a template gives must suit the tween it names.
    f.Value("from", from);
    f.Value("to", to);
    f.Value("worldSpace", worldSpace);
}
void TweenScale::Reflect(Fields& f) {
    UITweener::Reflect(f);
    f.Value("from", from);
    f.Value("to", to);
}
void TweenAlpha::Reflect(Fields& f) {
    UITweener::Reflect(f);
    f.Value("from", from);
    f.Value("to", to);
}
void TweenRotation::Reflect(Fields& f) {
    UITweener::Reflect(f);
    f.Value("from", from);
    f.Value("to", to);
}
void TweenColor::Reflect(Fields& f) {
    UITweener::Reflect(f);
    f.Value("from", from);
    f.Value("to", to);
}
void TweenPath::Reflect(Fields& f) {
    UITweener::Reflect(f);
    f.Value("points", points);
}
void TweenWidth::Reflect(Fields& f) {
    UITweener::Reflect(f);
    f.Value("from", from);
    f.Value("to", to);
}
void TweenHeight::Reflect(Fields& f) {
    UITweener::Reflect(f);
    f.Value("from", from);
    f.Value("to", to);
}

// The strings are the names templates use for the kinds, so they must stay even if a class is
// renamed. FindFor matches the exact type only, so a derived class needs its own entry: the one
// for UIProgressBar does not cover UIScrollBar.
void RegisterEngineComponents() {
    using R = ComponentRegistry;
    R::Register<UIRoot>("UIRoot");
    R::Register<Camera>("Camera");
    R::Register<BoxCollider>("BoxCollider");
    R::Register<UIWidget>("UIWidget");
    R::Register<UIPanel>("UIPanel");
    R::Register<UILabel>("UILabel");
    R::Register<UISprite>("UISprite");
    R::Register<UITexture>("UITexture");
    R::Register<UIButton>("UIButton");
    R::Register<UIToggle>("UIToggle");
    R::Register<UIToggledObjects>("UIToggledObjects");
    R::Register<UIProgressBar>("UIProgressBar");
    // The qualified call lists exactly the progress bar's values; the slider adds none of its own.
    R::Register<UISlider>(
        "UISlider", [](Component& c, Fields& f) { static_cast<UISlider&>(c).UIProgressBar::Reflect(f); });
    R::Register<UIScrollBar>("UIScrollBar");
    R::Register<UIScrollView>("UIScrollView");
    R::Register<UICenterOnChild>("UICenterOnChild");
    R::Register<UIDragScrollView>("UIDragScrollView");
    R::Register<UIGrid>("UIGrid");
    R::Register<UIAnchor>("UIAnchor");
    R::Register<UITable>("UITable");
    R::Register<UIInput>("UIInput");
    // A template can add this kind by name but has no values to set on it.
    R::RegisterWithoutValues<UIEventListener>("UIEventListener");
    // Listed by a function here in place of a Reflect member. The cast is unchecked, so the
    // function must be given only a SpringPanel; the entry ties it to that type, and its factory
    // makes nothing else.
    R::Register<SpringPanel>("SpringPanel", [](Component& c, Fields& f) {
        auto& s = static_cast<SpringPanel&>(c);
        f.Value("target", s.target);
        f.Value("strength", s.strength);
    });
    // UITweener has no entry of its own here; its values reach templates through these eight
    // kinds.
    R::Register<TweenPosition>("TweenPosition");
    R::Register<TweenScale>("TweenScale");
    R::Register<TweenAlpha>("TweenAlpha");
    R::Register<TweenRotation>("TweenRotation");
    R::Register<TweenColor>("TweenColor");
    R::Register<TweenPath>("TweenPath");
    R::Register<TweenWidth>("TweenWidth");
    R::Register<TweenHeight>("TweenHeight");
    R::Register<Renderer>("Renderer");
    R::Register<ParticleSystemRenderer>("ParticleSystemRenderer");
    R::Register<Canvas>("Canvas");
    R::Register<Animator>("Animator");
    R::Register<Animation>("Animation");
    R::Register<SkeletonGraphic>("SkeletonGraphic");
    R::Register<ParticleSystem>("ParticleSystem");
}

}  // namespace engine
