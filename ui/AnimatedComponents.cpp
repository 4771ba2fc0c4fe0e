/*
 * Gives animation clips values to drive and methods to call, and passes both on to widgets,
 * panels, materials, labels, animators, skeletons and sound. The value components look up what
 * they need when enabled and then compare their fields with the target in Copy, so an unchanged
 * number costs no write. The message components register their method names in the constructor,
 * take one optional text and treat a missing text as an empty one. The last group keeps its own
 * state between frames: a random trigger loop, a pose sampler, a rotation and two skeleton
 * players, whose Start must run before their requests take effect.
 */
#include "ui/AnimatedComponents.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/FormatUtility.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "engine/animation/Animation.h"
#include "engine/audio/Sound.h"
#include "engine/runtime/Convert.h"
#include "engine/runtime/Format.h"
#include "engine/template/Fields.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UIWidget.h"

namespace {
// "Name_Part": the parts between "_", empty ones dropped.
std::vector<std::string> SplitParts(const std::string& text) {
    // Empty pieces vanish, so "Door__Open" and "_Door_Open_" both give {"Door", "Open"}, and an
    // empty text gives an empty list.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('_', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        // After the last piece this sets start to size + 1, which ends the loop. A text ending in
        // "_" gives one more round with start equal to size, where the empty piece is dropped.
        start = end + 1;
    }
    return parts;
}

// The result refers into the vector, so the vector must outlive it. A missing part throws, which
// takes the callers straight to their catch block instead of reading past the end.
const std::string& Part(const std::vector<std::string>& parts, std::size_t i) {
    if (i >= parts.size()) throw std::out_of_range("Index was outside the bounds of the array.");
    return parts[i];
}

// Sends the error to analytics under a fixed name and writes the same exception's text to the log
// after the message. The callers pass std::current_exception(), which holds the error only while
// their catch block runs.
void ReportFailure(const char* errorName, const std::string& message, std::exception_ptr error) {
    Analytic::SendError(errorName, error);
    Logger::LogError(message + ExceptionText(error), LoggerGroups::UNGROUPED);
}
}  // namespace

// ----- copied values -----

void AnimatedAlpha::Reflect(engine::Fields& f) { f.Value("alpha", alpha); }

// The lookup must come before the base OnEnable, because that copies at once and would find no
// target. The panel is searched for only when there is no widget, and a reference once found is
// kept for later enables.
void AnimatedAlpha::OnEnable() {
    if (!widget) widget = GetComponent<engine::UIWidget>();
    if (!widget && !panel) panel = GetComponent<engine::UIPanel>();
    AnimatedValueComponent::OnEnable();
}

void AnimatedAlpha::Copy() {
    // A widget takes the alpha even when a panel is known too; with neither, nothing is written.
    if (engine::UIWidget* w = widget.Get()) {
        if (w->alpha() != alpha) w->SetAlpha(alpha);
    } else if (engine::UIPanel* p = panel.Get(); p && p->alpha() != alpha) {
        p->SetAlpha(alpha);
    }
}

void AnimatedDepth::Reflect(engine::Fields& f) {
    f.Ref("panel", panel);
    f.Ref("widget", widget);
    f.Value("depth", depth);
}

// Panel and widget are independent here: when both are set, both get the same depth. There is no
// lookup on the object, so an unset reference is simply skipped.
void AnimatedDepth::Copy() {
    if (engine::UIPanel* p = panel.Get(); p && p->depth() != depth) p->SetDepth(depth);
    if (engine::UIWidget* w = widget.Get(); w && w->depth() != depth) w->SetDepth(depth);
}

void AnimatedFillSprite::Reflect(engine::Fields& f) {
    f.Value("fillAmount", fillAmount);
    f.Ref("sprite", sprite);
}

void AnimatedFillSprite::OnEnable() {
    // A sprite given through SetSprite or the reflected field wins over the one on the same
    // object.
    if (!sprite) sprite = GetComponent<engine::UISprite>();
    AnimatedValueComponent::OnEnable();
}

void AnimatedFillSprite::Copy() {
    if (engine::UISprite* s = sprite.Get(); s && s->fillAmount() != fillAmount) s->SetFillAmount(fillAmount);
}

void AnimatedFillTexture::Reflect(engine::Fields& f) {
    f.Value("fillAmount", fillAmount);
}

