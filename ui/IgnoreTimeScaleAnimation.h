#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace engine {
class Animation;
class Fields;
}  // namespace engine

// Plays clips of an animation component in real time, so they move while the game's time is
// stopped (offer screens and other pausing popups).
class IgnoreTimeScaleAnimation : public engine::Component {
public:
    engine::Animation* CachedAnimation() const { return cachedAnimation.Get(); }
    void SetCachedAnimation(engine::Animation* animation) { cachedAnimation = animation; }

    // Ends when the clip has played (at once without the clip).
    engine::Routine PlayAnimationIgnoreTimeScale(std::string clipName);

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Ref<engine::Animation> cachedAnimation;
};
