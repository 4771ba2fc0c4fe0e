/*
 * Opens the progression popups through the popup manager and reads back what their templates show:
 * the task lists in both skins, the completed-task card, the rewards, the level-up and the welcome
 * hints. A test builds its tasks and a sequence, shows the popup, runs frames so that layout and
 * animations advance, then checks labels, panels and positions found by path. The current XPMode
 * decides which skin's table the manager opens from, so tests that change it must do so before
 * showing a popup. Countdown labels follow from a manual clock handed to the popup.
 */
#include <gtest/gtest.h>

#include "backend/ManualTimeProvider.h"
#include "core/config/RewardUtility.h"
#include "engine/Debug.h"
#include "engine/runtime/DateTime.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UIProgressBar.h"
#include "engine/ui/UIScrollView.h"
#include "progression/DailyTask.h"
#include "progression/DailyTasksPopupViews.h"
#include "progression/DailyTasksPopups.h"
#include "progression/NewLevelPopup.h"
#include "progression/ProgressionPopups.h"
#include "progression/TaskView.h"
#include "tests/ui/PopupsFixture.h"
#include "ui/RewardView.h"

namespace {

// A task whose state the test sets.
class ShownTask : public IDailyTask {
public:
    // The members take their values from the parameters of the same names, and the state stays
    // fixed for the task's life: this class never raises Changed itself, and the setters below
    // ignore their arguments.
    ShownTask(std::string description, std::int32_t current, std::int32_t needed, TaskState state)
        : description(std::move(description)), current(current), needed(needed), state(state) {}
    engine::Event<IDailyTask&>& Changed() override { return changed; }
    const std::string& Description() const override { return description; }
    std::int32_t CurrentValue() const override { return current; }
    std::int32_t NeededValue() const override { return needed; }
    bool IsBigReward() const override { return false; }
    void SetIsBigReward(bool) override {}
    // Both flags are read off the state: Completed is finished and collected, Reward is finished
    // with the prize still waiting, and InProgress and Locked are neither.
    bool RewardWasCollected() const override { return state == TaskState::Completed; }
    void SetRewardWasCollected(bool) override {}
    bool IsCompleted() const override { return state == TaskState::Completed || state == TaskState::Reward; }
    const std::string& Name() const override { return name; }
    const std::string& IconAssetBundleUrl() const override { return none; }
    const std::string& IconPrefabName() const override { return none; }
    float IconScale() const override { return 1; }
    engine::Vector3 IconPosition() const override { return {}; }
    const std::string& Scene() const override { return none; }
    void Start() override {}
    void Stop() override {}
    TaskState GetState() const override { return state; }
    void LoadNeededScene(bool) override {}

private:
    engine::Event<IDailyTask&> changed;
    // The string getters return references, so even the fixed values live in members and not in
    // temporaries.
    std::string description, name = "ClaimBingoXTimes", none;
    std::int32_t current, needed;
    TaskState state;
};

using ProgressionPopupsTest = PopupsTest;

// Looks for an object by its path under the popup's root. A path that finds nothing also reads as
// not shown, so a false answer covers both a hidden object and an absent one.
bool Shown(PopupController* popup, const char* path) {
    engine::GameObject* o = popup->gameObject().Find(path);
    return o && o->activeInHierarchy();
}

TEST_F(ProgressionPopupsTest, TheTaskListPagesItsCardsAndOpensOnTheCurrentTask) {
    std::vector<std::shared_ptr<IDailyTask>> tasks;
    // Tasks 0 to 3 are completed, 4 is in progress and 5 and 6 are locked. With three cards a page
    // the current task 4 falls on page 4 / 3 = 1, and its value of 7 lies above its goal of 5 to
    // exercise the cap.
    for (int i = 0; i < 7; ++i) {
        const TaskState state = i < 4 ? TaskState::Completed : i == 4 ? TaskState::InProgress : TaskState::Locked;
        tasks.push_back(std::make_shared<ShownTask>(i == 4 ? "Use 50 {WildCell}Boosters" : "Claim Bingo", i == 4 ? 7 : 0,
                                                    5, state));
    }
    // Two hours before midnight, which the timer label further down reads as 02:00:00.
    ManualTimeProvider clock(engine::DateTime(2026, 3, 1, 22, 0, 0, engine::DateTimeKind::Utc));
    // Two of six tasks are done, so the sequence is unfinished and its Progress panel is shown in
    // place of Complete.
    DailyTasksSequence sequence{2, 6, 3, 2, 0, false, false};
    auto* popup = manager->ShowDailyTasksPopup(tasks, tasks[4], sequence, clock.GetNextLocalDayTime(), &clock, nullptr,
                                               PopupMode::Unique);
    ASSERT_NE(popup, nullptr);
    Frame();
    auto* view = dynamic_cast<DailyTasksPopupView*>(popup->view.Get());
    ASSERT_NE(view, nullptr);
    // Three pages of three, three and one card, a page apart, open on the current task's page.
    ASSERT_EQ(view->Pages().size(), 3u);
    const float page = view->cellWidth * 3;
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_FLOAT_EQ(view->Pages()[p]->localPosition().x, page * static_cast<float>(p));
        EXPECT_EQ(view->Pages()[p]->childCount(), p < 2 ? 3u : 1u);
    }
    EXPECT_EQ(view->CurrentPage(), 1);
    ASSERT_EQ(view->Items().size(), 7u);
    // Cards are placed around the middle of their page: the first of three stands one cell width
    // to the left and the third one to the right.
    EXPECT_FLOAT_EQ(view->Items()[3]->gameObject().localPosition().x, -view->cellWidth);
    EXPECT_FLOAT_EQ(view->Items()[5]->gameObject().localPosition().x, view->cellWidth);
    // Each card shows the panel of its task's state; the current one its progress, capped at the goal,
    // and the booster marker as an icon.
    TaskView& current = *view->Items()[4];
    EXPECT_TRUE(current.inProgressStateView->gameObject().activeSelf());
    EXPECT_FALSE(current.lockedStateView->gameObject().activeSelf());
    EXPECT_EQ(current.inProgressStateView->progress->label->text(), "5/5");
    auto* description = dynamic_cast<BingoTaskDescriptionView*>(current.inProgressStateView->description.Get());
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->boostersView->activeSelf());
    // The marker splits the text in two around the icon, and the space before it stays with the
    // first part.
    EXPECT_EQ(description->boosterLabel1->text(), "Use 50 ");
    EXPECT_EQ(description->boosterLabel2->text(), "Boosters");
    EXPECT_TRUE(description->wildIcon->activeSelf());
    EXPECT_FALSE(description->chestIcon->activeSelf());
    EXPECT_TRUE(view->Items()[0]->completedStateView->gameObject().activeSelf());
    EXPECT_TRUE(view->Items()[6]->lockedStateView->gameObject().activeSelf());
    // The sequence panel and the countdown to the local midnight.
    EXPECT_EQ(Text(popup, "Window/Sequence/Progress/Title"), "Complete 6 tasks in 3 days");
    EXPECT_EQ(Text(popup, "Window/Sequence/Progress/DaysLeft"), "1 days left");
    EXPECT_FALSE(Shown(popup, "Window/Sequence/Complete"));
    EXPECT_EQ(Text(popup, "Window/Timer/Label"), "02:00:00");

    // The play button of the current card closes the list and asks for the room.
    int played = 0;
    auto play = popup->PlayTaskClicked.Add([&] { ++played; });
    Frame();
    current.inProgressStateView->PlayButtonClicked.Invoke();
    EXPECT_EQ(played, 1);
    Frame();
    EXPECT_EQ(manager->FindPopup<DailyTasksPopupController>(), nullptr);
}

