/*
 * Rebuilds three index-aligned lists from the player's stock, draws a kind by weight and takes
 * used ones out, so a change to a count must keep its weight and the total in step.
 */
#include "game/PowerupsGameCollection.h"

#include "core/MathUtility.h"

void PowerupsGameCollection::UpdateData(const std::map<PowerUpType, std::int32_t>& playerPowerups) {
    weights.clear();
    counts.clear();
    powerups.clear();
    Count = 0;
    for (const auto& [type, stored] : playerPowerups) {
        const std::int32_t count = stored > 0 ? stored : 0;
        powerups.push_back(type);
        counts.push_back(count);
        weights.push_back(count > 0 ? 1.0f : 0.0f);
        Count += count;
    }
}

PowerUpType PowerupsGameCollection::GetRandomPowerUp() const {
    if (powerups.empty()) return PowerUpType::Undefined;
    return MathUtility::SelectRandomValue(powerups, weights);
}

void PowerupsGameCollection::Remove(PowerUpType powerup) {
    for (std::size_t i = 0; i < powerups.size(); ++i) {
        if (powerups[i] != powerup) continue;
        if (counts[i] <= 0) return;
        // Taking the last one, count 1 to 0, also zeroes the weight the draw uses.
        if (counts[i] <= 1) weights[i] = 0;
        counts[i] -= 1;
        Count -= 1;
        return;
    }
}
