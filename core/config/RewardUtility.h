#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/PowerUpType.h"
#include "core/config/RewardDictionary.h"

// Reads, builds, scales and describes reward dictionaries. A missing dictionary, a missing key and a
// null value read as 0 or nothing. A value that cannot be read is logged and read the same way; the
// granting side (GameLogicAdapter::AddReward) rejects such a reward whole instead.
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
    // The log group of unreadable rewards.
    static constexpr const char* LOG_GROUP = "REWARDS";

    static std::int32_t GetCoins(const RewardDictionary& dict);
    static std::int32_t GetBingoChips(const RewardDictionary& dict);
    static std::int32_t GetKeys(const RewardDictionary& dict);
    static std::int32_t GetExtraTime(const RewardDictionary& dict);
    static std::int32_t GetDaubHints(const RewardDictionary& dict);
    static std::int32_t GetAutoDaubs(const RewardDictionary& dict);
    // The "Powerups" entry when it is an array of entries; nothing for anything else.
    static std::optional<std::vector<Powerups>> GetPowerups(const RewardDictionary& dict);
    static std::int32_t GetPowerupsCount(const RewardDictionary& dict);
    static std::optional<std::string> GetFrame(const RewardDictionary& dict);
    static std::optional<VIPReward> GetVIP(const RewardDictionary& dict);
    // The headline amount: coins, else bingo chips, else the power-up count.
    static std::int32_t GetPrize(const RewardDictionary& dict);
    // The first kind with a positive amount, as the context's label text for it ("KeysLabelText"
    // and so on) or else the amount with thousands separators; "" when nothing is positive.
    static std::string GetPrizeText(const RewardDictionary& reward, const Json& context);
    // Coins and bingo chips above 0 become truncate(amount * multiplier + 0.5), in place.
    static void ApplyMultiplier(RewardDictionary& reward, double multiplier);
    // "{@Coins}", "{@Bingos}" and "{@Powerups}" replaced by the amounts.
    static std::string ReplaceReward(const std::string& text, const RewardDictionary& reward);

    // Inline: screens build rewards without linking the granting side.
    static RewardDictionary GetReward(std::int32_t coins) {
        RewardDictionary reward = Json::object();
        reward[COINS] = coins;
        return reward;
    }
    static RewardDictionary GetReward(std::int32_t bingos, std::int32_t coins) {
        RewardDictionary reward = GetReward(coins);
        reward[BINGOS] = bingos;
        return reward;
    }
    // Adds "Powerups": one entry of that many power-ups of random kinds.
    static RewardDictionary GetReward(std::int32_t bingos, std::int32_t coins, std::int32_t powerups) {
        RewardDictionary reward = GetReward(bingos, coins);
        reward[POWERUPS] = Json::array({JsonIO::Write(::Powerups{PowerUpType::Undefined, powerups})});
        return reward;
    }
    static bool IsEmpty(const RewardDictionary& dict);

    // "<kind> - <count>" per entry, joined by ", ".
    static std::string ConvertPowerupsToStatistic(const std::vector<Powerups>& powerups);
    static std::string GetPowerupsStatistic(const RewardDictionary& dict);

    // ---- strict reading: false with the reason in `error` for a value that cannot be read ----
    static bool TryReadInt(const RewardDictionary& dict, const char* key, std::int32_t& value,
                           std::string& error);
    static bool TryReadPowerups(const RewardDictionary& dict, std::optional<std::vector<Powerups>>& value,
                                std::string& error);
    static bool TryReadFrame(const RewardDictionary& dict, std::optional<std::string>& value,
                             std::string& error);
    static bool TryReadVIP(const RewardDictionary& dict, std::optional<VIPReward>& value, std::string& error);
};
