#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analytics/IBingoAnalytic.h"
#include "core/ApplicationModes.h"

class PlayFabManager;

// Item and property names of the economy reports and the user properties.
struct AnalyticItem {
    static constexpr const char* XP = "xp";
    static constexpr const char* COINS = "coins";
    static constexpr const char* BINGO_CHIPS = "bingo_chips";
    static constexpr const char* KEYS = "keys";
    static constexpr const char* EXTRA_TIMES = "extra_times";
    static constexpr const char* FRIENDS = "friends";
    static constexpr const char* ADDED_FRIENDS = "added_friends";
    static constexpr const char* POWER_UPS = "power_ups";
    static constexpr const char* PUZZLE = "puzzle";
    static constexpr const char* PRODUCT = "product";
    static constexpr const char* AUTO_DAUB = "auto_daub";
    static constexpr const char* DAUB_HINT = "daub_hint";
    static constexpr const char* FRAME = "frame";
    static constexpr const char* GAME_MODE = "game_mode";
    static constexpr const char* DAUBER = "dauber";
    static constexpr const char* BINGO_CARD = "bingo_card";
    static constexpr const char* SLOT_SPIN = "slot_spin";
    static constexpr const char* AD_BLOCKED = "ad_blocked";

    // "light" or "full"; any other mode throws std::out_of_range.
    static std::string GetGameModeValue(ApplicationMode mode);
};

// The purchase ids of virtual-currency payments.
struct AnalyticPurchaseId {
    static constexpr const char* SLOT_SPINS_BY_COINS = "slot_spins_by_coins";
    static constexpr const char* DAUBER_BY_COINS = "dauber_by_coins";
    static constexpr const char* DAUBER_BY_BINGO_CHIPS = "dauber_by_bingo_chips";
    static constexpr const char* BINGO_CARDS_BY_BINGO_CHIPS = "bingo_cards_by_bingo_chips";
    static constexpr const char* POWERUPS_BY_COINS = "powerups_by_coins";
    static constexpr const char* FRAME_BY_COINS = "frame_by_coins";
    static constexpr const char* FRAME_BY_BINGO_CHIPS = "frame_by_bingo_chips";
};

// The transaction contexts (sources) of acquisitions and balance changes.
struct ItemAcquiredContext {
    static constexpr const char* PURCHASE_SUCCESSFUL = "purchase_successful";
    static constexpr const char* UNKNOWN = "unknown";
    static constexpr const char* BONUS_WHEEL = "bonus_wheel";
    static constexpr const char* INSTALL_REFERRER = "install_referrer";
    static constexpr const char* FIREBASE_CM = "firebase_cm";
    static constexpr const char* VIP = "vip";
    static constexpr const char* FREE_BINGO = "free_bingo";
    static constexpr const char* FREE_TIMES = "free_times";
    static constexpr const char* KITTY_GIFT_SHOP = "kitty_gift_shop";
    static constexpr const char* UPDATE_BONUS = "update_bonus";
    static constexpr const char* SHOP = "shop";
    static constexpr const char* SHOP_RM = "shop_rm";
    static constexpr const char* SLOTS_LEVEL_UP = "slots_level_up";
    static constexpr const char* SLOTS_WIN = "slots_win";
    static constexpr const char* ROUND_REWARD = "round_reward";
    static constexpr const char* INITIALIZATION = "initialization";
};

// Turns counters into milestone events and adds day counters to event parameters.
class AnalyticEventsHelper {
public:
    // The launch-count event, at every start.
    static void SendLaunchNumberAnalytic(std::int32_t launchNumber);
    static std::string GetLaunchNumberEvent(std::int32_t launchNumber);
    // "rounds_played_1", "_10", "_30", each once per installation.
    static void SendRoundsOverAnalytic(std::int32_t roundsOver);
    // The active-day milestones, each once per installation.
    static void SendActiveOnDayAnalytic(std::int32_t day);
    // "days", "days_from_activity_db" and "days_from_activity" (each -1 when unknown), set in place.
    // daysFromActivityDb is the offers database's count (-1 without one).
    static void AddDaysParams(AnalyticParameters& parameters, Player* player, std::int32_t daysFromActivityDb,
                              PlayFabManager* playFabManager);
};
