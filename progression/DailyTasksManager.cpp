/*
 * Runs a day's tasks one at a time, pays their rewards and keeps the result in the player's
 * profile. The manager loads or generates the task data, builds the controller around it and
 * listens for controller changes, outside profile changes and the turn of the local day. The
 * controller starts the first uncompleted task, and on its completion pays it, counts it towards
 * the sequence and starts the next. Changes raise StateChanged, which the manager answers by
 * saving, and two ignore flags keep saving and reloading from setting each other off.
 */
#include "progression/DailyTasksManager.h"

#include <algorithm>

#include "analytics/IBingoAnalytic.h"
#include "backend/ITimeProvider.h"
#include "core/GameLoader.h"
#include "core/Persistence.h"
#include "core/config/BingoConfig.h"
#include "core/config/LevelsConfig.h"
#include "core/config/RewardUtility.h"
#include "engine/runtime/Convert.h"
#include "monetization/GameLogicAdapter.h"
#include "player/Player.h"
#include "progression/DailyTasksPopups.h"
#include "ui/Popup.h"

// ---- rewards ----

BingoTasksRewardsProvider::BingoTasksRewardsProvider(Player* player, std::shared_ptr<const ::LevelsConfig> levelsConfig,
                                                     std::shared_ptr<const BingoTasksConfig> tasksConfig)
    : tasksConfig(std::move(tasksConfig)), levelsConfig(std::move(levelsConfig)), player(player) {}

// A multiplier of 3 on a level row with 50 chips and 1000 coins gives 150 chips and 3000 coins,
// while boosters pass through unscaled. Without a player, level 1 is used; without a levels config
// chips and coins stay 0 but the boosters are still given.
RewardDictionary BingoTasksRewardsProvider::Make(std::int32_t multiplier, std::int32_t boosters) const {
    std::int32_t chips = 0;
    std::int32_t coins = 0;
    if (levelsConfig) {
        const std::int32_t level = player ? player->Experience().Level() : 1;
        const LevelConfig& row = levelsConfig->GetConfigForLevel(XPMode::Classic, level);
        chips = engine::UncheckedMultiply(multiplier, row.LevelUpRewardBingoChips);
        coins = engine::UncheckedMultiply(multiplier, row.LevelUpRewardCoins);
    }
    return RewardUtility::GetReward(chips, coins, boosters);
}

RewardDictionary BingoTasksRewardsProvider::GetTaskReward(bool isBigReward) const {
    if (!tasksConfig) return Make(0, 0);
    return isBigReward ? Make(tasksConfig->DifficultTasksRewardMultiplier, tasksConfig->DifficultTasksRewardBoosters)
                       : Make(tasksConfig->StandardTasksRewardMultiplier, tasksConfig->StandardTasksRewardBoosters);
}

RewardDictionary BingoTasksRewardsProvider::GetTasksSequenceReward() const {
    if (!tasksConfig) return Make(0, 0);
    return Make(tasksConfig->TasksSequenceRewardMultiplier, tasksConfig->TasksSequenceRewardBoosters);
}

void RewardHelper::AddReward(const RewardDictionary& rewards, const std::string& transactionContext, bool shop,
                             bool realMoney, std::int32_t multiplier) {
    GameLogicAdapter::AddReward(rewards, transactionContext, shop, realMoney, multiplier);
}

// ---- controller ----