// The second skin's list as the second skin's table opens it, its animations played on the real-time
// clock frame by frame.
class VerdaneTaskListTest : public ProgressionPopupsTest {
protected:
    // The base fixture is built first, so the manager is there to be switched. Normal playback
    // makes fades and springs take time, which the tests below measure; VIP mode has the manager
    // open the second skin's view.
    VerdaneTaskListTest() {
        engine::AnimationSettings::SetPlayback(engine::AnimationPlayback::Normal);
        manager->SetCurrentMode(XPMode::VIP);
    }

    // Opens a list of seven tasks, the first completedFirst of them completed and the rest in
    // progress. No current task is passed, so the view has to find the active one itself. Tasks
    // are appended to the member list, so call it once per test. Null comes back when no popup
    // opened or when its view is not the second skin's.
    DailyTasksPopupViewVerdane* Open(std::size_t completedFirst) {
        for (std::size_t i = 0; i < 7; ++i)
            tasks.push_back(std::make_shared<ShownTask>("Claim Bingo", 0, 5,
                                                        i < completedFirst ? TaskState::Completed
                                                                           : TaskState::InProgress));
        auto* popup = manager->ShowDailyTasksPopup(tasks, nullptr, sequence, clock.GetNextLocalDayTime(), &clock,
                                                   nullptr, PopupMode::Unique);
        if (!popup) return nullptr;
        window = popup->gameObject().Find("Window");
        return dynamic_cast<DailyTasksPopupViewVerdane*>(popup->view.Get());
    }
    // Where an object stands in the window, which the list's scrolling does not move.
    engine::Vector3 InWindow(engine::GameObject& o) const { return window->InverseTransformPoint(o.position()); }

