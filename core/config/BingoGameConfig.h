#pragma once

#include <cstdint>
#include <vector>

#include "core/config/IBingoConfig.h"

// The timing and the reward multipliers of a round.
class BingoGameConfig : public IBingoConfig {
public:
    // Bounds of the random countdown of the round setup.
    float MaxWaitToStartSeconds = 0;
    float MinWaitToStartSeconds = 0;
    // Seconds before the first ball call of a round.
    float WaitToStart = 0;
    // Multipliers of a bingo's rewards by its place.
    std::vector<float> BingoRewardMultipliersXp;
    std::vector<float> BingoRewardMultipliersCoins;
    std::vector<float> BingoRewardMultipliersBingo;
    // Rounds between two sends of the player's changes to the backend.
    std::int32_t SynchronizeBalanceRounds = 0;

    // The same count when the player plays on two or more devices.
    std::int32_t SynchronizeBalanceRoundsMultipleDevices() const {
        return synchronizeBalanceRoundsMultipleDevices;
    }
    std::int32_t MaxPuzzlesInRound() const { return maxPuzzlesInRound; }
    // Balls called in one extra time.
    std::int32_t ExtraTimeBalls() const { return extraTimeBalls; }

    // A time-between-calls table without entries is rejected like a missing tag.
    void Initialize(const ITagConfigProvider& provider) override;

    // Seconds between ball calls at a game speed level (1 is the first entry; levels past the table
    // take its last entry). A level below 1 is logged and answered with the entry at (n + 1) div 2,
    // or the last entry when the table is shorter than that.
    float GetTimeBetweenCalls(std::int32_t gameSpeedLevel) const;

private:
    std::int32_t synchronizeBalanceRoundsMultipleDevices = 0;
    std::int32_t maxPuzzlesInRound = 0;
    std::int32_t extraTimeBalls = 0;
    // One entry per game speed level, level 1 first.
    std::vector<float> timeBetweenCalls;
};
