/*
 * Plays animation clips and particles by the real-time clock, so they keep their pace whatever the
 * game's time scale, and adds two tweens, a parallax effect and a render queue setter. Both ways
 * of playing a clip in real time end in one routine, which takes over the clip's state and
 * advances it each frame. The component lends that routine its playing flag and progress, so
 * stopping must end the coroutines and clear the flag as well. The tweens, parallax and render
 * queue parts work independently of it.
 */
#include "ui/RealtimePlayback.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/template/Fields.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UIScrollView.h"

namespace {

// Only these two modes start over at the clip's length; the others end there.
bool Loops(const engine::AnimationState& state) {
    return state.wrapMode == engine::WrapMode::Loop || state.wrapMode == engine::WrapMode::PingPong;
}

// The real-time playback of one clip. playing and progress, when given, belong to the routine's host
// and live as long as the routine.
engine::Routine PlayClipInRealTime(engine::Ref<engine::Animation> animation, std::string clipName, bool withEvents,
                                   bool* playing, float* progress) {
    bool ownPlaying = false;
    float ownProgress = 0;
    if (!playing) playing = &ownPlaying;
    if (!progress) progress = &ownProgress;
    engine::Animation* clips = animation.Get();
    if (!clips) co_return;
    // A copy, because sent events are erased from it while the clip's own list must stay whole. It
    // stays empty when events are not wanted.
    std::vector<engine::AnimationEventData> pending;
    if (engine::AnimationState* state = clips->GetState(clipName); state && state->clip && withEvents)
        pending = state->clip->events;
    *playing = true;
    *progress = 0;
    clips->Play(clipName);
    engine::AnimationState* state = clips->GetState(clipName);
    if (!state || !state->enabled) {
        // No such clip, or one the playback settings finished at once (events included).
        *playing = false;
        co_return;
    }
    // The clip component leaves the clip's time and events to this routine.
    state->driven = true;
    // The clock is kept as a double and only the frame's difference becomes a float, so small
    // steps are not lost after a long run time.
    double last = engine::Time::realtimeSinceStartup();
    for (;;) {
        co_await engine::EndOfFrame{};
        // Component and state are looked up again after each wait, as either may have gone
        // meanwhile.
        clips = animation.Get();
        state = clips ? clips->GetState(clipName) : nullptr;
        if (!*playing || !state || !clips) break;
        double now = engine::Time::realtimeSinceStartup();
        *progress += static_cast<float>(now - last);
        last = now;
        float length = state->length();
        // Half a second into a 2-second clip gives 0.25. A clip without length goes straight to
        // its end, which avoids a division by zero, and the length check below then holds in the
        // same frame.
        state->SetNormalizedTime(length > 0 ? *progress / length : 1);
        clips->Sample();
        // Due events, in the clip's order, each once per play.
        for (std::size_t i = 0; i < pending.size();) {
            // At progress 0.5, events at 0.2 and 0.5 are due and one at 0.8 waits. The index
            // advances only here, because an erase moves the next event into the current place.
            if (pending[i].time > *progress) {
                ++i;
                continue;
            }
            // Taken off the list before the message goes out, so it cannot be sent twice.
            engine::AnimationEventData event = std::move(pending[i]);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            clips->gameObject().SendMessage(event.functionName, event.stringParameter, false);
            // A receiver may destroy the animation, which would leave clips and state dangling.
            if (!animation.IsAlive()) co_return;
        }
        if (*progress >= length) {
            // The overshoot is dropped: a 1-second clip at progress 1.03 restarts at 0, not at
            // 0.03.
            if (Loops(*state)) {
                *progress = 0;
            } else {
                *playing = false;
                // The last pose was sampled above; now the state is switched off and handed back
                // to the clip component.
                state->enabled = false;
                state->driven = false;
                break;
            }
        }
    }
}

}  // namespace

// ----- clips -----

engine::Animation* IgnoreTimeScaleAnimation::Clips() const {
    // Found on first use, and searched for again whenever the stored reference has become empty.
    if (!animation) animation = GetComponent<engine::Animation>();
    return animation.Get();
}

// Without igoreTimeScale the clip component plays the clip itself. The real-time way needs a
// coroutine, so on an inactive object the call does nothing.
void IgnoreTimeScaleAnimation::Play(const std::string& clipName, bool igoreTimeScale) {
    if (!igoreTimeScale) {
        if (engine::Animation* clips = Clips()) clips->Play(clipName);
        return;
    }
    if (gameObject().activeInHierarchy()) StartCoroutine(PlayAnimationIgnoreTimeScale(clipName));
}

