/*
 * Keeps the data for each daily-task popup, passes it to the popup's view and turns button clicks
 * into a close, an event or both. Data goes down through Setup or Initialize, and clicks come back
 * through subscriptions that the controllers drop in OnDestroy. DailyTasksPopups sits above the
 * controllers: it queues popups through PopupsManager and forwards their events to its own, so
 * listeners need not know which popup is open. Where a button both closes a popup and raises an
 * event, the close comes first.
 */
#include "progression/DailyTasksPopups.h"

#include "content/LoadersQueues.h"
#include "core/Persistence.h"
#include "core/config/GameFlow.h"
#include "engine/template/Fields.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "progression/DailyTasksPopupViews.h"
#include "progression/TaskView.h"
#include "ui/DepthUtility.h"
#include "ui/Popup.h"
#include "ui/PopupsManager.h"
#include "ui/RewardView.h"

// ---- popups ----

void DailyTaskCompletedPopupController::Setup(std::shared_ptr<IDailyTask> completed, const RewardDictionary& taskReward,
                                              std::int32_t multiplier) {
    // Only the member may be used from here on: the parameter is empty after the move, so a card
    // given completed would get no task.
    task = std::move(completed);
    reward = taskReward;
    DailyTaskCompletedPopupView* v = view.Get();
    if (!v) return;
    if (TaskView* card = v->taskView.Get()) {
        card->Initialize(task, TaskPicturesQueue(v->assetBundlesLoadersQueue, v->gameObject(), task.get()), panelDepth,
                         nullptr);
        // The task is still in its Reward state: the card's reward button closes the popup.
        engine::Ref<DailyTaskCompletedPopupView> self(v);
        // The click travels in two steps: the card raises the view's CollectClicked, and the
        // subscription made at the end of Setup turns that into Collect. The view is looked up at
        // click time, so a click after it is gone does nothing.
        cardRewardClicked = card->RewardButtonClicked.Add([self](TaskView&) {
            if (DailyTaskCompletedPopupView* shown = self.Get()) shown->CollectClicked.Invoke();
        });
    }
    if (OfferRewardView* rewardView = v->rewardView.Get()) rewardView->Initialize(reward, multiplier);
    collectClicked = v->CollectClicked.Add([this] { Collect(); });
}

void DailyTaskCompletedPopupController::OnDestroy() {
    collectClicked.Reset();
    cardRewardClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

void DailyTaskCompletedPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("view", view);
}

// Setup passes the depth stored here to the task card, so a card set up before this call gets the
// initial 0. If DepthUtility reports 20, the caller gets 21 back.
int DailyTaskCompletedPopupController::SetDepth(int depth) {
    panelDepth = DepthUtility::SetDepth(&gameObject(), depth, 2, false, false);
    // The task card's picture gets a depth of its own above the popup.
    return panelDepth + 1;
}

void DailyTaskCompletedPopupController::Collect() {
    // The reward was granted when the task completed: the button only closes.
    collectClicked.Reset();
    // Both handlers are dropped before hiding, so a second press while the popup closes finds
    // nobody listening.
    cardRewardClicked.Reset();
    HideInternal(true);
}

void DailyTasksPopupController::Setup(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                      std::shared_ptr<IDailyTask> current,
                                      const DailyTasksSequence& dailyTasksSequence, std::int64_t next,
                                      ITimeProvider* timeProvider, const ITasksRewardsProvider* rewardsProvider) {
    // The view is filled from the stored copies, since current is empty after the move. The two
    // raw provider pointers go straight to the view and are not kept here, so their owners must
    // outlive its use of them.
    tasks = dailyTasks;
    currentTask = std::move(current);
    sequence = dailyTasksSequence;
    nextTime = next;
    if (DailyTasksPopupViewBase* v = view.Get()) v->Initialize(tasks, currentTask, nextTime, timeProvider, rewardsProvider);
    if (DailyTasksSequenceView* s = sequenceView.Get()) s->UpdateView(sequence);
}

void DailyTasksPopupController::Start() {
    AnimatedPopupController::Start();
    if (DailyTasksPopupViewBase* v = view.Get())
        playClicked = v->PlayTaskClicked.Add([this](const std::shared_ptr<IDailyTask>&) { PlayTask(); });
    if (DailyTasksSequenceView* s = sequenceView.Get())
        if (engine::Event<>* collect = s->CollectClicked()) collectClicked = collect->Add([this] { CollectSequence(); });
}

void DailyTasksPopupController::OnDestroy() {
    playClicked.Reset();
    collectClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

void DailyTasksPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("sequenceView", sequenceView);
    f.Ref("view", view);
}

