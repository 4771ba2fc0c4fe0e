/*
 * Counts power-ups: a wrapping sum over the kinds, and a lookup that gives 0 for a missing kind
 * without inserting it.
 */
#include "player/PlayerData.h"

#include "engine/runtime/Convert.h"

std::int32_t PlayerData::PowerupsCount() const {
    std::int32_t total = 0;
    for (const auto& [type, count] : powerups) total = engine::UncheckedAdd(total, count);
    return total;
}

std::int32_t PlayerData::GetPowerupsCount(PowerUpType type) const {
    auto it = powerups.find(type);
    return it == powerups.end() ? 0 : it->second;
}