DailyTasksController::DailyTasksController(std::shared_ptr<ITasksFactory> taskFactory, IPopupsProvider* popupsProvider,
                                           const ITasksRewardsProvider* rewardsProvider, IRewardHelper* rewardHelper,
                                           IAnalyticHelper* analyticHelper, std::int64_t nextUpdateTasksTime,
                                           const DailyTasksData& data)
    : taskFactory(std::move(taskFactory)),
      popupsProvider(popupsProvider),
      rewardsProvider(rewardsProvider),
      rewardHelper(rewardHelper),
      analyticHelper(analyticHelper) {
    // The popup handlers are attached before SetData below, because SetData can already pay
    // rewards and open completion popups.
    if (popupsProvider) {
        popupEvents.push_back(popupsProvider->DailyTasksSequenceCollectClicked().Add([this] { CollectSequenceReward(); }));
        popupEvents.push_back(popupsProvider->DailyTaskPlayClicked().Add([this] { Play(); }));
        popupEvents.push_back(popupsProvider->DailyTasksClicked().Add([this] { ShowTasks(); }));
        popupEvents.push_back(popupsProvider->DailyTasksClosePromoClicked().Add([this] { MarkPopupShown(); }));
    }
    SetData(data, nextUpdateTasksTime);
}

DailyTasksController::~DailyTasksController() { StopCurrentTask(); }

// Replaces the whole set of tasks, stopping the old current one first so it cannot report into the
// new list. Given one open task, one completed and paid, and one completed but unpaid, it leaves
// tasksCount at 1, pays the last one, raises the sequence value by 1 and returns true.
bool DailyTasksController::SetData(const DailyTasksData& data, std::int64_t nextUpdateTasksTime) {
    StopCurrentTask();
    nextTime = nextUpdateTasksTime;
    dailyTasksSequence = data.DailyTasksSequence;
    dailyTasks.clear();
    tasksCount = 0;
    bool rewarded = false;
    for (const TaskInfo& info : data.DailyTasks) {
        std::unique_ptr<IDailyTask> made;
        // An entry the factory cannot turn into a task is left out, and so it is also missing from
        // what GetData returns later.
        if (!taskFactory || !taskFactory->TryCreateTask(info, made)) continue;
        std::shared_ptr<IDailyTask> added = std::move(made);
        dailyTasks.push_back(added);
        if (!added->IsCompleted()) {
            ++tasksCount;
        } else if (!added->RewardWasCollected()) {
            // This raises StateChanged while the list may still be half filled. The manager has
            // ignoreDataChanges on at that moment, otherwise a shortened list would be saved.
            AddTaskReward(added);
            rewarded = true;
        }
    }
    SelectCurrentTask();
    StateChanged.Invoke();
    return rewarded;
}

// Rebuilds the storable data from the live tasks. The factory is used unchecked here: without one
// SetData creates no tasks, so the loop has nothing to convert.
DailyTasksData DailyTasksController::GetData() const {
    DailyTasksData data;
    data.DailyTasksSequence = dailyTasksSequence;
    for (const auto& task : dailyTasks) data.DailyTasks.push_back(taskFactory->ToTaskInfo(*task));
    return data;
}

void DailyTasksController::SelectCurrentTask() {
    for (const auto& task : dailyTasks) {
        if (task->IsCompleted()) continue;
        currentTask = task;
        // The handler must be in place before Start, because a task may complete inside Start and
        // would otherwise finish unnoticed.
        currentChanged = currentTask->Changed().Add([this](IDailyTask& changed) { OnCurrentTaskChanged(changed); });
        currentTask->Start();
        return;
    }
}

void DailyTasksController::StopCurrentTask() {
    if (!currentTask) return;
    // The handler goes first, so a change raised by Stop does not come back as progress or
    // completion. The local pointer below keeps the task alive until Stop returns.
    currentChanged.Reset();
    std::shared_ptr<IDailyTask> stopping = std::move(currentTask);
    currentTask = nullptr;
    stopping->Stop();
}

// Plain progress only raises StateChanged; completion also stops the task, pays it and starts the
// next. With tasks A and B open, finishing A takes tasksCount from 2 to 1 and makes B current.
void DailyTasksController::OnCurrentTaskChanged(IDailyTask& changed) {
    if (changed.IsCompleted() && currentTask.get() == &changed) {
        std::shared_ptr<IDailyTask> task = currentTask;
        StopCurrentTask();
        AddTaskReward(task);
        // A task whose goal is 0 completes as it starts: it comes back here from inside the selection.
        tasksCount = std::max(0, tasksCount - 1);
        SelectCurrentTask();
    }
    // AddTaskReward raised the event before tasksCount fell and the next task started, so
    // listeners need this one to see the final state.
    StateChanged.Invoke();
}

