/*
 * Checks the tweens by stepping frames of known length and comparing positions, alpha, scale and
 * rotation with hand-computed values. Begin returns the tween component, whose options and
 * callbacks are set before the next Frame moves it.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/ui/Tweens.h"

namespace engine::testing {
namespace {

using Tweens = UITest;

TEST_F(Tweens, PositionMovesOverItsDurationInScaledTime) {
    GameObject* o = GameObject::Create("Mover", root);
    auto* t = TweenPosition::Begin(o, 1.0f, {100, 0, 0});
    int finished = 0;
    EventDelegate::Add(t->onFinished, [&] {
        ++finished;
        EXPECT_EQ(UITweener::current(), t);
    });
    Frame(0.25);
    EXPECT_NEAR(o->localPosition().x, 25, 1e-3);
    world.SetTimeScale(0);
    Frame(0.25);
    EXPECT_NEAR(o->localPosition().x, 25, 1e-3);  // frozen with the game's clock
    // At scale 2 a frame of 0.25 counts as 0.5 seconds, which adds 50 to the 25 already covered.
    world.SetTimeScale(2);
    Frame(0.25);
    EXPECT_NEAR(o->localPosition().x, 75, 1e-3);
    Frame(0.25);
    EXPECT_FLOAT_EQ(o->localPosition().x, 100);
    EXPECT_FALSE(t->enabled());
    // Further frames after the end show that onFinished is not called again.
    Frames(3);
    EXPECT_EQ(finished, 1);
}

TEST_F(Tweens, RealTimeTweensIgnoreTheTimeScale) {
    GameObject* o = GameObject::Create("Fader", root);
    auto* s = o->AddComponent<UISprite>();
    auto* t = TweenAlpha::Begin(o, 1.0f, 0.0f);
    t->ignoreTimeScale = true;
    world.SetTimeScale(0);
    Frame(0.5);
    EXPECT_NEAR(s->alpha(), 0.5f, 1e-3);
    Frame(0.5);
    EXPECT_FLOAT_EQ(s->alpha(), 0);
}

TEST_F(Tweens, ATweenBegunDuringAFrameStartsOnTheNextOne) {
    struct Starter : Component {
        void Update() override {
            // Without the done flag each Update would begin the tween again.
            if (!done) TweenScale::Begin(&gameObject(), 1.0f, {3, 3, 3});
            done = true;
        }
        bool done = false;
    };
    GameObject* o = GameObject::Create("Grower", root);
    o->AddComponent<Starter>();
    Frame(0.5);  // the component starts and begins the tween in Update: no time has passed for it yet
    EXPECT_FLOAT_EQ(o->localScale().x, 1);
    Frame(0.5);
    EXPECT_FLOAT_EQ(o->localScale().x, 2);
}

TEST_F(Tweens, PingPongDelayEasingAndCompleteAtOnce) {
    GameObject* o = GameObject::Create("Spinner", root);
    auto* t = TweenRotation::Begin(o, 1.0f, 90.0f);
    t->style = UITweener::Style::PingPong;
    t->delay = 0.5f;
    Frame(0.25);
    Frame(0.25);
    EXPECT_FLOAT_EQ(o->localRotationZ(), 0);  // still waiting
    // The first two frames used up the delay, so this one gives 0.75 * 90 = 67.5.
    Frame(0.75);
    EXPECT_NEAR(o->localRotationZ(), 67.5f, 1e-3);
    // Time reaches 1.25 of a 1 second run; the 0.25 beyond the end is walked back, giving 0.75
    // again with direction -1.
    Frame(0.5);  // turns back at the end
    EXPECT_NEAR(o->localRotationZ(), 67.5f, 1e-3);
    EXPECT_EQ(t->direction(), -1);
    EXPECT_TRUE(t->enabled());

    GameObject* p = GameObject::Create("Path", root);
    auto* path = TweenPath::Begin(p, 2.0f, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    path->method = UITweener::Method::EaseIn;
    // Of two equally long segments, 0.75 is the middle of the second. The EaseIn set above plays
    // no part, as Evaluate gets only points and a factor.
    EXPECT_EQ(TweenPath::Evaluate(path->points, 0.75f), (Vector3{100, 50, 0}));
    int finished = 0;
    EventDelegate::Add(path->onFinished, [&] { ++finished; });
    // Jumps to the last point and calls onFinished without waiting for a frame.
    path->Finish();
    EXPECT_EQ(p->localPosition(), (Vector3{100, 100, 0}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(path->enabled());
    // Duration 0 applies the end state at once.
    TweenColor::Begin(p, 0, Color{1, 0, 0, 1});
    EXPECT_FALSE(p->GetComponent<TweenColor>()->enabled());
    EXPECT_FLOAT_EQ(Ease(UITweener::Method::EaseInOut, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Ease(UITweener::Method::Quadratic, 0.5f), 0.25f);
}

}  // namespace
}  // namespace engine::testing
