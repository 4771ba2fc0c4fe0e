/*
 * Checks playback that goes on while the game's time scale is zero, along with small UI components
 * for tweens, parallax and draw order. The fixture sets up one object with two one-second clips, a
 * player that advances them on real time and a Listener that writes down the events it hears.
 * Tests step time by hand with Frame(), so results follow from the summed steps: x on the plain
 * clip is 100 times the elapsed seconds. Counting the running routines after a stop shows that no
 * playback is left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UIScrollView.h"
#include "support/WorldFixture.h"
#include "ui/RealtimePlayback.h"
#include "ui/UIComponents.h"

namespace {

// Records the messages a clip's events send.
class Listener : public engine::Component {
public:
    std::vector<std::string> heard;
    Listener() {
        // Each name points to a string literal, so the copy held by the lambda stays valid after
        // the loop has ended.
        for (const char* name : {"Half", "End", "Start"})
            RegisterMessage(name, [this, name](const std::optional<std::string>& arg) {
                // An event with an argument is noted as "Half:x", one without as plain "End".
                heard.push_back(std::string(name) + (arg ? ":" + *arg : ""));
            });
    }
};

class Realtime : public WorldTest {
protected:
    Realtime() {
        RegisterUIComponents();
        // The events are listed out of time order, at 0.5, 1 and 0, which lets the tests tell
        // sending by time from sending by list position.
        engine::TextResources::SetOverride("Realtime/Clip", R"({ "length": 1,
            "events": [ { "time": 0.5, "function": "Half", "argument": "x" }, { "time": 1, "function": "End" },
                        { "time": 0, "function": "Start" } ],
            "curves": [ { "path": "", "property": "localPosition.x", "keys": [[0, 0], [1, 100]] } ] })");
        engine::TextResources::SetOverride("Realtime/Loop", R"({ "length": 1, "wrapMode": "Loop",
            "events": [ { "time": 0.2, "function": "Half" } ],
            "curves": [ { "path": "", "property": "localPosition.x", "keys": [[0, 0], [1, 100]] } ] })");
        engine::Template::ClearCache();
        object = engine::GameObject::Create("Clip");
        // The object stays inactive until it is fully set up, so playAutomatically is already off
        // when it is activated and no clip starts by itself.
        object->SetActive(false);
        clips = object->AddComponent<engine::Animation>();
        clips->playAutomatically = false;
        // The clip is added under its own path, and that is the name the tests pass to Play() and
        // IsPlaying().
        clips->AddClip(engine::AnimationClip::Load("Realtime/Clip"), "Realtime/Clip");
        clips->AddClip(engine::AnimationClip::Load("Realtime/Loop"), "Realtime/Loop");
        listener = object->AddComponent<Listener>();
        player = object->AddComponent<IgnoreTimeScaleAnimation>();
        object->SetActive(true);
        Frame();
    }
    // Overrides and cached templates are shared by the whole process, so they are dropped here to
    // keep them out of the next test.
    ~Realtime() override {
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }
    engine::GameObject* object = nullptr;
    engine::Animation* clips = nullptr;
    Listener* listener = nullptr;
    IgnoreTimeScaleAnimation* player = nullptr;
};

TEST_F(Realtime, AClipPlaysOnRealTimeWhileGameTimeIsFrozenAndFiresEachEventOnce) {
    engine::Time::SetTimeScale(0);
    player->Play("Realtime/Clip", true);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->IsPlaying("Realtime/Clip"));
    Frame(0.1);
    EXPECT_EQ(listener->heard, std::vector<std::string>{"Start"});
    // With the first step this makes 0.6 seconds: x is 60, and the event at 0.5 has been passed
    // while the one at 1 has not.
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_NEAR(object->localPosition().x, 60, 0.01);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"Start", "Half:x"}));
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->IsPlaying("Realtime/Clip"));
    // The steps add up to 1.1 seconds, but the clip ends at 1, so x rests on the last key and does
    // not overshoot to 110.
    EXPECT_FLOAT_EQ(object->localPosition().x, 100);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"Start", "Half:x", "End"}));
    // Runs on past the end to show that a finished clip sends nothing more.
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_EQ(listener->heard.size(), 3u);
}

TEST_F(Realtime, TheClipComponentDoesNotAlsoAdvanceOrFireTheClip) {
    player->Play("Realtime/Clip", true);  // game time runs too
    // With game time running, the clip component could advance the clip as well; each event heard
    // just once shows that only the player drives it.
    for (int i = 0; i < 12; ++i) Frame(0.1);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"Start", "Half:x", "End"}));
    // Events due at one moment go in the clip's order.
    listener->heard.clear();
    player->Play("Realtime/Clip", true);
    // A single step of 2 seconds passes all three events at once, so they come in list order, with
    // Start last although its time is 0.
    Frame(2);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"Half:x", "End", "Start"}));
}

TEST_F(Realtime, ALoopingClipRunsUntilStoppedAndFiresItsEventsOnlyOnce) {
    engine::Time::SetTimeScale(0);
    player->Play("Realtime/Loop", true);
    // 3.5 seconds take the loop past its event time at 0.2, 1.2, 2.2 and 3.2, yet it is sent on
    // the first pass only.
    for (int i = 0; i < 35; ++i) Frame(0.1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(listener->heard, std::vector<std::string>{"Half"});
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->IsPlaying("Realtime/Loop"));
    // Stop() has to end the routine behind the playback too, not merely report that nothing is
    // playing.
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 0u);
}

TEST_F(Realtime, DisablingEndsThePlaybackAndAWaitingCallerSeesTheEnd) {
    player->Play("Realtime/Loop", true);
    player->SetEnabled(false);
    // Disabling the player ends its routine at once, with no frame in between.
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 0u);
    player->SetEnabled(true);
    // The routine form: a caller waits for the clip to have played.
    bool done = false;
    // An empty component, needed only as an owner to start the waiting routines on.
    struct Caller : engine::Component {};
    auto* caller = engine::GameObject::Create("Caller")->AddComponent<Caller>();
    // The pointers are passed as parameters, which the coroutine copies into its own frame.
    // Captures would live in the lambda object, a temporary that is gone once this statement ends,
    // while the routine is still waiting.
    caller->StartCoroutine([](IgnoreTimeScaleAnimation* p, bool* d) -> engine::Routine {
        co_await p->PlayAnimationIgnoreTimeScale("Realtime/Clip");
        *d = true;
    }(player, &done));
    // 1.2 seconds, enough for the one-second clip to end and the waiting caller to go on.
    for (int i = 0; i < 12; ++i) Frame(0.1);
    EXPECT_TRUE(done);
    // Without events, on any clip component.
    listener->heard.clear();
    bool plain = false;
    caller->StartCoroutine([](engine::Animation* a, bool* d) -> engine::Routine {
        // Takes the clip component directly, without the player, and the Listener on the same
        // object hears none of the clip's events.
        co_await AnimationExtention::PlayIgnoreTimeScale(*a, "Realtime/Clip");
        *d = true;
    }(clips, &plain));
    for (int i = 0; i < 12; ++i) Frame(0.1);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(listener->heard.empty());
}

TEST_F(Realtime, ParticlesPlayOnRealTimeAndStopAfterTheirDuration) {
    engine::Time::SetTimeScale(0);
    engine::GameObject* o = engine::GameObject::Create("Sparks");
    // Inactive during setup, so that looping and playOnAwake are off and the duration is set
    // before anything starts.
    o->SetActive(false);
    auto* particles = o->AddComponent<engine::ParticleSystem>();
    particles->loop = false;
    particles->playOnAwake = false;
    particles->duration = 1;
    o->AddComponent<IgnoreTimeScaleParticleSystem>();
    o->SetActive(true);
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_GT(particles->particleCount(), 0);
    EXPECT_NEAR(particles->time(), 0.5, 0.01);
    // Brings the total to 1.2 seconds, past the duration of 1; by then the system has stopped and
    // its particles are gone.
    for (int i = 0; i < 7; ++i) Frame(0.1);
    EXPECT_TRUE(particles->isStopped());
    EXPECT_EQ(particles->particleCount(), 0);
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 0u);
}

TEST_F(Realtime, RotationAndTransformTweens) {
    engine::GameObject* o = engine::GameObject::Create("Wheel");
    o->SetLocalRotationZ(-90);
    // A duration of 0 sets the final angle at once and leaves the tween disabled, with no frame
    // needed.
    TweenRotationZ* spin = TweenRotationZ::Begin(o, 0, 45);
    EXPECT_FLOAT_EQ(o->localRotationZ(), 45);
    EXPECT_FALSE(spin->enabled());
    o->SetLocalRotationZ(-90);
    spin = TweenRotationZ::Begin(o, 1, 0);
    // -90 + 360 = 270, so the turn to 0 runs down through 270 degrees and not up through 90.
    EXPECT_FLOAT_EQ(spin->from, 270) << "the start angle is made positive";
    Frame();
    for (int i = 0; i < 10; ++i) Frame(0.1);
    EXPECT_FLOAT_EQ(o->localRotationZ(), 0);

    engine::GameObject* coin = engine::GameObject::Create("Coin");
    engine::GameObject* purse = engine::GameObject::Create("Purse");
    purse->SetLocalPosition({100, 50, 0});
    TweenTransformPosition* fly = TweenTransformPosition::Begin(coin, 1, purse);
    fly->parentWhenFinished = true;
    Frame();
    Frame(0.5);
    purse->SetLocalPosition({200, 50, 0});  // a moving target is followed
    // 0.5 + 0.6 seconds go past the duration of 1, so the coin lands on the purse's new place and
    // becomes its child.
    Frame(0.6);
    EXPECT_EQ(coin->parent(), purse);
    EXPECT_EQ(coin->position(), purse->position());
}

TEST_F(Realtime, ParallaxDriftsWithMomentumWithinBounds) {
    engine::GameObject* screen = engine::GameObject::Create("Screen");
    screen->AddComponent<engine::UIRoot>();
    engine::GameObject* view = engine::GameObject::Create("View", screen);
    view->AddComponent<engine::UIPanel>()->SetClipping(engine::UIPanel::Clipping::SoftClip);
    auto* scroll = view->AddComponent<engine::UIScrollView>();
    engine::GameObject* far = engine::GameObject::Create("Far", screen);
    auto* parallax = screen->AddComponent<UIParallax>();
    parallax->SetScrollView(scroll);
    // The last two numbers bound the layer's x, here from -10 to 10.
    parallax->layers.push_back({far, 2, -10, 10});
    Frame();
    Frame();
    EXPECT_EQ(far->localPosition().x, 0) << "a resting view moves nothing";
    scroll->SetCurrentMomentum({3, 0, 0});
    engine::World::Current().StepFrames(1);
    EXPECT_GT(far->localPosition().x, 0);
    for (int i = 0; i < 20; ++i) {
        // Set again before each frame, so the drift does not depend on how quickly the scroll view
        // loses its momentum.
        scroll->SetCurrentMomentum({3, 0, 0});
        Frame();
    }
    // However long the push lasts, the layer stops exactly at its upper bound.
    EXPECT_EQ(far->localPosition().x, 10);
}

TEST_F(Realtime, ARendererGetsItsOwnDrawOrder) {
    auto shared = std::make_shared<engine::Material>();
    engine::GameObject* a = engine::GameObject::Create("A");
    engine::GameObject* b = engine::GameObject::Create("B");
    auto* ra = a->AddComponent<engine::Renderer>();
    auto* rb = b->AddComponent<engine::Renderer>();
    ra->SetSharedMaterial(shared);
    rb->SetSharedMaterial(shared);
    auto* queue = a->AddComponent<SetRenderQueue>();
    // Set before the first frame, when the component starts and applies it to its renderer.
    queue->renderQueue = 3100;
    Frame();  // started: its own copy
    EXPECT_EQ(ra->sharedMaterial()->renderQueue, 3100);
    EXPECT_EQ(rb->sharedMaterial()->renderQueue, 3000) << "others sharing the material keep their order";
    queue->renderQueue = 3200;
    // Applies the changed value right away, without waiting for a frame.
    queue->Set(true);
    EXPECT_EQ(ra->sharedMaterial()->renderQueue, 3200);
    engine::GameObject::Create("Empty")->AddComponent<SetRenderQueue>()->Set(false);  // no renderer: nothing
}

}  // namespace
