/*
 * Checks one entry of a popup list: Initialize fills its labels and decides whether the variant
 * field is shown, and a press turns the field's text into a number and raises Clicked with it. The
 * fixture builds the entry and its widgets by hand and collects the raised events in `presses`. A
 * refused variant shows as an empty `presses` and one logged error.
 */
#include <gtest/gtest.h>

#include "devtools/TestPopupButton.h"
#include "engine/Debug.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIInput.h"
#include "engine/ui/UILabel.h"
#include "support/WorldFixture.h"
#include "ui/GameSpeedPopup.h"

namespace {

class TestPopupButtonTest : public WorldTest {
protected:
    TestPopupButtonTest() {
        entry = engine::GameObject::Create("Entry")->AddComponent<TestPopupButton>();
        entry->choiseInput = engine::GameObject::Create("Choise")->AddComponent<engine::UIInput>();
        entry->button = engine::GameObject::Create("Button")->AddComponent<engine::UIButton>();
        entry->label = engine::GameObject::Create("Label")->AddComponent<engine::UILabel>();
        entry->indexLabel = engine::GameObject::Create("Index")->AddComponent<engine::UILabel>();
        clicked = entry->Clicked.Add([this](TestPopupButton& sender, const TestPopupButtonArgs& args) {
            EXPECT_EQ(&sender, entry);
            presses.push_back(args);
        });
    }
    TestPopupButton* entry = nullptr;
    std::vector<TestPopupButtonArgs> presses;
    // Declared last, so it is destroyed before `presses`, which its handler writes to.
    engine::Subscription clicked;
};

TEST_F(TestPopupButtonTest, OneVariantHidesTheFieldAndAPressRaisesVariantZero) {
    entry->Initialize(typeid(GameSpeedPopupController), "GameSpeed", 4, 1);
    EXPECT_EQ(entry->label->text(), "GameSpeed");
    EXPECT_EQ(entry->indexLabel->text(), "4");
    EXPECT_FALSE(entry->choiseInput->gameObject().activeSelf());
    EXPECT_EQ(entry->gameObject().name(), "GameSpeed");
    engine::EventDelegate::Execute(entry->button->onClick);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].PopupType, std::type_index(typeid(GameSpeedPopupController)));
    EXPECT_EQ(presses[0].PopupName, "GameSpeed");
    EXPECT_EQ(presses[0].Choise, 0);
}

TEST_F(TestPopupButtonTest, AVariantOutsideTheCountOrNotANumberIsLoggedAndRaisesNothing) {
    // With three variants the valid numbers are 0, 1 and 2. The field starts at "0", so a press
    // without typing is a valid choice.
    entry->Initialize(typeid(GameSpeedPopupController), "NotificationMessage", 0, 3);
    EXPECT_EQ(entry->label->text(), "NotificationMessage (3)");
    EXPECT_TRUE(entry->choiseInput->gameObject().activeSelf());
    EXPECT_EQ(entry->choiseInput->value(), "0");
    struct Case {
        const char* text;
        const char* error;  // null: raised
    };
    // 3 equals the count and is the first number too high, -1 is the first too low, and 2 is the
    // highest allowed. Text that is no number, the empty one included, has a message of its own.
    for (Case c : {Case{"3", "choise must be in [0, 3) bounds"}, Case{"-1", "choise must be in [0, 3) bounds"},
                   Case{"two", "Invalid choise value"}, Case{"", "Invalid choise value"}, Case{"2", nullptr}}) {
        // A new capture for each case, so the expected count of one error is not mixed with errors
        // of earlier cases.
        engine::LogCapture log;
        presses.clear();
        entry->choiseInput->SetValue(c.text);
        entry->OnClick();
        if (c.error) {
            EXPECT_TRUE(presses.empty()) << c.text;
            ASSERT_EQ(log.Errors().size(), 1u) << c.text;
            EXPECT_EQ(log.Errors()[0], c.error);
        } else {
            ASSERT_EQ(presses.size(), 1u);
            EXPECT_EQ(presses[0].Choise, 2);
            EXPECT_TRUE(log.Errors().empty());
        }
    }
}

}  // namespace
