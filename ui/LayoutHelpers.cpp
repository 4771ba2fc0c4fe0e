/*
 * A set of independent interface components that fit sizes, positions, depths, visibility, texts
 * and click reactions to their surroundings. Some act once in Awake or Start, others on each
 * frame, physics step or callback. They work on objects named in the template or found on their
 * own object, and a missing one generally makes the helper do nothing. They share no state with
 * each other.
 */
#include "ui/LayoutHelpers.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/Logger.h"
#include "core/config/Configuration.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/Format.h"
#include "engine/runtime/FormatException.h"
#include "engine/template/Fields.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIWidget.h"
#include "ui/DepthUtility.h"

// ----- Scaler -----

void Scaler::Reflect(engine::Fields& f) {
    f.Ref("targetNode", targetNode);
    f.Ref("sizeReferenceWidget", sizeReferenceWidget);
    f.Ref("table", table);
    f.Enum("currentMode", currentMode, {"Table", "PhysicsStep"});
    f.Enum("scaleMode", scaleMode, {"Width", "Height", "Min", "Max", "Fill"});
    f.Value("maxScale", maxScale);
}

void Scaler::Start() {
    engine::UITable* t = table.Get();
    if (!t) return;
    // The table has one notification slot: whoever held it keeps being called first.
    engine::Ref<Scaler> self(this);
    auto previous = t->onReposition;
    t->onReposition = [self, previous] {
        if (previous) previous();
        // The mode is read at each reposition, so a later change of it counts. The Ref lets the
        // table go on calling this function, and the earlier one in it, after the scaler has gone.
        if (Scaler* s = self.Get(); s && s->currentMode == UpdateMode::Table) s->Resize();
    };
}

void Scaler::FixedUpdate() {
    if (currentMode == UpdateMode::PhysicsStep) Resize();
}

void Scaler::Resize() {
    engine::GameObject* target = targetNode.Get();
    engine::UIWidget* reference = sizeReferenceWidget.Get();
    if (!target || !reference) return;
    // Measured in the target's own space, so its present scale does not enter the result. Content
    // 400 wide against a reference of 200 gives 0.5 however often Resize runs.
    engine::Vector3 size = engine::CalculateRelativeWidgetBounds(*target, *target).size();
    float w = static_cast<float>(reference->width());
    float h = static_cast<float>(reference->height());
    // The limit maxScale must not be negative, since std::clamp needs its upper bound to be no
    // less than its lower one.
    auto clamp = [this](float v) { return std::clamp(v, 0.0f, maxScale); };
    // A target without size along an axis keeps its scale (the ratio would not be a number).
    bool hasWidth = size.x > 0, hasHeight = size.y > 0;
    float sw = hasWidth ? clamp(w / size.x) : 0;
    float sh = hasHeight ? clamp(h / size.y) : 0;
    switch (scaleMode) {
        case ScaleMode::Width:
            if (hasWidth) target->SetLocalScale({sw, sw, sw});
            return;
        case ScaleMode::Height:
            if (hasHeight) target->SetLocalScale({sh, sh, sh});
            return;
        // With ratios of 0.5 across and 0.8 down, Min takes 0.5, so the content fits inside the
        // reference on both axes, while Max takes 0.8, so it covers the reference and may stick
        // out across.
        case ScaleMode::Min:
            if (hasWidth && hasHeight) {
                float s = std::min(sw, sh);
                target->SetLocalScale({s, s, s});
            }
            return;
        case ScaleMode::Max:
            if (hasWidth && hasHeight) {
                float s = std::max(sw, sh);
                target->SetLocalScale({s, s, s});
            }
            return;
        case ScaleMode::Fill:
            // Each axis gets its own ratio, so the content may be distorted to match both sides.
            if (hasWidth && hasHeight) target->SetLocalScale({sw, sh, 1});
            return;
    }
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'scaleMode')");
}

// ----- FillPanelClip -----

void FillPanelClip::Reflect(engine::Fields& f) {
    f.Ref("usefulContent", usefulContent);
}

void FillPanelClip::Start() {
    engine::UIPanel* panel = GetComponent<engine::UIPanel>();
    if (!panel) return;
    engine::UISystem& ui = engine::UISystem::Get();
    // Converts screen pixels into interface units, the measure the clip region uses.
    float k = ui.PixelSizeAdjustment();
    engine::Vector2 screen = ui.ScreenSize();
    float own = engine::CalculateRelativeWidgetBounds(gameObject(), gameObject()).size().x;
    float useful = 0;
    if (engine::GameObject* content = usefulContent.Get())
        useful = engine::CalculateRelativeWidgetBounds(*content, *content).size().x;
    // The clip is the screen widened by whatever lies outside the useful content. With a factor of
    // 1, a screen 1000 wide, 300 in total and 250 useful, it becomes 1050 wide. Without useful
    // content the whole 300 is added.
    panel->SetBaseClipRegion({0, 0, k * screen.x + (own - useful), k * screen.y});
}