void AnimatedFillTexture::OnEnable() {
    // Looked up afresh at each enable, so a texture component exchanged while this one was
    // disabled is picked up.
    texture = GetComponent<engine::UITexture>();
    AnimatedValueComponent::OnEnable();
}

void AnimatedFillTexture::Copy() {
    if (engine::UITexture* t = texture.Get(); t && t->fillAmount() != fillAmount) t->SetFillAmount(fillAmount);
}

void AnimatedMaterialColor::Reflect(engine::Fields& f) {
    f.Value("color", color);
    f.Value("colorName", colorName);
    f.Asset("material", material);
}

// The material is held by shared pointer, so a colour written here is seen by everything else that
// holds the same material.
void AnimatedMaterialColor::Copy() {
    engine::Material* m = material.get();
    if (!m) return;
    if (colorName.empty()) {
        if (!(m->color == color)) m->color = color;
    } else if (!m->HasProperty(colorName) || !(m->GetColor(colorName) == color)) {
        m->SetColor(colorName, color);
    }
}

void AnimatedNumber::Reflect(engine::Fields& f) {
    f.Value("interpolation", interpolation);
    f.Ref("label", label);
    f.Value("value", value);
    f.Value("deviationPercentage", deviationPercentage);
    f.Enum("mode", mode, {"None", "MetricPrefix", "Format"});
    f.Value("format", format);
}

std::string AnimatedNumber::Text(std::int64_t number) const {
    switch (mode) {
        case Mode::None:
            return std::to_string(number);
        case Mode::MetricPrefix:
            return FormatUtility::FormatWithMetricPrefix(number);
        case Mode::Format:
            // The format field is just the part after the colon: "N0" becomes "{0:N0}".
            return engine::Format("{0:" + format + "}", number);
    }
    // Reached when mode holds a number outside the enum, which an enum class does not prevent.
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'mode')");
}

// Remembering the target keeps the next Copy from writing the same number again. The text does not
// hold against the animation: as soon as Copy works out a different number, it replaces this one.
void AnimatedNumber::SetText(std::int64_t target) {
    engine::UILabel* l = label.Get();
    if (!l) return;
    lastValue = target;
    l->SetText(Text(target));
}

void AnimatedNumber::Copy() {
    engine::UILabel* l = label.Get();
    if (!l) return;
    // The lowered start, in the runtime's wrapping 64-bit arithmetic, then to the nearest whole number.
    std::int64_t lowered = engine::UncheckedMultiply(value, deviationPercentage) / 100;
    auto start = engine::CastToInt64(static_cast<double>(engine::UncheckedSubtract(value, lowered)) + 0.5);
    std::int64_t current = MathUtility::Lerp(start, value, static_cast<double>(interpolation));
    // Compares numbers, not texts, so the formatting runs only when the number moves; a change of
    // mode or format alone does not redraw the label. lastValue starts at the lowest 64-bit
    // number, so a first result of 0 is still written.
    if (current == lastValue) return;
    lastValue = current;
    l->SetText(Text(current));
}

void AnimatedOffset::Reflect(engine::Fields& f) {
    f.Value("offsetX", offsetX);
    f.Value("offsetY", offsetY);
    f.Asset("material", material);
}

void AnimatedOffset::Copy() {
    engine::Vector2 offset{offsetX, offsetY};
    if (engine::Material* m = material.get(); m && !(m->mainTextureOffset == offset)) m->mainTextureOffset = offset;
}

void AnimatedPanel::Reflect(engine::Fields& f) {
    f.Value("sizeX", sizeX);
    f.Value("sizeY", sizeY);
    f.Value("centerX", centerX);
    f.Value("centerY", centerY);
}

void AnimatedPanel::Copy() {
    engine::UIPanel* p = GetComponent<engine::UIPanel>();
    // The clip region holds the centre in x and y and the size in z and w, hence the centre comes
    // first here although the fields list the size first.
    engine::Vector4 region{centerX, centerY, sizeX, sizeY};
    if (p && !(p->baseClipRegion() == region)) p->SetBaseClipRegion(region);
}

void AnimatedPanelClip::Reflect(engine::Fields& f) {
    f.Value("clipX", clipX);
}

