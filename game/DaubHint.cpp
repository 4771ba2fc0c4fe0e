/*
 * Pulses bright copies laid over labels and buttons. The animator begins the tween on the first
 * Animate call and hands it each target; every update turns the tween's factor into one value,
 * which SetValue spreads over the alpha and scale of the listed copies. A copy that joins late
 * takes the current value first, so it pulses in step with the others. Button copies are cached
 * for reuse, while label copies are built anew after each Clear.
 */
#include "game/DaubHint.h"

#include <algorithm>
#include <exception>

#include "analytics/Analytic.h"
#include "core/Logger.h"
#include "engine/runtime/Format.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"

// ----- DaubHintTween -----

DaubHintTween* DaubHintTween::Begin(engine::GameObject* object, float duration, float alpha, float scale) {
    auto* tween = engine::UITweener::Begin<DaubHintTween>(object, duration);
    if (!tween) return nullptr;
    tween->targetAlpha = alpha;
    tween->targetScale = scale;
    tween->from = 1;
    tween->to = 0;
    // Must follow the two target assignments, because Clear calls SetValue(1), which uses them to
    // set the final look of copies still listed from an earlier run.
    tween->Clear();
    if (duration <= 0) {
        tween->Sample(1, true);
        tween->SetEnabled(false);
    }
    return tween;
}

void DaubHintTween::OnUpdate(float factor, bool) {
    // The clamp keeps an overshooting factor inside the range. With from 1 and to 0, a factor of
    // 0.25 gives 0.75.
    SetValue(from + std::clamp(factor, 0.0f, 1.0f) * (to - from));
}

void DaubHintTween::ApplyTo(ButtonInfo& info, float alpha, float scale) {
    if (auto* sprite = info.sprite.Get()) sprite->SetAlpha(alpha);
    if (auto* placement = info.placement.Get()) placement->SetLocalScale({scale, scale, scale});
}

void DaubHintTween::SetValue(float value) {
    currentValue = value;
    // Value 1 means targetAlpha at normal size, and value 0 means full alpha at targetScale. With
    // the animator's targets of 0 and 1.1, a value of 0.25 gives alpha 0.75 and scale 1.075.
    const float c = std::clamp(value, 0.0f, 1.0f);
    const float alpha = 1 + (targetAlpha - 1) * c;
    const float scale = targetScale + (1 - targetScale) * c;
    for (auto& ref : labels)
        if (auto* label = ref.Get()) label->SetAlpha(alpha);
    for (auto& info : buttons) ApplyTo(info, alpha, scale);
}

void DaubHintTween::Clear() {
    // Has to come before the lists are emptied: it puts the copies at targetAlpha and normal
    // scale, and once unlisted they get no more updates. With a target alpha of 0 they end up
    // invisible.
    SetValue(1);
    labels.clear();
    labelsByOriginalLabels.clear();
    buttons.clear();
}

engine::UILabel* DaubHintTween::OverlayOf(engine::UILabel* label) const {
    auto it = labelsByOriginalLabels.find(label);
    return it == labelsByOriginalLabels.end() ? nullptr : it->second.Get();
}

void DaubHintTween::AddLabel(engine::UILabel* label) {
    // A label that already has a copy is skipped, so repeated hints for one cell don't stack
    // overlays.
    if (!label || labelsByOriginalLabels.count(label)) return;
    // A bright copy of the label laid over it, as a child so it follows the cell.
    engine::GameObject* object = engine::GameObject::Create(label->gameObject().name() + " Hint", &label->gameObject());
    object->SetLayer(label->gameObject().layer());
    auto* copy = object->AddComponent<engine::UILabel>();
    copy->SetOverflowMethod(label->overflowMethod());
    copy->SetAlignment(label->alignment());
    copy->SetPivot(label->pivot());
    copy->SetDimensions(label->width(), label->height());
    copy->SetFontSize(label->fontSize());
    copy->SetBold(label->bold());
    copy->SetText(label->text());
    copy->SetDepth(label->depth() + 1);
    copy->SetColor({1, 1, 1, 1});
    copy->effectStyle = engine::UILabel::Effect::Outline;
    copy->effectColor = {0, 0, 0, 1};
    // A thin edge: a cell's digits are small, and a wider ring fills their counters and reads as a blot.
    copy->effectDistance = {HINT_OUTLINE_DISTANCE, HINT_OUTLINE_DISTANCE};
    // Same formula as in SetValue, so the new copy joins at the current point of the pulse instead
    // of flashing at full alpha until the next update.
    copy->SetAlpha(1 + (targetAlpha - 1) * std::clamp(currentValue, 0.0f, 1.0f));
    labels.emplace_back(copy);
    labelsByOriginalLabels[label] = copy;
}

void DaubHintTween::RemoveLabel(engine::UILabel* label) {
    auto it = labelsByOriginalLabels.find(label);
    if (it == labelsByOriginalLabels.end()) return;
    // Read before the erase, which invalidates the iterator.
    engine::UILabel* copy = it->second.Get();
    labelsByOriginalLabels.erase(it);
    // Also sweeps out references that have become empty, not just the one being removed.
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [copy](const engine::Ref<engine::UILabel>& ref) { return !ref || ref.Get() == copy; }),
                 labels.end());
    if (copy) engine::Destroy(&copy->gameObject());
}

