#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// The seven power-up kinds; in a reward, Undefined stands for one power-up of a random kind per unit.
enum class PowerUpType : std::int32_t {
    Undefined = 0,
    InstantBingo = 1,
    MoneyCell = 2,
    DoubleXp = 3,
    WildCell = 4,
    DoubleWildCell = 5,
    ChestCell = 6,
    DoubleMoney = 7,
};
BINGO_JSON_ENUM(PowerUpType, Undefined, InstantBingo, MoneyCell, DoubleXp, WildCell, DoubleWildCell,
                ChestCell, DoubleMoney)

// What a power-up's cells give when daubed.
enum class PowerUpProfitType : std::int32_t {
    Undefined = 0,
    Reward = 1,
    Bingo = 2,
    Daub = 3,
    Multiplier = 4,
};
BINGO_JSON_ENUM(PowerUpProfitType, Undefined, Reward, Bingo, Daub, Multiplier)