void AnimatedPanelClip::Copy() {
    engine::UIPanel* p = GetComponent<engine::UIPanel>();
    if (!p) return;
    // Starts from the panel's current region and replaces the width alone, so the centre and
    // height set by others survive. This lets a width and a height component work on the same
    // panel.
    engine::Vector4 region = p->baseClipRegion();
    if (region.z != clipX) p->SetBaseClipRegion({region.x, region.y, clipX, region.w});
}

void AnimatedPanelClipY::Reflect(engine::Fields& f) {
    f.Value("clipY", clipY);
}

void AnimatedPanelClipY::Copy() {
    engine::UIPanel* p = GetComponent<engine::UIPanel>();
    if (!p) return;
    engine::Vector4 region = p->baseClipRegion();
    // The counterpart for the height: w is replaced, and the centre and width are passed back as
    // read.
    if (region.w != clipY) p->SetBaseClipRegion({region.x, region.y, region.z, clipY});
}

void AnimatedSizeVerdanePanel::Reflect(engine::Fields& f) {
    f.Value("initialSize", initialSize);
    f.Value("lerp", lerp);
}

void AnimatedSizeVerdanePanel::Awake() {
    panel = GetComponent<engine::UIPanel>();
    // Until Initialize names a target, both ends of the growth are equal and lerp has no visible
    // effect. Initialize must come after Awake, or this line discards the size it found.
    targetSize = initialSize;
}

void AnimatedSizeVerdanePanel::Initialize(engine::GameObject* target) {
    engine::UIButton* button = target ? target->GetComponent<engine::UIButton>() : nullptr;
    // Covers a null target as well as one without a button. The return comes before the move, so
    // the frame stays where it is.
    if (!button) {
        targetSize = initialSize;
        return;
    }
    gameObject().SetPosition(target->position());
    // The button may animate another object than its own; the frame should fit that one, so the
    // button's own object is used only when no tween target is set.
    engine::GameObject* tweenTarget = button->tweenTarget ? button->tweenTarget.Get() : &button->gameObject();
    engine::UISprite* sprite = tweenTarget->GetComponentInChildren<engine::UISprite>(true);
    targetSize = sprite ? engine::Vector2{static_cast<float>(sprite->width()), static_cast<float>(sprite->height())}
                        : initialSize;
    prevLerp = -1;  // the frame takes the new size on its next update
}

void AnimatedSizeVerdanePanel::Update() {
    if (lerp == prevLerp) return;
    prevLerp = lerp;
    // With an initial size of 100 x 100, a target of 300 x 200 and lerp 0.25, the frame is 150 x
    // 125. Clamping holds the frame between the two sizes when a clip's curve overshoots.
    float t = std::clamp(lerp, 0.0f, 1.0f);
    engine::Vector2 size = initialSize + (targetSize - initialSize) * t;
    // The region stays centred on the panel's own origin, because Initialize places the frame by
    // moving the object.
    if (engine::UIPanel* p = panel.Get()) p->SetBaseClipRegion({0, 0, size.x, size.y});
}

void AnimatedSortingOrder::Reflect(engine::Fields& f) {
    f.Ref("panel", panel);
    f.Value("sortingOrder", sortingOrder);
}

void AnimatedSortingOrder::Copy() {
    if (engine::UIPanel* p = panel.Get(); p && p->sortingOrder() != sortingOrder) p->SetSortingOrder(sortingOrder);
}

void AnimatedTextureScale::Reflect(engine::Fields& f) {
    f.Value("offsetX", offsetX);
    f.Value("offsetY", offsetY);
    f.Asset("material", material);
}

void AnimatedTextureScale::Copy() {
    engine::Vector2 scale{offsetX, offsetY};
    if (engine::Material* m = material.get(); m && !(m->mainTextureScale == scale)) m->mainTextureScale = scale;
}

// ----- methods the clips call -----

void AnimatedTrigger::AnimatorWithName::Reflect(engine::Fields& f) {
    f.Ref("Animator", Animator);
    f.Value("Name", Name);
}

AnimatedTrigger::AnimatedTrigger() {
    // A clip event without text arrives as an empty string, which has no parts and so ends as a
    // reported error rather than a crash.
    RegisterMessage("SetTrigger", [this](const std::optional<std::string>& text) { SetTrigger(text.value_or("")); });
}

void AnimatedTrigger::Reflect(engine::Fields& f) {
    f.Records("animators", animators);
}

