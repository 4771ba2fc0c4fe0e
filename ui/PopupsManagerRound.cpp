// The Show operations of the round's popups.
#include "core/Logger.h"
#include "core/config/GameEventsConfig.h"
#include "game/UserData.h"
#include "monetization/NeedMorePopups.h"
#include "player/PatternsMode.h"
#include "player/Player.h"
#include "round_ui/LetsPlayPopupController.h"
#include "round_ui/RoundPopups.h"
#include "ui/GameCharacterProvider.h"
#include "ui/PopupsManager.h"

LetsPlayPopupController* PopupsManager::ShowLetsPlayPopup(std::shared_ptr<Game> game, int specialPatternMaxCount,
                                                          std::shared_ptr<BingoGameConfig> gameConfig,
                                                          bool hasSpecialBonus, PopupMode popupMode) {
    // The callback captures the parameters by reference, so it is valid only while this call runs.
    // The same holds for the other capturing callbacks in this file: none may be stored for later.
    return OpenPopup<LetsPlayPopupController>(Popup::LETS_PLAY, popupMode, [&](LetsPlayPopupController& p) {
        // The popup is given the manager itself along with the player. The last argument is fixed
        // at false here, so callers of this method cannot change it.
        p.Initialize(game, player.Get(), this, specialPatternMaxCount, gameConfig, hasSpecialBonus, false);
    });
}

// The vectors and the game are taken by value, so this method has its own copies and can pass them
// on without touching the caller's.
RoundRewardsPopupController* PopupsManager::ShowRoundRewards(std::vector<std::shared_ptr<RewardData>> rewardsTypesData,
                                                             std::shared_ptr<Game> game, PatternsMode gameMode,
                                                             int notRewardedPatterns, int specialPatternTaskCount,
                                                             int newPuzzleParts,
                                                             std::vector<std::shared_ptr<IBingoUser>> topUsers,
                                                             PopupMode popupMode) {
    return OpenPopup<RoundRewardsPopupController>(
        Popup::ROUND_REWARDS, popupMode, [&](RoundRewardsPopupController& p) {
            // std::move lets Setup take over the vectors and the game instead of copying them. The
            // callback must therefore run no more than once: a second run could find
            // rewardsTypesData and topUsers already emptied.
            p.Setup(std::move(rewardsTypesData), std::move(game), gameMode, notRewardedPatterns,
                    specialPatternTaskCount, newPuzzleParts, std::move(topUsers), player.Get());
        });
}

RoundOverPopupController* PopupsManager::ShowRoundOverPopup(float duration, PopupMode mode) {
    return OpenPopup<RoundOverPopupController>(Popup::ROUND_OVER, mode,
                                               [&](RoundOverPopupController& p) { p.Setup(duration); });
}

RoundOverExtraTimePopupController* PopupsManager::ShowRoundOverExtraTimePopup(PopupMode mode) {
    // This popup is handed the player and the manager, where ShowRoundOverPopup hands its own
    // popup only a duration.
    return OpenPopup<RoundOverExtraTimePopupController>(
        Popup::ROUND_OVER_EXTRA_TIME, mode,
        [&](RoundOverExtraTimePopupController& p) { p.Initialize(player.Get(), this); });
}

ReadyPopupController* PopupsManager::ShowReadyPopup(float duration) {
    // The duration is written straight into the controller's field; there is no Setup call for
    // this popup. The value is passed on as given, with no range check here.
    return OpenPopup<ReadyPopupController>(Popup::READY_MESSAGE, PopupMode::Unique,
                                           [&](ReadyPopupController& p) { p.duration = duration; });
}

GoPopupController* PopupsManager::ShowGoMessagePopup(float duration) {
    // Same pattern as ShowReadyPopup with a different key and controller type, so a change to how
    // durations are handed over belongs in both.
    return OpenPopup<GoPopupController>(Popup::GO_MESSAGE, PopupMode::Unique,
                                        [&](GoPopupController& p) { p.duration = duration; });
}

ExtraTimeMessagePopupController* PopupsManager::ShowExtraTimeMessage() {
    // The duration is fixed at 1 for this message, so the callback needs no captures and the
    // caller has nothing to choose.
    return OpenPopup<ExtraTimeMessagePopupController>(
        Popup::EXTRA_TIME_MESSAGE, PopupMode::Unique,
        [](ExtraTimeMessagePopupController& p) { p.duration = 1; });
}

DoubleXPPopupController* PopupsManager::ShowDoubleXpMessagePopup(float duration, int multiplier) {
    // Both numbers are passed on unchanged; any limit on the multiplier or the duration has to
    // come from the caller or the controller.
    return OpenPopup<DoubleXPPopupController>(
        Popup::DOUBLE_XP_MESSAGE, PopupMode::Unique,
        [&](DoubleXPPopupController& p) { p.Initialize(duration, multiplier); });
}