// ----- GlobalGrid -----

void GlobalGrid::Reflect(engine::Fields& f) {
    f.Refs("elements", elements);
    f.Value("startPosition", startPosition);
    f.Value("interval", interval);
}

void GlobalGrid::Reposition() {
    // Two neighbouring places are turned into world points, so their difference carries the
    // object's rotation and scale. A start of 10 and an interval of 50 put elements at local 10,
    // 60 and 110.
    engine::Vector3 a = gameObject().TransformPoint({startPosition, 0, 0});
    engine::Vector3 b = gameObject().TransformPoint({startPosition + interval, 0, 0});
    int k = 0;
    for (auto& ref : elements) {
        engine::GameObject* element = ref.Get();
        // Missing and inactive elements take no place, so the ones after them close the gap.
        if (!element || !element->activeSelf()) continue;
        element->SetPosition(a + (b - a) * static_cast<float>(k));
        ++k;
    }
}

// ----- MinLabelSize -----

void MinLabelSize::Reflect(engine::Fields& f) {
    f.Ref("label", label);
    f.Value("minSize", minSize);
}

void MinLabelSize::Start() {
    engine::UILabel* l = label.Get();
    if (!l) return;
    postFill = l->onPostFill.Add([this](engine::UIWidget&) { Check(); });
    // The label may have been filled before the subscription, so the first check does not wait for
    // the next fill.
    Check();
}

void MinLabelSize::Check() {
    engine::UILabel* l = label.Get();
    if (!l) return;
    engine::GameObject& o = l->gameObject();
    // Extents are half sizes, hence the doubling.
    float width = 2 * engine::CalculateRelativeWidgetBounds(o, o).extents.x;
    // A width equal to the minimum stays visible. This check only hides; it does not switch the
    // label back on.
    if (minSize > width) o.SetActive(false);
}

// ----- AnchorSetter -----

void AnchorSetter::Reflect(engine::Fields& f) {
    f.Ref("widget", widget);
}

void AnchorSetter::Start() {
    engine::UIWidget* w = widget.Get();
    if (!w) return;
    // The offsets let the widget reach 8 units past the panel on each of its four sides.
    if (engine::UIPanel* panel = w->panel()) w->SetAnchor(&panel->gameObject(), -8, -8, 8, 8);
}

// ----- PanelRelativeParentDepth -----

void PanelRelativeParentDepth::Reflect(engine::Fields& f) {
    f.Value("relativeDepth", relativeDepth);
    f.Ref("panel", panel);
}

void PanelRelativeParentDepth::Awake() {
    engine::UIPanel* parent = engine::UIPanel::Find(gameObject());
    engine::UIPanel* own = panel.Get();
    // A parent at depth 10 with a relative depth of 2 asks for 12. Without a parent or an own
    // panel the depth stays as it is.
    if (parent && own) DepthUtility::SetDepth(own, parent->depth() + relativeDepth);
}

// ----- UIHorizontallyScaleScrollBar -----

void UIHorizontallyScaleScrollBar::Reflect(engine::Fields& f) {
    f.Value("minXScale", minXScale);
    f.Value("maxXScale", maxXScale);
    f.Ref("target", target);
    // The value passes through a local and is written back only when reading, so saving leaves the
    // scroll bar untouched.
    float v = value;
    f.Value("value", v);
    if (f.reading()) value = v;
}

void UIHorizontallyScaleScrollBar::SetValue(float v) {
    value = v;
    // The width runs linearly between the two limits: from 20 to 120, a value of 0.25 gives 45.
    // Only the width is clamped, so 1.5 is kept as the value but drawn as 120.
    if (engine::UISprite* s = target.Get())
        s->SetWidth(engine::CastToInt32(minXScale + std::clamp(v, 0.0f, 1.0f) * (maxXScale - minXScale)));
}

// ----- SafeAreaPanel -----

void SafeAreaPanel::Reflect(engine::Fields& f) {
    f.Value("eyebrow", eyebrow);
}

void SafeAreaPanel::Start() {
    if (engine::UIPanel* panel = GetComponent<engine::UIPanel>()) panel->SetClipping(engine::UIPanel::Clipping::None);
}