    std::vector<std::shared_ptr<IDailyTask>> tasks;
    ManualTimeProvider clock{engine::DateTime(2026, 3, 1, 10, 0, 0, engine::DateTimeKind::Utc)};
    DailyTasksSequence sequence{2, 6, 3, 2, 0, false, false};
    // Set by Open; InWindow dereferences it, so positions can be asked for only after a successful
    // Open.
    engine::GameObject* window = nullptr;
};

TEST_F(VerdaneTaskListTest, TheBarFadesInAndTheOpeningEndsWithTheActiveTaskWhereTheFirstCardStood) {
    DailyTasksPopupViewVerdane* view = Open(4);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Items().size(), 7u);
    ASSERT_EQ(view->ActiveTaskView(), view->Items()[4].Get()) << "the first task not completed";
    engine::GameObject& active = view->ActiveTaskView()->gameObject();
    auto* bar = view->scrollBar->GetComponent<engine::UIWidget>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->scrollView->verticalScrollBar.Get(), view->scrollBar.Get());

    // 0.2 s of fading in; the opening (0.25 s) has not ended, the list (laid out in its first frame)
    // has not moved.
    EXPECT_LT(bar->alpha(), 0.01f);
    // Half of the fade's 0.2 s, so the opacity must be somewhere in the middle.
    Frame(0.1);
    EXPECT_GT(bar->alpha(), 0.2f);
    EXPECT_LT(bar->alpha(), 0.8f);
    // Taken in the window's space before the list moves: the place of the first card is the
    // target, the place of the active one the start.
    const engine::Vector3 first = InWindow(view->Items()[0]->gameObject());
    const engine::Vector3 before = InWindow(active);
    ASSERT_LT(before.y, first.y - 100) << "the active card is on a lower row";
    // The total is now 0.21 s: past the end of the fade but still short of the opening's 0.25 s.
    Frame(0.11);
    EXPECT_FLOAT_EQ(bar->alpha(), 1);
    EXPECT_FLOAT_EQ(InWindow(active).y, before.y);

    // The opening's end springs the list (strength 800: within a few frames) to the active card.
    for (int i = 0; i < 10; ++i) Frame();
    const engine::Vector3 after = InWindow(active);
    EXPECT_NEAR(after.x, before.x, 0.01);
    // The list moves up until the active card stands where the first one was, less the fixed
    // offset; a spring only comes near its end point, hence the wider tolerance.
    EXPECT_NEAR(after.y, first.y - DailyTasksPopupViewVerdane::CENTER_VERTICAL_OFFSET, 0.2);
    // The countdown still runs over the moved list.
    EXPECT_EQ(Text(view->GetComponent<DailyTasksPopupController>(), "Window/Timer/Label"), "14:00:00");
}

