#pragma once

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Tweens.h"

namespace engine {
class Animation;
class Fields;
class ParticleSystem;
class Renderer;
class UIScrollView;
struct AnimationClip;
struct Material;
}  // namespace engine

// Plays its object's clips in real time, so they keep moving while the game's time is frozen (a
// paused game behind an offer). Events fire once per play, in order, as the real time passes them.
class IgnoreTimeScaleAnimation : public engine::Component {
public:
    // Real time when igoreTimeScale, else the clip component plays the clip as it always does.
    void Play(const std::string& clipName, bool igoreTimeScale);
    // The real-time playback of a clip, to be run or awaited by the caller; it ends when the clip has
    // played (a looping clip runs until Stop).
    engine::Routine PlayAnimationIgnoreTimeScale(std::string clipName);
    bool IsPlaying(const std::string& animationClipName) const;
    std::shared_ptr<const engine::AnimationClip> GetAnimationClip(const std::string& clipName) const;
    void Stop();
    bool isPlaying() const { return playing; }
    float ProgressTime() const { return progressTime; }

protected:
    void OnDisable() override;

private:
    engine::Animation* Clips() const;
    mutable engine::Ref<engine::Animation> animation;
    bool playing = false;
    float progressTime = 0;
};

// The same real-time playback for any clip component, without events.
class AnimationExtention {
public:
    static engine::Routine PlayIgnoreTimeScale(engine::Animation& animation, std::string clipName);
};

// Plays its object's particle system in real time whenever it is enabled.
class IgnoreTimeScaleParticleSystem : public engine::Component {
public:
    bool withChildren = false;
    void Play();
    void Reflect(engine::Fields& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::ParticleSystem* System();
    engine::Ref<engine::ParticleSystem> particles;
};

class ParticleSystemExtention {
public:
    // Advances the system (and its children) by real time until its duration has passed (a looping
    // one until stopped); then stops and clears it.
    static engine::Routine PlayIgnoreTimeScale(engine::ParticleSystem& particleSystem, bool withChildren);
};

// Turns its object about z from its current angle to `to` (degrees).
class TweenRotationZ : public engine::UITweener {
public:
    float from = 0, to = 0;
    static TweenRotationZ* Begin(engine::GameObject* object, float duration, float rot);
    void Reflect(engine::Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// Moves its object (in world space) from `from`, or where it stood, to `to`, following `to` if it
// moves; optionally ends as a child of `to`.
class TweenTransformPosition : public engine::UITweener {
public:
    engine::Ref<engine::GameObject> from;
    engine::Ref<engine::GameObject> to;
    bool parentWhenFinished = false;
    static TweenTransformPosition* Begin(engine::GameObject* object, float duration, engine::GameObject* to);
    static TweenTransformPosition* Begin(engine::GameObject* object, float duration, engine::GameObject* from,
                                         engine::GameObject* to);
    void Reflect(engine::Fields& f);

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    bool kept = false;
    engine::Vector3 startPosition;
};

// One layer of a parallax: drifts with the scroll's momentum at its own rate, within bounds.
struct ParallaxLayer {
    engine::Ref<engine::GameObject> transform;
    float factor = 0;
    float minLocalPositionX = 0;
    float maxLocalPositionX = 0;
    void Reflect(engine::Fields& f);
};

class UIParallax : public engine::Component {
public:
    engine::Ref<engine::UIScrollView> scrollView;
    std::vector<ParallaxLayer> layers;
    void SetScrollView(engine::UIScrollView* scroll);
    void Reflect(engine::Fields& f);

protected:
    void Update() override;
};

// Gives its renderer (the particle system's, when there is one) its own draw order.
class SetRenderQueue : public engine::Component {
public:
    int renderQueue = 3000;
    // Shared: the material itself (every user follows); otherwise a copy of it for this renderer.
    void Set(bool sharedMaterial);
    void Reflect(engine::Fields& f);

protected:
    void Start() override { Set(false); }
    void OnDestroy() override;

private:
    engine::Renderer* Target() const;
    std::shared_ptr<engine::Material> copy;
};