// The routine writes to this component's playing and progressTime, so it must not outlive the
// component. Without an animation component it ends before its first wait.
engine::Routine IgnoreTimeScaleAnimation::PlayAnimationIgnoreTimeScale(std::string clipName) {
    return PlayClipInRealTime(engine::Ref<engine::Animation>(Clips()), std::move(clipName), true, &playing,
                              &progressTime);
}

// Asks the clip component, since the shared flag does not tell which clip is playing.
bool IgnoreTimeScaleAnimation::IsPlaying(const std::string& animationClipName) const {
    engine::Animation* clips = Clips();
    return clips && clips->IsPlaying(animationClipName);
}

std::shared_ptr<const engine::AnimationClip> IgnoreTimeScaleAnimation::GetAnimationClip(
    const std::string& clipName) const {
    engine::Animation* clips = Clips();
    return clips ? clips->GetClip(clipName) : nullptr;
}

// A stopped coroutine never reaches the code that clears playing, so the flag is reset here.
void IgnoreTimeScaleAnimation::Stop() {
    StopAllCoroutines();
    playing = false;
    if (engine::Animation* clips = Clips()) clips->Stop();
}

// Ends the real-time routines as Stop does, but leaves the clip component alone.
void IgnoreTimeScaleAnimation::OnDisable() {
    StopAllCoroutines();
    playing = false;
}

// Sends no clip events and shares no flag, so a caller ends it early by stopping the returned
// routine.
engine::Routine AnimationExtention::PlayIgnoreTimeScale(engine::Animation& animation, std::string clipName) {
    return PlayClipInRealTime(engine::Ref<engine::Animation>(&animation), std::move(clipName), false, nullptr,
                              nullptr);
}

// ----- particles -----

void IgnoreTimeScaleParticleSystem::Reflect(engine::Fields& f) {
    f.Value("withChildren", withChildren);
}

engine::ParticleSystem* IgnoreTimeScaleParticleSystem::System() {
    if (!particles) particles = GetComponent<engine::ParticleSystem>();
    return particles.Get();
}

void IgnoreTimeScaleParticleSystem::Play() {
    engine::ParticleSystem* system = System();
    if (system && gameObject().activeInHierarchy())
        StartCoroutine(ParticleSystemExtention::PlayIgnoreTimeScale(*system, withChildren));
}

// Starts the effect at each enabling. OnDisable stops the earlier routine, so switching off and on
// does not run two at once.
void IgnoreTimeScaleParticleSystem::OnEnable() {
    if (System()) Play();
}

void IgnoreTimeScaleParticleSystem::OnDisable() {
    StopAllCoroutines();
}

// Advances the system by the real time passed since the last frame until its duration is over,
// then stops it and clears its particles. The reference is used only before the first wait; after
// that the Ref shows whether the system still exists.
engine::Routine ParticleSystemExtention::PlayIgnoreTimeScale(engine::ParticleSystem& particleSystem,
                                                             bool withChildren) {
    engine::Ref<engine::ParticleSystem> system(&particleSystem);
    bool playing = true;
    float progress = 0;
    double last = engine::Time::realtimeSinceStartup();
    float duration = particleSystem.duration;
    constexpr float speed = 1;
    while (playing) {
        co_await engine::EndOfFrame{};
        engine::ParticleSystem* p = system.Get();
        if (!p) co_return;
        double now = engine::Time::realtimeSinceStartup();
        auto elapsed = static_cast<float>(now - last);
        last = now;
        p->Simulate(elapsed * speed, withChildren, false);
        progress += elapsed;
        if (progress >= duration) {
            // Read at the end of each round, so turning loop off lets the current round finish
            // first.
            if (p->loop)
                progress = 0;
            else
                playing = false;
        }
    }
    if (engine::ParticleSystem* p = system.Get()) {
        p->Stop(withChildren);
        p->Clear(withChildren);
    }
}

// ----- tweens -----

void TweenRotationZ::Reflect(engine::Fields& f) {
    UITweener::Reflect(f);
    f.Value("from", from);
    f.Value("to", to);
}

void TweenRotationZ::OnUpdate(float factor, bool) {
    // Clamping keeps an overshooting factor from turning past the target: from 0 to 90, a factor
    // of 0.5 gives 45 and 1.2 gives 90.
    gameObject().SetLocalRotationZ(from + std::clamp(factor, 0.0f, 1.0f) * (to - from));
}

TweenRotationZ* TweenRotationZ::Begin(engine::GameObject* object, float duration, float rot) {
    auto* tween = UITweener::Begin<TweenRotationZ>(object, duration);
    if (!tween) return nullptr;
    // fmod keeps the sign, so negative angles are lifted by a full turn: -90 becomes 270 and 450
    // becomes 90. The target angle is taken as given, so a tween from -90 to 0 runs from 270 down
    // to 0.
    float angle = std::fmod(object->localRotationZ(), 360.0f);
    if (angle < 0) angle += 360.0f;
    tween->from = angle;
    tween->to = rot;
    // With no duration the end state is applied at once and the tween is switched off.
    if (duration <= 0) {
        tween->Sample(1, true);
        tween->SetEnabled(false);
    }
    return tween;
}

