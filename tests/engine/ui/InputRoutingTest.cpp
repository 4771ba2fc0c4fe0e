/*
 * Feeds simulated taps, drags, keys and typed text through whole frames and checks which object
 * reacts and in what order. Input is queued on the test's input source and takes effect when Frame
 * runs, so each check follows a frame. The handlers write to local logs or counters, and the
 * expected sequences show both what was called and what was not. Pixel (640, 360) is the centre of
 * the screen, where world position (0, 0, 0) lies.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "UITestSupport.h"
#include "engine/Debug.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIToggle.h"

namespace engine::testing {
namespace {

// Counts its updates, to show that components still run in a frame where a callback threw.
struct CountingComponent : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

class InputRouting : public UITest {
protected:
    // Makes a 100 x 60 sprite with a collider and a button that appends its name to the log when
    // clicked. The name is copied into the handler, but the log is held by reference and must
    // outlive any click.
    UIButton* Button(const char* name, GameObject* parent, Vector3 at, int depth,
                     std::vector<std::string>& log) {
        UISprite* s = Sprite(name, parent, at, 100, 60, depth);
        s->gameObject().AddComponent<BoxCollider>();
        auto* b = s->gameObject().AddComponent<UIButton>();
        std::string n = name;
        EventDelegate::Add(b->onClick, [&log, n] { log.push_back(n); });
        return b;
    }
    std::vector<std::string> clicks;
};

TEST_F(InputRouting, TheTopmostWidgetByPanelThenWidgetDepthGetsTheClick) {
    UIPanel* low = Panel("Low", 1);
    UIPanel* high = Panel("High", 2);
    Button("under", &high->gameObject(), {0, 0, 0}, 0, clicks);
    Button("over", &low->gameObject(), {0, 0, 0}, 50, clicks);  // a deeper widget in a lower panel
    Button("side", &high->gameObject(), {300, 0, 0}, 0, clicks);
    input().Tap({640, 360});
    Frame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"under"}));
    // Within one panel the widget depth decides.
    UIButton* top = Button("top", &high->gameObject(), {0, 0, 0}, 5, clicks);
    input().Tap({640, 360});
    Frame();
    EXPECT_EQ(clicks.back(), "top");
    // A disabled button lets taps through to what lies below.
    top->SetIsEnabled(false);
    // The same spot as before: with "top" disabled, the next candidate in that panel is "under",
    // not the depth 50 button of the lower panel.
    input().Tap({640, 360});
    Frame();
    EXPECT_EQ(clicks.back(), "under");
    input().Tap(At({300, 0, 0}));
    Frame();
    EXPECT_EQ(clicks.back(), "side");
    // Four taps and four entries: each click reached exactly one button, never the ones beneath it
    // as well.
    EXPECT_EQ(clicks.size(), 4u);
}

// A throwing click handler, fill notice or frame hook is logged with where it happened; the other
// handlers, the rest of the frame and later frames go on.
TEST_F(InputRouting, AFailingCallbackIsLoggedAndTheFrameGoesOn) {
    UIButton* button = Button("Play", nullptr, {0, 0, 0}, 1, clicks);
    // Shares the click event with the handler that Button added, whose "Play" entry must still
    // appear in the log although this one throws.
    EventDelegate::Insert(button->onClick, [] { throw std::runtime_error("click failed"); });
    UISprite* badge = Sprite("Badge", nullptr, {300, 0, 0}, 10, 10, 2);
    auto fill = badge->onPostFill.Add([](UIWidget&) { throw std::runtime_error("fill failed"); });
    int hooks = 0;
    world.AddFrameHook(FramePhase::Animate, [] { throw std::runtime_error("hook failed"); });
    // Registered in the same phase as the throwing hook. It must count both frames, so a failure
    // neither skips the hooks beside it nor removes them for later frames.
    world.AddFrameHook(FramePhase::Animate, [&] { ++hooks; });
    auto* counter = GameObject::Create("Counter")->AddComponent<CountingComponent>();

    LogCapture log;
    input().Tap({640, 360});
    badge->MarkAsChanged();
    Frame();
    Frame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"Play"}));
    EXPECT_TRUE(log.ContainsError("click failed"));
    // The message names the object by its path from the root, so that a failure can be traced to
    // the button that caused it.
    EXPECT_TRUE(log.ContainsError("'UI Root/Play'"));
    EXPECT_TRUE(log.ContainsError("onPostFill of 'UI Root/Badge': fill failed"));
    EXPECT_TRUE(log.ContainsError("hook failed"));
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(counter->updates, 2);
}

TEST_F(InputRouting, ABlockerCatchesTapsAndTheGlobalSwitchDropsThem) {
    Button("button", nullptr, {0, 0, 0}, 0, clicks);
    UIPanel* overlay = Panel("Overlay", 10);
    UISprite* blocker = Sprite("Blocker", &overlay->gameObject(), {}, 1280, 720, 0);
    blocker->SetAlpha(0);  // invisible, still blocking
    blocker->gameObject().AddComponent<BoxCollider>();
    // The blocker covers the whole screen in a panel of depth 10, so it wins over the button in
    // the root's panel even though its alpha is 0.
    input().Tap({640, 360});
    Frame();
    EXPECT_TRUE(clicks.empty());
    // Takes the blocker away first, so that only the global switch can be the reason why the next
    // tap does nothing.
    overlay->gameObject().SetActive(false);
    UICamera::SetIgnoreAllEvents(true);
    input().Tap({640, 360});
    Frame();
    EXPECT_TRUE(clicks.empty());
    // The switch is static and has to be turned off again by hand. The tap made while it was on is
    // lost rather than kept, so the next one gives a single click.
    UICamera::SetIgnoreAllEvents(false);
    input().Tap({640, 360});
    Frame();
    EXPECT_EQ(clicks.size(), 1u);
    // A button on the hidden layer catches nothing.
    clicks.clear();
    root->Find("button")->SetLayer(Layers::Hidden);
    input().Tap({640, 360});
    Frame();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(InputRouting, PressReleaseAndDragReachThePressedObject) {
    UISprite* s = Sprite("Target", nullptr, {}, 200, 200, 0);
    auto* l = UIEventListener::Get(&s->gameObject());
    std::vector<std::string> seen;
    Vector2 dragged{};
    // Presses, releases, drag starts and clicks share one list, so their relative order is checked
    // too. Drag steps are summed apart from it, as only their total matters.
    int t1 = l->onPress.AddToken([&](GameObject*, bool p) { seen.push_back(p ? "press" : "release"); });
    int t2 = l->onDragStart.AddToken([&](GameObject*) { seen.push_back("dragstart"); });
    int t3 = l->onDrag.AddToken([&](GameObject*, Vector2 d) { dragged = dragged + d; });
    int t4 = l->onClick.AddToken([&](GameObject*) { seen.push_back("click"); });
    (void)t1, (void)t2, (void)t3, (void)t4;
    input().Press({640, 360});
    Frame();
    input().MoveTo({700, 360});
    Frame();
    // Released outside the object after a drag: no click.
    input().Release({900, 360});
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"press", "dragstart", "release"}));
    EXPECT_FLOAT_EQ(dragged.x, 260);
    // A small wobble is still a click.
    seen.clear();
    input().Press({640, 360});
    // All three events arrive in one frame and are handled in order. A move of 3 and 2 pixels is
    // too small to start a drag, so the click survives.
    input().MoveTo({643, 362});
    input().Release();
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"press", "release", "click"}));
}

TEST_F(InputRouting, TheBackKeyIsReleasedInOneFrameOnly) {
    input().KeyDown(KeyCode::Escape);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    input().KeyUp(KeyCode::Escape);
    // The release frame reports the key as up and no longer held; one frame later the release
    // itself is over too.
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    Frame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(InputRouting, TogglesInAGroupActAsRadioButtons) {
    std::vector<UIToggle*> toggles;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        UISprite* s = Sprite("T", nullptr, {static_cast<float>(i * 200), 0, 0}, 100, 100, 0);
        auto* t = s->gameObject().AddComponent<UIToggle>();
        t->group = 1;
        // The handler takes no arguments, so it asks for the toggle being notified through
        // current(). The index is copied, since the loop variable is gone when it runs.
        EventDelegate::Add(t->onChange, [&changes, i] {
            changes.push_back(std::to_string(i) + (UIToggle::current()->value() ? "+" : "-"));
        });
        toggles.push_back(t);
    }
    // The second argument turns the notification off, so the starting state leaves no entry in the
    // log.
    toggles[0]->Set(true, false);
    EXPECT_TRUE(changes.empty());
    input().Tap(At({200, 0, 0}));
    Frame();
    // The toggle that goes off reports before the one that comes on.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "1+"}));
    EXPECT_EQ(UIToggle::GetActiveToggle(1), toggles[1]);
    // Tapping the chosen one again keeps it on.
    input().Tap(At({200, 0, 0}));
    Frame();
    EXPECT_TRUE(toggles[1]->value());
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(InputRouting, TextGoesToTheFocusedInputWithinItsLimit) {
    UISprite* s = Sprite("Field", nullptr, {}, 300, 60, 0);
    auto* label = GameObject::Create("Label", &s->gameObject())->AddComponent<UILabel>();
    auto* field = s->gameObject().AddComponent<UIInput>();
    field->label = label;
    field->characterLimit = 5;
    field->defaultText = "Your name";
    Frame();
    // Nothing has the focus yet, so this text is dropped. The label shows the default text while
    // the value stays empty.
    input().Type("ignored");
    Frame();
    EXPECT_EQ(field->value(), "");
    EXPECT_EQ(label->text(), "Your name");
    input().Tap({640, 360});
    Frame();
    EXPECT_TRUE(field->isSelected());
    input().Type("Bingo!!");
    Frame();
    // Seven characters were typed, and the limit of five cuts them to the first five.
    EXPECT_EQ(field->value(), "Bingo");
    input().PressKey(KeyCode::Backspace);
    Frame();
    EXPECT_EQ(label->text(), "Bing");
    int submitted = 0;
    EventDelegate::Add(field->onSubmit, [&] { ++submitted; });
    // Return notifies once and also takes the focus away from the field.
    input().PressKey(KeyCode::Return);
    Frame();
    EXPECT_EQ(submitted, 1);
    EXPECT_FALSE(field->isSelected());
}

TEST_F(InputRouting, DraggingAListMovesItAndItSpringsBackInside) {
    UIPanel* p = Panel("List", 1);
    p->SetClipping(UIPanel::Clipping::SoftClip);
    p->SetBaseClipRegion({0, 0, 300, 200});
    p->SetClipSoftness({0, 0});
    auto* sv = p->gameObject().AddComponent<UIScrollView>();
    sv->movement = UIScrollView::Movement::Vertical;
    // Ten items of 50 units, with centres from 75 down to -375. Each carries its own collider and
    // drag component, because the press lands on an item and not on the panel.
    for (int i = 0; i < 10; ++i) {
        UISprite* item =
            Sprite("Item", &p->gameObject(), {0, 75.0f - 50.0f * static_cast<float>(i), 0}, 280, 50, 0);
        item->gameObject().AddComponent<BoxCollider>();
        item->gameObject().AddComponent<UIDragScrollView>();
    }
    Frame();
    // Content spans y from 100 down to -400; the view shows 100 .. -100.
    // Dragged down past the top edge: the first step moves fully, the rest at half pace.
    input().Press({640, 360});
    Frame();
    for (int i = 1; i <= 5; ++i) {
        // Pixels grow downwards, so this drags down by 20 a step: 20 + 4 * 10 = 60, which is the
        // -60 expected below.
        input().MoveTo({640, 360.0f + 20.0f * static_cast<float>(i)});
        Frame();
    }
    float y = p->gameObject().localPosition().y;
    EXPECT_NEAR(y, -60, 0.01f);
    // The clip offset has to mirror the panel's position, or the visible region would travel with
    // the content.
    EXPECT_FLOAT_EQ(p->clipOffset().y, -y);
    input().Release();
    // Gives the spring time to settle; the check allows half a unit of remainder.
    Frames(120);
    EXPECT_NEAR(p->gameObject().localPosition().y, 0, 0.5f);
    // Dragged up the content follows, glides on and stays inside its bounds (at most 300 up).
    input().Press({640, 360});
    Frame();
    for (int i = 1; i <= 5; ++i) {
        input().MoveTo({640, 360.0f - 30.0f * static_cast<float>(i)});
        Frame();
    }
    input().Release();
    Frames(120);
    float rest = p->gameObject().localPosition().y;
    // The drag covers 5 * 30 = 150 pixels, so the list must keep about that much or glide further.
    // The upper limit is the 500 units of content less the 200 in view, with the same half unit of
    // slack.
    EXPECT_GT(rest, 140);
    EXPECT_LE(rest, 300.5f);
    // Compared exactly: the glide has to end in zero momentum, not merely in a small one.
    EXPECT_EQ(sv->currentMomentum(), Vector3{});
}

}  // namespace
}  // namespace engine::testing