TEST_F(VerdaneTaskListTest, CenteringMovesByTheGapAndEnablesTheBarWhenTheSpringStops) {
    DailyTasksPopupViewVerdane* view = Open(0);
    ASSERT_NE(view, nullptr);
    // Lets the opening and its spring finish, so that the motion measured below comes from
    // CenterOn alone.
    for (int i = 0; i < 20; ++i) Frame();
    // Every task open: the first card is the active one, and the opening left the list 12 above it.
    ASSERT_EQ(view->ActiveTaskView(), view->Items()[0].Get());
    engine::GameObject& card = view->Items()[5]->gameObject();
    const engine::Vector3 from = InWindow(card);
    // The wanted spot is 30 to the left of the card and 200 above it in the window, turned into
    // world space for CenterOn.
    const engine::Vector3 point = window->TransformPoint({from.x - 30, from.y + 200, from.z});
    // Switched off by hand, so that finding it enabled later proves the end of the motion did it.
    view->scrollBar->SetEnabled(false);
    view->CenterOn(&card, point);
    // A thousandth of a second of the spring covers most of the way, not all of it.
    Frame(0.001);
    EXPECT_GT(InWindow(card).y, from.y + 100);
    // The full way is 200 less the offset of 12, that is 188; the card must still be below it.
    EXPECT_LT(InWindow(card).y, from.y + 188);
    EXPECT_FALSE(view->scrollBar->enabled()) << "enabled only once the motion has ended";
    for (int i = 0; i < 10; ++i) Frame();
    const engine::Vector3 to = InWindow(card);
    EXPECT_NEAR(to.x, from.x - 30, 0.2);
    EXPECT_NEAR(to.y, from.y + 200 - DailyTasksPopupViewVerdane::CENTER_VERTICAL_OFFSET, 0.2);
    EXPECT_TRUE(view->scrollBar->enabled());
    // Nothing to centre on: nothing moves.
    view->CenterOn(nullptr, point);
    Frame();
    EXPECT_NEAR(InWindow(card).y, to.y, 0.01);
}

TEST_F(VerdaneTaskListTest, WithEveryTaskCompletedNoCardIsActiveAndTheOpeningLeavesTheList) {
    DailyTasksPopupViewVerdane* view = Open(7);
    ASSERT_NE(view, nullptr);
    Frame();
    // The baseline is read after one frame, once the cards have been laid out.
    const engine::Vector3 first = InWindow(view->Items()[0]->gameObject());
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(view->ActiveTaskView(), nullptr);
    EXPECT_NEAR(InWindow(view->Items()[0]->gameObject()).y, first.y, 0.01);
}

