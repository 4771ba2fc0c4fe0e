/*
 * Splits the daily tasks into a manager that works with the player profile and a controller that
 * runs the tasks, joined by small interfaces for reward amounts, granting and popups. The manager
 * owns the controller and the objects behind those interfaces, while the controller holds plain
 * pointers to them and reports back through StateChanged. Popup clicks reach the controller as
 * events, and task and sequence data pass between the two as DailyTasksData. The controller exists
 * only after Initialize, and a skin brings its own factory and popups by overriding two virtual
 * methods.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/IBingoAnalytic.h"
#include "core/Singleton.h"
#include "core/config/RewardUtility.h"
#include "engine/Event.h"
#include "player/DailyTasksData.h"
#include "progression/DailyTask.h"
#include "progression/TasksFactory.h"
#include "progression/TasksGenerator.h"

class BingoConfig;
class DailyTasksPromoPopupController;
class DownloadManager;
class GameFlow;
class ITimeProvider;
class LevelsConfig;
class OffersManager;
class Player;
class PopupsManager;
class ScenesManager;

// The rewards of tasks and of the sequence.
class ITasksRewardsProvider {
public:
    virtual ~ITasksRewardsProvider() = default;
    virtual RewardDictionary GetTasksSequenceReward() const = 0;
    virtual RewardDictionary GetTaskReward(bool isBigReward) const = 0;
};

// Task rewards scaled from the level-up reward of the player's classic level.
class BingoTasksRewardsProvider : public ITasksRewardsProvider {
public:
    // The :: before LevelsConfig is needed inside this class, because its getter of the same name
    // hides the type.
    BingoTasksRewardsProvider(Player* player, std::shared_ptr<const ::LevelsConfig> levelsConfig,
                              std::shared_ptr<const BingoTasksConfig> tasksConfig);

    RewardDictionary GetTasksSequenceReward() const override;
    RewardDictionary GetTaskReward(bool isBigReward) const override;

    const std::shared_ptr<const BingoTasksConfig>& TasksConfig() const { return tasksConfig; }
    // The next reward asked for uses the new config; rewards already handed out are unaffected.
    // Null is accepted and leads to rewards of zeros.
    void SetTasksConfig(std::shared_ptr<const BingoTasksConfig> value) { tasksConfig = std::move(value); }
    const std::shared_ptr<const ::LevelsConfig>& LevelsConfig() const { return levelsConfig; }
    void SetLevelsConfig(std::shared_ptr<const ::LevelsConfig> value) { levelsConfig = std::move(value); }

private:
    RewardDictionary Make(std::int32_t multiplier, std::int32_t boosters) const;

    std::shared_ptr<const BingoTasksConfig> tasksConfig;
    std::shared_ptr<const ::LevelsConfig> levelsConfig;
    // Not owned. Null is allowed and makes the rewards count from level 1.
    Player* player;
};

// Grants a reward dictionary.
class IRewardHelper {
public:
    virtual ~IRewardHelper() = default;
    // The controller passes a different transactionContext for a standard task, a big one and the
    // sequence, and a multiplier of 1, as the amounts are already scaled.
    virtual void AddReward(const RewardDictionary& rewards, const std::string& transactionContext, bool shop,
                           bool realMoney, std::int32_t multiplier) = 0;
};

// Grants through GameLogicAdapter::AddReward.
class RewardHelper : public IRewardHelper {
public:
    void AddReward(const RewardDictionary& rewards, const std::string& transactionContext, bool shop, bool realMoney,
                   std::int32_t multiplier) override;
};

// The daily-task popups as the controller asks for them, and the player's answers.
class IPopupsProvider {
public:
    virtual ~IPopupsProvider() = default;
    // The four click events carry no data: the controller acts on its own current task and
    // sequence. It subscribes in its constructor, so the provider must exist before it and outlive
    // it.
    virtual engine::Event<>& DailyTasksSequenceCollectClicked() = 0;
    virtual engine::Event<>& DailyTaskPlayClicked() = 0;
    virtual engine::Event<>& DailyTasksClicked() = 0;
    virtual engine::Event<>& DailyTasksClosePromoClicked() = 0;
    virtual bool DailyTasksPopupWasShown() const = 0;
    // Called after the grant but before the task is marked as collected, so the task still reads
    // as uncollected during the call.
    virtual void ShowTaskCompletePopups(const std::shared_ptr<IDailyTask>& task, const RewardDictionary& reward) = 0;
    virtual void ShowDailyTasks(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                const std::shared_ptr<IDailyTask>& currentTask,
                                const DailyTasksSequence& dailyTasksSequence, std::int64_t nextTime,
                                const ITasksRewardsProvider* rewardsProvider) = 0;
    virtual void ShowTasksSequenceRewardPopups(const RewardDictionary& reward) = 0;
    virtual DailyTasksPromoPopupController* ShowPromo() = 0;
};

// The day's task objects: runs the current task, grants the task and sequence rewards.
class DailyTasksController {
public:
    // After every change of the tasks, their progress, their rewards or the sequence.
    engine::Event<> StateChanged;

    // Loads data at once through SetData, so rewards may be paid and the first task started before
    // the constructor returns. Nobody can listen to StateChanged that early; the manager compares
    // GetData with its input afterwards instead.
    DailyTasksController(std::shared_ptr<ITasksFactory> taskFactory, IPopupsProvider* popupsProvider,
                         const ITasksRewardsProvider* rewardsProvider, IRewardHelper* rewardHelper,
                         IAnalyticHelper* analyticHelper, std::int64_t nextUpdateTasksTime, const DailyTasksData& data);
    ~DailyTasksController();
    // A copy would share the running task and leave the handlers bound to the first object.
    DailyTasksController(const DailyTasksController&) = delete;
    DailyTasksController& operator=(const DailyTasksController&) = delete;

    // True when rewards of completed, unrewarded tasks were granted on the way.
    bool SetData(const DailyTasksData& data, std::int64_t nextUpdateTasksTime);
    DailyTasksData GetData() const;
    void ShowTasks();
    DailyTasksPromoPopupController* ShowPromo();

    // The day's tasks not yet completed.
    std::int32_t TasksCount() const { return tasksCount; }
    // Writable access lets the manager's CheckDay move DayIndex on in place.
    DailyTasksSequence& GetDailyTasksSequence() { return dailyTasksSequence; }
    const DailyTasksSequence& GetDailyTasksSequence() const { return dailyTasksSequence; }
    const std::vector<std::shared_ptr<IDailyTask>>& DailyTasks() const { return dailyTasks; }
    // Null when all tasks are completed. Do not keep the pointer: completion or SetData replaces
    // the task behind it.
    IDailyTask* CurrentTask() const { return currentTask.get(); }
    std::int64_t NextTime() const { return nextTime; }

private:
    // Expects no current task, so StopCurrentTask comes first.
    void SelectCurrentTask();
    void StopCurrentTask();
    void OnCurrentTaskChanged(IDailyTask& task);
    void AddTaskReward(const std::shared_ptr<IDailyTask>& task);
    void CollectSequenceReward();
    void Play();
    void MarkPopupShown();
    AnalyticParameters TaskParameters(const IDailyTask& task) const;

    // Set anew by SetData and lowered by one for each later completion, never below 0.
    std::int32_t tasksCount = 0;
    DailyTasksSequence dailyTasksSequence;
    std::shared_ptr<IDailyTask> currentTask;
    std::shared_ptr<ITasksFactory> taskFactory;
    // This pointer and the three below are not owned and may be null; the controller tests each
    // before calling through it.
    IPopupsProvider* popupsProvider;
    const ITasksRewardsProvider* rewardsProvider;
    IRewardHelper* rewardHelper;
    IAnalyticHelper* analyticHelper;
    std::vector<std::shared_ptr<IDailyTask>> dailyTasks;
    std::int64_t nextTime = 0;
    engine::Subscription currentChanged;
    // Kept for the controller's whole life; the handlers capture this.
    std::vector<engine::Subscription> popupEvents;
};

// Builds the daily tasks at start-up, keeps their state in the player profile and moves on to new
// tasks when the local day changes.
class DailyTasksManager : public Singleton<DailyTasksManager> {
public:
    // Virtual calls inside pick the skin's factory and popups, so this must run on the fully built
    // manager and not from a base constructor.
    void Initialize(ScenesManager* scenesManager, Player* player, PopupsManager* popupsManager,
                    std::shared_ptr<GameFlow> gameFlow, const BingoConfig& config, OffersManager* offersManager,
                    IAnalyticHelper* analyticHelper, ITimeProvider* timeProvider, DownloadManager* downloadManager);

    // None before Initialize.
    ::DailyTasksController* DailyTasksController() const { return controller.get(); }
    const std::shared_ptr<ITasksFactory>& TasksFactory() const { return tasksFactory; }
    bool DailyTasksPopupWasShown() const { return popups && popups->DailyTasksPopupWasShown(); }
    void ShowPromo();
    // After a refresh of the tag configuration; tasks already made stay as they are.
    void SetConfig(const BingoConfig& config);
    // Whether the lobby's start-up chain should stop at the promotion (and show it with ShowPromo).
    bool ShouldShowPromo(std::int32_t launchNumber, std::int32_t promoLaunchNumber) const;

    // The skin's parts.
    virtual std::shared_ptr<DailyTasksFactory> GetDailyTasksFactory(Player* player, ScenesManager* scenesManager,
                                                                    PopupsManager* popupsManager,
                                                                    std::shared_ptr<GameFlow> gameFlow,
                                                                    std::shared_ptr<BingoScenesProvider> scenesProvider,
                                                                    OffersManager* offersManager,
                                                                    DownloadManager* downloadManager);
    virtual std::unique_ptr<IPopupsProvider> GetDailyTasksPopups(PopupsManager* popupsManager,
                                                                 std::shared_ptr<ITasksFactory> tasksFactory,
                                                                 std::shared_ptr<GameFlow> gameFlow,
                                                                 ITimeProvider* timeProvider);

protected:
    void OnDestroy() override;

private:
    DailyTasksData LoadTasks();
    bool CheckDay(DailyTasksSequence& sequence, std::optional<DailyTasksData>& data);
    void OnLocalDayChanged();
    bool SetDataToController(const DailyTasksData& data);
    void Save(const DailyTasksData& data);
    void Save();
    void OnEntitiesChanged(const std::vector<PlayerField>& fields, bool isExternalChanges);

    // Holds plain pointers to popups, rewardsProvider and rewardHelper below, so it must be
    // released before them. The :: is needed since the getter of the same name hides the class.
    std::unique_ptr<::DailyTasksController> controller;
    Player* player = nullptr;
    // On only during a write to the profile, so OnEntitiesChanged skips the manager's own changes.
    bool ignorePlayerChanges = false;
    // On while data is loaded into the controller, so StateChanged does not save a list still
    // being filled.
    bool ignoreDataChanges = false;
    // Set while the start-up writes its data: the last activity must stay as the last run left it for
    // the welcome-back reward and the streak, which read it later in the start.
    bool keepLastActivity = false;
    std::unique_ptr<TasksGenerator> tasksGenerator;
    ITimeProvider* timeProvider = nullptr;
    std::unique_ptr<IPopupsProvider> popups;
    std::unique_ptr<BingoTasksRewardsProvider> rewardsProvider;
    // Taken from GetNextLocalDayTime on each load of the controller, which hands it to the task
    // list for its countdown.
    std::int64_t nextTime = 0;
    // Shared with the controller and the popups; the controller uses it both to make tasks and to
    // turn them back into data.
    std::shared_ptr<ITasksFactory> tasksFactory;
    std::unique_ptr<RewardHelper> rewardHelper;
    engine::Subscription stateChanged, entitiesChanged, localDayChanged;
};

// The second skin's manager.
class DailyTasksManagerVerdane : public DailyTasksManager {
public:
    std::shared_ptr<DailyTasksFactory> GetDailyTasksFactory(Player* player, ScenesManager* scenesManager,
                                                            PopupsManager* popupsManager,
                                                            std::shared_ptr<GameFlow> gameFlow,
                                                            std::shared_ptr<BingoScenesProvider> scenesProvider,
                                                            OffersManager* offersManager,
                                                            DownloadManager* downloadManager) override;
    std::unique_ptr<IPopupsProvider> GetDailyTasksPopups(PopupsManager* popupsManager,
                                                         std::shared_ptr<ITasksFactory> tasksFactory,
                                                         std::shared_ptr<GameFlow> gameFlow,
                                                         ITimeProvider* timeProvider) override;
};