void DailyTasksPopupController::PlayTask() {
    HideInternal(true);
    PlayTaskClicked.Invoke();
}

void DailyTasksPopupController::CollectSequence() {
    HideInternal(true);
    DailyTasksSequenceCollectClicked.Invoke();
}

// Samples the factory refuses are dropped and later ones move up: if the second of three fails,
// the third lands on the second card. Tasks beyond the number of cards stay stored but undrawn.
// GenerateTasksInfo is virtual, which lets the second skin feed other samples to the same loop.
void DailyTasksPromoPopupController::Initialize(ITasksFactory& tasksFactory, const GameFlow& gameFlow) {
    tasks.clear();
    for (const TaskInfo& info : GenerateTasksInfo(gameFlow)) {
        std::unique_ptr<IDailyTask> task;
        if (tasksFactory.TryCreateTask(info, task)) tasks.push_back(std::move(task));
    }
    DailyTasksPromoPopupView* v = view.Get();
    if (!v) return;
    for (std::size_t i = 0; i < tasks.size() && i < v->taskViews.size(); ++i) {
        TaskView* card = v->taskViews[i].Get();
        if (!card) continue;
        // taskPanels runs parallel to taskViews and may be shorter. A card goes one above its
        // panel: panel depth 7 gives 8, while a missing panel counts as 0 and gives 1.
        engine::GameObject* panelObject = i < v->taskPanels.size() ? v->taskPanels[i].Get() : nullptr;
        auto* panel = panelObject ? panelObject->GetComponent<engine::UIPanel>() : nullptr;
        card->Initialize(tasks[i], TaskPicturesQueue(v->loadersQueue, v->gameObject(), tasks[i].get()),
                         (panel ? panel->depth() : 0) + 1, nullptr);
    }
}

void DailyTasksPromoPopupController::Start() {
    AnimatedPopupController::Start();
    if (DailyTasksPromoPopupView* v = view.Get()) openClicked = v->DailyTasksButtonClicked.Add([this] { OpenDailyTasks(); });
}

void DailyTasksPromoPopupController::OnDestroy() {
    openClicked.Reset();
    AnimatedPopupController::OnDestroy();
}

void DailyTasksPromoPopupController::Reflect(engine::Fields& f) {
    AnimatedPopupController::Reflect(f);
    f.Ref("view", view);
}

namespace {

// Builds one card's data for the room at the given position. The needed value is fixed at 15, so a
// current of 15 is a full count. A room without a scene leaves info.Scene at its default.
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
    // The order of the pushes is the order of the cards: rooms 1, 2, 0. With three rooms the cards
    // stand at 0, 0 and 15 of 15; with two, room 0's sample moves up to second place.
    const std::size_t rooms = gameFlow.Games().size();
    if (rooms > 1) samples.push_back(Sample(gameFlow, 1, 0, std::nullopt, false));
    if (rooms > 2) samples.push_back(Sample(gameFlow, 2, 0, std::nullopt, false));
    if (rooms > 0) samples.push_back(Sample(gameFlow, 0, 15, "Use 50 {WildCell}Boosters", false));
    return samples;
}

// Uses the same rooms in the same order as the base version, but here each sample is at 15 of 15,
// has a description and is marked as collected.
std::vector<TaskInfo> DailyTasksPromoPopupControllerVerdane::GenerateTasksInfo(const GameFlow& gameFlow) const {
    std::vector<TaskInfo> samples;
    const std::size_t rooms = gameFlow.Games().size();
    if (rooms > 1) samples.push_back(Sample(gameFlow, 1, 15, "Claim Bingo 10 times", true));
    if (rooms > 2) samples.push_back(Sample(gameFlow, 2, 15, "Collect 5 puzzle pieces", true));
    if (rooms > 0) samples.push_back(Sample(gameFlow, 0, 15, "Use 50 {WildCell}Boosters", true));
    return samples;
}

void DailyTasksPromoPopupController::OpenDailyTasks() {
    // Dropping the handler first makes a double press raise DailyTasksButtonClicked once. The
    // bundles are unloaded while the view is still reachable, before hiding begins.
    openClicked.Reset();
    if (DailyTasksPromoPopupView* v = view.Get())
        if (AssetBundlesLoadersQueue* queue = v->loadersQueue.Get()) queue->UnloadBundles();
    HideInternal(false);
    DailyTasksButtonClicked.Invoke();
}

void DailyTasksPromoPopupController::PopupView_CloseClicked() {
    AnimatedPopupController::PopupView_CloseClicked();
    DailyTasksCloseButtonClicked.Invoke();
}