// "Door_Open" sets the trigger Open on the entry named Door. Further parts are ignored, so
// "Door_Open_Fast" also sets Open; neither an entry's name nor a trigger used here can contain
// "_".
void AnimatedTrigger::SetTrigger(const std::string& animatorAndTrigger) {
    try {
        auto parts = SplitParts(animatorAndTrigger);
        const std::string& name = Part(parts, 0);
        const std::string& triggerName = Part(parts, 1);
        for (auto& entry : animators)
            if (entry.Name == name) {
                // The first entry of that name ends the search even if its animator is gone, so a
                // second entry with the same name is not reached. A name that matches no entry
                // passes without a report.
                if (engine::Animator* a = entry.Animator.Get()) a->SetTrigger(triggerName);
                return;
            }
    } catch (...) {
        ReportFailure("error_animated_trigger", "Failed to set Trigger from Animation ", std::current_exception());
    }
}

void MultiSpineAnimation::AnimatorWithName::Reflect(engine::Fields& f) {
    f.Ref("Animator", Animator);
    f.Value("Name", Name);
}

MultiSpineAnimation::MultiSpineAnimation() {
    RegisterMessage("PlaySpineAnimation",
                    [this](const std::optional<std::string>& text) { PlaySpineAnimation(text.value_or("")); });
}

void MultiSpineAnimation::Reflect(engine::Fields& f) {
    f.Records("animators", animators);
}

// Splits and searches as AnimatedTrigger::SetTrigger does, with the same limits on "_" and on
// duplicate names. Whatever SetAnimation throws is caught and reported here too.
void MultiSpineAnimation::PlaySpineAnimation(const std::string& animatorAndTrigger) {
    try {
        auto parts = SplitParts(animatorAndTrigger);
        const std::string& name = Part(parts, 0);
        const std::string& animation = Part(parts, 1);
        for (auto& entry : animators)
            if (entry.Name == name) {
                // Track 0 without looping: the new animation takes the place of the one playing on
                // that track.
                if (engine::SkeletonGraphic* s = entry.Animator.Get()) s->AnimationState().SetAnimation(0, animation, false);
                return;
            }
    } catch (...) {
        ReportFailure("error_multi_spine_animation", "Failed to Play Spine Animation ", std::current_exception());
    }
}

AudioAnimation::AudioAnimation() {
    // The helper is local to the constructor, so the handlers capture it by value; a reference
    // would dangle once the constructor returns.
    auto text = [](const std::optional<std::string>& t) { return t.value_or(""); };
    RegisterMessage("PlayAudio", [this, text](const std::optional<std::string>& t) { PlayAudio(text(t)); });
    RegisterMessage("PlayVoice", [this, text](const std::optional<std::string>& t) { PlayVoice(text(t)); });
    RegisterMessage("ChangePlaylist", [this, text](const std::optional<std::string>& t) { ChangePlaylist(text(t)); });
    RegisterMessage("StopSound", [this, text](const std::optional<std::string>& t) { StopSound(text(t)); });
}

void AudioAnimation::Reflect(engine::Fields& f) {
    f.Ref("visibilityWidget", visibilityWidget);
}

bool AudioAnimation::CanPlaySound() const {
    engine::UIWidget* w = visibilityWidget.Get();
    // No widget set means no restriction. A reference that is set but yields no widget counts as
    // hidden and keeps the sounds silent.
    return !visibilityWidget || (w && w->isVisible());
}

void AudioAnimation::PlayAudio(const std::string& soundGroup) {
    if (CanPlaySound()) AudioManager::PlaySound(soundGroup, 1);
}

void AudioAnimation::PlayVoice(const std::string& soundGroup) {
    if (CanPlaySound()) AudioManager::PlayVoice(soundGroup);
}

void AudioAnimation::ChangePlaylist(const std::string& playlist) {
    AudioManager::ChangePlaylist(playlist);
}

// Stopping does not ask CanPlaySound, so a sound begun while the widget was visible can still be
// ended after it is hidden.
void AudioAnimation::StopSound(const std::string& soundGroup) {
    engine::SoundSystem::Get().StopAllOfSound(soundGroup);
}

LabelTextAnimation::LabelTextAnimation() {
    // An event without text clears the label.
    RegisterMessage("SetText", [this](const std::optional<std::string>& t) { SetText(t.value_or("")); });
}