TEST_F(ProgressionPopupsTest, AFinishedSequenceOffersItsCollectAndAListWithoutCurrentTaskOpensOnTheFirstPage) {
    std::vector<std::shared_ptr<IDailyTask>> tasks{std::make_shared<ShownTask>("a", 1, 1, TaskState::Completed),
                                                   std::make_shared<ShownTask>("b", 1, 1, TaskState::Completed)};
    ManualTimeProvider clock(engine::DateTime(2026, 3, 1, 10, 0, 0, engine::DateTimeKind::Utc));
    // Four of four tasks: the sequence is complete, so the Complete panel with its button replaces
    // Progress.
    DailyTasksSequence sequence{4, 4, 3, 1, 0, false, false};
    auto* popup =
        manager->ShowDailyTasksPopup(tasks, nullptr, sequence, clock.GetNextLocalDayTime(), &clock, nullptr, PopupMode::Unique);
    ASSERT_NE(popup, nullptr);
    Frame();
    // With no current task there is no current page either: the value is -1 and not 0, although
    // the first page is the one on view.
    EXPECT_EQ(dynamic_cast<DailyTasksPopupView*>(popup->view.Get())->CurrentPage(), -1);
    EXPECT_TRUE(Shown(popup, "Window/Sequence/Complete"));
    EXPECT_FALSE(Shown(popup, "Window/Sequence/Progress"));
    EXPECT_EQ(Text(popup, "Window/Sequence/Complete/Title"), "You've completed 4 tasks in 3 days!");
    int collected = 0;
    auto collect = popup->DailyTasksSequenceCollectClicked.Add([&] { ++collected; });
    Tap(popup, "Window/Sequence/Complete/Collect");
    EXPECT_EQ(collected, 1);
}

TEST_F(ProgressionPopupsTest, ReopeningTheTaskListKeepsOnlyTheOpenListsHandlers) {
    std::vector<std::shared_ptr<IDailyTask>> tasks{std::make_shared<ShownTask>("a", 0, 5, TaskState::InProgress)};
    ManualTimeProvider clock(engine::DateTime(2026, 3, 1, 10, 0, 0, engine::DateTimeKind::Utc));
    DailyTasksSequence sequence{0, 6, 3, 1, 0, false, false};
    DailyTasksPopups popups(manager, nullptr, nullptr, &clock);
    int played = 0;
    auto play = popups.DailyTaskPlayClicked().Add([&] { ++played; });
    // Each round opens, draws and hides a list. With two handlers a list, six rounds that left
    // theirs behind would give 14 at the count below in place of 2.
    for (int i = 0; i < 6; ++i) {
        popups.ShowDailyTasks(tasks, tasks[0], sequence, clock.GetNextLocalDayTime(), nullptr);
        auto* list = manager->FindPopup<DailyTasksPopupController>();
        ASSERT_NE(list, nullptr);
        Frame();
        manager->HidePopup(list, false);
        Frame();
    }
    popups.ShowDailyTasks(tasks, tasks[0], sequence, clock.GetNextLocalDayTime(), nullptr);
    auto* list = manager->FindPopup<DailyTasksPopupController>();
    ASSERT_NE(list, nullptr);
    // The open list's collect and play handlers; none left from the lists closed before.
    EXPECT_EQ(popups.PopupHandlersCount(), 2u);
    // The click is raised on the list's own event and has to come out of DailyTaskPlayClicked,
    // where the test listens.
    list->PlayTaskClicked.Invoke();
    EXPECT_EQ(played, 1);
}

// The completed task's card in both skins; its button only closes. The classic skin's card stands
// alone, as its reward popup follows with the prize; the second skin's, which has no reward popup after
// it, shows the prize under the card.
TEST_F(ProgressionPopupsTest, TheCompletedTaskPopupShowsTheCardAndItsButtonOnlyCloses) {
    for (XPMode skin : {XPMode::Classic, XPMode::VIP}) {
        SCOPED_TRACE(skin == XPMode::VIP ? "second skin" : "classic");
        manager->SetCurrentMode(skin);
        // Reward is finished but not yet collected, the state whose panel holds the collect
        // button.
        auto task = std::make_shared<ShownTask>("Collect 2 chests", 2, 2, TaskState::Reward);
        const RewardDictionary reward = RewardUtility::GetReward(40, 500, 1);
        auto* popup = manager->ShowTaskCompletePopup(task, reward, PopupMode::Unique);
        ASSERT_NE(popup, nullptr);
        Frame();
        TaskView* card = popup->view->taskView.Get();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->rewardStateView->gameObject().activeSelf());
        if (skin == XPMode::VIP) {
            EXPECT_EQ(Text(popup, "Window/Reward/Coins/Label"), "500");
            EXPECT_EQ(Text(popup, "Window/Reward/Bingos/Label"), "40");
        } else {
            EXPECT_EQ(popup->view->rewardView.Get(), nullptr);
            EXPECT_EQ(popup->gameObject().Find("Window/Reward"), nullptr);
        }
        Tap(popup, "Window/Card/Reward/Collect");
        Frame();
        EXPECT_EQ(manager->FindPopup<DailyTaskCompletedPopupController>(), nullptr);
    }
    manager->SetCurrentMode(XPMode::Classic);
}

