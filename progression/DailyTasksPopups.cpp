#include "progression/DailyTasksPopups.h"

#include "core/Persistence.h"
#include "core/config/GameFlow.h"
#include "ui/DepthUtility.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"

// ---- popups ----

void DailyTaskCompletedPopupController::Setup(std::shared_ptr<IDailyTask> completed, const RewardDictionary& taskReward,
                                              std::int32_t /*multiplier*/) {
    task = std::move(completed);
    reward = taskReward;
}

int DailyTaskCompletedPopupController::SetDepth(int depth) {
    panelDepth = DepthUtility::SetDepth(&gameObject(), depth, 2, false, false);
    // The task card's picture gets a depth of its own above the popup.
    return panelDepth + 1;
}

void DailyTaskCompletedPopupController::Collect() { HideInternal(true); }

void DailyTasksPopupController::Setup(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                      std::shared_ptr<IDailyTask> current,
                                      const DailyTasksSequence& dailyTasksSequence, std::int64_t next,
                                      ITimeProvider* /*timeProvider*/, const ITasksRewardsProvider* /*rewardsProvider*/) {
    tasks = dailyTasks;
    currentTask = std::move(current);
    sequence = dailyTasksSequence;
    nextTime = next;
}

void DailyTasksPopupController::PlayTask() {
    HideInternal(true);
    PlayTaskClicked.Invoke();
}

void DailyTasksPopupController::CollectSequence() {
    HideInternal(true);
    DailyTasksSequenceCollectClicked.Invoke();
}

void DailyTasksPromoPopupController::Initialize(ITasksFactory& tasksFactory, const GameFlow& gameFlow) {
    tasks.clear();
    for (const TaskInfo& info : GenerateTasksInfo(gameFlow)) {
        std::unique_ptr<IDailyTask> task;
        if (tasksFactory.TryCreateTask(info, task)) tasks.push_back(std::move(task));
    }
}

namespace {

TaskInfo Sample(const GameFlow& gameFlow, std::size_t room, std::int32_t current, std::optional<std::string> description,
                bool collected) {
    TaskInfo info;
    info.Name = "Empty";
    const auto& games = gameFlow.Games();
    if (room < games.size() && games[room]->Scene) info.Scene = games[room]->Scene->Name;
    info.CurrentValue = current;
    info.NeededValue = 15;
    info.Description = std::move(description);
    info.RewardWasCollected = collected;
    return info;
}

}  // namespace

std::vector<TaskInfo> DailyTasksPromoPopupController::GenerateTasksInfo(const GameFlow& gameFlow) const {
    // Fewer than three rooms: the missing samples are left out.
    std::vector<TaskInfo> samples;
    const std::size_t rooms = gameFlow.Games().size();
    if (rooms > 1) samples.push_back(Sample(gameFlow, 1, 0, std::nullopt, false));
    if (rooms > 2) samples.push_back(Sample(gameFlow, 2, 0, std::nullopt, false));
    if (rooms > 0) samples.push_back(Sample(gameFlow, 0, 15, "Use 50 {WildCell}Boosters", false));
    return samples;
}

std::vector<TaskInfo> DailyTasksPromoPopupControllerVerdane::GenerateTasksInfo(const GameFlow& gameFlow) const {
    std::vector<TaskInfo> samples;
    const std::size_t rooms = gameFlow.Games().size();
    if (rooms > 1) samples.push_back(Sample(gameFlow, 1, 15, "Claim Bingo 10 times", true));
    if (rooms > 2) samples.push_back(Sample(gameFlow, 2, 15, "Collect 5 puzzle pieces", true));
    if (rooms > 0) samples.push_back(Sample(gameFlow, 0, 15, "Use 50 {WildCell}Boosters", true));
    return samples;
}

void DailyTasksPromoPopupController::OpenDailyTasks() {
    HideInternal(false);
    DailyTasksButtonClicked.Invoke();
}

void DailyTasksPromoPopupController::PopupView_CloseClicked() {
    AnimatedPopupController::PopupView_CloseClicked();
    DailyTasksCloseButtonClicked.Invoke();
}

void RewardPopupController::Setup(const RewardDictionary& popupReward, const std::string& popupTitle,
                                  std::int32_t popupMultiplier) {
    reward = popupReward;
    title = popupTitle;
    multiplier = popupMultiplier;
}

void RewardPopupController::Collect() { HideInternal(true); }

// ---- provider ----

