/*
 * Checks the press sequence on the game speed popup that opens the developer panel, the panel's
 * time scale controls and the quality toggles. The popup's plus, minus and title clicks feed a
 * sliding window of presses in its CheatCode component, and the panel opens once that window
 * matches the sequence. BINGO_DEVELOPER_TOOLS decides which of the sequence tests are compiled.
 * The panel keeps its settings in static fields, which outlast a test just as the engine's time
 * scale does, so the fixture puts them back.
 */
#include <gtest/gtest.h>

#include "devtools/CheatCode.h"
#include "devtools/DebugManager.h"
#include "devtools/DeveloperSwitches.h"
#include "devtools/TestAdsPopup.h"
#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UIToggle.h"
#include "ui/GameSpeedPopup.h"
#include "ui/MenuPopupsFixture.h"

namespace {

using Code = CheatCode::Code;

class DeveloperPanelTest : public menu_test::MenuPopupsTest {
protected:
    // Done in the destructor, so the values are restored even when a failed assertion ends a test
    // early.
    ~DeveloperPanelTest() override {
        TestAdsPopupController::wasDebugPanelOpened = false;
        TestAdsPopupController::forceTimeScaleInGame = false;
        TestAdsPopupController::forcedTimeScale = 1;
        engine::Time::SetTimeScale(1);
    }

