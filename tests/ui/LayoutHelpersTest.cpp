/*
 * Exercises small layout components, each on a node built from a JSON template written inside the
 * test. Make turns the text into live objects under a 1280x720 root; a test then changes a size,
 * value, position or state and reads back the scale, depth, visibility or text. Some components
 * act at once when called or built, others work on their own as time passes, and the calls to
 * Frame mark where a test waits for the second kind. The helpers at the end work on a whole tree,
 * inactive objects included.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "analytics/Analytic.h"
#include "core/AudioManager.h"
#include "core/config/Configuration.h"
#include "engine/audio/Sound.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/storage/TextResources.h"
#include "engine/template/Template.h"
#include "engine/ui/Collider.h"
#include "engine/ui/Input.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIRoot.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "support/WorldFixture.h"
#include "ui/LayoutHelpers.h"
#include "ui/UIComponents.h"
#include "ui/WidgetKitHelper.h"

namespace {

// Keeps event names only, in the order sent; parameters and errors are dropped.
class RecordingAnalytic : public IBingoAnalytic {
public:
    std::vector<std::string> events;
    std::string Name() const override { return "recording"; }
    void SendEvent(const std::string& name, const AnalyticParameters*) override { events.push_back(name); }
    void SendError(const std::string&, std::exception_ptr) override {}
};

class LayoutHelpers : public WorldTest {
protected:
    // Component types are registered before a template can name them. With a screen 720 pixels
    // high and a manual height of 720, one unit is one pixel.
    LayoutHelpers() {
        world.Device().screenWidth = 1280;
        world.Device().screenHeight = 720;
        RegisterUIComponents();
        root = engine::GameObject::Create("Root");
        root->SetLayer(engine::Layers::UI);
        root->AddComponent<engine::UIRoot>()->manualHeight = 720;
        root->AddComponent<engine::UIPanel>();
    }
    // The overrides and the cache are static and would outlive the fixture.
    ~LayoutHelpers() override {
        engine::TextResources::ClearOverrides();
        engine::Template::ClearCache();
    }
    // A template made under the root.
    engine::GameObject* Make(const std::string& json) {
        // Every template goes under the same path, so the cache is cleared once the new text is
        // set; otherwise Load could return the one from an earlier call.
        engine::TextResources::SetOverride("Layout/Node", json);
        engine::Template::ClearCache();
        return engine::Instantiate(engine::Template::Load("Layout/Node"), root, engine::Placement::Keep);
    }
    static engine::UIWidget* Box(engine::GameObject* parent, const char* name, int w, int h) {
        auto* widget = engine::GameObject::Create(name, parent)->AddComponent<engine::UIWidget>();
        widget->SetDimensions(w, h);
        return widget;
    }
    engine::GameObject* root = nullptr;
};

// The reference is 500 by 300. Against a target of 1000 by 400 the ratios are 0.5 in width and
// 0.75 in height: Min takes the first, Max the second, and Fill uses each on its own axis with z
// at 1. The other modes scale all three axes alike. In the narrow rows the ratio is 500 / 250 = 2,
// which a maxScale of 1 cuts to 1 and a maxScale of 3 lets through.
TEST_F(LayoutHelpers, ScalerFitsTheTargetToTheReferenceWidget) {
    engine::GameObject* node = Make(R"({ "name": "Scaled", "components": [
        { "type": "Scaler", "targetNode": "Target", "sizeReferenceWidget": "Reference" } ],
        "children": [ { "name": "Target", "components": [ { "type": "UIWidget", "width": 1000, "height": 400 } ] },
                      { "name": "Reference", "components": [ { "type": "UIWidget", "width": 500, "height": 300 } ] } ] })");
    auto* scaler = node->GetComponent<Scaler>();
    engine::GameObject* target = node->Find("Target");
    auto* targetWidget = target->GetComponent<engine::UIWidget>();
    struct Case {
        Scaler::ScaleMode mode;
        int width, height;
        float maxScale;
        engine::Vector3 scale;
    } cases[] = {
        {Scaler::ScaleMode::Width, 1000, 400, 1, {0.5f, 0.5f, 0.5f}},
        {Scaler::ScaleMode::Width, 250, 400, 1, {1, 1, 1}},  // 2 is more than the largest scale
        {Scaler::ScaleMode::Width, 250, 400, 3, {2, 2, 2}},
        {Scaler::ScaleMode::Height, 1000, 400, 1, {0.75f, 0.75f, 0.75f}},
        {Scaler::ScaleMode::Min, 1000, 400, 1, {0.5f, 0.5f, 0.5f}},
        {Scaler::ScaleMode::Max, 1000, 400, 1, {0.75f, 0.75f, 0.75f}},
        {Scaler::ScaleMode::Fill, 1000, 400, 1, {0.5f, 0.75f, 1}},
    };
    for (const Case& c : cases) {
        targetWidget->SetDimensions(c.width, c.height);
        // Back to 1, so that a case cannot pass on the scale left by the previous one.
        target->SetLocalScale(engine::Vector3::One());
        scaler->scaleMode = c.mode;
        scaler->maxScale = c.maxScale;
        scaler->Resize();
        EXPECT_EQ(target->localScale(), c.scale) << static_cast<int>(c.mode) << " " << c.width;
    }
    // A value outside the modes listed above is refused with an exception instead of being
    // ignored.
    scaler->scaleMode = static_cast<Scaler::ScaleMode>(9);
    EXPECT_THROW(scaler->Resize(), std::out_of_range);
}

TEST_F(LayoutHelpers, ScalerFollowsItsTableOrThePhysicsSteps) {
    engine::GameObject* node = Make(R"({ "name": "Scaled", "components": [ { "type": "UITable" },
        { "type": "Scaler", "targetNode": "Target", "sizeReferenceWidget": "Reference", "table": "" } ],
        "children": [ { "name": "Target", "components": [ { "type": "UIWidget", "width": 1000, "height": 400 } ] },
                      { "name": "Reference", "components": [ { "type": "UIWidget", "width": 500, "height": 300 } ] } ] })");
    Frame();
    engine::GameObject* target = node->Find("Target");
    // The frame may already have scaled the target, so it is set to 1 again and the 0.5 has to
    // come from Reposition alone.
    target->SetLocalScale(engine::Vector3::One());
    node->GetComponent<engine::UITable>()->Reposition();
    EXPECT_EQ(target->localScale().x, 0.5f);

    auto* scaler = node->GetComponent<Scaler>();
    scaler->currentMode = Scaler::UpdateMode::PhysicsStep;
    target->SetLocalScale(engine::Vector3::One());
    // Longer than an ordinary frame, so that at least one physics step falls within it.
    Frame(0.03);
    EXPECT_EQ(target->localScale().x, 0.5f);
}

TEST_F(LayoutHelpers, GlobalGridPlacesOnlyTheActiveElements) {
    engine::GameObject* node = Make(R"({ "name": "Strip", "position": [40, 10], "components": [
        { "type": "GlobalGrid", "elements": ["A", "B", "C"], "startPosition": 0, "interval": 100 } ],
        "children": [ { "name": "A", "position": [7, 7] }, { "name": "B", "active": false, "position": [3, 3] },
                      { "name": "C", "position": [9, 9] } ] })");
    // Positions are local, so the node's own (40, 10) plays no part. A goes to 0 and C to 100, not
    // 200, as the inactive B takes up no slot and keeps its place.
    node->GetComponent<GlobalGrid>()->Reposition();
    EXPECT_EQ(node->Find("A")->localPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(node->Find("C")->localPosition(), (engine::Vector3{100, 0, 0}));
    EXPECT_EQ(node->Find("B")->localPosition(), (engine::Vector3{3, 3, 0}));
}

// Both bounds belong to the range: 300 and -300 show the child, 300.5 hides it. The checker sits
// on the parent, so it keeps running while the child is off.
TEST_F(LayoutHelpers, VisibleCheckerShowsTheChildWithinItsBounds) {
    engine::GameObject* node = Make(R"({ "name": "Portal", "position": [300, 0], "components": [
        { "type": "VisibleChecker", "minX": -300, "maxX": 300, "child": "Art" } ],
        "children": [ { "name": "Art", "active": false } ] })");
    Frame();
    EXPECT_TRUE(node->Find("Art")->activeSelf()) << "at maxX the child shows";
    node->SetLocalPosition({300.5f, 0, 0});
    Frame();
    EXPECT_FALSE(node->Find("Art")->activeSelf());
    node->SetLocalPosition({-300, 0, 0});
    Frame();
    EXPECT_TRUE(node->Find("Art")->activeSelf());
}

TEST_F(LayoutHelpers, ScaledScrollBarWidthFollowsTheClampedValue) {
    engine::GameObject* node = Make(R"({ "name": "Bar", "components": [ { "type": "UISprite", "width": 10 },
        { "type": "UIHorizontallyScaleScrollBar", "minXScale": 20, "maxXScale": 220, "target": "" } ] })");
    auto* bar = node->GetComponent<UIHorizontallyScaleScrollBar>();
    auto* sprite = node->GetComponent<engine::UISprite>();
    // Clamped to 1 for the width only, 20 + 200 = 220; Value returns what was set.
    bar->SetValue(1.5f);
    EXPECT_EQ(sprite->width(), 220);
    EXPECT_EQ(bar->Value(), 1.5f);
    bar->SetValue(0.333f);
    EXPECT_EQ(sprite->width(), 86);  // 20 + 66.6, truncated
    // Below zero the width stops at minXScale.
    bar->SetValue(-1);
    EXPECT_EQ(sprite->width(), 20);
}

TEST_F(LayoutHelpers, APressedButtonActsOnPressNotOnRelease) {
    engine::GameObject* node = Make(R"({ "name": "Hold", "components": [
        { "type": "UIWidget", "width": 100, "height": 100 }, { "type": "BoxCollider" }, { "type": "PressedButton" } ] })");
    int clicks = 0;
    engine::EventDelegate::Add(node->GetComponent<PressedButton>()->onClick, [&] { ++clicks; });
    Frame();
    engine::Vector2 at = engine::UISystem::Get().WorldToScreen(node->position());
    // Press and release are sent in separate frames to tell which of them counts as the click.
    engine::Input::Source().Press(at);
    Frame();
    EXPECT_EQ(clicks, 1);
    engine::Input::Source().Release(at);
    Frame();
    EXPECT_EQ(clicks, 1);
    // Disabled, the button ignores a full tap, which includes a press.
    node->GetComponent<PressedButton>()->SetIsEnabled(false);
    engine::Input::Source().Tap(at);
    Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(LayoutHelpers, PanelAndWidgetHelpers) {
    engine::GameObject* node = Make(R"({ "name": "Window", "components": [ { "type": "UIPanel", "depth": 10 },
        { "type": "PanelRelativeParentDepth", "relativeDepth": 3, "panel": "Inner" } ],
        "children": [
          { "name": "Inner", "components": [ { "type": "UIPanel", "depth": 1, "clipping": "SoftClip" },
                                             { "type": "SafeAreaPanel" } ] },
          { "name": "Frame", "components": [ { "type": "UISprite", "width": 40, "height": 40 },
                                             { "type": "AnchorSetter", "widget": "Frame" } ] } ] })");
    Frame();
    auto* inner = node->Find("Inner")->GetComponent<engine::UIPanel>();
    // The parent's depth of 10 plus the relative 3, replacing the 1 from the template.
    EXPECT_EQ(inner->depth(), 13);
    // The template asked for SoftClip, which is gone after the first frame.
    EXPECT_EQ(inner->clipping(), engine::UIPanel::Clipping::None);
    auto* frame = node->Find("Frame")->GetComponent<engine::UISprite>();
    // The sprite is anchored to its parent, with offsets of -8 on the left and 8 at the top.
    EXPECT_EQ(frame->leftAnchor.target.Get(), node);
    EXPECT_EQ(frame->leftAnchor.absolute, -8);
    EXPECT_EQ(frame->topAnchor.absolute, 8);
}

TEST_F(LayoutHelpers, FillPanelClipCoversTheScreenAndTheExtraWidth) {
    engine::GameObject* node = Make(R"({ "name": "Rooms", "components": [ { "type": "UIPanel", "clipping": "SoftClip" },
        { "type": "FillPanelClip", "usefulContent": "Content" } ],
        "children": [ { "name": "Content", "components": [ { "type": "UIWidget", "width": 1200, "height": 50 } ] },
                      { "name": "Edge", "position": [700, 0],
                        "components": [ { "type": "UIWidget", "width": 200, "height": 50 } ] } ] })");
    // The screen is 1280 units wide, and the surplus of 200 is added to it: 1480 by the full
    // height of 720.
    Frame();
    // Widgets of the whole object span -600 .. 800: 1,400 units, 200 more than the content.
    EXPECT_EQ(node->GetComponent<engine::UIPanel>()->baseClipRegion(), (engine::Vector4{0, 0, 1480, 720}));
}

TEST_F(LayoutHelpers, MinLabelSizeHidesANarrowLabelForGood) {
    engine::GameObject* node = Make(R"({ "name": "Caption", "components": [
        { "type": "UILabel", "text": "Hi", "fontSize": 20, "overflow": "ResizeFreely" },
        { "type": "MinLabelSize", "label": "", "minSize": 60 } ] })");
    auto* label = node->GetComponent<engine::UILabel>();
    // The template's short text would fail the first check, so the label is made wide before the
    // first frame.
    label->SetText("A long enough caption");
    Frame();
    EXPECT_TRUE(node->activeSelf()) << "the first check saw the label wide enough";
    label->SetText("Hi");
    Frame();
    EXPECT_FALSE(node->activeSelf());
    // The check switched off its own object, so nothing runs on it any more and a wide text cannot
    // bring it back.
    label->SetText("A long enough caption again");
    Frame();
    EXPECT_FALSE(node->activeSelf());
}

TEST_F(LayoutHelpers, VisibilityAndEnabledFollowers) {
    engine::GameObject* node = Make(R"({ "name": "Row", "components": [
        { "type": "UIWidget", "width": 10, "height": 10 },
        { "type": "WidgetVisibleChecker", "child": "Glow" },
        { "type": "SynchronizeObjectEnabled", "targetObjects": ["Glow/Spark", "Badge"] } ],
        "children": [ { "name": "Glow", "children": [ { "name": "Spark", "active": false } ] },
                      { "name": "Badge", "active": false } ] })");
    // Read before any frame: the targets are switched on while the template is being made.
    EXPECT_TRUE(node->Find("Badge")->activeSelf());
    EXPECT_TRUE(node->Find("Glow/Spark")->activeSelf());
    node->GetComponent<SynchronizeObjectEnabled>()->SetEnabled(false);
    EXPECT_FALSE(node->Find("Badge")->activeSelf());

    // Glow follows the widget's alpha, but only as time passes, hence the step before each check.
    Frame(0.03);
    EXPECT_TRUE(node->Find("Glow")->activeSelf());
    node->GetComponent<engine::UIWidget>()->SetAlpha(0);
    Frame(0.03);
    EXPECT_FALSE(node->Find("Glow")->activeSelf());
}

TEST_F(LayoutHelpers, LabelsThatCopyOrNameTheApplication) {
    engine::GameObject* node = Make(R"({ "name": "Texts", "children": [
        { "name": "Source", "components": [ { "type": "UILabel", "text": "first" } ] },
        { "name": "Shadow", "components": [ { "type": "LabelCopy", "target": "Source" } ] },
        { "name": "Title", "components": [ { "type": "UILabel" },
          { "type": "ApplicationNameLabel", "template": "Welcome to {0}!", "toUpper": true } ] } ] })");
    Frame();
    // The Shadow node declares no UILabel; the one read here comes with LabelCopy.
    EXPECT_EQ(node->Find("Shadow")->GetComponent<engine::UILabel>()->text(), "first");
    node->Find("Source")->GetComponent<engine::UILabel>()->SetText("second");
    Frame();
    EXPECT_EQ(node->Find("Shadow")->GetComponent<engine::UILabel>()->text(), "second");
    std::string name = Configuration::Instance().applicationNameForDialogs;
    // The cast keeps toupper within its allowed range, since a negative char would be undefined
    // behaviour. The name is uppercased here because toUpper applies to the whole text, the
    // inserted name included.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(node->Find("Title")->GetComponent<engine::UILabel>()->text(), "WELCOME TO " + name + "!");
}

TEST_F(LayoutHelpers, ButtonsReportAnEventAndPlayTheirClick) {
    auto analytic = std::make_shared<RecordingAnalytic>();
    Analytic::SetServices({analytic});
    // Local to the test, so the main store is set back to null before this one goes out of scope.
    engine::PreferenceStore store;
    engine::PreferenceStore::SetMain(&store);
    auto recording = std::make_unique<engine::RecordingSoundBackend>();
    // The sound system takes ownership on the next line; the plain pointer keeps the recorded
    // calls readable.
    auto* recorder = recording.get();
    engine::SoundSystem::Get().SetBackend(std::move(recording));
    engine::SoundSystem::Get().AddGroup({"StandardButtonClick", 1, 8, {{"click", "Audio/click.wav", 0.05f, 1}}});
    engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    engine::GameObject* node = Make(R"({ "name": "Play", "components": [
        { "type": "UIWidget", "width": 100, "height": 100 }, { "type": "BoxCollider" }, { "type": "UIButton" },
        { "type": "AnalyticEventButton", "eventName": "play_pressed", "button": "" }, { "type": "ButtonClickSound" } ] })");
    Frame();
    engine::Input::Source().Tap(engine::UISystem::Get().WorldToScreen(node->position()));
    Frame();
    EXPECT_EQ(analytic->events, std::vector<std::string>{"play_pressed"});
    int effects = 0;
    // Other kinds of calls may be recorded as well, so only the effects are counted; each match
    // adds 1.
    for (auto& call : recorder->calls) effects += call.what == "effect";
    EXPECT_EQ(effects, 1);
    Analytic::ClearServices();
    AudioManager::ResetForTests();
    engine::PreferenceStore::SetMain(nullptr);
}

TEST_F(LayoutHelpers, WholeTreeHelpersReachInactiveObjects) {
    engine::GameObject* node = Make(R"({ "name": "Portal", "components": [ { "type": "UIPanel", "depth": 4 },
        { "type": "BoxCollider" } ],
        "children": [ { "name": "Hidden", "active": false, "components": [ { "type": "UIPanel", "depth": 9 },
                        { "type": "BoxCollider" } ],
                        "children": [ { "name": "Deep", "active": false } ] } ] })");
    WidgetKitHelper::FixPanelOrders(node);
    auto* hidden = node->Find("Hidden")->GetComponent<engine::UIPanel>();
    EXPECT_TRUE(hidden->useSortingOrder());
    // Each panel's sorting order becomes its own depth, 9 and 4, and the inactive one is not
    // passed over.
    EXPECT_EQ(hidden->sortingOrder(), 9);
    EXPECT_EQ(node->GetComponent<engine::UIPanel>()->sortingOrder(), 4);
    WidgetKitHelper::SetCollidersState(node, false);
    EXPECT_FALSE(node->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_FALSE(node->Find("Hidden")->GetComponent<engine::BoxCollider>()->enabled());
    WidgetKitHelper::SetActiveRecursively(node, true);
    // Active in the hierarchy only if Hidden was switched on too, not just Deep itself.
    EXPECT_TRUE(node->Find("Hidden/Deep")->activeInHierarchy());
    WidgetKitHelper::SetActiveRecursively(node, false);
    // Deep's own flag, which an inactive parent alone would leave on.
    EXPECT_FALSE(node->Find("Hidden/Deep")->activeSelf());
}

}  // namespace
