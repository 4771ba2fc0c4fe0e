/*
 * Checks components that copy plain fields, the kind an animation clip can drive, into labels,
 * widgets, panels, materials, skeletons and sounds. A test usually describes an object as JSON,
 * builds it under a common root, changes a field or sends a message, and then reads the target.
 * Some targets are written while the object is being created, others only when a frame runs, so
 * where a frame is stepped is part of what is checked. Text overrides, cached templates and
 * analytics services are set through static calls, and the fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/FormatUtility.h"
#include "engine/Debug.h"
#include "engine/Time.h"
#include "engine/animation/Animation.h"
#include "engine/audio/Sound.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/storage/TextResources.h"
#include "engine/template/ComponentRegistry.h"
#include "engine/template/Template.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "support/WorldFixture.h"
#include "ui/AnimatedComponents.h"
#include "ui/UIComponents.h"

namespace {

// Keeps the names of reported errors in order, so a test can check both which error came and how
// many. Events and the exception itself are dropped.
class RecordingAnalytic : public IBingoAnalytic {
public:
    std::vector<std::string> errors;
    std::string Name() const override { return "recording"; }
    void SendEvent(const std::string&, const AnalyticParameters*) override {}
    void SendError(const std::string& name, std::exception_ptr) override { errors.push_back(name); }
};

class Animated : public WorldTest {
protected:
    // The component types are registered before any template is built, because the JSON names them
    // as text. The root carries a UIRoot and a UIPanel, so every node made below it has both above
    // it.
    Animated() {
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        RegisterUIComponents();
        analytic = std::make_shared<RecordingAnalytic>();
        // The fixture keeps its own shared pointer to the recorder, which lets tests read the
        // errors after the service list has taken its copy.
        Analytic::SetServices({analytic});
        root = engine::GameObject::Create("Root");
        root->AddComponent<engine::UIRoot>();
        root->AddComponent<engine::UIPanel>();
    }
    // Undoes what was set through static calls; otherwise the next test would start with this
    // one's services, texts and templates.
    ~Animated() override {
        Analytic::ClearServices();
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }
    // Builds a child of the root from JSON. The object is already created on return, so values
    // that components write at that moment can be checked without a frame.
    engine::GameObject* Make(const std::string& json) {
        engine::TextResources::SetOverride("Animated/Node", json);
        // The same resource path is reused on each call. Without this, a second node in one test
        // could be built from the template cached for the first.
        engine::Template::ClearCache();
        return engine::Instantiate(engine::Template::Load("Animated/Node"), root, engine::Placement::Keep);
    }
    std::shared_ptr<RecordingAnalytic> analytic;
    engine::GameObject* root = nullptr;
};

// The count starts at the value less its deviation and ends at the value. With 1000 and 50
// percent, interpolation 0 gives 500, 0.5 gives 750 and 1 gives 1000.
TEST_F(Animated, AnimatedNumberCountsFromTheLoweredValueUp) {
    engine::GameObject* node = Make(R"({ "name": "Win", "components": [ { "type": "UILabel", "text": "-" },
        { "type": "AnimatedNumber", "label": "", "value": 1000, "deviationPercentage": 50 } ] })");
    auto* number = node->GetComponent<AnimatedNumber>();
    auto* label = node->GetComponent<engine::UILabel>();
    EXPECT_EQ(label->text(), "500") << "written when enabled";
    // Interpolation, mode and value go in, and the label's text after one frame comes out. The
    // metric prefix case takes its expected text from FormatUtility, so it checks that the mode is
    // routed there rather than the exact wording.
    struct Case {
        float interpolation;
        AnimatedNumber::Mode mode;
        std::int64_t value;
        std::string text;
    } cases[] = {
        {0, AnimatedNumber::Mode::None, 1000, "500"},
        {1, AnimatedNumber::Mode::None, 1000, "1000"},
        {0.5f, AnimatedNumber::Mode::None, 1000, "750"},
        {1, AnimatedNumber::Mode::MetricPrefix, 1500, FormatUtility::FormatWithMetricPrefix(1500)},
        {1, AnimatedNumber::Mode::Format, 1234567, "1,234,567"},
    };
    for (const Case& c : cases) {
        number->interpolation = c.interpolation;
        number->mode = c.mode;
        // Set for every case, though only Mode::Format uses it: under Mode::None the label reads
        // "1000", without a group separator.
        number->format = "N0";
        number->value = c.value;
        Frame();
        EXPECT_EQ(label->text(), c.text) << c.interpolation;
    }
    // The label is rewritten only when the number changes.
    label->SetText("untouched");
    // Interpolation and value still stand as the last case left them, so the number is unchanged
    // and the text set by hand survives the frame.
    Frame();
    EXPECT_EQ(label->text(), "untouched");
    // An animation clip moves the number like any reflected value.
    ASSERT_TRUE(engine::ComponentRegistry::SetNumber(*number, "interpolation", 0));
    // Mode, format and value also remain from the last case, which is why the result is grouped by
    // commas.
    Frame();
    EXPECT_EQ(label->text(), "617,284");  // 1234567 less its half (617283, whole numbers) and a rounding half
}

// With no value given the number is zero. The first copy must still be written, so the rule that
// an unchanged number leaves the label alone may not treat an initial zero as already shown.
TEST_F(Animated, AnimatedNumberWritesZeroOnItsFirstCopy) {
    engine::GameObject* node = Make(R"({ "name": "Win", "components": [ { "type": "UILabel", "text": "?" },
        { "type": "AnimatedNumber", "label": "" } ] })");
    EXPECT_EQ(node->GetComponent<engine::UILabel>()->text(), "0");
    auto* number = node->GetComponent<AnimatedNumber>();
    // 7 matches no mode, and Text must throw instead of falling back to some format. A usable mode
    // is put back before SetText, which formats through the mode as well.
    number->mode = static_cast<AnimatedNumber::Mode>(7);
    EXPECT_THROW(number->Text(1), std::out_of_range);
    number->mode = AnimatedNumber::Mode::None;
    // SetText reaches the label directly, without waiting for a frame.
    number->SetText(42);
    EXPECT_EQ(node->GetComponent<engine::UILabel>()->text(), "42");
}

// Several copying components share one object. The first checks run without a frame, so they cover
// the copy made during creation.
TEST_F(Animated, CopiedValuesReachTheirTargetsAfterTheAnimations) {
    engine::GameObject* node = Make(R"({ "name": "Box", "components": [
        { "type": "UIPanel", "depth": 1, "clipping": "SoftClip", "baseClipRegion": [0, 0, 100, 100] },
        { "type": "UISprite", "spriteType": "Filled", "depth": 2 },
        { "type": "AnimatedDepth", "panel": "", "widget": "", "depth": 7 },
        { "type": "AnimatedFillSprite", "fillAmount": 0.25 },
        { "type": "AnimatedPanel", "sizeX": 300, "sizeY": 200, "centerX": 5, "centerY": 6 },
        { "type": "AnimatedSortingOrder", "panel": "", "sortingOrder": 12 } ] })");
    auto* panel = node->GetComponent<engine::UIPanel>();
    auto* sprite = node->GetComponent<engine::UISprite>();
    // One AnimatedDepth drives both targets: its 7 replaces the panel's own 1 and the sprite's own
    // 2.
    EXPECT_EQ(panel->depth(), 7);
    EXPECT_EQ(sprite->depth(), 7);
    EXPECT_EQ(sprite->fillAmount(), 0.25f);
    EXPECT_EQ(node->GetComponent<AnimatedFillSprite>()->Sprite(), sprite);
    // The region holds centre x, centre y, width and height, in that order, and replaces the
    // template's 0, 0, 100, 100.
    EXPECT_EQ(panel->baseClipRegion(), (engine::Vector4{5, 6, 300, 200}));
    EXPECT_EQ(panel->sortingOrder(), 12);
    // Clip width and height alone, centre kept.
    node->GetComponent<AnimatedPanel>()->SetEnabled(false);
    // AnimatedPanel writes the whole region, so it had to be switched off first; left on, it would
    // compete with the two clip components. Each of these changes one dimension: 300 becomes 80,
    // 200 becomes 40, and the centre 5, 6 stays.
    auto* clipX = node->AddComponent<AnimatedPanelClip>();
    clipX->clipX = 80;
    auto* clipY = node->AddComponent<AnimatedPanelClipY>();
    clipY->clipY = 40;
    Frame();
    EXPECT_EQ(panel->baseClipRegion(), (engine::Vector4{5, 6, 80, 40}));
}

// A clip fades a widget, or a panel where the object has no widget, through AnimatedAlpha; an object
// with neither is skipped.
TEST_F(Animated, AlphaReachesTheWidgetOrElseThePanel) {
    engine::GameObject* sprite = Make(R"({ "name": "Sprite", "components": [
        { "type": "UISprite", "depth": 2 }, { "type": "AnimatedAlpha", "alpha": 0.4 } ] })");
    // Read before any frame: the alpha is already applied on creation. The later change to 0.8
    // needs a frame.
    EXPECT_FLOAT_EQ(sprite->GetComponent<engine::UISprite>()->alpha(), 0.4f);
    sprite->GetComponent<AnimatedAlpha>()->alpha = 0.8f;
    Frame();
    EXPECT_FLOAT_EQ(sprite->GetComponent<engine::UISprite>()->alpha(), 0.8f);
    engine::GameObject* panel = Make(R"({ "name": "Panel", "components": [
        { "type": "UIPanel", "depth": 3 }, { "type": "AnimatedAlpha", "alpha": 0.25 } ] })");
    EXPECT_FLOAT_EQ(panel->GetComponent<engine::UIPanel>()->alpha(), 0.25f);
    engine::GameObject* bare = Make(R"({ "name": "Bare", "components": [{ "type": "AnimatedAlpha", "alpha": 0 }] })");
    // Passing here means the frame runs through without a target; the check below only confirms
    // that the component is still there.
    Frame();
    EXPECT_NE(bare->GetComponent<AnimatedAlpha>(), nullptr);
}

// Four components write to one shared material in a single frame, each to a different property, so
// none may overwrite another's result.
TEST_F(Animated, MaterialsFollowColourOffsetAndScale) {
    auto material = std::make_shared<engine::Material>();
    engine::GameObject* node = engine::GameObject::Create("Glow", root);
    auto* colour = node->AddComponent<AnimatedMaterialColor>();
    colour->material = material;
    colour->color = {1, 0, 0, 1};
    // A second component of the same type on the same object. Its colorName sends the colour to a
    // named property, while the first, without a name, sets the material's main colour.
    auto* tint = node->AddComponent<AnimatedMaterialColor>();
    tint->material = material;
    tint->colorName = "_TintColor";
    tint->color = {0, 1, 0, 0.5f};
    auto* offset = node->AddComponent<AnimatedOffset>();
    offset->material = material;
    offset->offsetX = 0.5f;
    auto* scale = node->AddComponent<AnimatedTextureScale>();
    scale->material = material;
    scale->offsetX = 2;
    scale->offsetY = 3;
    Frame();
    EXPECT_EQ(material->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(material->GetColor("_TintColor"), (engine::Color{0, 1, 0, 0.5f}));
    EXPECT_EQ(material->mainTextureOffset, (engine::Vector2{0.5f, 0}));
    EXPECT_EQ(material->mainTextureScale, (engine::Vector2{2, 3}));
}

// A clip event can pass one string, so target and action travel together: "Door_Open" means the
// entry named Door and its trigger Open, and "Hero_wave" the entry Hero and its animation wave.
TEST_F(Animated, TriggersAndSkeletonsByName) {
    engine::TextResources::SetOverride("Animated/Door", R"({ "parameters": [ { "name": "Open", "type": "Trigger" } ],
        "layers": [ { "default": "Shut", "states": [ { "name": "Shut" }, { "name": "Opened" } ],
                      "transitions": [ { "from": "Shut", "to": "Opened",
                                         "conditions": [ { "parameter": "Open", "mode": "If" } ] } ] } ] })");
    engine::TextResources::SetOverride("Animated/SkeletonWave",
                                       R"({ "animations": [ { "name": "wave", "duration": 1 } ] })");
    engine::GameObject* node = Make(R"({ "name": "Scene", "components": [
        { "type": "AnimatedTrigger", "animators": [ { "Animator": "Door", "Name": "Door" } ] },
        { "type": "MultiSpineAnimation", "animators": [ { "Animator": "Hero", "Name": "Hero" } ] } ],
        "children": [ { "name": "Door", "components": [ { "type": "Animator", "controller": "Animated/Door" } ] },
                      { "name": "Hero", "components": [ { "type": "SkeletonGraphic", "skeletonData": "Animated/SkeletonWave" } ] } ] })");
    engine::LogCapture log;
    node->SendMessage("SetTrigger", std::string("Door_Open"));
    // The trigger is only set by the message; the animator takes the transition from Shut to
    // Opened when the frame runs.
    Frame();
    EXPECT_EQ(node->Find("Door")->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).name, "Opened");
    // No underscore, so no trigger name can be found. That is reported to both analytics and the
    // log, unlike a well-formed name with an unknown animator, which is ignored.
    node->SendMessage("SetTrigger", std::string("Door"));
    EXPECT_EQ(analytic->errors, std::vector<std::string>{"error_animated_trigger"});
    EXPECT_TRUE(log.ContainsError("[UNGROUPED] Failed to set Trigger from Animation "));
    node->SendMessage("SetTrigger", std::string("Window_Open"));  // no such animator: nothing
    EXPECT_EQ(analytic->errors.size(), 1u);

    node->SendMessage("PlaySpineAnimation", std::string("Hero_wave"));
    // The animation is on track 0 right after the message, with no frame in between, and plays
    // once instead of looping.
    auto* entry = node->Find("Hero")->GetComponent<engine::SkeletonGraphic>()->AnimationState().GetCurrent(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->animationName, "wave");
    EXPECT_FALSE(entry->loop);
    node->SendMessage("PlaySpineAnimation", std::string("__"));
    EXPECT_EQ(analytic->errors.back(), "error_multi_spine_animation");
    EXPECT_TRUE(log.ContainsError("Failed to Play Spine Animation "));
}

// The widget's visibility is looked at when a sound is requested. A request made while it is
// hidden is dropped, not kept for later.
TEST_F(Animated, AudioFromClipsOnlyWhileItsWidgetIsVisible) {
    engine::PreferenceStore store;
    engine::PreferenceStore::SetMain(&store);
    auto recording = std::make_unique<engine::RecordingSoundBackend>();
    // Ownership of the backend moves to the sound system below, so a plain pointer is kept to read
    // the recorded calls.
    auto* recorder = recording.get();
    engine::SoundSystem::Get().SetBackend(std::move(recording));
    engine::SoundSystem::Get().AddGroup({"Whoosh", 1, 8, {{"whoosh", "Audio/click.wav", 0.05f, 1}}});
    engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    // Gives the new AudioManager a frame to start before sounds are requested.
    Frame();
    engine::GameObject* free = Make(R"({ "name": "Free", "components": [ { "type": "AudioAnimation" } ] })");
    engine::GameObject* gated = Make(R"({ "name": "Gated", "components": [ { "type": "UIWidget", "alpha": 0 },
        { "type": "AudioAnimation", "visibilityWidget": "" } ] })");
    // Counts the recorded calls marked "effect"; each comparison adds 0 or 1.
    auto effects = [&] {
        int n = 0;
        for (auto& call : recorder->calls) n += call.what == "effect";
        return n;
    };
    gated->SendMessage("PlayAudio", std::string("Whoosh"));
    EXPECT_EQ(effects(), 0);
    free->SendMessage("PlayAudio", std::string("Whoosh"));
    EXPECT_EQ(effects(), 1);
    gated->GetComponent<engine::UIWidget>()->SetAlpha(1);
    gated->SendMessage("PlayAudio", std::string("Whoosh"));
    // One more than before, not two: the request refused at alpha 0 was not played late.
    EXPECT_EQ(effects(), 2);
    AudioManager::ResetForTests();
    // The store is a local variable, so the main pointer has to be cleared before it goes out of
    // scope.
    engine::PreferenceStore::SetMain(nullptr);
}

// A request made before the component has started is held and then wins over the idle animation.
// Once the one-shot ends, idle takes over as a loop.
TEST_F(Animated, SpineRequestsBeforeTheStartWaitAndIdleFollowsAOneShot) {
    engine::TextResources::SetOverride("Animated/SkeletonHero", R"({ "animations": [ { "name": "idle", "duration": 1 },
        { "name": "jump", "duration": 0.5 } ] })");
    engine::GameObject* node = Make(R"({ "name": "Hero", "components": [
        { "type": "SkeletonGraphic", "skeletonData": "Animated/SkeletonHero" },
        { "type": "SpineAnimation", "skeletonGraphic": "", "idleAnimationName": "idle" } ] })");
    auto* spine = node->GetComponent<SpineAnimation>();
    auto& state = node->GetComponent<engine::SkeletonGraphic>()->AnimationState();
    spine->PlaySpineAnimation("jump");
    EXPECT_EQ(state.GetCurrent(0), nullptr) << "waits for the start";
    Frame();
    ASSERT_NE(state.GetCurrent(0), nullptr);
    EXPECT_EQ(state.GetCurrent(0)->animationName, "jump");
    // Forty default frames must add up to more than the 0.5 seconds of "jump"; a shorter default
    // step would need more of them.
    for (int i = 0; i < 40; ++i) Frame();
    ASSERT_NE(state.GetCurrent(0), nullptr);
    EXPECT_EQ(state.GetCurrent(0)->animationName, "idle");
    EXPECT_TRUE(state.GetCurrent(0)->loop);
}

// The index picks from animationNames, and a change to it is noticed on the next frame: 0 plays
// "a", 1 plays "b".
TEST_F(Animated, SpineByIndexPlaysTheNamedAnimationWhenTheIndexChanges) {
    engine::TextResources::SetOverride("Animated/SkeletonPair", R"({ "animations": [ { "name": "a", "duration": 1 },
        { "name": "b", "duration": 1 } ] })");
    engine::GameObject* node = Make(R"({ "name": "Hero", "components": [
        { "type": "SkeletonGraphic", "skeletonData": "Animated/SkeletonPair" },
        { "type": "SpineAnimationByIndex", "skeletonGraphic": "", "animationNames": ["a", "b"], "loop": true } ] })");
    Frame();
    auto& state = node->GetComponent<engine::SkeletonGraphic>()->AnimationState();
    EXPECT_EQ(state.GetCurrent(0)->animationName, "a");
    ASSERT_TRUE(engine::ComponentRegistry::SetNumber(*node->GetComponent<SpineAnimationByIndex>(), "animationIndex", 1));
    Frame();
    EXPECT_EQ(state.GetCurrent(0)->animationName, "b");
    // Opened only now, so the count below covers nothing but the index 5, which lies past the two
    // names.
    engine::LogCapture log;
    engine::ComponentRegistry::SetNumber(*node->GetComponent<SpineAnimationByIndex>(), "animationIndex", 5);
    Frame();
    // The second frame keeps the same bad index; an error logged per frame would make the count 2.
    // "b" stays on the track meanwhile.
    Frame();
    EXPECT_EQ(log.Errors().size(), 1u) << "an index beyond the names is said once";
    EXPECT_EQ(state.GetCurrent(0)->animationName, "b");
}

// The frame jumps to the button's position and then grows from initialSize to the size of the
// button's sprite as lerp goes from 0 to 1.
TEST_F(Animated, HighlightFrameGrowsToTheTargetButton) {
    engine::GameObject* node = Make(R"({ "name": "Highlight", "components": [
        { "type": "UIPanel", "clipping": "SoftClip" },
        { "type": "AnimatedSizeVerdanePanel", "initialSize": [100, 50], "lerp": 0 } ] })");
    engine::GameObject* button = engine::GameObject::Create("Sound", root);
    button->SetLocalPosition({200, 100, 0});
    button->AddComponent<engine::UIButton>();
    auto* sprite = engine::GameObject::Create("Back", button)->AddComponent<engine::UISprite>();
    sprite->SetDimensions(300, 90);
    auto* frame = node->GetComponent<AnimatedSizeVerdanePanel>();
    frame->Initialize(button);
    EXPECT_EQ(node->position(), button->position());
    frame->lerp = 0.5f;
    Frame();
    auto* panel = node->GetComponent<engine::UIPanel>();
    // Halfway from 100 by 50 to 300 by 90: 100 + 200 * 0.5 = 200 and 50 + 40 * 0.5 = 70.
    EXPECT_EQ(panel->baseClipRegion(), (engine::Vector4{0, 0, 200, 70}));
    // A region no lerp would produce, so any write by the component in the next frame would show.
    panel->SetBaseClipRegion({0, 0, 1, 1});
    Frame();
    EXPECT_EQ(panel->baseClipRegion(), (engine::Vector4{0, 0, 1, 1})) << "an unchanged lerp writes nothing";
    // The root's child has a button, but the root itself does not, and only that counts.
    frame->Initialize(root);  // no button: the initial size
    EXPECT_EQ(frame->TargetSize(), (engine::Vector2{100, 50}));
}

// Two frames of 0.5 seconds at -90 degrees per second give -90. With the time scale at 0 the
// component must use unscaled time, or the angle would stay 0.
TEST_F(Animated, RotationKeepsTurningWhileGameTimeIsFrozen) {
    engine::GameObject* node = Make(R"({ "name": "Sun", "components": [
        { "type": "RotationAnimation", "objectToRotate": "", "rotationSpeed": -90 } ] })");
    engine::Time::SetTimeScale(0);
    Frame(0.5);
    Frame(0.5);
    EXPECT_FLOAT_EQ(node->rotationZ(), -90);
}

// Equal minimum and maximum delays take the chance out of the waits. The routine count covers the
// whole world, so no other object here may run one.
TEST_F(Animated, TheRandomTriggerLoopRunsOnceEvenWhenSwitchedOffAndOn) {
    engine::TextResources::SetOverride("Animated/Blink", R"({ "parameters": [ { "name": "Blink", "type": "Trigger" } ],
        "layers": [ { "default": "Open", "states": [ { "name": "Open" }, { "name": "Shut", "length": 0.1 } ],
                      "transitions": [ { "from": "Open", "to": "Shut", "conditions": [ { "parameter": "Blink", "mode": "If" } ] },
                                       { "from": "Shut", "to": "Open", "exitTime": 1 } ] } ] })");
    engine::GameObject* node = Make(R"({ "name": "Eyes", "components": [
        { "type": "Animator", "controller": "Animated/Blink" },
        { "type": "AnimationController", "triggerName": "Blink", "minStartDelay": 1, "maxStartDelay": 1,
          "minDelay": 2, "maxDelay": 2 } ] })");
    Frame();
    auto* controller = node->GetComponent<AnimationController>();
    // Disabling the component does not end its loop, so enabling it again must not start a second
    // one. Deactivating the object does end it, and activation starts a fresh one.
    controller->SetEnabled(false);
    controller->SetEnabled(true);
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 1u);
    node->SetActive(false);
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 0u);
    node->SetActive(true);
    EXPECT_EQ(engine::World::Current().RunningRoutines(), 1u);
}

// The bar's value is used as a fraction of the clip's length: 0.25 of 2 seconds is 0.5 seconds,
// where the curve from 0 to 100 stands at 25.
TEST_F(Animated, ThumbShowsThePoseOfTheBarsValue) {
    engine::TextResources::SetOverride("Animated/Thumb", R"({ "length": 2,
        "curves": [ { "path": "", "property": "localPosition.x", "keys": [[0, 0], [2, 100]] } ] })");
    // Automatic play is off so that the pose comes from the bar alone and does not move with time.
    engine::GameObject* node = Make(R"({ "name": "Thumb", "components": [
        { "type": "Animation", "clip": "Animated/Thumb", "playAutomatically": false },
        { "type": "ThumbAnimation", "progressBar": "Bar" } ],
        "children": [ { "name": "Bar", "components": [ { "type": "UIProgressBar", "value": 0.25 } ] } ] })");
    Frame();
    EXPECT_FLOAT_EQ(node->localPosition().x, 25);
    node->Find("Bar")->GetComponent<engine::UIProgressBar>()->SetValue(0.5f);
    // No frame since SetValue: the thumb follows the bar's change at once.
    EXPECT_FLOAT_EQ(node->localPosition().x, 50);
}

}  // namespace
