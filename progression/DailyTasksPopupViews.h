#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/template/Template.h"
#include "ui/PopupView.h"

namespace engine {
class Fields;
class UICenterOnChild;
class UILabel;
class UIScrollBar;
class UIScrollView;
class UITable;
}  // namespace engine
class AssetBundlesLoadersQueue;
class IDailyTask;
class ITasksRewardsProvider;
class ITimeProvider;
class OfferRewardView;
class ScrollButtons;
class TaskView;
class TimerController;

// The completed-task popup's look: the task's card and, optionally, its reward.
class DailyTaskCompletedPopupView : public PopupView {
public:
    engine::Ref<TaskView> taskView;
    engine::Ref<AssetBundlesLoadersQueue> assetBundlesLoadersQueue;
    engine::Ref<OfferRewardView> rewardView;
    engine::Event<> CollectClicked;

    void Reflect(engine::Fields& f);
};

// The task list's look, one per skin.
class DailyTasksPopupViewBase : public PopupView {
public:
    DailyTasksPopupViewBase();
    ~DailyTasksPopupViewBase() override;
    engine::Event<const std::shared_ptr<IDailyTask>&> PlayTaskClicked;
    engine::Event<const std::shared_ptr<IDailyTask>&> RewardTaskClicked;

    virtual void Initialize(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                            const std::shared_ptr<IDailyTask>& currentTask, std::int64_t nextTime,
                            ITimeProvider* timeProvider, const ITasksRewardsProvider* rewardsProvider);
    const std::vector<engine::Ref<TaskView>>& Items() const { return items; }
    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;
    TaskView* MakeCard(const std::shared_ptr<IDailyTask>& task, engine::GameObject* parent, int depth);
    // The countdown to the next local midnight.
    void StartCountdown(std::int64_t nextTime);

public:
    engine::TemplatePtr itemPrefab;
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    engine::Ref<engine::UILabel> timerLabel;
    engine::Ref<engine::GameObject> timerView;
    engine::Ref<engine::UIScrollView> scrollView;
    engine::Ref<engine::GameObject> itemsParent;

protected:
    std::vector<engine::Ref<TaskView>> items;
    std::unique_ptr<TimerController> timer;
    ITimeProvider* timeProvider = nullptr;
    const ITasksRewardsProvider* rewardsProvider = nullptr;
    std::vector<engine::Subscription> cardClicks;
};

// The classic list: pages of three cards side by side, opened on the page of the current task.
class DailyTasksPopupView : public DailyTasksPopupViewBase {
public:
    static constexpr int ITEMS_PER_PAGE = 3;

    engine::Ref<engine::UICenterOnChild> centerOnChild;
    engine::TemplatePtr pagePrefab;
    float cellWidth = 455;
    engine::Ref<ScrollButtons> buttons;

    void Initialize(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                    const std::shared_ptr<IDailyTask>& currentTask, std::int64_t nextTime, ITimeProvider* timeProvider,
                    const ITasksRewardsProvider* rewardsProvider) override;
    const std::vector<engine::Ref<engine::GameObject>>& Pages() const { return pages; }
    // The page the list opened on; -1 without a current task.
    int CurrentPage() const { return currentPage; }
    void Reflect(engine::Fields& f);

private:
    std::vector<engine::Ref<engine::GameObject>> pages;
    int currentPage = -1;
};

// The second skin's list: one vertical table of cards.
class DailyTasksPopupViewVerdane : public DailyTasksPopupViewBase {
public:
    engine::Ref<engine::UIScrollBar> scrollBar;
    engine::Ref<engine::UITable> tableView;

    static constexpr float SCROLL_BAR_FADE_SECONDS = 0.2f;
    static constexpr float CENTER_SPRING_STRENGTH = 800;
    // The list springs this much short of the first card's height, so the card above shows its edge.
    static constexpr float CENTER_VERTICAL_OFFSET = 12;

    void Initialize(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                    const std::shared_ptr<IDailyTask>& currentTask, std::int64_t nextTime, ITimeProvider* timeProvider,
                    const ITasksRewardsProvider* rewardsProvider) override;
    // The first card whose task is not completed; none when all are.
    TaskView* ActiveTaskView() const { return activeTaskView.Get(); }
    // Brings the active card to where the first card stands (the template calls it, by name, when its
    // opening animation ends).
    void MoveToCurrentActiveTask();
    // Springs the list so that target comes to point (both world positions); the scroll bar is enabled
    // when the motion ends.
    void CenterOn(engine::GameObject* target, engine::Vector3 point);
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    engine::Ref<TaskView> activeTaskView;
};

// The promotion's look: sample task cards and the button that opens the list.
class DailyTasksPromoPopupView : public PopupView {
public:
    engine::Ref<AssetBundlesLoadersQueue> loadersQueue;
    std::vector<engine::Ref<TaskView>> taskViews;
    std::vector<engine::Ref<engine::GameObject>> taskPanels;
    engine::Ref<engine::UIButton> openDailyTasksButton;
    engine::Event<> DailyTasksButtonClicked;

    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

// The general reward popup's look: the reward and an optional title.
class RewardPopupView : public PopupView {
public:
    engine::Ref<OfferRewardView> rewardView;
    engine::Ref<engine::UILabel> titleLabel;
    void Reflect(engine::Fields& f);
};
