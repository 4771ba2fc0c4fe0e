// The popups of the progression features: level-up, rewards, the bonus wheel's prize, welcome bonuses.
#include "ui/PopupsManager.h"

#include "core/ScenesManager.h"
#include "engine/runtime/Format.h"
#include "player/Player.h"
#include "progression/BonusWheel.h"
#include "progression/DailyTasksPopups.h"
#include "progression/NewLevelPopup.h"
#include "progression/ProgressionPopups.h"
#include "ui/GameCharacterProvider.h"
#include "ui/Popup.h"

// Returns null when the table gives no path or no popup comes back for it, so callers must check
// the result before using it. In both cases nothing is shown.
NewLevelPopupController* PopupsManager::ShowLevelUpPopup(std::int32_t coins, std::int32_t bingoChips,
                                                         PopupMode popupMode, std::int32_t oldPlayerLevel) {
    // On the VIP track the table gives the VIP variant under the same key.
    auto path = GetPath(Popup::NEW_LEVEL);
    if (!path) return nullptr;
    auto* popup = GetPopup<NewLevelPopupController>(*path, popupMode);
    if (!popup) return nullptr;
    // The popup receives its data before ShowPopup gets it, so it is never handed over for display
    // unfilled. The same popupMode goes to GetPopup and ShowPopup; keep the two in step.
    popup->Initialize(player.Get(), coins, bingoChips, Scenes(), oldPlayerLevel);
    ShowPopup(popup, popupMode);
    return popup;
}

namespace {

// Shared sequence for the methods below: look up the path, get the popup, fill it, show it. T must
// be named by the caller because it appears only in the result, while SetUp is deduced from the
// lambda. The callback runs at most once and before Open returns, and it is not kept, so the
// lambdas may capture the caller's parameters by reference.
template <class T, class SetUp>
T* Open(PopupsManager& popups, const char* key, PopupMode mode, SetUp setUp) {
    auto path = popups.GetPath(key);
    // Leaving here or at the next check means setUp has not run, so a failed opening has no side
    // effects from the callback.
    if (!path) return nullptr;
    T* popup = popups.GetPopup<T>(*path, mode);
    if (!popup) return nullptr;
    setUp(*popup);
    popups.ShowPopup(popup, mode);
    return popup;
}

}  // namespace

// Returns nothing, so the caller cannot tell whether the gift popup opened. The 1 stands where
// ShowClaimedRewardPopup passes its multiplier: the reward is handed over unmultiplied.
void PopupsManager::ShowDailyGift(const RewardDictionary& reward) {
    Open<RewardPopupController>(*this, Popup::REWARD, PopupMode::Unique,
                                [&](RewardPopupController& p) { p.Setup(reward, 1, "Daily Gift"); });
}

RewardPopupController* PopupsManager::ShowClaimedRewardPopup(const RewardDictionary& reward, std::int32_t multiplier,
                                                             PopupMode popupMode) {
    return Open<RewardPopupController>(*this, Popup::REWARD, popupMode,
                                       [&](RewardPopupController& p) { p.Setup(reward, multiplier, "Reward"); });
}

RewardPopupController* PopupsManager::ShowDailyTaskRewardPopup(const RewardDictionary& reward, bool isBigReward,
                                                               PopupMode popupMode) {
    // isBigReward changes the key and nothing else. Both keys must therefore lead to a popup that
    // carries a RewardPopupController, and title and multiplier stay the same for either size.
    return Open<RewardPopupController>(*this, isBigReward ? Popup::REWARD_BIG : Popup::REWARD, popupMode,
                                       [&](RewardPopupController& p) { p.Setup(reward, 1, "Reward"); });
}

DailyTaskCompletedPopupController* PopupsManager::ShowTaskCompletePopup(const std::shared_ptr<IDailyTask>& task,
                                                                        const RewardDictionary& reward,
                                                                        PopupMode popupMode) {
    return Open<DailyTaskCompletedPopupController>(*this, Popup::DAILY_TASK_COMPLETED, popupMode,
                                                   [&](DailyTaskCompletedPopupController& p) { p.Setup(task, reward, 1); });
}

DailyTasksPopupController* PopupsManager::ShowDailyTasksPopup(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                                              const std::shared_ptr<IDailyTask>& currentTask,
                                                              const DailyTasksSequence& dailyTasksSequence,
                                                              std::int64_t nextTime, ITimeProvider* timeProvider,
                                                              const ITasksRewardsProvider* rewardsProvider,
                                                              PopupMode popupMode) {
    // The lists and the sequence are captured by reference, which holds because Open calls the
    // lambda at once. timeProvider and rewardsProvider travel as plain pointers, so this method
    // takes no ownership of them.
    return Open<DailyTasksPopupController>(*this, Popup::DAILY_TASKS, popupMode, [&](DailyTasksPopupController& p) {
        p.Setup(dailyTasks, currentTask, dailyTasksSequence, nextTime, timeProvider, rewardsProvider);
    });
}

DailyTasksPromoPopupController* PopupsManager::ShowDailyTasksPromoPopup(ITasksFactory& tasksFactory,
                                                                        const GameFlow& gameFlow, PopupMode popupMode) {
    return Open<DailyTasksPromoPopupController>(*this, Popup::DAILY_TASKS_PROMO, popupMode,
                                                [&](DailyTasksPromoPopupController& p) { p.Initialize(tasksFactory, gameFlow); });
}

// Always opens as Unique, with no mode for the caller to choose. The path and the popup are each
// checked, and either failure gives null.
BonusWheelRewardPopupController* PopupsManager::BonusWheelRewardPopup(const RewardDictionary& reward) {
    auto path = GetPath(Popup::BONUS_WHEEL_REWARD);
    if (!path) return nullptr;
    auto* popup = GetPopup<BonusWheelRewardPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    popup->Setup(reward);
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}

WelcomeBonusHintsPopupController* PopupsManager::ShowWelcomeBonusDaubHintsPopup(std::int32_t daubHintsSeconds) {
    auto path = GetPath(Popup::WELCOME_BONUS_HINTS);
    if (!path) return nullptr;
    auto* popup = GetPopup<WelcomeBonusHintsPopupController>(*path, PopupMode::Unique);
    if (!popup) return nullptr;
    // The character is looked up only once the popup exists, so a failed opening does not ask the
    // provider for one.
    popup->Setup(daubHintsSeconds, GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::FullSize2));
    ShowPopup(popup, PopupMode::Unique);
    return popup;
}
