#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// What the game gives outside a round, as read from configuration: a JSON object from text keys
// ("Coins", "Bingos", "Powerups" ...) to values of any kind. A null value stands for no dictionary.
using RewardDictionary = Json;

class RewardUtility {
public:
    static constexpr const char* COINS = "Coins";
    static constexpr const char* BINGOS = "Bingos";
    static constexpr const char* POWERUPS = "Powerups";
    static constexpr const char* KEYS = "Keys";
    static constexpr const char* TIMES = "Times";
    static constexpr const char* DAUB_HINTS = "DaubHints";
    static constexpr const char* AUTO_DAUBS = "AutoDaubs";
    static constexpr const char* FRAME = "Frame";
    static constexpr const char* VIP = "VIP";
    static constexpr const char* MAIN_CURRENCY = "MainCurrency";

    // A new dictionary holding only "Coins".
    static RewardDictionary GetReward(std::int32_t coins) {
        RewardDictionary reward = Json::object();
        reward[COINS] = coins;
        return reward;
    }
};
