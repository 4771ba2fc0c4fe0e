#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/RewardUtility.h"
#include "engine/Event.h"
#include "progression/DailyTasksManager.h"
#include "ui/PopupController.h"

namespace engine {
class Fields;
}
class DailyTaskCompletedPopupView;
class DailyTasksPopupViewBase;
class DailyTasksPromoPopupView;
class DailyTasksSequenceView;
class GameFlow;
class ITimeProvider;
class OfferRewardView;
class PopupsManager;

// The popup after a task completed: the task's card and its reward; its button only closes it.
class DailyTaskCompletedPopupController : public AnimatedPopupController {
public:
    void Setup(std::shared_ptr<IDailyTask> task, const RewardDictionary& reward, std::int32_t multiplier);
    // The task card's reward button.
    void Collect();
    int SetDepth(int depth) override;

    const std::shared_ptr<IDailyTask>& Task() const { return task; }
    const RewardDictionary& Reward() const { return reward; }
    std::int32_t panelDepth = 0;
    engine::Ref<DailyTaskCompletedPopupView> view;
    void Reflect(engine::Fields& f);

protected:
    void OnDestroy() override;

private:
    // Shared: the day may change while the popup waits in the queue.
    std::shared_ptr<IDailyTask> task;
    RewardDictionary reward;
    engine::Subscription collectClicked, cardRewardClicked;
};

// The day's task list with the sequence and the countdown to the next day.
class DailyTasksPopupController : public AnimatedPopupController {
public:
    engine::Event<> DailyTasksSequenceCollectClicked;
    engine::Event<> PlayTaskClicked;

    void Setup(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks, std::shared_ptr<IDailyTask> currentTask,
               const DailyTasksSequence& sequence,
               std::int64_t nextTime, ITimeProvider* timeProvider, const ITasksRewardsProvider* rewardsProvider);
    // The current task's play button: the list closes first.
    void PlayTask();
    void CollectSequence();

    const std::vector<std::shared_ptr<IDailyTask>>& Tasks() const { return tasks; }
    const std::shared_ptr<IDailyTask>& CurrentTask() const { return currentTask; }
    const DailyTasksSequence& Sequence() const { return sequence; }
    std::int64_t NextTime() const { return nextTime; }

    engine::Ref<DailyTasksSequenceView> sequenceView;
    engine::Ref<DailyTasksPopupViewBase> view;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::vector<std::shared_ptr<IDailyTask>> tasks;
    std::shared_ptr<IDailyTask> currentTask;
    DailyTasksSequence sequence;
    std::int64_t nextTime = 0;
    engine::Subscription playClicked, collectClicked;
};

// The promotion that introduces the daily tasks with sample tasks.
class DailyTasksPromoPopupController : public AnimatedPopupController {
public:
    engine::Event<> DailyTasksButtonClicked;
    engine::Event<> DailyTasksCloseButtonClicked;

    void Initialize(ITasksFactory& tasksFactory, const GameFlow& gameFlow);
    virtual std::vector<TaskInfo> GenerateTasksInfo(const GameFlow& gameFlow) const;
    void OpenDailyTasks();
    void PopupView_CloseClicked() override;

    const std::vector<std::shared_ptr<IDailyTask>>& SampleTasks() const { return tasks; }
    engine::Ref<DailyTasksPromoPopupView> view;
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::vector<std::shared_ptr<IDailyTask>> tasks;
    engine::Subscription openClicked;
};

class DailyTasksPromoPopupControllerVerdane : public DailyTasksPromoPopupController {
public:
    std::vector<TaskInfo> GenerateTasksInfo(const GameFlow& gameFlow) const override;
};

// The general reward popup ("Reward", "RewardBig"), shared with other features.
class RewardPopupController : public AnimatedPopupController {
public:
    // A missing or empty title shows an empty title.
    void Setup(const RewardDictionary& reward, std::int32_t multiplier, const std::string& title);
    // Collect only closes: the reward was granted before the popup opened.
    void Collect();

    const RewardDictionary& Reward() const { return reward; }
    const std::string& Title() const { return title; }
    std::int32_t Multiplier() const { return multiplier; }

private:
    RewardDictionary reward;
    std::string title;
    std::int32_t multiplier = 1;
};

// Opens the daily-task popups in the waiting queue and turns their buttons into the controller's requests.
class DailyTasksPopups : public IPopupsProvider {
public:
    static constexpr const char* DAILY_TASKS_POPUP_WAS_SHOWN_KEY = "DailyTasksPopupWasShown";

    DailyTasksPopups(PopupsManager* popupsManager, std::shared_ptr<ITasksFactory> tasksFactory,
                     std::shared_ptr<GameFlow> gameFlow, ITimeProvider* timeProvider);

    engine::Event<>& DailyTasksSequenceCollectClicked() override { return sequenceCollectClicked; }
    engine::Event<>& DailyTaskPlayClicked() override { return playClicked; }
    engine::Event<>& DailyTasksClicked() override { return dailyTasksClicked; }
    engine::Event<>& DailyTasksClosePromoClicked() override { return closePromoClicked; }
    bool DailyTasksPopupWasShown() const override;
    void ShowDailyTasks(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                        const std::shared_ptr<IDailyTask>& currentTask,
                        const DailyTasksSequence& dailyTasksSequence, std::int64_t nextTime,
                        const ITasksRewardsProvider* rewardsProvider) override;
    void ShowTasksSequenceRewardPopups(const RewardDictionary& reward) override;
    DailyTasksPromoPopupController* ShowPromo() override;
    void ShowTaskCompletePopups(const std::shared_ptr<IDailyTask>& task, const RewardDictionary& reward) override;

    // The handlers held on popups that are open (and on any closed since the last popup was opened).
    std::size_t PopupHandlersCount() const { return popupHandlers.size(); }

protected:
    // Raises DailyTasksClicked once the popup is hidden.
    void ReopenListAfter(PopupController* popup);

    PopupsManager* popupsManager;
    std::shared_ptr<ITasksFactory> tasksFactory;
    std::shared_ptr<GameFlow> gameFlow;
    ITimeProvider* timeProvider;

private:
    // Keeps a handler on a popup's event, dropping those whose popup is gone.
    void Hold(engine::Subscription subscription);

    engine::Event<> sequenceCollectClicked, playClicked, dailyTasksClicked, closePromoClicked;
    // Handlers on popups that are still open; a popup's own event dies with it.
    std::vector<engine::Subscription> popupHandlers;
};

// The second skin: no separate reward popup after a task.
class DailyTasksPopupsVerdane : public DailyTasksPopups {
public:
    using DailyTasksPopups::DailyTasksPopups;
    void ShowTaskCompletePopups(const std::shared_ptr<IDailyTask>& task, const RewardDictionary& reward) override;
};
