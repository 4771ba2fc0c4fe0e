#pragma once

#include <cstdint>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/IBingoConfig.h"
#include "core/config/XPMode.h"

// One row of a level table: it covers its own level and every level up to the next row's.
struct LevelConfig {
    // Probability that a bot misses a called number, for players at this level.
    float BotsErrorRate = 0;
    std::int32_t Level = 0;
    std::int32_t LevelUpRewardBingoChips = 0;
    std::int32_t LevelUpRewardCoins = 0;
    // Experience needed to pass from this level to the next.
    std::int32_t XPRequiredToCompleteLevel = 0;
};
BINGO_JSON_RECORD(LevelConfig, BotsErrorRate, Level, LevelUpRewardBingoChips, LevelUpRewardCoins,
                  XPRequiredToCompleteLevel)

// The experience tables of the classic and the VIP track (tags "levels_config", "vip_levels_config").
class LevelsConfig : public IBingoConfig {
public:
    // A table without rows, or a row whose XPRequiredToCompleteLevel is not above 0 (no level could be
    // counted past it), is rejected like a missing tag. A bots' error rate outside 0..1, a negative
    // level or level-up reward is logged and read as 0.
    void Initialize(const ITagConfigProvider& provider) override;

    // Any mode but Classic and VIP throws std::out_of_range naming "mode". Before the first read the
    // tables are empty and every level maps to an all-zero row.
    const LevelConfig& GetConfigForLevel(XPMode mode, std::int32_t level) const;
    std::int32_t GetRequestExpForLevelUp(XPMode mode, std::int32_t level) const;
    // The fraction of the level done.
    float GetLevelProgress(std::int64_t value, std::int32_t level, XPMode mode) const;
    // Experience from level 1 to the start of level; 0 for level 1 and below. Summed in 64 bits.
    std::int64_t GetAbsoluteXpCount(XPMode mode, std::int32_t level) const;
    // The level an absolute experience count falls in: 0 experience is level 1. Levels past the last
    // row each cost that row's experience; the answer stops at the largest 32-bit level.
    std::int32_t GetLevelByExpCount(XPMode mode, std::int64_t absoluteExpCount) const;

private:
    std::vector<LevelConfig> configsClassic;
    std::vector<LevelConfig> configsVIP;
};
