/*
 * A plain tally of eight reward amounts, all starting at 0, so that a default-built value stands
 * for no reward and two tallies compare field by field.
 */
#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// Reward amounts by kind.
struct RewardItems {
    std::int32_t Xp = 0;
    std::int32_t Coins = 0;
    std::int32_t Bingos = 0;
    std::int32_t Powerups = 0;
    std::int32_t DaubHints = 0;
    std::int32_t AutoDaubs = 0;
    std::int32_t ExtraTime = 0;
    std::int32_t Keys = 0;

    friend bool operator==(const RewardItems&, const RewardItems&) = default;
};
BINGO_JSON_RECORD(RewardItems, Xp, Coins, Bingos, Powerups, DaubHints, AutoDaubs, ExtraTime, Keys)
