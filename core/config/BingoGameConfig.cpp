#include "core/config/BingoGameConfig.h"

#include <stdexcept>
#include <string>

#include "core/config/ITagConfigProvider.h"
#include "core/Logger.h"

void BingoGameConfig::Initialize(const ITagConfigProvider& provider) {
    const auto waitToStart = provider.GetRequiredObjectByTag<float>("bingo_game_wait_to_start");
    auto times = provider.GetRequiredObjectByTag<std::vector<float>>("bingo_game_time_between_calls");
    if (times.empty()) throw std::runtime_error("bingo_game_time_between_calls has no entries");
    const auto minWait = provider.GetRequiredObjectByTag<float>("bingo_game_min_wait_to_start_seconds");
    const auto maxWait = provider.GetRequiredObjectByTag<float>("bingo_game_max_wait_to_start_seconds");
    auto xp = provider.GetRequiredObjectByTag<std::vector<float>>("bingo_reward_multipliers_xp");
    auto coins = provider.GetRequiredObjectByTag<std::vector<float>>("bingo_reward_multipliers_coins");
    auto bingo = provider.GetRequiredObjectByTag<std::vector<float>>("bingo_reward_multipliers_bingo");
    const auto synchronize = provider.GetRequiredObjectByTag<std::int32_t>("synchronize_balance_rounds");
    const auto synchronizeMultiple =
        provider.GetRequiredObjectByTag<std::int32_t>("synchronize_balance_rounds_multiple_devices");
    const auto maxPuzzles = provider.GetRequiredObjectByTag<std::int32_t>("max_puzzles_in_round");
    const auto extraBalls = provider.GetRequiredObjectByTag<std::int32_t>("extra_time_balls");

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
    if (gameSpeedLevel >= 1) {
        const auto index = static_cast<std::size_t>(gameSpeedLevel) - 1;
        return index < n ? timeBetweenCalls[index] : timeBetweenCalls[n - 1];
    }
    Logger::LogError("Invalid game speed level " + std::to_string(gameSpeedLevel), LoggerGroups::UNGROUPED);
    // (n + 1) div 2, as the float n * 0.5 + 0.5 truncated; a one-entry table has no entry there.
    const auto fallback = static_cast<std::size_t>(static_cast<float>(n) * 0.5f + 0.5f);
    return fallback < n ? timeBetweenCalls[fallback] : timeBetweenCalls[n - 1];
}
