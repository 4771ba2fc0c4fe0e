/*
 * Starts a named clip in real time and holds the calling routine, frame by frame, until it stops.
 */
#include "ui/IgnoreTimeScaleAnimation.h"

#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"

void IgnoreTimeScaleAnimation::Awake() {
    // An animation assigned by the template or a setter beforehand is kept.
    if (!cachedAnimation) cachedAnimation = gameObject().GetComponent<engine::Animation>();
}

engine::Routine IgnoreTimeScaleAnimation::PlayAnimationIgnoreTimeScale(std::string clipName) {
    engine::Ref<engine::Animation> animation = cachedAnimation;
    if (!animation || !animation->GetState(clipName)) co_return;
    // Set before Play, so that the clip runs on real time from its start.
    animation->updateInRealTime = true;
    animation->Play(clipName);
    while (animation && animation->IsPlaying(clipName)) co_await engine::NextFrame{};
}

void IgnoreTimeScaleAnimation::Reflect(engine::Fields& f) { f.Ref("cachedAnimation", cachedAnimation); }