// ----- PressedButton -----

void PressedButton::OnPress(bool isPressed) {
    UIButton::OnPress(isPressed);
    // The click handlers run at the press itself, after the base class has dealt with it. They are
    // skipped for a disabled button and while UIButton::current() is set.
    if (isPressed && !UIButton::current() && isEnabled()) RunClickHandlers();
}

// ----- ButtonClickSound -----

void ButtonClickSound::Reflect(engine::Fields& f) {
    f.Value("soundName", soundName);
}

void ButtonClickSound::OnClick() {
    AudioManager::PlaySound(soundName, 1.0f);
}

// ----- AnalyticEventButton -----

void AnalyticEventButton::Reflect(engine::Fields& f) {
    f.Value("eventName", eventName);
    f.Ref("button", button);
}

void AnalyticEventButton::Start() {
    // The name is read at the click, so the event carries whatever eventName holds then. The owner
    // argument is what OnDestroy uses to remove the handler.
    if (engine::UIButton* b = button.Get())
        engine::EventDelegate::Add(b->onClick, [this] { Analytic::SendEvent(eventName); }, false, this);
}

void AnalyticEventButton::OnDestroy() {
    if (engine::UIButton* b = button.Get()) engine::EventDelegate::RemoveOwner(b->onClick, this);
}

// ----- ApplicationNameLabel -----

void ApplicationNameLabel::Reflect(engine::Fields& f) {
    f.Value("template", template_);
    f.Value("toUpper", toUpper);
}

void ApplicationNameLabel::Start() {
    engine::UILabel* label = GetComponent<engine::UILabel>();
    if (!label) return;
    std::string text;
    try {
        text = engine::Format(template_, Configuration::Instance().applicationNameForDialogs);
    } catch (const engine::FormatException& e) {
        // The template is data and may be malformed; the label then keeps the text it had.
        Logger::LogError("The application name's template '" + template_ + "' is not a format: " + e.what(),
                         LoggerGroups::UNGROUPED);
        return;
    }
    // Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined
    // for negative values other than EOF.
    if (toUpper)
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    label->SetText(std::move(text));
}

// ----- LabelCopy -----

void LabelCopy::Reflect(engine::Fields& f) {
    UILabel::Reflect(f);
    f.Ref("target", target);
}

void LabelCopy::Update() {
    // The comparison spares the label from setting the same text again on each frame.
    if (engine::UILabel* t = target.Get(); t && t->text() != text()) SetText(t->text());
}

// ----- VisibleChecker -----

void VisibleChecker::Reflect(engine::Fields& f) {
    f.Value("maxX", maxX);
    f.Value("minX", minX);
    f.Ref("child", child);
}

void VisibleChecker::SetActive(bool value) {
    // Check runs on each frame, but the child is touched only when the answer changes.
    if (value == isActive) return;
    isActive = value;
    if (engine::GameObject* c = child.Get()) c->SetActive(value);
}

void VisibleChecker::Start() {
    SetActive(true);
    Check();
}

void VisibleChecker::Update() {
    Check();
}

void VisibleChecker::Check() {
    float x = gameObject().position().x;
    // Compares the world position, with both limits included: between -2 and 2, an object at 2 is
    // shown and one at 2.1 is hidden.
    SetActive(minX <= x && x <= maxX);
}

// ----- WidgetVisibleChecker -----

void WidgetVisibleChecker::Reflect(engine::Fields& f) {
    f.Ref("child", child);
}

void WidgetVisibleChecker::Awake() {
    widget = GetComponent<engine::UIWidget>();
}

void WidgetVisibleChecker::FixedUpdate() {
    engine::GameObject* c = child.Get();
    engine::UIWidget* w = widget.Get();
    // Polled on the physics step, so the child can follow a change in the widget's visibility
    // slightly late.
    if (c && w) c->SetActive(w->isVisible());
}

// ----- SynchronizeObjectEnabled -----

void SynchronizeObjectEnabled::Reflect(engine::Fields& f) {
    f.Refs("targetObjects", targetObjects);
}

void SynchronizeObjectEnabled::OnEnable() {
    // The targets' earlier states are not remembered: one that was off before is switched on with
    // this component.
    for (auto& ref : targetObjects)
        if (engine::GameObject* o = ref.Get()) o->SetActive(true);
}

void SynchronizeObjectEnabled::OnDisable() {
    for (auto& ref : targetObjects)
        if (engine::GameObject* o = ref.Get()) o->SetActive(false);
}