AnalyticParameters DailyTasksController::TaskParameters(const IDailyTask& task) const {
    std::int64_t index = -1;
    for (std::size_t i = 0; i < dailyTasks.size(); ++i)
        if (dailyTasks[i].get() == &task) index = static_cast<std::int64_t>(i);
    return {
        {"description", task.Description()},
        {"task_day_index", index},
        {"sequence_value", static_cast<std::int64_t>(dailyTasksSequence.CurrentValue)},
        {"big_reward", task.IsBigReward()},
    };
}

// Pays one task and records it. The flag and the sequence value are set before StateChanged,
// because the save it triggers must already show the task as paid; otherwise a reload would pay it
// again. There is no check here for a task already paid, so callers must make sure of that.
void DailyTasksController::AddTaskReward(const std::shared_ptr<IDailyTask>& task) {
    const RewardDictionary reward =
        rewardsProvider ? rewardsProvider->GetTaskReward(task->IsBigReward()) : RewardDictionary(Json::object());
    if (rewardHelper)
        rewardHelper->AddReward(reward, task->IsBigReward() ? "daily_task_big" : "daily_task", false, false, 1);
    if (popupsProvider) popupsProvider->ShowTaskCompletePopups(task, reward);
    task->SetRewardWasCollected(true);
    dailyTasksSequence.CurrentValue += 1;
    // Sent after the increment, so sequence_value includes this task: the first one of a sequence
    // that began at 0 reports 1.
    if (analyticHelper) analyticHelper->SendEvent("daily_task_completion", TaskParameters(*task));
    StateChanged.Invoke();
}

// Runs on each click of the collect button, so it checks for itself that the reward is due. With
// 10 needed, a value of 9 returns early, and after one payment RewardWasCollected turns away later
// clicks.
void DailyTasksController::CollectSequenceReward() {
    if (dailyTasksSequence.CurrentValue < dailyTasksSequence.NeededValue || dailyTasksSequence.RewardWasCollected)
        return;
    const RewardDictionary reward = rewardsProvider ? rewardsProvider->GetTasksSequenceReward() : RewardDictionary(Json::object());
    if (rewardHelper) rewardHelper->AddReward(reward, "daily_tasks_sequence", false, false, 1);
    if (popupsProvider) popupsProvider->ShowTasksSequenceRewardPopups(reward);
    dailyTasksSequence.RewardWasCollected = true;
    // For a sequence of 7 days at DayIndex 2, days_left is 5.
    if (analyticHelper)
        analyticHelper->SendEvent(
            "daily_tasks_sequence_reward",
            AnalyticParameters{{"days_left", static_cast<std::int64_t>(dailyTasksSequence.DaysCount) -
                                                 dailyTasksSequence.DayIndex}});
    StateChanged.Invoke();
}

void DailyTasksController::Play() {
    if (!currentTask) return;
    if (analyticHelper) analyticHelper->SendEvent("daily_task_play_clicked", TaskParameters(*currentTask));
    currentTask->LoadNeededScene(true);
}

void DailyTasksController::MarkPopupShown() {
    PersistenceManager::SetInt(DailyTasksPopups::DAILY_TASKS_POPUP_WAS_SHOWN_KEY, 1);
}

void DailyTasksController::ShowTasks() {
    MarkPopupShown();
    if (popupsProvider)
        popupsProvider->ShowDailyTasks(DailyTasks(), currentTask, dailyTasksSequence, nextTime, rewardsProvider);
}

DailyTasksPromoPopupController* DailyTasksController::ShowPromo() {
    return popupsProvider ? popupsProvider->ShowPromo() : nullptr;
}