DoublePayoutPopupController* PopupsManager::ShowDoublePayoutMessagePopup(float duration, int multiplier) {
    return OpenPopup<DoublePayoutPopupController>(
        Popup::DOUBLE_PAYOUT_MESSAGE, PopupMode::Unique,
        [&](DoublePayoutPopupController& p) { p.Setup(duration, multiplier); });
}

UnlockLocationPopupController* PopupsManager::ShowUnlockedLocationPopup(std::shared_ptr<Game> unlockedGame,
                                                                        PopupMode popupMode) {
    // The callback refers to the parameter unlockedGame, whose shared pointer keeps the game alive
    // for the length of this call. The second Setup argument is always false on this route.
    return OpenPopup<UnlockLocationPopupController>(
        Popup::UNLOCK_LOCATION, popupMode,
        [&](UnlockLocationPopupController& p) { p.Setup(unlockedGame, false); });
}

WatchVideoAdToContinuePopupController* PopupsManager::ShowWatchVideoAdToContinuePopup() {
    return OpenPopup<WatchVideoAdToContinuePopupController>(
        Popup::WATCH_VIDEO_AD_TO_CONTINUE, PopupMode::Unique,
        [](WatchVideoAdToContinuePopupController& p) { p.Setup(); });
}

CombinationsPopupController* PopupsManager::ShowCombinationsPopup(const std::vector<BingoLine>& lines) {
    // lines is borrowed from the caller for the call. The callback passes that same vector to
    // Setup without making a copy of its own.
    return OpenPopup<CombinationsPopupController>(Popup::COMBINATIONS, PopupMode::Unique,
                                                  [&](CombinationsPopupController& p) { p.Setup(lines); });
}

SpecialCombinationPopupController* PopupsManager::ShowSpecialCombinationPopup(
    const std::shared_ptr<SpecialPattern>& pattern) {
    return OpenPopup<SpecialCombinationPopupController>(
        Popup::SPECIAL_COMBINATIONS, PopupMode::Unique,
        [&](SpecialCombinationPopupController& p) { p.Setup(pattern); });
}

HowToPlayExoticBingoPopupController* PopupsManager::ShowHowToPlayExoticBingoPopup(const engine::TemplatePtr& rules) {
    return OpenPopup<HowToPlayExoticBingoPopupController>(
        Popup::HOW_TO_PLAY_EXOTIC_BINGO, PopupMode::Unique,
        [&](HowToPlayExoticBingoPopupController& p) { p.Setup(rules); });
}

PatternInfoPopupController* PopupsManager::ShowPatternInfo(const std::shared_ptr<SpecialPattern>& pattern, int count,
                                                           int maxCount) {
    // count and maxCount go through in this order and are both plain ints, so swapping them would
    // still compile.
    return OpenPopup<PatternInfoPopupController>(
        Popup::PATTERN_INFO, PopupMode::Unique,
        [&](PatternInfoPopupController& p) { p.Setup(pattern, count, maxCount); });
}

PuzzleInfoPopupController* PopupsManager::ShowPuzzleInfo(const std::shared_ptr<Game>& game) {
    // Besides the game, the popup needs the player, which comes from the manager's own reference
    // and not from the caller.
    return OpenPopup<PuzzleInfoPopupController>(
        Popup::PUZZLE_INFO, PopupMode::Unique,
        [&](PuzzleInfoPopupController& p) { p.Setup(game, player.Get()); });
}

SpecialBonusPopupController* PopupsManager::ShowSpecialBonusPopup(const engine::TemplatePtr& bonusView,
                                                                  const GameEvent& gameEvent,
                                                                  std::optional<std::vector<std::int32_t>> roundProgress,
                                                                  PopupMode popupMode) {
    return OpenPopup<SpecialBonusPopupController>(
        Popup::SPECIAL_BONUS, popupMode, [&](SpecialBonusPopupController& p) {
            // roundProgress is moved out, so this callback too is meant for a single run. An
            // absent value stays absent: nullopt reaches Setup as nullopt and is not turned into
            // an empty list, which keeps the two cases distinct.
            p.Setup(bonusView, player.Get(), gameEvent, std::move(roundProgress));
        });
}

CantUseBoosterController* PopupsManager::ShowCantUseBoosterPopup(engine::GameObject* positionTarget) {
    return OpenPopup<CantUseBoosterController>(
        Popup::CANT_USE_BOOSTER, PopupMode::Unique, [&](CantUseBoosterController& p) {
            // The character is fetched inside the callback, as part of filling the popup.
            // positionTarget is passed on as it came and stays a plain, unowned pointer.
            p.Setup(GameCharacterProvider::GetCharacter(GameCharacterProvider::CharacterType::SmallRounded),
                    positionTarget);
        });
}

// Counts a popup as waiting only while its object is alive, because the list can still hold
// references to destroyed ones. With three entries of which two are dead the answer is true; with
// only dead entries, or an empty list, it is false. The size of the list alone would not do as an
// answer.
bool PopupsManager::HasWaitingPopups() const {
    for (const auto& popup : waitingPopups)
        if (popup.IsAlive()) return true;
    // Being const, the method leaves dead entries where they are; it does not tidy the list.
    return false;
}
