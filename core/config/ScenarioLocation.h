#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/JSONDataSerializer.h"

// The places of the game where offers are asked for. A place's offers configuration, its cooldown
// stamp and its analytics name all use the value's name.
enum class ScenarioLocation : std::int32_t {
    ReturnToLobby = 0,
    LevelUp = 1,
    FinishWheelMinigame = 2,
    MoreGames = 3,
    FreeCoins = 4,
    CloseShop = 5,
    Tray = 6,
    FreeCoinsVIP = 7,
    LevelUpVIP = 8,
    CloseShopVIP = 9,
    VIP = 10,
    GameRoundOver = 11,
    AppLaunchPlayfabSynced = 12,
    Test = 13,
    WatchAdToPlayExoticBingo = 14,
    VIPExotic = 15,
    FreeBingoChips = 16,
    SaleLobbyButton = 17,
    FreeDaubHints = 18,
    FreeDaubHintsVIP = 19,
    FreeExtraTimeShop = 20,
    FreeExtraTimePopup = 21,
    GameRoundOverExotic = 22,
    LevelUpExotic = 23,
    FreePowerups = 24,
    FreePowerupsVIP = 25,
    InviteFriends = 26,
    SlotNotEnoughCoins = 27,
    SlotsLevelUp = 28,
};
BINGO_JSON_ENUM(ScenarioLocation, ReturnToLobby, LevelUp, FinishWheelMinigame, MoreGames, FreeCoins, CloseShop,
                Tray, FreeCoinsVIP, LevelUpVIP, CloseShopVIP, VIP, GameRoundOver, AppLaunchPlayfabSynced, Test,
                WatchAdToPlayExoticBingo, VIPExotic, FreeBingoChips, SaleLobbyButton, FreeDaubHints,
                FreeDaubHintsVIP, FreeExtraTimeShop, FreeExtraTimePopup, GameRoundOverExotic, LevelUpExotic,
                FreePowerups, FreePowerupsVIP, InviteFriends, SlotNotEnoughCoins, SlotsLevelUp)

// Every value, in enumeration order.
inline constexpr ScenarioLocation AllScenarioLocations[] = {
    ScenarioLocation::ReturnToLobby,       ScenarioLocation::LevelUp,
    ScenarioLocation::FinishWheelMinigame, ScenarioLocation::MoreGames,
    ScenarioLocation::FreeCoins,           ScenarioLocation::CloseShop,
    ScenarioLocation::Tray,                ScenarioLocation::FreeCoinsVIP,
    ScenarioLocation::LevelUpVIP,          ScenarioLocation::CloseShopVIP,
    ScenarioLocation::VIP,                 ScenarioLocation::GameRoundOver,
    ScenarioLocation::AppLaunchPlayfabSynced, ScenarioLocation::Test,
    ScenarioLocation::WatchAdToPlayExoticBingo, ScenarioLocation::VIPExotic,
    ScenarioLocation::FreeBingoChips,      ScenarioLocation::SaleLobbyButton,
    ScenarioLocation::FreeDaubHints,       ScenarioLocation::FreeDaubHintsVIP,
    ScenarioLocation::FreeExtraTimeShop,   ScenarioLocation::FreeExtraTimePopup,
    ScenarioLocation::GameRoundOverExotic, ScenarioLocation::LevelUpExotic,
    ScenarioLocation::FreePowerups,        ScenarioLocation::FreePowerupsVIP,
    ScenarioLocation::InviteFriends,       ScenarioLocation::SlotNotEnoughCoins,
    ScenarioLocation::SlotsLevelUp,
};

// The value's name ("ReturnToLobby"); a number outside the enumeration gives its digits.
std::string ToString(ScenarioLocation location);
// The value of a name (exact, then ignoring case) or of a number; none for anything else.
std::optional<ScenarioLocation> ParseScenarioLocation(std::string_view text);