    // Steps a frame before the view is read, so the popup has had its first update. The result is
    // null when no popup opened or its view is of another type, so callers assert it.
    GameSpeedPopupView* OpenGameSpeed() {
        GameSpeedPopupController* popup = manager->ShowGameSpeedPopup();
        EXPECT_NE(popup, nullptr);
        Frame();
        return popup ? dynamic_cast<GameSpeedPopupView*>(popup->PopupView()) : nullptr;
    }
    // Calls the view's click handlers directly, without pointer input or frames in between, which
    // keeps long sequences quick. The way from the real buttons to these handlers is covered by a
    // test of its own.
    static void Press(GameSpeedPopupView& view, Code code) {
        switch (code) {
            case Code::Plus: view.OnPlusClicked(); break;
            case Code::Minus: view.OnMinusClicked(); break;
            case Code::Title: view.OnTitleClicked(); break;
        }
    }
    // Null means that the panel is not open.
    TestAdsPopupController* Panel() const { return manager->FindPopup<TestAdsPopupController>(); }
};

// The code opens the panel in developer builds only (BINGO_DEVELOPER_TOOLS, on in the sanitizer
// build of tools/test): each build compiles the tests of its own setting, so none is skipped.
TEST_F(DeveloperPanelTest, TheLibraryIsBuiltWithTheTestsSetting) {
    EXPECT_EQ(CheatCode::PanelBuilt(), BINGO_DEVELOPER_TOOLS != 0);
}

TEST_F(DeveloperPanelTest, TheBuiltInSequenceHasFifteenPresses) {
    EXPECT_EQ(CheatCode::BuiltInSequence().size(), CheatCode::SEQUENCE_LENGTH);
}

#if BINGO_DEVELOPER_TOOLS
TEST_F(DeveloperPanelTest, TheSequenceAfterOtherPressesOpensThePanelOnItsLastPress) {
    GameSpeedPopupView* view = OpenGameSpeed();
    ASSERT_NE(view, nullptr);
    auto* cheat = view->GetComponent<CheatCode>();
    ASSERT_NE(cheat, nullptr);
    const std::vector<Code> code = cheat->Sequence();
    ASSERT_EQ(code.size(), 15u);
    // Noise first: more presses than the window holds, none of them completing the code.
    for (int i = 0; i < 20; ++i) Press(*view, Code::Title);
    for (std::size_t i = 0; i < code.size(); ++i) {
        EXPECT_EQ(Panel(), nullptr) << i;
        Press(*view, code[i]);
    }
    Frame();
    ASSERT_NE(Panel(), nullptr);
    // Besides opening the panel, the code must raise this flag, since the forced time scale
    // depends on it.
    EXPECT_TRUE(TestAdsPopupController::wasDebugPanelOpened);
    EXPECT_EQ(cheat->Input(), code);  // the window is not cleared
}

TEST_F(DeveloperPanelTest, AWrongLastPressKeepsThePanelClosedAndTheWindowSlides) {
    GameSpeedPopupView* view = OpenGameSpeed();
    ASSERT_NE(view, nullptr);
    auto* cheat = view->GetComponent<CheatCode>();
    const std::vector<Code> code = cheat->Sequence();
    // Picks a press that surely differs from the right last one: Plus if the code ends in Title,
    // Title otherwise.
    Code wrong = code.back() == Code::Title ? Code::Plus : Code::Title;
    // Stops one short, so the first 14 presses are right and the wrong one takes the fifteenth
    // place.
    for (std::size_t i = 0; i + 1 < code.size(); ++i) Press(*view, code[i]);
    Press(*view, wrong);
    Frame();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(cheat->Input().size(), 15u);
    EXPECT_EQ(cheat->Input().back(), wrong);
    // The sixteenth press pushes out the oldest. The window held code[0] to code[13] and the wrong
    // press; now it begins with code[1] and is still 15 long.
    Press(*view, Code::Plus);
    EXPECT_EQ(cheat->Input().size(), 15u);
    EXPECT_EQ(cheat->Input().front(), code[1]);
    // The full code entered now still opens it.
    for (Code c : code) Press(*view, c);
    Frame();
    EXPECT_NE(Panel(), nullptr);
}

TEST_F(DeveloperPanelTest, TheButtonsOfThePopupArePresses) {
    GameSpeedPopupController* popup = manager->ShowGameSpeedPopup();
    ASSERT_NE(popup, nullptr);
    auto* cheat = popup->PopupView()->GetComponent<CheatCode>();
    ASSERT_NE(cheat, nullptr);
    // The presses must arrive in the order of the taps, and the header counts as Title. With three
    // presses the window is not yet full, so it holds just these.
    Tap(popup, "Window/Plus");
    Tap(popup, "Window/Minus");
    Tap(popup, "Window/Header");
    EXPECT_EQ(cheat->Input(), (std::vector<Code>{Code::Plus, Code::Minus, Code::Title}));
}
#else
// A shipped build has no way into the panel: the code's presses, on the popup's own buttons too,
// open nothing and are not even watched.
TEST_F(DeveloperPanelTest, WithoutTheDeveloperToolsTheCodeOpensNothing) {
    GameSpeedPopupController* popup = manager->ShowGameSpeedPopup();
    ASSERT_NE(popup, nullptr);
    Frame();
    auto* view = dynamic_cast<GameSpeedPopupView*>(popup->PopupView());
    ASSERT_NE(view, nullptr);
    auto* cheat = view->GetComponent<CheatCode>();
    ASSERT_NE(cheat, nullptr);
    const std::vector<Code> code = CheatCode::BuiltInSequence();
    ASSERT_EQ(code.size(), CheatCode::SEQUENCE_LENGTH);
    // Enters the whole code twice through the handlers; the tap that follows adds a press from a
    // real button.
    for (int round = 0; round < 2; ++round)
        for (Code c : code) Press(*view, c);
    Tap(popup, "Window/Plus");
    Frame();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_FALSE(TestAdsPopupController::wasDebugPanelOpened);
    EXPECT_TRUE(cheat->Input().empty());
}
#endif

TEST_F(DeveloperPanelTest, TheTimeScaleFieldSetsTheEngineTimeScaleWhenItReadsAsANumber) {
    TestAdsPopupController* panel = manager->ShowTestAds();
    ASSERT_NE(panel, nullptr);
    Frame();
    auto* input = panel->gameObject().Find("Window/TimeScale")->GetComponent<engine::UIInput>();
    ASSERT_NE(input, nullptr);
    struct Case {
        const char* text;
        float scale;
    };
    // The cases share one field and build on each other: "abc" leaves the 0.5 of the case before
    // it, and the empty text leaves the 2.
    for (Case c : {Case{"0.5", 0.5f}, Case{"abc", 0.5f}, Case{"2", 2}, Case{"", 2}}) {
        input->SetValue(c.text);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.scale) << c.text;
    }
}

