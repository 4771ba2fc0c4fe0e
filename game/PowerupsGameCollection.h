#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/config/PowerUpType.h"

// The player's power-up stock during a round, as the power-up button draws from it.
class PowerupsGameCollection {
public:
    // Parallel by index: the kind, its count, and a weight of 1 while any is left.
    std::vector<float> weights;
    std::vector<std::int32_t> counts;
    std::vector<PowerUpType> powerups;
    // The total.
    std::int32_t Count = 0;
    // A fixed stock (the tutorial's) that the player's purchases do not refill.
    bool ReadOnly = false;

    // Rebuilt from the player's count per kind, in the map's order. A negative count is read as none.
    void UpdateData(const std::map<PowerUpType, std::int32_t>& playerPowerups);
    // Every kind in stock is equally likely, whatever its count.
    PowerUpType GetRandomPowerUp() const;
    // One of the kind less; a kind not in stock changes nothing.
    void Remove(PowerUpType powerup);
};
