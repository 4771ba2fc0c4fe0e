/*
 * Numbers the parts of the profile from 0 to 19 without gaps, so a value can index an array of
 * PlayerFieldCount entries, and passes their names to the JSON enum macro.
 */
#pragma once

#include <array>
#include <cstdint>

#include "core/JSONDataSerializer.h"

// The unit of saving and of change events.
enum class PlayerField : std::int32_t {
    BingoChips = 0,
    Coins = 1,
    Keys = 2,
    ExtraTimes = 3,
    DailyPrizes = 4,
    Experience = 5,
    GameSpeed = 6,
    Powerups = 7,
    Puzzles = 8,
    DataVersion = 9,
    ConnectedToFacebook = 10,
    FacebookData = 11,
    Statistic = 12,
    PersonalData = 13,
    Purchases = 14,
    GamesData = 15,
    SpecialPatterns = 16,
    FileVersion = 17,
    LastActivityDate = 18,
    DailyTasks = 19,
};
// Repeats the enumerators by hand: a new one must be added here too, and PlayerFieldCount raised
// with it.
BINGO_JSON_ENUM(PlayerField, BingoChips, Coins, Keys, ExtraTimes, DailyPrizes, Experience, GameSpeed,
                Powerups, Puzzles, DataVersion, ConnectedToFacebook, FacebookData, Statistic, PersonalData,
                Purchases, GamesData, SpecialPatterns, FileVersion, LastActivityDate, DailyTasks)

inline constexpr std::int32_t PlayerFieldCount = 20;