// ---- manager ----

void DailyTasksManager::Initialize(ScenesManager* scenesManager, Player* player, PopupsManager* popupsManager,
                                   std::shared_ptr<GameFlow> gameFlow, const BingoConfig& config,
                                   OffersManager* offersManager, IAnalyticHelper* analyticHelper,
                                   ITimeProvider* timeProvider, DownloadManager* downloadManager) {
    // The order of the steps follows the dependencies: the factory feeds the popups and the
    // generator, LoadTasks needs the generator, and the controller takes plain pointers to popups,
    // rewardsProvider and rewardHelper, so those must exist first. The time provider is used
    // without a null check and must be given.
    this->player = player;
    this->timeProvider = timeProvider;
    auto scenesProvider = std::make_shared<BingoScenesProvider>(gameFlow, player);
    auto factory = GetDailyTasksFactory(player, scenesManager, popupsManager, gameFlow, scenesProvider, offersManager,
                                        downloadManager);
    tasksFactory = factory;
    popups = GetDailyTasksPopups(popupsManager, tasksFactory, gameFlow, timeProvider);
    rewardHelper = std::make_unique<RewardHelper>();
    tasksGenerator = std::make_unique<TasksGenerator>(scenesProvider, tasksFactory->GetAvailableTasks(),
                                                      config.TasksConfig(), timeProvider, analyticHelper);
    // The start's own writes keep the last activity the welcome-back reward and the streak read later.
    keepLastActivity = true;
    const DailyTasksData data = LoadTasks();
    rewardsProvider = std::make_unique<BingoTasksRewardsProvider>(player, config.LevelsConfig(), config.TasksConfig());
    nextTime = timeProvider->GetNextLocalDayTime();
    ignoreDataChanges = true;
    controller = std::make_unique<::DailyTasksController>(tasksFactory, popups.get(), rewardsProvider.get(),
                                                          rewardHelper.get(), analyticHelper, nextTime, data);
    ignoreDataChanges = false;
    // Rewards granted while the stored tasks were read are saved at once, so a restart cannot pay them again.
    if (controller->GetData() != data) Save();
    keepLastActivity = false;
    // The three subscriptions come last, so the writes made above do not return as events to a
    // manager still being set up.
    stateChanged = controller->StateChanged.Add([this] {
        if (!ignoreDataChanges) Save();
    });
    if (player)
        entitiesChanged = player->EntitiesChanged.Add(
            [this](const std::vector<PlayerField>& fields, bool external) { OnEntitiesChanged(fields, external); });
    localDayChanged = timeProvider->LocalDayChanged().Add([this] { OnLocalDayChanged(); });
}

// Unhooks the events first, so stopping the running task cannot trigger a save. The controller is
// reset by hand because it is declared before the popups, rewards provider and helper it points
// to, and would otherwise be destroyed after them.
void DailyTasksManager::OnDestroy() {
    stateChanged.Reset();
    entitiesChanged.Reset();
    localDayChanged.Reset();
    controller.reset();
}

namespace {

// What the tasks are given; each skin brings its own game loader.
DailyTaskServices TaskServices(Player* player, ScenesManager* scenesManager, PopupsManager* popupsManager,
                               std::shared_ptr<GameFlow> gameFlow, std::shared_ptr<BingoScenesProvider> scenesProvider,
                               OffersManager* offersManager, DownloadManager* downloadManager,
                               std::shared_ptr<GameLoader> gameLoader) {
    DailyTaskServices services;
    services.player = player;
    services.scenesManager = scenesManager;
    services.bingoScenesProvider = std::move(scenesProvider);
    services.popupsManager = popupsManager;
    services.gameFlow = std::move(gameFlow);
    services.downloadManager = downloadManager;
    services.offersManager = offersManager;
    services.gameLoader = std::move(gameLoader);
    return services;
}

}  // namespace