void LabelTextAnimation::Reflect(engine::Fields& f) {
    f.Ref("label", label);
}

void LabelTextAnimation::SetText(const std::string& text) {
    if (engine::UILabel* l = label.Get()) l->SetText(text);
}

Brastel::UI::AnimationObserver::AnimationObserver() {
    RegisterMessage("OnAppearAnimationFinished", [this](const std::optional<std::string>&) { OnAppearAnimationFinished(); });
    RegisterMessage("OnDisappearAnimationFinished",
                    [this](const std::optional<std::string>&) { OnDisappearAnimationFinished(); });
}

// ----- own timing -----

void AnimationController::Reflect(engine::Fields& f) {
    f.Value("triggerName", triggerName);
    f.Value("minStartDelay", minStartDelay);
    f.Value("maxStartDelay", maxStartDelay);
    f.Value("minDelay", minDelay);
    f.Value("maxDelay", maxDelay);
}

void AnimationController::Start() {
    // The name is hashed once, so changing triggerName after the start has no effect on the loop.
    trigger = engine::Animator::StringToHash(triggerName);
    animator = GetComponent<engine::Animator>();
    StartLoop();
    wasStarted = true;
}

void AnimationController::OnEnable() {
    // An enable that comes before Start must not start the loop, since the trigger hash and the
    // animator are not there yet; Start does it then. Later enables restart it here.
    if (wasStarted) StartLoop();
}

void AnimationController::StartLoop() {
    // One loop at a time: a component switched off and on again (its object staying active) would
    // otherwise run two.
    if (loop) StopCoroutine(loop);
    // An inactive object gets an empty handle, and the next enable tries again.
    loop = gameObject().activeInHierarchy() ? StartCoroutine(Loop()) : engine::RoutineHandle{};
}

// With start delays 1 to 3 and delays 5 to 10, the first trigger comes after 1 to 3 seconds and
// the next ones 5 to 10 seconds apart. A restart through StartLoop begins with the start delay
// again. The animator is fetched anew in each round, so a missing one skips the trigger but does
// not end the loop.
engine::Routine AnimationController::Loop() {
    co_await engine::WaitForSeconds{MathUtility::GetRandom(minStartDelay, maxStartDelay)};
    for (;;) {
        if (engine::Animator* a = animator.Get()) a->SetTrigger(trigger);
        co_await engine::WaitForSeconds{MathUtility::GetRandom(minDelay, maxDelay)};
    }
}

void ThumbAnimation::Reflect(engine::Fields& f) {
    f.Ref("progressBar", progressBar);
}

void ThumbAnimation::Start() {
    engine::Animation* a = GetComponent<engine::Animation>();
    animation = a;
    clip = a ? a->clip : nullptr;
    length = clip ? clip->length : 0;
    // Sets the pose for the bar's present value, since the handler below runs only on later
    // changes. It must follow the lines that set clip and length, which Show reads.
    Show();
    if (engine::UIProgressBar* bar = progressBar.Get()) engine::EventDelegate::Set(bar->onChange, [this] { Show(); });
}

void ThumbAnimation::Show() {
    engine::UIProgressBar* bar = progressBar.Get();
    if (!bar || !clip || !animation) return;
    // The bar's value is taken as a fraction of the clip: 0.25 on a clip of 2 seconds shows the
    // pose at 0.5 seconds.
    clip->SampleAnimation(gameObject(), bar->value() * length);
}

void RotationAnimation::Reflect(engine::Fields& f) {
    f.Ref("objectToRotate", objectToRotate);
    f.Value("rotationSpeed", rotationSpeed);
}

void RotationAnimation::Update() {
    // At the default speed of -60, half a second adds -30 degrees. The angle goes on adding up
    // while there is no object to turn, so one set later starts at the current angle.
    rotation += rotationSpeed * GetWorld().unscaledDeltaTime();
    engine::GameObject* o = objectToRotate.Get();
    if (!o) return;
    float parent = o->parent() ? o->parent()->rotationZ() : 0;
    // Taking off the parent's angle makes the object turn independently of it: for a rotation of
    // -90 under a parent at 30, the local angle is -120.
    o->SetLocalRotationZ(rotation - parent);
}