// Has three outcomes that AddButton relies on: true when the copy is already pulsing, false with
// info set when a cached copy can be reused, and false with a null info when no copy has been made
// yet.
bool DaubHintTween::ContainsButton(engine::UIButton* button, ButtonInfo*& info) {
    info = nullptr;
    auto it = spritesByButtonsCache.find(button);
    if (it == spritesByButtonsCache.end()) return false;
    info = &it->second;
    for (const auto& shown : buttons)
        if (shown.sprite == it->second.sprite) return true;
    return false;
}

std::shared_ptr<const engine::UIAtlas> DaubHintTween::GetButtonsAtlas(engine::UISprite* sprite) {
    // The first atlas built serves later buttons too, whatever sprite they pass in.
    if (buttonsAtlas) return buttonsAtlas;
    try {
        std::shared_ptr<const engine::UIAtlas> source = sprite ? sprite->atlas() : nullptr;
        if (source && source->replacement) source = source->replacement;
        if (!source) throw std::runtime_error("the button's sprite has no atlas");
        // Atlas and material are both duplicated, so that switching to the additive shader leaves
        // the button's own drawing unchanged.
        auto copy = std::make_shared<engine::UIAtlas>(*source);
        // An atlas without a material of its own draws with the toolkit's plain one.
        auto material = source->spriteMaterial ? source->spriteMaterial->Clone() : std::make_shared<engine::Material>();
        const std::string sourceName = source->spriteMaterial ? source->spriteMaterial->name : source->path;
        material->shader = engine::Shader::Find("Unlit/Transparent Colored Additive");
        if (!material->shader) throw std::runtime_error("no additive shader");
        material->name = sourceName + " Additive";
        copy->spriteMaterial = std::move(material);
        copy->replacement = nullptr;
        buttonsAtlas = std::move(copy);
    } catch (...) {
        // A failure is reported but not passed on. buttonsAtlas stays null, AddButton then leaves
        // the button without a copy, and the next button tries again.
        const std::exception_ptr error = std::current_exception();
        Analytic::SendError("daub_hint_tween_error_atlas", error);
        Logger::LogError(engine::Format("Failed to create Additive atlas {0}", ExceptionText(error)),
                         LoggerGroups::UNGROUPED);
    }
    return buttonsAtlas;
}

void DaubHintTween::AddButton(engine::UIButton* button) {
    if (!button) return;
    ButtonInfo* info = nullptr;
    if (ContainsButton(button, info)) return;
    if (!info) {
        engine::GameObject* target = button->tweenTarget ? button->tweenTarget.Get() : &button->gameObject();
        auto* sprite = target ? target->GetComponent<engine::UISprite>() : nullptr;
        if (!sprite) return;
        std::shared_ptr<const engine::UIAtlas> atlas = GetButtonsAtlas(sprite);
        if (!atlas) return;
        engine::GameObject* object = engine::GameObject::Create(target->name() + " Hint", target);
        object->SetLayer(target->layer());
        auto* copy = object->AddComponent<engine::UISprite>();
        copy->SetAtlas(atlas);
        copy->SetSpriteName(sprite->spriteName());
        copy->SetType(sprite->type());
        copy->SetPivot(sprite->pivot());
        copy->SetDimensions(sprite->width(), sprite->height());
        copy->SetColor(sprite->color());
        copy->SetDepth(sprite->depth() + 1);
        // The pointer refers to the entry inside the map; std::map doesn't move its entries, so it
        // stays valid for the lines below.
        info = &(spritesByButtonsCache[button] = ButtonInfo{copy, target});
    }
    const float c = std::clamp(currentValue, 0.0f, 1.0f);
    // A cached copy still has the look Clear gave it, so it is brought to the current value before
    // it is listed.
    ApplyTo(*info, 1 + (targetAlpha - 1) * c, targetScale + (1 - targetScale) * c);
    buttons.push_back(*info);
}

// ----- DaubHintAnimator -----

void DaubHintAnimator::StartTween() {
    // Fades between alpha 0 and 1 while the button grows to 1.1 of its size, one second each way
    // because of the ping-pong style.
    tween = DaubHintTween::Begin(tweenObject.Get(), 1.0f, 0.0f, 1.1f);
    if (DaubHintTween* t = tween.Get()) {
        t->method = engine::UITweener::Method::EaseInOut;
        t->style = engine::UITweener::Style::PingPong;
    }
    // Set even when no tween was obtained; Animate then does nothing and makes no new attempt
    // until StopAnimations resets the flag.
    started = true;
}

void DaubHintAnimator::Animate(engine::UILabel* label) {
    if (!started) StartTween();
    if (DaubHintTween* t = tween.Get()) t->AddLabel(label);
}

void DaubHintAnimator::Animate(engine::UIButton* button) {
    if (!started) StartTween();
    if (DaubHintTween* t = tween.Get()) t->AddButton(button);
}

void DaubHintAnimator::StopAnimation(engine::UILabel* label) {
    if (DaubHintTween* t = tween.Get()) t->RemoveLabel(label);
}

void DaubHintAnimator::StopAnimations() {
    if (!started) return;
    if (DaubHintTween* t = tween.Get()) {
        t->Clear();
        t->SetEnabled(false);
    }
    started = false;
}
