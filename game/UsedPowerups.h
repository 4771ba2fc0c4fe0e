/*
 * Tallies a round's used power-ups: UsePowerup raises the counter of the given kind by one, Summ
 * adds the counters up and Clear sets them back to zero.
 */
#pragma once

#include <cstdint>
#include <stdexcept>

#include "core/config/PowerUpType.h"

// The power-ups the player used in a round, per kind.
struct UsedPowerups {
    std::int32_t InstantBingo = 0;
    std::int32_t MoneyCell = 0;
    std::int32_t DoubleXp = 0;
    std::int32_t WildCell = 0;
    std::int32_t DoubleWildCell = 0;
    std::int32_t ChestCell = 0;
    std::int32_t DoubleMoney = 0;

    // Undefined is ignored; a value outside the kinds throws std::out_of_range naming "powerUpType".
    void UsePowerup(PowerUpType powerUpType) {
        switch (powerUpType) {
            case PowerUpType::Undefined:
                return;
            case PowerUpType::InstantBingo:
                ++InstantBingo;
                return;
            case PowerUpType::MoneyCell:
                ++MoneyCell;
                return;
            case PowerUpType::DoubleXp:
                ++DoubleXp;
                return;
            case PowerUpType::WildCell:
                ++WildCell;
                return;
            case PowerUpType::DoubleWildCell:
                ++DoubleWildCell;
                return;
            case PowerUpType::ChestCell:
                ++ChestCell;
                return;
            case PowerUpType::DoubleMoney:
                ++DoubleMoney;
                return;
        }
        // Reached just for a value outside the enumerators, since each case returns; no counter
        // has changed by then.
        throw std::out_of_range("powerUpType");
    }
    void Clear() { *this = UsedPowerups(); }
    // Names each counter by hand, so a new kind needs a term here as well as a case in UsePowerup.
    // Two DoubleXp and one ChestCell give 3.
    std::int32_t Summ() const {
        return InstantBingo + MoneyCell + DoubleXp + WildCell + DoubleWildCell + ChestCell + DoubleMoney;
    }
};
