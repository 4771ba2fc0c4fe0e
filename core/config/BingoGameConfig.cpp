/*
 * Reads a round's timing and reward multipliers from their tags and answers how long to wait
 * between ball calls. Initialize works in two phases: it reads and checks the values into locals,
 * then assigns the members, so an exception from a read or a check leaves the previous settings
 * whole. GetTimeBetweenCalls looks up the table filled there; before a first successful Initialize
 * it logs an error and returns 0.
 */
#include "core/config/BingoGameConfig.h"

#include <stdexcept>
#include <string>

#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"
#include "core/Logger.h"

void BingoGameConfig::Initialize(const ITagConfigProvider& provider) {
    auto count = [&](const char* tag) {
        return ConfigCheck::NonNegative(tag, provider.GetRequiredObjectByTag<std::int32_t>(tag));
    };
    auto seconds = [&](const char* tag) { return ConfigCheck::Time(tag, provider.GetRequiredObjectByTag<float>(tag)); };
    // An empty list passes here. A bad entry is named by its position, so a negative third xp
    // factor fails as "bingo_reward_multipliers_xp[2]".
    auto factors = [&](const char* tag) {
        auto list = provider.GetRequiredObjectByTag<std::vector<float>>(tag);
        for (std::size_t i = 0; i < list.size(); ++i)
            ConfigCheck::NonNegative(std::string(tag) + "[" + std::to_string(i) + "]", list[i]);
        return list;
    };
    const auto waitToStart = seconds("bingo_game_wait_to_start");
    // NotEmpty returns a reference to the temporary list, which dies at the end of this statement,
    // so times has to be a copy.
    auto times = ConfigCheck::NotEmpty("bingo_game_time_between_calls", factors("bingo_game_time_between_calls"));
    const auto minWait = seconds("bingo_game_min_wait_to_start_seconds");
    const auto maxWait = seconds("bingo_game_max_wait_to_start_seconds");
    ConfigCheck::Ordered("bingo_game_min_wait_to_start_seconds", minWait, maxWait);
    auto xp = factors("bingo_reward_multipliers_xp");
    auto coins = factors("bingo_reward_multipliers_coins");
    auto bingo = factors("bingo_reward_multipliers_bingo");
    const auto synchronize = count("synchronize_balance_rounds");
    const auto synchronizeMultiple = count("synchronize_balance_rounds_multiple_devices");
    const auto maxPuzzles = count("max_puzzles_in_round");
    const auto extraBalls = count("extra_time_balls");

    // A new setting whose read can fail belongs above this point.
    WaitToStart = waitToStart;
    timeBetweenCalls = std::move(times);
    MinWaitToStartSeconds = minWait;
    MaxWaitToStartSeconds = maxWait;
    BingoRewardMultipliersXp = std::move(xp);
    BingoRewardMultipliersCoins = std::move(coins);
    BingoRewardMultipliersBingo = std::move(bingo);
    SynchronizeBalanceRounds = synchronize;
    synchronizeBalanceRoundsMultipleDevices = synchronizeMultiple;
    maxPuzzlesInRound = maxPuzzles;
    extraTimeBalls = extraBalls;
}

float BingoGameConfig::GetTimeBetweenCalls(std::int32_t gameSpeedLevel) const {
    const std::size_t n = timeBetweenCalls.size();
    if (n == 0) {
        Logger::LogError("No time between calls configured", LoggerGroups::UNGROUPED);
        return 0;
    }
    // Testing the level before the cast keeps 0 and negative levels from wrapping to huge indexes.
    // With three entries, level 2 reads index 1 and level 7 reads index 2.
    if (gameSpeedLevel >= 1) {
        const auto index = static_cast<std::size_t>(gameSpeedLevel) - 1;
        return index < n ? timeBetweenCalls[index] : timeBetweenCalls[n - 1];
    }
    Logger::LogError("Invalid game speed level " + std::to_string(gameSpeedLevel), LoggerGroups::UNGROUPED);
    // (n + 1) div 2, as the float n * 0.5 + 0.5 truncated; a one-entry table has no entry there.
    const auto fallback = static_cast<std::size_t>(static_cast<float>(n) * 0.5f + 0.5f);
    // Four entries give 2.5, truncated to index 2.
    return fallback < n ? timeBetweenCalls[fallback] : timeBetweenCalls[n - 1];
}
