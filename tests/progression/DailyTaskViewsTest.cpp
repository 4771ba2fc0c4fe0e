#include <gtest/gtest.h>

#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "progression/DailyTaskViews.h"
#include "tests/progression/TasksFixture.h"

using namespace tasks_test;

namespace {

class DailyTaskViewsTest : public TasksTest {};

TEST_F(DailyTaskViewsTest, ProgressTextsAndBoosterMarkers) {
    auto* progress = engine::GameObject::Create("Progress")->AddComponent<TaskProgressView>();
    progress->label = engine::GameObject::Create("Label")->AddComponent<engine::UILabel>();
    progress->progressBar = engine::GameObject::Create("Bar")->AddComponent<engine::UIProgressBar>();
    progress->UpdateView(7, 5);
    EXPECT_EQ(progress->label->text(), "5/5");
    EXPECT_FLOAT_EQ(progress->progressBar->value(), 1.0f);
    progress->UpdateView(0, 5);
    EXPECT_EQ(progress->label->text(), "0/5");
    EXPECT_FLOAT_EQ(progress->progressBar->value(), 0.0f);

    struct Case {
        const char* text;
        bool booster;
        const char *before, *icon, *after;
    };
    for (const Case& c : {Case{"Use 50 {WildCell}Boosters", true, "Use 50 ", "WildCell", "Boosters"},
                         Case{"Use {WildCell} and {DoubleXp}", false, "", "", ""},
                         Case{"Claim 5 bingos", false, "", "", ""}, Case{"", false, "", "", ""}}) {
        const TaskDescriptionParts parts = SplitTaskDescription(c.text);
        EXPECT_EQ(parts.HasBooster, c.booster) << c.text;
        EXPECT_EQ(parts.Before, c.before);
        EXPECT_EQ(parts.Booster, c.icon);
        EXPECT_EQ(parts.After, c.after);
    }

    DailyTasksSequence sequence{4, 6, 3, 2, 0, false, false};
    EXPECT_EQ(SequenceProgressTitle(sequence), "Complete 6 tasks in 3 days");
    EXPECT_EQ(SequenceDaysLeft(sequence), "1 days left");
    sequence.CurrentValue = 6;
    EXPECT_EQ(SequenceCompleteTitle(sequence), "You've completed 6 tasks in 3 days!");
}

TEST_F(DailyTaskViewsTest, TheLobbyIconCountsOpenTasksAndOpensTheList) {
    EnterScene(RoomScene());
    RecordingPopups popups;
    BingoTasksRewardsProvider rewards(player, config->LevelsConfig(), config->TasksConfig());
    DailyTasksData data;
    data.DailyTasksSequence.NeededValue = 3;
    data.DailyTasks = {TaskInfo{"CollectXChests", std::nullopt, 0, 1, "a", false, false},
                       TaskInfo{"CollectXChests", std::nullopt, 0, 1, "b", false, false}};
    DailyTasksController controller(std::make_shared<DailyTasksFactory>(Services()), &popups, &rewards, nullptr,
                                    nullptr, 0, data);
    engine::GameObject* icon = engine::GameObject::Create("DailyTasksIcon");
    auto* view = icon->AddComponent<DailyTaskIconView>();
    view->taskCountLabel = engine::GameObject::Create("Count", icon)->AddComponent<engine::UILabel>();
    view->checkMark = engine::GameObject::Create("Check", icon);
    auto* iconController = icon->AddComponent<DailyTaskIconController>();
    iconController->Initialize(&controller);
    EXPECT_EQ(view->taskCountLabel->text(), "2");
    EXPECT_FALSE(view->checkMark->activeSelf());

    // Both tasks done: the check mark.
    auto& round = OpenController();
    round.ChestCollected.Invoke();
    CloseRoundRewards();
    EXPECT_EQ(view->taskCountLabel->text(), "1");
    round.ChestCollected.Invoke();
    CloseRoundRewards();
    EXPECT_FALSE(view->taskCountLabel->gameObject().activeSelf());
    EXPECT_TRUE(view->checkMark->activeSelf());

    iconController->View_Clicked();
    EXPECT_EQ(popups.listShown, 1);
    iconController->Disable();
    iconController->View_Clicked();
    EXPECT_EQ(popups.listShown, 1);
    // A destroyed icon leaves nothing behind on the controller.
    engine::DestroyImmediate(icon);
    controller.SetData(data, 0);
}

}  // namespace
