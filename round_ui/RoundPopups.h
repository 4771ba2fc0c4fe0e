#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/template/Template.h"
#include "game/PatternsMode.h"
#include "game/UserData.h"
#include "round_ui/RewardData.h"
#include "ui/MessagePopupControllers.h"

class Game;
class Player;
class PopupsManager;

// The short messages of a round; each hides itself duration seconds of game time after it shows.
class ReadyPopupController : public AutoHidedMessagePopupController {};
class GoPopupController : public AutoHidedMessagePopupController {};
class ExtraTimeMessagePopupController : public AutoHidedMessagePopupController {};

// The double-experience message, with the multiplier now in force.
class DoubleXPPopupController : public AutoHidedMessagePopupController {
public:
    void Initialize(float popupDuration, int value) {
        duration = popupDuration;
        multiplier = value;
    }
    int Multiplier() const { return multiplier; }

private:
    int multiplier = 1;
};

// The double-payout message, with the multiplier now in force.
class DoublePayoutPopupController : public AutoHidedMessagePopupController {
public:
    void Setup(float popupDuration, int value) {
        duration = popupDuration;
        multiplier = value;
    }
    int Multiplier() const { return multiplier; }

private:
    int multiplier = 1;
};

// The round-over notice: shown for its duration, then hidden with its animation.
class RoundOverPopupController : public AutoHidedMessagePopupController {
public:
    void Setup(float popupDuration) { duration = popupDuration; }
};

enum class RoundOverResult : std::int32_t { NoExtraTime = 0, HasExtraTime = 1 };

// The extra-time offer after the bots used up the round's bingos. Exactly one result is reported: the
// player's choice, or no extra time when the offer runs out or is closed otherwise.
class RoundOverExtraTimePopupController : public AnimatedPopupController {
public:
    engine::Event<RoundOverResult> ResultSelected;
    // Seconds before the offer runs out.
    float autoHideDuration = 3;

    void Initialize(Player* player, PopupsManager* popupsManager);
    void Show() override;
    // Takes extra time when the player owns one (a VIP club member always does); otherwise, while the
    // extra-time shop does not exist, the offer ends with no extra time.
    void AddTime();
    void Skip();
    void StopAutoHide();

    void Reflect(engine::Fields& f);

protected:
    void OnHidden() override;

private:
    engine::Routine AutoHide();
    void Report(RoundOverResult result);

    bool closedByButton = false;
    bool reported = false;
    engine::Ref<Player> player;
    engine::Ref<PopupsManager> popupsManager;
    engine::RoutineHandle autoHide;
};

// The round's rewards, entry by entry; the player collects them and closes the popup.
class RoundRewardsPopupController : public AnimatedPopupController {
public:
    void Setup(std::vector<RewardDataPtr> rewardsTypesData, std::shared_ptr<Game> game, PatternsMode gameMode,
               int notRewardedPatterns, int specialPatternTaskCount, int newPuzzleParts,
               std::vector<BingoUserPtr> topUsers, Player* player);
    void Collect() { HideInternal(true); }

    const std::vector<RewardDataPtr>& RewardsTypesData() const { return rewardsTypesData; }
    const std::vector<BingoUserPtr>& TopUsers() const { return topUsers; }
    PatternsMode GameMode() const { return gameMode; }
    int NotRewardedPatterns() const { return notRewardedPatterns; }
    int NewPuzzleParts() const { return newPuzzleParts; }

private:
    std::vector<RewardDataPtr> rewardsTypesData;
    std::shared_ptr<Game> game;
    PatternsMode gameMode = PatternsMode::Standard;
    int notRewardedPatterns = 0;
    int specialPatternTaskCount = 0;
    int newPuzzleParts = 0;
    std::vector<BingoUserPtr> topUsers;
};

// Announces a room the round's level-up unlocked.
class UnlockLocationPopupController : public AnimatedPopupController {
public:
    enum class Result : std::int32_t { None = 0, LoadGame = 1, PlayLater = 2 };

    void Setup(std::shared_ptr<Game> game, bool isSlot);
    Result GetResult() const { return result; }
    const std::shared_ptr<Game>& UnlockedGame() const { return game; }
    void PlayLater();
    // The room is loaded by the scene loader once it exists; the popup reports the choice.
    void LoadGame();

private:
    Result result = Result::None;
    std::shared_ptr<Game> game;
};

// Tells the player that a power-up found no free cell, pointing at the power-up button.
class CantUseBoosterController : public AnimatedPopupController {
public:
    float autoHideDuration = 2;

    void Setup(engine::TemplatePtr character, engine::GameObject* positionTarget);
    void Show() override;
    engine::GameObject* PositionTarget() const { return positionTarget.Get(); }

    void Reflect(engine::Fields& f);

private:
    engine::Routine HideLater();
    engine::Ref<engine::GameObject> positionTarget;
};

// The round's component kinds, for templates.
void RegisterRoundComponents();