std::shared_ptr<DailyTasksFactory> DailyTasksManager::GetDailyTasksFactory(
    Player* player, ScenesManager* scenesManager, PopupsManager* popupsManager, std::shared_ptr<GameFlow> gameFlow,
    std::shared_ptr<BingoScenesProvider> scenesProvider, OffersManager* offersManager, DownloadManager* downloadManager) {
    // The loader takes its copy of gameFlow before the call below moves the pointer away; the
    // other way round it would get null.
    auto gameLoader = std::make_shared<GameLoader>(popupsManager, player, scenesManager, gameFlow,
                                                   GamePreviewMode::DailyTask, PopupMode::WaitingInQueue);
    return std::make_shared<DailyTasksFactory>(TaskServices(player, scenesManager, popupsManager, std::move(gameFlow),
                                                            std::move(scenesProvider), offersManager,
                                                            downloadManager, std::move(gameLoader)));
}

std::unique_ptr<IPopupsProvider> DailyTasksManager::GetDailyTasksPopups(PopupsManager* popupsManager,
                                                                        std::shared_ptr<ITasksFactory> tasksFactory,
                                                                        std::shared_ptr<GameFlow> gameFlow,
                                                                        ITimeProvider* timeProvider) {
    return std::make_unique<DailyTasksPopups>(popupsManager, std::move(tasksFactory), std::move(gameFlow), timeProvider);
}

std::shared_ptr<DailyTasksFactory> DailyTasksManagerVerdane::GetDailyTasksFactory(
    Player* player, ScenesManager* scenesManager, PopupsManager* popupsManager, std::shared_ptr<GameFlow> gameFlow,
    std::shared_ptr<BingoScenesProvider> scenesProvider, OffersManager* offersManager, DownloadManager* downloadManager) {
    auto gameLoader = std::make_shared<VerdaneGameLoader>(popupsManager, player, scenesManager, gameFlow,
                                                          GamePreviewMode::DailyTask, downloadManager, offersManager);
    return std::make_shared<DailyTasksFactoryVerdane>(TaskServices(player, scenesManager, popupsManager,
                                                                   std::move(gameFlow), std::move(scenesProvider),
                                                                   offersManager, downloadManager,
                                                                   std::move(gameLoader)));
}

std::unique_ptr<IPopupsProvider> DailyTasksManagerVerdane::GetDailyTasksPopups(PopupsManager* popupsManager,
                                                                               std::shared_ptr<ITasksFactory> tasksFactory,
                                                                               std::shared_ptr<GameFlow> gameFlow,
                                                                               ITimeProvider* timeProvider) {
    return std::make_unique<DailyTasksPopupsVerdane>(popupsManager, std::move(tasksFactory), std::move(gameFlow),
                                                     timeProvider);
}

void DailyTasksManager::ShowPromo() {
    if (controller) controller->ShowPromo();
}

// With promoLaunchNumber 3, launches 1 and 2 give false; launch 3 and later give true until the
// popup counts as shown.
bool DailyTasksManager::ShouldShowPromo(std::int32_t launchNumber, std::int32_t promoLaunchNumber) const {
    return controller && !DailyTasksPopupWasShown() && launchNumber >= promoLaunchNumber;
}

void DailyTasksManager::SetConfig(const BingoConfig& config) {
    // The controller points to this same provider, so the new numbers apply to the next reward
    // without rebuilding it.
    if (rewardsProvider) {
        rewardsProvider->SetTasksConfig(config.TasksConfig());
        rewardsProvider->SetLevelsConfig(config.LevelsConfig());
    }
    if (tasksGenerator) tasksGenerator->SetConfig(config.TasksConfig());
}

