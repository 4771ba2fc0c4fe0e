#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AudioManager.h"
#include "engine/audio/Sound.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "round_ui/Slots.h"
#include "support/WorldFixture.h"

namespace {

class SlotWidgetsTest : public WorldTest {
protected:
    SlotWidgetsTest() {
        engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
        sounds = engine::SoundSystem::Get().PlayRequested.Add(
            [this](std::string_view key, float) { played.emplace_back(key); });
    }
    int Played(const std::string& key) const {
        int n = 0;
        for (const auto& p : played) n += p == key;
        return n;
    }
    // Presses the spin button for that long, then lets go (a release over the button is a click).
    void Hold(SpinView& view, double seconds) {
        view.OnPress(true);
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            Frame(0.1);
            if (t + 0.1 >= 1.0 - 1e-9 && t < 1.0) effectAtOneSecond = view.IsEffectVisible();
        }
        view.OnPress(false);
        view.OnClick();
        Frame(0.1);
    }
    std::vector<std::string> played;
    engine::Subscription sounds;
    bool effectAtOneSecond = false;
};

// A short press spins; a press past the effect time shows the hold effect and still spins when let
// go; a press past the long-press time asks for auto-spin once and does not also spin.
TEST_F(SlotWidgetsTest, TheSpinButtonTellsATapFromAHoldAndALongPress) {
    struct Case {
        double seconds;
        int spins, autoSpins;
        bool effectAtOneSecond;
    };
    for (Case c : {Case{0.2, 1, 0, false}, Case{1.2, 1, 0, true}, Case{2.6, 0, 1, true}}) {
        SCOPED_TRACE(c.seconds);
        auto* node = engine::GameObject::Create("Spin");
        auto* effect = engine::GameObject::Create("Effect", node);
        effect->SetActive(false);  // the hold effect starts hidden
        auto* view = node->AddComponent<SpinView>();
        view->effect = effect;
        Frame();
        int spins = 0, autoSpins = 0;
        auto a = view->SpinClicked.Add([&] { ++spins; });
        auto b = view->AutoSpinClicked.Add([&] { ++autoSpins; });
        played.clear();
        effectAtOneSecond = false;
        Hold(*view, c.seconds);
        EXPECT_EQ(spins, c.spins);
        EXPECT_EQ(autoSpins, c.autoSpins);
        EXPECT_EQ(effectAtOneSecond, c.effectAtOneSecond);
        EXPECT_FALSE(view->IsEffectVisible());
        EXPECT_FALSE(effect->activeSelf());
        EXPECT_EQ(Played(SpinView::HOLD_SPIN_BUTTON_SOUND), c.effectAtOneSecond ? 1 : 0);
        engine::Destroy(node);
        Frame();
    }
}

// A long press turns auto-spin on (the spin view gives way to the auto-spin button); the same value
// again changes nothing; the auto-spin button turns it off with its stop sound.
TEST_F(SlotWidgetsTest, AutoSpinSwitchesTheViewsAndReportsEachChangeOnce) {
    auto* root = engine::GameObject::Create("SpinButton");
    auto* spinNode = engine::GameObject::Create("Spin", root);
    auto* autoNode = engine::GameObject::Create("AutoSpin", root);
    auto* controller = root->AddComponent<SpinButtonController>();
    controller->spinView = spinNode->AddComponent<SpinView>();
    controller->autoSpinView = autoNode->AddComponent<engine::UIButton>();
    Frame();
    int changes = 0, clicks = 0;
    auto a = controller->AutoSpinChanged.Add([&] { ++changes; });
    auto b = controller->Clicked.Add([&] { ++clicks; });
    Hold(*controller->spinView.Get(), 0.2);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(controller->AutoSpin());
    Hold(*controller->spinView.Get(), 2.6);
    EXPECT_TRUE(controller->AutoSpin());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(spinNode->activeSelf());
    EXPECT_TRUE(autoNode->activeSelf());
    controller->SetAutoSpin(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Played(SpinButtonController::AUTO_SPIN_STOP_SOUND), 0);
    engine::EventDelegate::Execute(controller->autoSpinView->onClick);
    EXPECT_FALSE(controller->AutoSpin());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(spinNode->activeSelf());
    EXPECT_FALSE(autoNode->activeSelf());
    EXPECT_EQ(Played(SpinButtonController::AUTO_SPIN_STOP_SOUND), 1);
    EXPECT_EQ(clicks, 1);
}

// The free-spins counter shows on entering with its count, follows it, and hides at 0 on leaving.
TEST_F(SlotWidgetsTest, TheFreeSpinsCounterFollowsEnteringCountingAndLeaving) {
    auto* node = engine::GameObject::Create("FreeSpins");
    auto* counter = node->AddComponent<FreeSpinsCounter>();
    counter->label = engine::GameObject::Create("Label", node)->AddComponent<engine::UILabel>();
    node->SetActive(false);
    counter->EnteringFreeSpins(10);
    EXPECT_TRUE(node->activeSelf());
    EXPECT_EQ(counter->label->text(), "10");
    counter->UpdateAmountOfFreeSpins(7);
    EXPECT_EQ(counter->label->text(), "7");
    counter->ExitingFreeSpins();
    EXPECT_FALSE(node->activeSelf());
    EXPECT_EQ(counter->label->text(), "0");
}

}  // namespace
