#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"
#include "core/config/PowerUpType.h"

// What the game gives outside a round, as read from configuration: a JSON object from text keys
// ("Coins", "Bingos", "Powerups" ...) to values of any kind. A null value stands for no dictionary.
using RewardDictionary = Json;

// One power-up entry of a reward.
struct Powerups {
    PowerUpType Type = PowerUpType::Undefined;
    std::int32_t Count = 0;
    friend bool operator==(const Powerups&, const Powerups&) = default;
};
BINGO_JSON_RECORD(Powerups, Type, Count)

// VIP club time: Duration seconds from now when above 0, else until ExpirationTime (Unix seconds).
struct VIPReward {
    std::int64_t Duration = 0;
    std::int64_t ExpirationTime = 0;
};
BINGO_JSON_RECORD(VIPReward, Duration, ExpirationTime)