void RewardPopupController::Setup(const RewardDictionary& popupReward, std::int32_t popupMultiplier,
                                  const std::string& popupTitle) {
    reward = popupReward;
    title = popupTitle;
    multiplier = popupMultiplier;
    // The cast gives null for another kind of view. Reward, title and multiplier are stored by
    // then, so the getters still answer although nothing is drawn.
    auto* v = dynamic_cast<RewardPopupView*>(PopupView());
    if (!v) return;
    if (OfferRewardView* rewardView = v->rewardView.Get()) rewardView->Initialize(reward, multiplier);
    if (engine::UILabel* label = v->titleLabel.Get()) label->SetText(title);
}

void RewardPopupController::Collect() { HideInternal(true); }

// ---- provider ----

DailyTasksPopups::DailyTasksPopups(PopupsManager* popupsManager, std::shared_ptr<ITasksFactory> tasksFactory,
                                   std::shared_ptr<GameFlow> gameFlow, ITimeProvider* timeProvider)
    : popupsManager(popupsManager),
      tasksFactory(std::move(tasksFactory)),
      gameFlow(std::move(gameFlow)),
      timeProvider(timeProvider) {}

void DailyTasksPopups::Hold(engine::Subscription subscription) {
    // The list can be opened any number of times in a run: what the closed ones left must not pile up.
    std::erase_if(popupHandlers, [](const engine::Subscription& held) { return !held; });
    popupHandlers.push_back(std::move(subscription));
}

bool DailyTasksPopups::DailyTasksPopupWasShown() const {
    return PersistenceManager::GetInt(DAILY_TASKS_POPUP_WAS_SHOWN_KEY, 0) != 0;
}

void DailyTasksPopups::ShowDailyTasks(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                      const std::shared_ptr<IDailyTask>& currentTask,
                                      const DailyTasksSequence& dailyTasksSequence, std::int64_t nextTime,
                                      const ITasksRewardsProvider* rewardsProvider) {
    if (!popupsManager) return;
    auto* popup = popupsManager->ShowDailyTasksPopup(dailyTasks, currentTask, dailyTasksSequence, nextTime, timeProvider,
                                                     rewardsProvider, PopupMode::WaitingInQueue);
    if (!popup) return;
    Hold(popup->DailyTasksSequenceCollectClicked.Add([this] { sequenceCollectClicked.Invoke(); }));
    Hold(popup->PlayTaskClicked.Add([this] { playClicked.Invoke(); }));
}

void DailyTasksPopups::ShowTasksSequenceRewardPopups(const RewardDictionary& reward) {
    if (popupsManager) popupsManager->ShowDailyTaskRewardPopup(reward, true, PopupMode::WaitingInQueue);
}

DailyTasksPromoPopupController* DailyTasksPopups::ShowPromo() {
    // A null result tells the caller that no promotion was queued: a dependency is missing or the
    // manager gave no popup.
    if (!popupsManager || !tasksFactory || !gameFlow) return nullptr;
    auto* popup = popupsManager->ShowDailyTasksPromoPopup(*tasksFactory, *gameFlow, PopupMode::WaitingInQueue);
    if (!popup) return nullptr;
    Hold(popup->DailyTasksButtonClicked.Add([this] { dailyTasksClicked.Invoke(); }));
    Hold(popup->DailyTasksCloseButtonClicked.Add([this] { closePromoClicked.Invoke(); }));
    return popup;
}

// Raises the same event as the promotion's button, so listeners handle both requests alike. A null
// popup adds no handler.
void DailyTasksPopups::ReopenListAfter(PopupController* popup) {
    if (!popup) return;
    Hold(popup->Hidden.Add([this](PopupController&, const EventArgs&) { dailyTasksClicked.Invoke(); }));
}

void DailyTasksPopups::ShowTaskCompletePopups(const std::shared_ptr<IDailyTask>& task, const RewardDictionary& reward) {
    if (!popupsManager) return;
    // Both popups are queued at once, the task's card first. Only the second is watched, so the
    // list is requested after the reward popup hides and not between the two.
    popupsManager->ShowTaskCompletePopup(task, reward, PopupMode::WaitingInQueue);
    ReopenListAfter(popupsManager->ShowDailyTaskRewardPopup(reward, task->IsBigReward(), PopupMode::WaitingInQueue));
}

void DailyTasksPopupsVerdane::ShowTaskCompletePopups(const std::shared_ptr<IDailyTask>& task,
                                                     const RewardDictionary& reward) {
    // With no reward popup to follow, the request to reopen the list hangs on the task popup
    // itself.
    if (popupsManager) ReopenListAfter(popupsManager->ShowTaskCompletePopup(task, reward, PopupMode::WaitingInQueue));
}