void TweenTransformPosition::Reflect(engine::Fields& f) {
    UITweener::Reflect(f);
    f.Ref("from", from);
    f.Ref("to", to);
    f.Value("parentWhenFinished", parentWhenFinished);
}

void TweenTransformPosition::OnUpdate(float factor, bool isFinished) {
    engine::GameObject* target = to.Get();
    if (!target) return;
    engine::GameObject& self = gameObject();
    // The start is taken at the first update and then kept. Reading it each time would measure
    // from a position the tween has already moved.
    if (!kept) {
        kept = true;
        startPosition = self.position();
    }
    // Both ends are read at each update, so the tween follows objects that move. Between x 0 and x
    // 10, a factor of 0.25 gives 2.5; the factor is not clamped, so 1.1 would give 11.
    engine::Vector3 start = from ? from->position() : startPosition;
    engine::Vector3 end = target->position();
    self.SetPosition(start * (1 - factor) + end * factor);
    if (isFinished && parentWhenFinished) self.SetParent(target, true);
}

TweenTransformPosition* TweenTransformPosition::Begin(engine::GameObject* object, float duration,
                                                      engine::GameObject* to) {
    return Begin(object, duration, nullptr, to);
}

TweenTransformPosition* TweenTransformPosition::Begin(engine::GameObject* object, float duration,
                                                      engine::GameObject* from, engine::GameObject* to) {
    auto* tween = UITweener::Begin<TweenTransformPosition>(object, duration);
    if (!tween) return nullptr;
    tween->from = from;
    tween->to = to;
    // A tween that has run before still has this set; clearing it makes the next update take the
    // object's present position.
    tween->kept = false;
    if (duration <= 0) {
        tween->Sample(1, true);
        tween->SetEnabled(false);
    }
    return tween;
}

// ----- parallax -----

void ParallaxLayer::Reflect(engine::Fields& f) {
    f.Ref("transform", transform);
    f.Value("factor", factor);
    f.Value("minLocalPositionX", minLocalPositionX);
    f.Value("maxLocalPositionX", maxLocalPositionX);
}

void UIParallax::Reflect(engine::Fields& f) {
    f.Ref("scrollView", scrollView);
    f.Records("layers", layers);
}

void UIParallax::SetScrollView(engine::UIScrollView* scroll) {
    scrollView = scroll;
}

void UIParallax::Update() {
    engine::UIScrollView* sv = scrollView.Get();
    if (!sv) return;
    engine::Vector3 m = sv->currentMomentum();
    // Compares the squared length, so a momentum shorter than 0.00001 counts as standing still and
    // the layers are left alone.
    if (m.x * m.x + m.y * m.y + m.z * m.z < 1e-10f) return;
    for (ParallaxLayer& layer : layers) {
        engine::GameObject* o = layer.transform.Get();
        if (!o) continue;
        engine::Vector3 p = o->localPosition();
        // Each frame adds to the layer's present position: at x 10, a momentum of 4 and a factor
        // of 0.5 lead to 12, or to 11 if that is the maximum. The minimum must not exceed the
        // maximum, as std::clamp requires.
        float x = std::clamp(m.x * layer.factor + p.x, layer.minLocalPositionX, layer.maxLocalPositionX);
        o->SetLocalPosition({x, p.y, p.z});
    }
}

// ----- render queue -----

void SetRenderQueue::Reflect(engine::Fields& f) {
    f.Value("renderQueue", renderQueue);
}

// On an object with a particle system its particle renderer takes precedence; without one, the
// general lookup decides.
engine::Renderer* SetRenderQueue::Target() const {
    if (GetComponent<engine::ParticleSystem>())
        if (auto* r = GetComponent<engine::ParticleSystemRenderer>()) return r;
    return GetComponent<engine::Renderer>();
}

// With sharedMaterial the queue changes for everything that uses the material. Otherwise the
// renderer gets its own clone and the shared material stays as it was. Without a renderer or
// material nothing happens.
void SetRenderQueue::Set(bool sharedMaterial) {
    engine::Renderer* renderer = Target();
    if (!renderer) return;
    std::shared_ptr<engine::Material> shared = renderer->sharedMaterial();
    if (!shared) return;
    if (sharedMaterial) {
        shared->renderQueue = renderQueue;
        return;
    }
    copy = shared->Clone();
    copy->renderQueue = renderQueue;
    renderer->SetSharedMaterial(copy);
}

void SetRenderQueue::OnDestroy() {
    copy.reset();
}