TEST_F(ProgressionPopupsTest, RewardPopupsCarryTheirTitlesAndMultipliers) {
    const RewardDictionary reward = RewardUtility::GetReward(30, 250);
    manager->ShowDailyGift(reward);
    auto* gift = manager->FindPopup<RewardPopupController>();
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->Path, "Popups/Progression/Reward");
    EXPECT_EQ(Text(gift, "Window/Header/Title"), "Daily Gift");
    EXPECT_EQ(Text(gift, "Window/Reward/Coins/Label"), "250");
    manager->HidePopup(gift, false);
    Frame();

    // The multiplier of 2 applies to both amounts: 250 coins become 500 and 30 chips become 60.
    auto* claimed = manager->ShowClaimedRewardPopup(reward, 2, PopupMode::Unique);
    ASSERT_NE(claimed, nullptr);
    EXPECT_EQ(Text(claimed, "Window/Header/Title"), "Reward");
    EXPECT_EQ(Text(claimed, "Window/Reward/Coins/Label"), "500");
    EXPECT_EQ(Text(claimed, "Window/Reward/Bingos/Label"), "60");
    // A missing title reads as an empty one.
    claimed->Setup(reward, 1, "");
    EXPECT_EQ(Text(claimed, "Window/Header/Title"), "");
    manager->HidePopup(claimed, false);
    Frame();

    auto* big = manager->ShowDailyTaskRewardPopup(reward, true, PopupMode::Unique);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->Path, "Popups/Progression/RewardBig");
    // The big flag selects another template and leaves the amounts alone: the multiplier stays 1.
    EXPECT_EQ(big->Multiplier(), 1);
}

TEST_F(ProgressionPopupsTest, LevelUpAndWelcomePopupsOpenFromTheirTemplates) {
    // With 500 coins and no chips only one reward cell is left in the grid.
    auto* classic = manager->ShowLevelUpPopup(500, 0, PopupMode::Unique, 1);
    ASSERT_NE(classic, nullptr);
    EXPECT_EQ(dynamic_cast<NewLevelVIPPopupController*>(classic), nullptr);
    auto* grid = classic->gameObject().Find("Window/Rewards");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(Text(classic, "Window/Rewards/Cell/Label"), "500");
    EXPECT_EQ(grid->childCount(), 1u);
    manager->HidePopup(classic, false);
    Frame();
    // The VIP track's table gives the wheel's variant under the same key.
    manager->SetCurrentMode(XPMode::VIP);
    engine::LogCapture log;
    auto* vip = manager->ShowLevelUpPopup(500, 20, PopupMode::Unique, 1);
    EXPECT_NE(dynamic_cast<NewLevelVIPPopupController*>(vip), nullptr);
    manager->HidePopup(vip, false);
    manager->SetCurrentMode(XPMode::Classic);
    Frame();

    // 150 seconds are two and a half minutes; the message gives the 2 whole ones.
    auto* hints = manager->ShowWelcomeBonusDaubHintsPopup(150);
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(Text(hints, "Window/Message"), "2 minutes");
    EXPECT_NE(hints->CharacterMessagePopupView()->Character(), nullptr);
}

}  // namespace