// Stored tasks of the same day are used as they are, a new day replaces them, and a player without
// any gets the first-time set. New data is saved by value, because no controller exists yet to
// read it from.
DailyTasksData DailyTasksManager::LoadTasks() {
    if (player && player->DailyTasks()) {
        DailyTasksData stored = *player->DailyTasks();
        std::optional<DailyTasksData> made;
        if (CheckDay(stored.DailyTasksSequence, made)) {
            Save(*made);
            return *made;
        }
        return stored;
    }
    DailyTasksData first = tasksGenerator->GetFirstTimeTasks();
    Save(first);
    return first;
}

// Decides whether the sequence has entered a new day and, if so, makes that day's tasks. With
// DayIndex 2 and 3 local days since StartDate it moves to 3; with 5 it jumps straight to 5 and
// makes one set for the whole gap. The caller's sequence is changed in place, and data is filled
// only when the result is true.
bool DailyTasksManager::CheckDay(DailyTasksSequence& sequence, std::optional<DailyTasksData>& data) {
    data.reset();
    const std::int32_t days = timeProvider->GetLocalDaysCount(sequence.StartDate);
    // Equal means the same day; a smaller count, as after the clock is set back, also keeps the
    // current tasks.
    if (sequence.DayIndex >= days) return false;
    sequence.DayIndex = days;
    // For a 7-day sequence, 6 elapsed days still continue it and 7 end it. Reaching NeededValue
    // ends it sooner, at the next new day. The generator then gets nullopt instead of the
    // sequence.
    const bool over = days >= sequence.DaysCount || sequence.CurrentValue >= sequence.NeededValue;
    data = tasksGenerator->GenerateTasksForNextDay(over ? std::nullopt : std::optional<DailyTasksSequence>(sequence));
    return true;
}

void DailyTasksManager::OnLocalDayChanged() {
    if (!controller) return;
    std::optional<DailyTasksData> made;
    if (!CheckDay(controller->GetDailyTasksSequence(), made)) return;
    SetDataToController(*made);
    Save(*made);
}

// Mutes the automatic save, since SetData can raise StateChanged before its list is complete.
// Saving is left to the caller, who learns from the result whether completed tasks were paid.
bool DailyTasksManager::SetDataToController(const DailyTasksData& data) {
    ignoreDataChanges = true;
    nextTime = timeProvider->GetNextLocalDayTime();
    const bool result = controller->SetData(data, nextTime);
    ignoreDataChanges = false;
    return result;
}

// ignorePlayerChanges is on during the write, so OnEntitiesChanged does not take it for an outside
// change and reload the tasks. With keepLastActivity set, the last activity read before the write
// is put back after it.
void DailyTasksManager::Save(const DailyTasksData& data) {
    if (!player) return;
    ignorePlayerChanges = true;
    const engine::DateTime lastActivity = player->LastActivityDateUtc();
    try {
        player->SetDailyTasks(data);
        if (keepLastActivity) player->SetLastActivityDateUtc(lastActivity);
    } catch (...) {
        // Without this reset a failed write would leave the flag on, and outside changes would be
        // ignored until a later save succeeded.
        ignorePlayerChanges = false;
        throw;
    }
    ignorePlayerChanges = false;
}

void DailyTasksManager::Save() {
    if (controller) Save(controller->GetData());
}

// Takes over task data written to the profile from elsewhere. The controller is rebuilt from it,
// which stops the running task, and a write back follows only if the data was from an earlier day
// or held completed tasks not yet paid.
void DailyTasksManager::OnEntitiesChanged(const std::vector<PlayerField>& fields, bool /*isExternalChanges*/) {
    if (ignorePlayerChanges || !controller) return;
    if (std::find(fields.begin(), fields.end(), PlayerField::DailyTasks) == fields.end()) return;
    if (!player->DailyTasks()) return;
    DailyTasksData data = *player->DailyTasks();
    std::optional<DailyTasksData> made;
    if (CheckDay(data.DailyTasksSequence, made)) {
        SetDataToController(*made);
        Save();
    } else if (SetDataToController(data)) {
        Save();
    }
}
