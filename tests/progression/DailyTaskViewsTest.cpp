/*
 * Checks what the player sees of daily tasks: progress texts, the lobby icon, a task line with its
 * booster icon, and the gift popup. Some views are put together by hand with just the labels they
 * need, while others are instantiated from templates so that the links between their parts are
 * tested too. The lobby icon test runs a real tasks controller, so the round events of the shared
 * fixture pass through the tasks to the label.
 */
#include <gtest/gtest.h>

#include "engine/ui/UILabel.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/template/Template.h"
#include "progression/DailyTaskViews.h"
#include "progression/ProgressionComponents.h"
#include "progression/ProgressionPopups.h"
#include "progression/TaskView.h"
#include "progression/TasksFactory.h"
#include "tests/progression/TasksFixture.h"

using namespace tasks_test;

namespace {

class DailyTaskViewsTest : public TasksTest {};

TEST_F(DailyTaskViewsTest, ProgressTextsAndBoosterMarkers) {
    auto* progress = engine::GameObject::Create("Progress")->AddComponent<TaskProgressView>();
    progress->label = engine::GameObject::Create("Label")->AddComponent<engine::UILabel>();
    progress->progressBar = engine::GameObject::Create("Bar")->AddComponent<engine::UIProgressBar>();
    // A value above the goal is shown as the goal, so 7 of 5 reads "5/5" and the bar stops at 1.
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
    // Exactly one marker splits the text into before, booster name and after, with the spaces
    // kept. With two markers, or none, HasBooster is false and the parts stay empty, which leaves
    // the text to be shown plain.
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
    // Both tasks have a goal of 1 and no scene, so a single chest in whichever room is open can
    // finish one.
    data.DailyTasks = {TaskInfo{"CollectXChests", std::nullopt, 0, 1, "a", false, false},
                       TaskInfo{"CollectXChests", std::nullopt, 0, 1, "b", false, false}};
    // The controller is given the addresses of popups and rewards; they are declared earlier and
    // so outlive it.
    DailyTasksController controller(std::make_shared<DailyTasksFactory>(Services()), &popups, &rewards, nullptr,
                                    nullptr, 0, data);
    engine::GameObject* icon = engine::GameObject::Create("DailyTasksIcon");
    auto* view = icon->AddComponent<DailyTaskIconView>();
    // The label sits on a child object, so it can be hidden without hiding the icon.
    view->taskCountLabel = engine::GameObject::Create("Count", icon)->AddComponent<engine::UILabel>();
    view->checkMark = engine::GameObject::Create("Check", icon);
    auto* iconController = icon->AddComponent<DailyTaskIconController>();
    // The label is filled during this call, before any task has changed.
    iconController->Initialize(&controller);
    EXPECT_EQ(view->taskCountLabel->text(), "2");
    EXPECT_FALSE(view->checkMark->activeSelf());

    // Both tasks done: the check mark.
    auto& round = OpenController();
    round.ChestCollected.Invoke();
    CloseRoundRewards();
    // Both tasks want the same event, but one chest finishes just one of them; the second needs a
    // chest of its own.
    EXPECT_EQ(view->taskCountLabel->text(), "1");
    round.ChestCollected.Invoke();
    CloseRoundRewards();
    // With no open task left the number is hidden rather than shown as zero.
    EXPECT_FALSE(view->taskCountLabel->gameObject().activeSelf());
    EXPECT_TRUE(view->checkMark->activeSelf());

    iconController->View_Clicked();
    EXPECT_EQ(popups.listShown, 1);
    // After Disable a click no longer opens the list, so the counter stays at 1.
    iconController->Disable();
    iconController->View_Clicked();
    EXPECT_EQ(popups.listShown, 1);
    // A destroyed icon leaves nothing behind on the controller.
    engine::DestroyImmediate(icon);
    // New data makes the controller announce a change; a handler left over from the icon would run
    // on destroyed components.
    controller.SetData(data, 0);
}

// The quest's task line of the shipped template: the text with its power-up icon, or plain, and the
// done mark exactly for a completed task.
TEST_F(DailyTaskViewsTest, TheTaskLineShowsTheTextWithItsBoosterAndTheDoneMark) {
    // Runs before the template is instantiated, as the components looked up below come from it.
    RegisterProgressionComponents();
    engine::GameObject* line = engine::Instantiate(engine::Template::Load("Popups/Progression/Items/TaskInfo"), nullptr);
    ASSERT_NE(line, nullptr);
    auto* controller = line->GetComponent<TaskInfoController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->taskInfoView && controller->taskInfoView->taskDescription && controller->taskInfoView->taskOn);
    // Looks at the whole chain of parents, so a part inside a hidden group counts as hidden.
    auto shown = [&](const char* path) { return line->Find(path)->activeInHierarchy(); };
    auto text = [&](const char* path) { return line->Find(path)->GetComponent<engine::UILabel>()->text(); };

    DailyTasksFactory factory(Services());
    std::unique_ptr<DailyTask> task = factory.MakeTask("UseXBoosters");
    task->SetDescription("Use 50 {WildCell}Boosters");
    controller->Setup(*task);
    EXPECT_TRUE(shown("Description/Boosters"));
    EXPECT_FALSE(shown("Description/Text"));
    EXPECT_EQ(text("Description/Boosters/Before"), "Use 50 ");
    EXPECT_EQ(text("Description/Boosters/After"), "Boosters");
    // The icon is picked by the marker's name: {WildCell} turns on IconWildCell and leaves its
    // neighbour off.
    EXPECT_TRUE(shown("Description/Boosters/IconWildCell"));
    EXPECT_FALSE(shown("Description/Boosters/IconDoubleWildCell"));
    EXPECT_FALSE(shown("Done"));

    task->SetDescription("Claim Bingo 10 times");
    task->SetIsCompleted(true);
    // The same line is set up a second time, so Setup has to hide the booster group left from the
    // first text as well as show the plain one.
    controller->Setup(*task);
    EXPECT_FALSE(shown("Description/Boosters"));
    EXPECT_EQ(text("Description/Text"), "Claim Bingo 10 times");
    EXPECT_TRUE(shown("Done"));
    // Going back to unfinished shows that Setup also turns the done mark off, not just on.
    task->SetIsCompleted(false);
    controller->Setup(*task);
    EXPECT_FALSE(shown("Done"));
}

TEST_F(DailyTaskViewsTest, TheDailyGiftViewPutsTheRewardOnEveryLabel) {
    RegisterProgressionComponents();
    engine::GameObject* popup = engine::Instantiate(engine::Template::Parse(R"({"name": "DailyGift", "components": [
        {"type": "DailyGiftController"}, {"type": "DailyGiftView", "rewardLabels": ["Top", "Bottom"]}],
        "children": [{"name": "Top", "components": [{"type": "UILabel"}]},
                     {"name": "Bottom", "components": [{"type": "UILabel"}]}]})", "DailyGift"), nullptr);
    ASSERT_NE(popup, nullptr);
    auto* view = popup->GetComponent<DailyGiftView>();
    ASSERT_NE(view, nullptr);
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_EQ(view->rewardLabels.size(), 2u);
    view->Initialize("1,500 coins");
    for (const auto& label : view->rewardLabels) EXPECT_EQ(label->text(), "1,500 coins");
}

}  // namespace
