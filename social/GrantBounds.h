#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/config/RewardUtility.h"

class Player;

// What a message from outside the game may grant: a push message's commands and its message box's
// reward, and the balances a sister app hands over through the install referrer. Nothing negative and
// nothing no play could reach; one set of bounds for all of them.
class GrantBounds {
public:
    // Coins and bingo chips.
    static constexpr std::int64_t MAX_BALANCE = 1'000'000'000'000;
    static constexpr std::int64_t MAX_LEVEL = 100'000;
    // Power-ups of one kind, keys, extra times, purchases, seconds of auto-daubs and daub hints.
    static constexpr std::int64_t MAX_COUNT = 1'000'000;

    // The value when it lies in [minimum, maximum]; else throws std::out_of_range naming the key.
    static std::int64_t Checked(const std::string& key, std::int64_t value, std::int64_t minimum,
                                std::int64_t maximum);
    // Why granting the reward once would break a bound (an amount below 0 or above its bound, or a
    // balance it would take past its bound), or why it cannot be read; none when it may be granted.
    static std::optional<std::string> RefusalOf(const RewardDictionary& reward, const Player& player);
};
