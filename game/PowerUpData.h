#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/config/PowerUpType.h"
#include "core/config/Reward.h"

// One power-up as it is applied to a round's cards; the cells it lies on share the one record.
struct PowerUpData {
    PowerUpType powerUpType = PowerUpType::MoneyCell;
    PowerUpProfitType powerUpProfitType = PowerUpProfitType::Undefined;
    std::optional<Reward> reward;
    // Cells per card; 0 for the multipliers.
    std::int32_t countCellsInCard = 0;
    // Placed by the round start rather than by the power-up button.
    bool IsInitialPowerUp = false;

    // The same power-up, not marked initial.
    std::shared_ptr<PowerUpData> GetClone() const {
        auto clone = std::make_shared<PowerUpData>();
        clone->powerUpType = powerUpType;
        clone->powerUpProfitType = powerUpProfitType;
        clone->reward = reward;
        clone->countCellsInCard = countCellsInCard;
        return clone;
    }
};

using PowerUpDataPtr = std::shared_ptr<PowerUpData>;
