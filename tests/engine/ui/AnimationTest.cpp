/*
 * Drives animators, clip players, skeletons and particle systems with exact time steps and checks
 * their states, sampled values and callbacks. The fixture builds one popup whose animator runs a
 * small state machine parsed from JSON, and a receiver on the same object records the methods that
 * animation events call. Tests set parameters or start playback, advance time with Frame, or with
 * Step in manual mode, and then read the record. The playback mode is shared by all animators, so
 * the fixture sets it to normal before and after each test.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/Debug.h"
#include "engine/animation/Animation.h"

namespace engine::testing {
namespace {

// A popup controller as the game has them: "show" plays the appear state, whose end calls a method.
const char* kPopupController = R"({
  "parameters": [ { "name": "show", "type": "Bool" }, { "name": "pulse", "type": "Trigger" } ],
  "layers": [ { "default": "Hidden",
    "states": [
      { "name": "Hidden", "length": 0 },
      { "name": "Appear", "length": 0.5, "events": [ { "time": 0.5, "function": "OnAppearAnimationFinished" } ] },
      { "name": "Shown", "length": 1, "loop": true, "events": [ { "time": 0.5, "function": "Tick", "argument": "t" } ] },
      { "name": "Disappear", "length": 0.25, "events": [ { "time": 0.25, "function": "OnDisappearAnimationFinished" } ] },
      { "name": "Pulse", "length": 0.1 } ],
    "transitions": [
      { "from": "Hidden", "to": "Appear", "conditions": [ { "parameter": "show", "mode": "If" } ] },
      { "from": "Appear", "to": "Shown", "exitTime": 1 },
      { "from": "Shown", "to": "Disappear", "conditions": [ { "parameter": "show", "mode": "IfNot" } ] },
      { "from": "", "to": "Pulse", "conditions": [ { "parameter": "pulse", "mode": "If" } ] } ] } ] })";

// The popup starts in Hidden, which has no length and is left only when a parameter asks for it.
class Animations : public UITest {
protected:
    Animations() {
        AnimationSettings::SetPlayback(AnimationPlayback::Normal);
        popup = GameObject::Create("Popup", root);
        listener = popup->AddComponent<Receiver>();
        animator = popup->AddComponent<Animator>();
        animator->runtimeAnimatorController = AnimatorController::Parse(kPopupController, "Animators/Popup");
        animator->Rebind();
    }
    ~Animations() override { AnimationSettings::SetPlayback(AnimationPlayback::Normal); }

    // Stands in for game code that answers animation events. It records the method name, plus a
    // colon and the argument if there is one, so the looping state's event reads Tick:t.
    struct Receiver : Component {
        std::vector<std::string> calls;
        void Awake() override {
            for (const char* name : {"OnAppearAnimationFinished", "OnDisappearAnimationFinished", "Tick"})
                RegisterMessage(name, [this, name](const std::optional<std::string>& a) {
                    calls.push_back(std::string(name) + (a ? ":" + *a : ""));
                });
        }
    };
    GameObject* popup;
    Receiver* listener;
    Animator* animator;
};

TEST_F(Animations, StatesRunByParametersAndEventsCallNamedMethods) {
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Hidden"));
    // Parameters can be addressed by hash, as here, or by name, as further down.
    animator->SetBool(Animator::StringToHash("show"), true);
    Frame(0.25);
    auto info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Appear"));
    // Appear lasts 0.5, so 0.25 is half of it, and its event at 0.5 is still ahead.
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-4);
    EXPECT_TRUE(listener->calls.empty());
    Frame(0.25);
    // The second quarter reaches the end: the event fires and the exit time moves on to Shown
    // within the same frame.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"OnAppearAnimationFinished"}));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Shown"));
    // A looping state fires its events on every pass.
    Frame(0.6);
    // Shown has now run 1.6 in total, passing 0.5 and 1.5, so two ticks join the first call and
    // make three.
    Frame(1.0);
    EXPECT_EQ(listener->calls.size(), 3u);
    EXPECT_EQ(listener->calls[1], "Tick:t");
    animator->SetBool("show", false);
    // Disappear lasts 0.25, so one frame of 0.3 enters it and reaches its closing event.
    Frame(0.3);
    EXPECT_EQ(listener->calls.back(), "OnDisappearAnimationFinished");
    // A trigger fires its transition once and is used up.
    animator->SetTrigger("pulse");
    // The transition to Pulse has an empty source, which matches whatever state is current, here
    // Disappear. The step stays below Pulse's length of 0.1.
    Frame(0.01);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Pulse"));
    EXPECT_FALSE(animator->GetBool("pulse"));
    LogCapture log;
    animator->SetBool("nothing", true);
    // Setting an unknown parameter is reported in exactly one log entry and does not throw.
    EXPECT_EQ(log.All().size(), 1u);
}

// A screen may set its animator's parameters while the screen is being built, before the animator's
// object has woken: they count from its first frame, as if set after.
TEST_F(Animations, ParametersSetBeforeTheAnimatorWakesAreKept) {
    // Pairs a parameter with the state it should lead to from Hidden: one a lasting bool, the
    // other a trigger that is used up, so both kinds must survive until waking.
    struct Case {
        const char* parameter;
        const char* state;
    };
    for (const Case& c : {Case{"show", "Appear"}, Case{"pulse", "Pulse"}}) {
        SCOPED_TRACE(c.parameter);
        GameObject* screen = GameObject::Create("Screen", root);
        // The object is switched off before the animator is added, so the animator cannot wake
        // until SetActive below.
        screen->SetActive(false);
        auto* late = screen->AddComponent<Animator>();
        late->runtimeAnimatorController = AnimatorController::Parse(kPopupController, "Animators/Popup");
        if (std::string(c.parameter) == "show")
            late->SetBool(c.parameter, true);
        else
            late->SetTrigger(c.parameter);
        screen->SetActive(true);
        // Short enough to remain inside either state, as Pulse lasts 0.1 and Appear 0.5.
        Frame(0.05);
        EXPECT_TRUE(late->GetCurrentAnimatorStateInfo(0).IsName(c.state));
        DestroyImmediate(screen);
    }
}

TEST_F(Animations, InstantPlaybackFinishesAtOnceAndManualPlaybackSteps) {
    AnimationSettings::SetPlayback(AnimationPlayback::Instant);
    animator->SetBool("show", true);
    // No frame has run: SetBool itself carried the animator through Appear into Shown. The looping
    // state fires its event once and rests there, since playing it to an end would never finish.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"OnAppearAnimationFinished", "Tick:t"}));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Shown"));

    AnimationSettings::SetPlayback(AnimationPlayback::Manual);
    animator->SetBool("show", false);
    Frames(10, 1.0);
    EXPECT_EQ(listener->calls.size(), 2u);  // frames do not move it
    AnimationSettings::Step(0.1f);
    // The steps add up to 0.3, past the 0.25 at which Disappear calls its method; the ten seconds
    // of frames before counted for nothing.
    AnimationSettings::Step(0.2f);
    EXPECT_EQ(listener->calls.back(), "OnDisappearAnimationFinished");
}

TEST_F(Animations, ClipPlayerFiresEventsOncePerPlayAndSamplesCurves) {
    // An empty path aims both curves at the object that holds the player, so they move the popup
    // itself and fade the widget added to it below.
    auto clip = AnimationClip::Parse(R"({ "length": 1, "wrapMode": "Loop",
      "events": [ { "time": 0.5, "function": "Tick" } ],
      "curves": [ { "path": "", "property": "localPosition.x", "keys": [[0, 0], [1, 100]] },
                  { "path": "", "property": "UIWidget.alpha", "keys": [[0, 1], [1, 0]] } ] })",
                                     "Animations/Spin");
    // The clip is named after the last part of its path.
    EXPECT_EQ(clip->name, "Spin");
    auto* widget = popup->AddComponent<UIWidget>();
    auto* player = popup->AddComponent<Animation>();
    player->AddClip(clip, "Spin");
    ASSERT_TRUE(player->Play("Spin"));
    Frame(0.25);
    // A quarter of the way, the straight line from 0 to 100 gives 25 and the one from 1 to 0 gives
    // 0.75.
    EXPECT_NEAR(popup->localPosition().x, 25, 1e-3);
    EXPECT_NEAR(widget->alpha(), 0.75f, 1e-3);
    Frame(0.5);
    Frame(1.0);
    Frame(1.0);
    // The clip has run 2.75 and passed its event in three loops, yet it fired once. This differs
    // from an animator's looping state, which fires on each pass.
    EXPECT_EQ(std::count(listener->calls.begin(), listener->calls.end(), "Tick"), 1);
    EXPECT_TRUE(player->IsPlaying("Spin"));
    // Playing again starts from zero and rearms the event, so 0.6 reaches it. Continuing from 2.75
    // would only get to 3.35, short of the next pass's event at 3.5.
    player->Play("Spin");
    Frame(0.6);
    EXPECT_EQ(std::count(listener->calls.begin(), listener->calls.end(), "Tick"), 2);
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->Play("Missing"));
}

TEST_F(Animations, SkeletonCompletesAndParticlesEnd) {
    auto* skeleton = popup->AddComponent<SkeletonGraphic>();
    skeleton->skeletonData = SkeletonData::Parse(
        R"({ "animations": [ { "name": "idle", "duration": 1 }, { "name": "win", "duration": 0.5 } ] })",
        "Spine/Cat");
    EXPECT_EQ(skeleton->skeletonData->GetAnimationNames(), (std::vector<std::string>{"idle", "win"}));
    std::vector<std::string> completed;
    // The entry is read before SetAnimation replaces it on the track. Idle is left out because it
    // loops by itself and would otherwise be restarted at each completion.
    auto sub = skeleton->AnimationState().Complete.Add([&](TrackEntry& e) {
        completed.push_back(e.animationName);
        // Back to idle after a one-shot, as the game's skeleton helper does.
        if (e.animationName != "idle") skeleton->AnimationState().SetAnimation(0, "idle", true);
    });
    ASSERT_TRUE(skeleton->AnimationState().SetAnimation(0, "win", false));
    Frame(0.6);
    EXPECT_EQ(completed, (std::vector<std::string>{"win"}));
    EXPECT_EQ(skeleton->AnimationState().GetCurrent(0)->animationName, "idle");
    Frame(1.0);
    // A looping animation also reports completion at the end of a pass, so idle adds the second
    // entry.
    EXPECT_EQ(completed.size(), 2u);
    LogCapture log;
    // An unknown name gives null and an error.
    EXPECT_EQ(skeleton->AnimationState().SetAnimation(0, "dance", false), nullptr);
    EXPECT_TRUE(log.ContainsError("Animation not found: dance"));

    auto* particles = popup->AddComponent<ParticleSystem>();
    particles->loop = false;
    particles->duration = 1;
    particles->Play();
    Frame(0.5);
    EXPECT_TRUE(particles->isPlaying());
    EXPECT_GT(particles->particleCount(), 0);
    // At 1.1 the system is past its duration of 1 and, not looping, has stopped by itself.
    Frame(0.6);
    EXPECT_FALSE(particles->isPlaying());
    // Simulate counts from zero, not from where playback ended, so the time reads 0.5, and it
    // leaves the system paused there.
    particles->Simulate(0.5f);
    EXPECT_TRUE(particles->isPaused());
    EXPECT_FLOAT_EQ(particles->time(), 0.5f);
}

}  // namespace
}  // namespace engine::testing
