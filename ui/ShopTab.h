#pragma once

#include <cstdint>

// The tab the shop opens on.
enum class ShopTab : std::int32_t {
    Coins = 0,
    Bingos = 1,
    Boosters = 2,
    DaubHints = 3,
    AutoDaub = 4,
    Keys = 5,
    ExtraTime = 6,
    Subscriptions = 7,
};
