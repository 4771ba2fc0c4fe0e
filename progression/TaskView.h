#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "progression/DailyTaskViews.h"

namespace engine {
class Fields;
class UIButton;
class UILabel;
class UITable;
}  // namespace engine
class AssetBundlesLoadersQueue;
class IAssetBundlesLoadersQueue;
class IDailyTask;
class ITasksRewardsProvider;
class OfferRewardView;
struct BundleLoadedEventArgs;
struct DailyTasksSequence;

// A task's text as a plain label.
class TaskDescriptionView : public engine::Component {
public:
    engine::Ref<engine::UILabel> textLabel;
    virtual void UpdateView(const IDailyTask& task);
    void Reflect(engine::Fields& f);
};

// A task's text that can hold one power-up icon ("Use 50 {WildCell}Boosters").
class BingoTaskDescriptionView : public TaskDescriptionView {
public:
    engine::Ref<engine::GameObject> boostersView;
    engine::Ref<engine::UILabel> boosterLabel1, boosterLabel2;
    engine::Ref<engine::GameObject> instantBingoIcon, doubleWildIcon, wildIcon, doubleXPIcon, doublePayoutIcon,
        chestIcon, coinCellIcon;
    engine::Ref<engine::UITable> boostersTable;

    void UpdateView(const IDailyTask& task) override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;

private:
    // In power-up order: InstantBingo, MoneyCell, DoubleXp, WildCell, DoubleWildCell, ChestCell, DoubleMoney.
    std::vector<engine::Ref<engine::GameObject>> allIcons;
};

// One of the four panels of a task card.
class TaskStateView : public engine::Component {
public:
    void Activate(bool active) { gameObject().SetActive(active); }
    virtual void UpdateView(const IDailyTask& task) = 0;
};

class LockedStateView : public TaskStateView {
public:
    void UpdateView(const IDailyTask&) override {}
    void Reflect(engine::Fields&) {}
};

class InProgressStateView : public TaskStateView {
public:
    engine::Ref<engine::UIButton> playButton;
    engine::Ref<TaskDescriptionView> description;
    engine::Ref<TaskProgressView> progress;
    engine::Event<> PlayButtonClicked;

    void UpdateView(const IDailyTask& task) override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

class RewardStateView : public TaskStateView {
public:
    engine::Ref<engine::UIButton> rewardButton;
    engine::Ref<TaskDescriptionView> description;
    engine::Ref<TaskProgressView> progress;
    engine::Event<> RewardButtonClicked;

    void UpdateView(const IDailyTask& task) override;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

class CompletedStateView : public TaskStateView {
public:
    engine::Ref<TaskDescriptionView> description;
    void UpdateView(const IDailyTask& task) override;
    void Reflect(engine::Fields& f);
};

// A task card: the room's picture, the text, the progress and the panel of the task's state.
class TaskView : public engine::Component {
public:
    engine::Ref<LockedStateView> lockedStateView;
    engine::Ref<InProgressStateView> inProgressStateView;
    engine::Ref<RewardStateView> rewardStateView;
    engine::Ref<CompletedStateView> completedStateView;
    engine::Ref<engine::GameObject> imageParent;
    engine::Ref<engine::GameObject> loading;
    engine::Ref<engine::GameObject> defaultImage;
    engine::Ref<OfferRewardView> rewardView;
    // Sender: the card.
    engine::Event<TaskView&> PlayButtonClicked;
    engine::Event<TaskView&> RewardButtonClicked;

    // rewardsProvider may be null (cards that show a single task); the queue may be null (no picture).
    void Initialize(std::shared_ptr<IDailyTask> task, IAssetBundlesLoadersQueue* loadersQueue, int panelDepth,
                    const ITasksRewardsProvider* rewardsProvider);
    // Shows the panel of the task's state now.
    void UpdateView();
    // Lets the room picture go.
    void Unload();

    const std::shared_ptr<IDailyTask>& Task() const { return task; }
    engine::GameObject* Image() const { return image.Get(); }
    void Reflect(engine::Fields& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void LoadIcon();
    void PlaceIcon();

    std::shared_ptr<IDailyTask> task;
    IAssetBundlesLoadersQueue* loadersQueue = nullptr;
    engine::Ref<engine::GameObject> image;
    int depth = 0;
    const ITasksRewardsProvider* rewardsProvider = nullptr;
    engine::Subscription loaded, play, reward;
};

// One sub-panel of the sequence panel.
class DailyTasksSequenceStateView : public engine::Component {
public:
    void Activate(bool active) { gameObject().SetActive(active); }
    void Reflect(engine::Fields&) {}
};

class DailyTasksSequenceProgressView : public DailyTasksSequenceStateView {
public:
    engine::Ref<engine::UILabel> title, daysLeftLabel;
    engine::Ref<TaskProgressView> progressView;
    void Reflect(engine::Fields& f);
};

class DailyTasksSequenceCompleteView : public DailyTasksSequenceStateView {
public:
    engine::Ref<engine::UILabel> title;
    engine::Ref<engine::UIButton> collectButton;
    engine::Event<> CollectClicked;
    void Reflect(engine::Fields& f);

protected:
    void Awake() override;
};

// The multi-day goal: progress, the collect button once reached, or the collected mark.
class DailyTasksSequenceView : public engine::Component {
public:
    engine::Ref<DailyTasksSequenceProgressView> progressView;
    engine::Ref<DailyTasksSequenceCompleteView> completeView;
    engine::Ref<DailyTasksSequenceStateView> collectedView;

    void UpdateView(const DailyTasksSequence& sequence);
    // The complete panel's collect button; none without that panel.
    engine::Event<>* CollectClicked();
    void Reflect(engine::Fields& f);
};

// A task line of the quest mission popup: the task's text with its power-up icon, and the done mark.
class TaskInfoView : public engine::Component {
public:
    engine::Ref<BingoTaskDescriptionView> taskDescription;
    engine::Ref<engine::GameObject> taskOn;

    // The mark shows exactly when the task is completed.
    void Setup(const IDailyTask& task);
    void Reflect(engine::Fields& f);
};

class TaskInfoController : public engine::Component {
public:
    engine::Ref<TaskInfoView> taskInfoView;

    void Setup(const IDailyTask& task);
    void Reflect(engine::Fields& f);
};

// The bundle queue a screen's task cards load their room pictures through, made on the host the
// first time one is needed (none without a download manager: the cards then keep their default picture).
AssetBundlesLoadersQueue* TaskPicturesQueue(engine::Ref<AssetBundlesLoadersQueue>& queue, engine::GameObject& host,
                                            const IDailyTask* task);

// The lobby icon and its views with their template values.
void ReflectDailyTaskIconView(DailyTaskIconView& view, engine::Fields& f);
void ReflectTaskProgressView(TaskProgressView& view, engine::Fields& f);
