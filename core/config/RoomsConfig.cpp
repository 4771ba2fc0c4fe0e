#include "core/config/RoomsConfig.h"

#include <stdexcept>
#include <string>

#include "core/config/ConfigRowLookup.h"
#include "core/config/ITagConfigProvider.h"
#include "core/Logger.h"
#include "core/MathUtility.h"

std::int32_t BingoRoomConfig::GetPlayersCount() const {
    return MathUtility::GetRandom(BotsCountMin, BotsCountMax);
}

const std::vector<Reward>& BingoRoomConfig::GetRewardForCollectionCompletion() const {
    if (!rewardForCollectionCompletion) {
        rewardForCollectionCompletion = std::vector<Reward>{
            Reward(CollectionCompletionRewardCoins, EntityType::money),
            Reward(CollectionCompletionRewardBingoChips, EntityType::bingo),
        };
    }
    return *rewardForCollectionCompletion;
}

std::int32_t UnlockKeysConfig::GetPrice(std::int32_t unlockIndex) const {
    std::int32_t price = 0;
    for (const auto& [key, value] : UnlockMap) {
        if (key > unlockIndex) break;
        price = value;
    }
    return price;
}

namespace {

std::vector<std::shared_ptr<BingoRoomConfig>> ReadTable(const ITagConfigProvider& provider, const char* tag) {
    auto rows = provider.GetRequiredObjectByTag<std::vector<BingoRoomConfig>>(tag);
    std::vector<std::shared_ptr<BingoRoomConfig>> table;
    table.reserve(rows.size());
    for (auto& row : rows) table.push_back(std::make_shared<BingoRoomConfig>(std::move(row)));
    return table;
}

}  // namespace

void RoomsConfig::Initialize(const ITagConfigProvider& provider) {
    auto classic = ReadTable(provider, "rooms_config");
    if (classic.empty()) throw std::runtime_error("rooms_config has no rows");
    auto vip = ReadTable(provider, "vip_rooms_config");
    const auto startGamesCount = provider.GetRequiredObjectByTag<std::int32_t>("start_games_count");
    const auto newGameTimeDays = provider.GetRequiredObjectByTag<float>("new_game_time");
    const auto startGamesCountVIP = provider.GetRequiredObjectByTag<std::int32_t>("start_games_count_vip");
    const auto newGameTimeDaysVIP = provider.GetRequiredObjectByTag<float>("new_game_time_vip");
    const auto oldGamesCount = provider.GetRequiredObjectByTag<std::int32_t>("old_games_count");
    const auto specialPatternTaskCount =
        provider.GetRequiredObjectByTag<std::int32_t>("special_pattern_task");
    auto unlockKeys = provider.GetRequiredObjectByTag<::UnlockKeysConfig>("unlock_keys_config");

    configsClassic = std::move(classic);
    configsVIP = std::move(vip);
    StartGamesCount = startGamesCount;
    NewGameTimeDays = newGameTimeDays;
    StartGamesCountVIP = startGamesCountVIP;
    NewGameTimeDaysVIP = newGameTimeDaysVIP;
    OldGamesCount = oldGamesCount;
    SpecialPatternTaskCount = specialPatternTaskCount;
    UnlockKeysConfig = std::move(unlockKeys);
}

std::shared_ptr<RoomConfig> RoomsConfig::GetConfigByIndex(XPMode mode, std::int32_t index) const {
    const auto& table = ConfigRowLookup::Choose(mode, configsClassic, configsVIP);
    if (table.empty()) {
        Logger::LogError("No room configuration for room " + std::to_string(index) +
                             (mode == XPMode::VIP ? " of the VIP track" : " of the classic track"),
                         LoggerGroups::UNGROUPED);
        return nullptr;
    }
    const auto position = ConfigRowLookup::FindIndex<std::shared_ptr<BingoRoomConfig>>(
        table, std::int64_t{index} + 1,
        [](const std::shared_ptr<BingoRoomConfig>& row) { return row->Index; });
    return table[position];
}
