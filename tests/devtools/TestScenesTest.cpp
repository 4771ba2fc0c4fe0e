#include <gtest/gtest.h>

#include "core/config/SpecialPattern.h"
#include "devtools/TestScenes.h"
#include "engine/Debug.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIToggle.h"
#include "support/WorldFixture.h"

namespace {

class TestScenesTest : public WorldTest {};

TEST_F(TestScenesTest, TheLogViewKeepsTheLatestMessagesOldestFirst) {
    auto* object = engine::GameObject::Create("Log");
    object->SetActive(false);
    auto* view = object->AddComponent<LogView>();
    view->maxLines = 3;
    view->textLabel = engine::GameObject::Create("Text")->AddComponent<engine::UILabel>();
    object->SetActive(true);
    Frame();
    engine::Debug::Log("message 1");
    Frame();
    EXPECT_EQ(view->textLabel->text(), "message 1");  // empty slots are not shown
    for (int i = 2; i <= 5; ++i) engine::Debug::Log("message " + std::to_string(i));
    Frame();
    EXPECT_EQ(view->Messages(), (std::vector<std::string>{"message 3", "message 4", "message 5"}));
    EXPECT_EQ(view->textLabel->text(), "message 3\nmessage 4\nmessage 5");
    // Gone with its object: later lines reach nothing.
    engine::Destroy(object);
    Frame();
    engine::Debug::Log("after");
    Frame();
}

TEST_F(TestScenesTest, ThePatternMaskIsTheOrOfTheCellsOfTheDotsThatAreOn) {
    auto* object = engine::GameObject::Create("Pattern");
    object->SetActive(false);
    auto* input = object->AddComponent<PatternInput>();
    std::vector<engine::UIToggle*> dots;
    for (int i = 0; i < 25; ++i) {
        dots.push_back(engine::GameObject::Create("Dot" + std::to_string(i))->AddComponent<engine::UIToggle>());
        input->dots.emplace_back(dots.back());
    }
    input->label = engine::GameObject::Create("Label")->AddComponent<engine::UILabel>();
    object->SetActive(true);
    Frame();
    EXPECT_EQ(input->label->text(), "0");
    struct Case {
        int dot;
        bool on;
        std::int32_t mask;
    };
    const auto& m = SpecialPattern::masks();
    for (Case c : {Case{0, true, m[0]}, Case{24, true, m[0] | m[24]}, Case{12, true, m[0] | m[12] | m[24]},
                   Case{0, false, m[12] | m[24]}}) {
        dots[c.dot]->SetValue(c.on);
        EXPECT_EQ(input->label->text(), std::to_string(c.mask)) << c.dot;
    }
}

}  // namespace