DailyTasksPopups::DailyTasksPopups(PopupsManager* popupsManager, std::shared_ptr<ITasksFactory> tasksFactory,
                                   std::shared_ptr<GameFlow> gameFlow, ITimeProvider* timeProvider)
    : popupsManager(popupsManager),
      tasksFactory(std::move(tasksFactory)),
      gameFlow(std::move(gameFlow)),
      timeProvider(timeProvider) {}

bool DailyTasksPopups::DailyTasksPopupWasShown() const {
    return PersistenceManager::GetInt(DAILY_TASKS_POPUP_WAS_SHOWN_KEY, 0) != 0;
}

namespace {

template <class T>
T* MakeQueued(PopupsManager* popupsManager, const char* key) {
    if (!popupsManager) return nullptr;
    auto path = popupsManager->GetPath(key);
    if (!path) return nullptr;
    return popupsManager->GetPopup<T>(*path, PopupMode::WaitingInQueue);
}

}  // namespace

void DailyTasksPopups::ShowDailyTasks(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                      const std::shared_ptr<IDailyTask>& currentTask,
                                      const DailyTasksSequence& dailyTasksSequence, std::int64_t nextTime,
                                      const ITasksRewardsProvider* rewardsProvider) {
    auto* popup = MakeQueued<DailyTasksPopupController>(popupsManager, Popup::DAILY_TASKS);
    if (!popup) return;
    popup->Setup(dailyTasks, currentTask, dailyTasksSequence, nextTime, timeProvider, rewardsProvider);
    popupHandlers.push_back(popup->DailyTasksSequenceCollectClicked.Add([this] { sequenceCollectClicked.Invoke(); }));
    popupHandlers.push_back(popup->PlayTaskClicked.Add([this] { playClicked.Invoke(); }));
    popupsManager->ShowPopup(popup, PopupMode::WaitingInQueue);
}

RewardPopupController* DailyTasksPopups::ShowRewardPopup(const RewardDictionary& reward, bool big) {
    auto* popup = MakeQueued<RewardPopupController>(popupsManager, big ? Popup::REWARD_BIG : Popup::REWARD);
    if (!popup) return nullptr;
    popup->Setup(reward, "Reward", 1);
    popupsManager->ShowPopup(popup, PopupMode::WaitingInQueue);
    return popup;
}

void DailyTasksPopups::ShowTasksSequenceRewardPopups(const RewardDictionary& reward) { ShowRewardPopup(reward, true); }

DailyTasksPromoPopupController* DailyTasksPopups::ShowPromo() {
    auto* popup = MakeQueued<DailyTasksPromoPopupController>(popupsManager, Popup::DAILY_TASKS_PROMO);
    if (!popup) return nullptr;
    if (tasksFactory && gameFlow) popup->Initialize(*tasksFactory, *gameFlow);
    popupHandlers.push_back(popup->DailyTasksButtonClicked.Add([this] { dailyTasksClicked.Invoke(); }));
    popupHandlers.push_back(popup->DailyTasksCloseButtonClicked.Add([this] { closePromoClicked.Invoke(); }));
    popupsManager->ShowPopup(popup, PopupMode::WaitingInQueue);
    return popup;
}

DailyTaskCompletedPopupController* DailyTasksPopups::ShowTaskCompletePopup(const std::shared_ptr<IDailyTask>& task,
                                                                           const RewardDictionary& reward) {
    auto* popup = MakeQueued<DailyTaskCompletedPopupController>(popupsManager, Popup::DAILY_TASK_COMPLETED);
    if (!popup) return nullptr;
    popup->Setup(task, reward, 1);
    popupsManager->ShowPopup(popup, PopupMode::WaitingInQueue);
    return popup;
}

void DailyTasksPopups::ReopenListAfter(PopupController* popup) {
    if (!popup) return;
    popupHandlers.push_back(
        popup->Hidden.Add([this](PopupController&, const EventArgs&) { dailyTasksClicked.Invoke(); }));
}

void DailyTasksPopups::ShowTaskCompletePopups(const std::shared_ptr<IDailyTask>& task, const RewardDictionary& reward) {
    ShowTaskCompletePopup(task, reward);
    ReopenListAfter(ShowRewardPopup(reward, task->IsBigReward()));
}

void DailyTasksPopupsVerdane::ShowTaskCompletePopups(const std::shared_ptr<IDailyTask>& task,
                                                     const RewardDictionary& reward) {
    ReopenListAfter(ShowTaskCompletePopup(task, reward));
}