TEST_F(DeveloperPanelTest, TheForcedTimeScaleAppliesInRoundsOnlyAfterThePanelWasOpenedWithItsSwitchOn) {
    // Forced on without the panel: neither call touches the scale.
    TestAdsPopupController::forceTimeScaleInGame = true;
    TestAdsPopupController::forcedTimeScale = 3;
    // A value that neither call would produce: setting would give 3 and resetting 1, so 0.25
    // afterwards shows that both did nothing.
    engine::Time::SetTimeScale(0.25f);
    DebugManager::SetTimeScale();
    DebugManager::ResetTimeScale();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.25f);
    TestAdsPopupController::forceTimeScaleInGame = false;

    // No line here sets the opened flag by hand; showing the panel has to do it, or the forced
    // scale of 4 further down would not apply.
    TestAdsPopupController* panel = manager->ShowTestAds();
    ASSERT_NE(panel, nullptr);
    Frame();
    auto* toggle = panel->gameObject().Find("Window/ForceTimeScale")->GetComponent<engine::UIToggle>();
    auto* forced = panel->gameObject().Find("Window/ForcedTimeScale")->GetComponent<engine::UIInput>();
    forced->SetValue("4");
    forced->SetValue("fast");  // not a number: the 4 stays
    EXPECT_FLOAT_EQ(TestAdsPopupController::forcedTimeScale, 4);
    DebugManager::SetTimeScale();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.25f);  // switch still off
    toggle->SetValue(true);
    EXPECT_TRUE(TestAdsPopupController::forceTimeScaleInGame);
    DebugManager::SetTimeScale();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 4);
    // The reset goes to the normal scale of 1 and does not bring back the 0.25 in force before.
    DebugManager::ResetTimeScale();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(DeveloperPanelTest, QualityTogglesShowTheLevelAndSetItHighestLast) {
    struct Case {
        int level;
        int toggles;
        std::vector<int> on;  // switched on before the click
        int expectedStartOn;  // -1: none
        int expectedLevel;
    };
    // In the first case level 1 lights toggle 1, then 0 and 2 are switched on and the higher one,
    // 2, becomes the level. In the second, level 2 has no toggle among two, so none is lit. In the
    // third nothing is on at the click, and the level stays 0.
    for (const Case& c : std::vector<Case>{{1, 3, {0, 2}, 1, 2}, {2, 2, {0}, -1, 0}, {0, 3, {}, 0, 0}}) {
        engine::QualitySettings::SetQualityLevel(c.level);
        auto* root = engine::GameObject::Create("Quality");
        // Kept inactive until the toggles are attached, so that the button finds them when it
        // starts; activated earlier, it would start with an empty list.
        root->SetActive(false);
        auto* button = root->AddComponent<SetQualityButton>();
        std::vector<engine::UIToggle*> toggles;
        for (int i = 0; i < c.toggles; ++i) {
            toggles.push_back(engine::GameObject::Create("T" + std::to_string(i))->AddComponent<engine::UIToggle>());
            button->toggles.emplace_back(toggles.back());
        }
        root->SetActive(true);
        Frame();
        // With an expected index of -1 no toggle matches, so every one of them must be off.
        for (int i = 0; i < c.toggles; ++i) EXPECT_EQ(toggles[i]->value(), i == c.expectedStartOn) << c.level << i;
        // Clears what the start lit, so that the list of the case alone decides what the click
        // sees.
        for (auto* t : toggles) t->Set(false, false);
        for (int i : c.on) toggles[i]->Set(true, false);
        button->OnClick();
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.expectedLevel) << c.level;
        engine::Destroy(root);
    }
}

}  // namespace
