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

// The callback captures the parameters by reference, so it must run before this method returns.
// The same holds for the other methods below.
NewLevelPopupController* PopupsManager::ShowLevelUpPopup(std::int32_t coins, std::int32_t bingoChips,
                                                         PopupMode popupMode, std::int32_t oldPlayerLevel) {
    // On the VIP track the table gives the VIP variant under the same key.
    return OpenPopup<NewLevelPopupController>(Popup::NEW_LEVEL, popupMode, [&](NewLevelPopupController& p) {
        // Initialize is virtual, so the VIP controller's override runs through this base
        // reference. The old level is of use only there, for the gift shop.
        p.Initialize(player.Get(), coins, bingoChips, Scenes(), oldPlayerLevel);
    });
}

void PopupsManager::ShowDailyGift(const RewardDictionary& reward) {
    // Shares the popup key and controller with ShowClaimedRewardPopup, but fixes the mode and the
    // multiplier and returns no popup to the caller.
    OpenPopup<RewardPopupController>(Popup::REWARD, PopupMode::Unique,
                                     [&](RewardPopupController& p) { p.Setup(reward, 1, "Daily Gift"); });
}

RewardPopupController* PopupsManager::ShowClaimedRewardPopup(const RewardDictionary& reward, std::int32_t multiplier,
                                                             PopupMode popupMode) {
    // The multiplier is handed on as given; the reward is not multiplied here, so callers should
    // not pass amounts that already include it.
    return OpenPopup<RewardPopupController>(
        Popup::REWARD, popupMode, [&](RewardPopupController& p) { p.Setup(reward, multiplier, "Reward"); });
}

RewardPopupController* PopupsManager::ShowDailyTaskRewardPopup(const RewardDictionary& reward, bool isBigReward,
                                                               PopupMode popupMode) {
    // Only the key depends on the size of the reward. Both keys must lead to a popup with a
    // RewardPopupController, since the same type is asked for either way.
    return OpenPopup<RewardPopupController>(isBigReward ? Popup::REWARD_BIG : Popup::REWARD, popupMode,
                                            [&](RewardPopupController& p) { p.Setup(reward, 1, "Reward"); });
}

DailyTaskCompletedPopupController* PopupsManager::ShowTaskCompletePopup(const std::shared_ptr<IDailyTask>& task,
                                                                        const RewardDictionary& reward,
                                                                        PopupMode popupMode) {
    // The task is passed on as a shared pointer and is not checked for null here.
    return OpenPopup<DailyTaskCompletedPopupController>(
        Popup::DAILY_TASK_COMPLETED, popupMode,
        [&](DailyTaskCompletedPopupController& p) { p.Setup(task, reward, 1); });
}

DailyTasksPopupController* PopupsManager::ShowDailyTasksPopup(const std::vector<std::shared_ptr<IDailyTask>>& dailyTasks,
                                                              const std::shared_ptr<IDailyTask>& currentTask,
                                                              const DailyTasksSequence& dailyTasksSequence,
                                                              std::int64_t nextTime, ITimeProvider* timeProvider,
                                                              const ITasksRewardsProvider* rewardsProvider,
                                                              PopupMode popupMode) {
    // The time and rewards providers are raw pointers and this method takes no ownership, so their
    // owner must keep them alive for as long as the popup uses them.
    return OpenPopup<DailyTasksPopupController>(
        Popup::DAILY_TASKS, popupMode, [&](DailyTasksPopupController& p) {
            p.Setup(dailyTasks, currentTask, dailyTasksSequence, nextTime, timeProvider, rewardsProvider);
        });
}

DailyTasksPromoPopupController* PopupsManager::ShowDailyTasksPromoPopup(ITasksFactory& tasksFactory,
                                                                        const GameFlow& gameFlow, PopupMode popupMode) {
    // The factory and game flow come as references, so both must exist when this is called. The
    // factory is not const, so the popup may call methods that change it.
    return OpenPopup<DailyTasksPromoPopupController>(
        Popup::DAILY_TASKS_PROMO, popupMode,
        [&](DailyTasksPromoPopupController& p) { p.Initialize(tasksFactory, gameFlow); });
}

BonusWheelRewardPopupController* PopupsManager::BonusWheelRewardPopup(const RewardDictionary& reward) {
    // The mode is fixed to Unique, so callers have no say in it. This method itself credits
    // nothing; it only hands the reward to Setup.
    return OpenPopup<BonusWheelRewardPopupController>(
        Popup::BONUS_WHEEL_REWARD, PopupMode::Unique,
        [&](BonusWheelRewardPopupController& p) { p.Setup(reward); });
}

WelcomeBonusHintsPopupController* PopupsManager::ShowWelcomeBonusDaubHintsPopup(std::int32_t daubHintsSeconds) {
    return OpenPopup<WelcomeBonusHintsPopupController>(
        Popup::WELCOME_BONUS_HINTS, PopupMode::Unique, [&](WelcomeBonusHintsPopupController& p) {
            // The character is looked up inside the callback, so that happens only when the popup
            // is being set up. The seconds go through unchanged.
            p.Setup(daubHintsSeconds,
                    GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::FullSize2));
        });
}