SpineAnimation::SpineAnimation() {
    RegisterMessage("PlaySpineAnimation",
                    [this](const std::optional<std::string>& t) { PlaySpineAnimation(t.value_or("")); });
    RegisterMessage("PlaySpineAnimationLoop",
                    [this](const std::optional<std::string>& t) { PlaySpineAnimationLoop(t.value_or("")); });
}

void SpineAnimation::Reflect(engine::Fields& f) {
    f.Ref("skeletonGraphic", skeletonGraphic);
    f.Value("idleAnimationName", idleAnimationName);
}

void SpineAnimation::Start() {
    engine::SkeletonGraphic* skeleton = skeletonGraphic.Get();
    // Without a skeleton, started stays false and later requests are merely stored.
    if (!skeleton) return;
    engine::GameObject& o = skeleton->gameObject();
    if (!o.activeSelf()) {
        // Switching it on once sets its animation state up.
        o.SetActive(true);
        o.SetActive(false);
    }
    complete = skeleton->AnimationState().Complete.Add([this](engine::TrackEntry& e) { OnComplete(e); });
    // Must be set before the waiting request is played, because the play methods would otherwise
    // store it again.
    started = true;
    if (neededAnimation) {
        // The name is copied out first, as reset destroys the stored string. When a one-shot and a
        // loop are both waiting, the one-shot is played.
        std::string name = *neededAnimation;
        neededAnimation.reset();
        PlaySpineAnimation(name);
    } else if (neededLoopAnimation) {
        std::string name = *neededLoopAnimation;
        neededLoopAnimation.reset();
        PlaySpineAnimationLoop(name);
    }
}

void SpineAnimation::PlaySpineAnimation(const std::string& name) {
    engine::SkeletonGraphic* skeleton = skeletonGraphic.Get();
    if (!started || !skeleton) {
        // There is one slot for each kind of request, so a later name replaces an earlier one that
        // is still waiting.
        neededAnimation = name;
        return;
    }
    skeleton->AnimationState().SetAnimation(0, name, false);
}

void SpineAnimation::PlaySpineAnimationLoop(const std::string& name) {
    engine::SkeletonGraphic* skeleton = skeletonGraphic.Get();
    if (!started || !skeleton) {
        neededLoopAnimation = name;
        return;
    }
    skeleton->AnimationState().SetAnimation(0, name, true);
}

void SpineAnimation::OnComplete(engine::TrackEntry& entry) {
    // The idle animation loops and completes too; without the name check it would be restarted at
    // the end of each pass. An empty idle name turns the return to idle off.
    if (idleAnimationName.empty() || entry.animationName == idleAnimationName) return;
    if (engine::SkeletonGraphic* skeleton = skeletonGraphic.Get())
        skeleton->AnimationState().SetAnimation(0, idleAnimationName, true);
}

void SpineAnimationByIndex::Reflect(engine::Fields& f) {
    f.Ref("skeletonGraphic", skeletonGraphic);
    f.Value("animationNames", animationNames);
    f.Value("loop", loop);
    f.Value("animationIndex", animationIndex);
}

void SpineAnimationByIndex::Start() {
    // Played directly because LateUpdate reacts to changes only: a starting index of 0 equals the
    // initial lastAnimationIndex and would not be noticed there.
    Play(animationIndex);
    lastAnimationIndex = animationIndex;
}

void SpineAnimationByIndex::LateUpdate() {
    if (animationIndex == lastAnimationIndex) return;
    Play(animationIndex);
    // Stored even when Play found nothing to play, so a bad index is not tried again each frame.
    lastAnimationIndex = animationIndex;
}

void SpineAnimationByIndex::Play(int index) {
    engine::SkeletonGraphic* skeleton = skeletonGraphic.Get();
    if (!skeleton) return;
    if (index < 0 || index >= static_cast<int>(animationNames.size())) {
        // A clip's index beyond the list plays nothing; said once per index.
        if (reportedIndex != index)
            Logger::LogError("No animation name at index " + std::to_string(index) + " on '" + gameObject().Path() + "'",
                             LoggerGroups::UNGROUPED);
        // Only the latest bad index is kept: the sequence 7, 1, 7 logs once, since a valid index
        // leaves it alone. Being optional, it starts empty, so no index, not even a negative one,
        // counts as already reported.
        reportedIndex = index;
        return;
    }
    skeleton->AnimationState().SetAnimation(0, animationNames[static_cast<std::size_t>(index)], loop);
}
