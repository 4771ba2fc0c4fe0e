/*
 * Loads the classic and VIP room tables with the limits, periods and key prices around them, and
 * finds a room's row by track and index. Initialize reads and checks everything into locals and
 * fills the fields last, so an exception leaves the earlier configuration in place. Rows are held
 * by shared_ptr, so one handed out by GetConfigByIndex stays valid after a later Initialize
 * replaces the tables. A row also works out values of its own, such as a random player count and a
 * completion reward built on first request.
 */
#include "core/config/RoomsConfig.h"

#include <initializer_list>
#include <string>
#include <utility>

#include <stdexcept>
#include <string>

#include "core/config/ConfigRowLookup.h"
#include "core/config/ConfigChecks.h"
#include "core/config/ITagConfigProvider.h"
#include "core/Logger.h"
#include "core/MathUtility.h"

// Draws anew on each call, so a caller that needs one steady number has to keep the result.
std::int32_t BingoRoomConfig::GetPlayersCount() const {
    return MathUtility::GetRandom(BotsCountMin, BotsCountMax);
}

// The list is built on the first call and kept in the row, so later changes to the two amounts do
// not show in it. It holds coins first, then bingo chips, even when an amount is 0. The reference
// is valid while the row lives, and the first call writes the cache without a lock.
const std::vector<Reward>& BingoRoomConfig::GetRewardForCollectionCompletion() const {
    if (!rewardForCollectionCompletion) {
        rewardForCollectionCompletion = std::vector<Reward>{
            Reward(CollectionCompletionRewardCoins, EntityType::money),
            Reward(CollectionCompletionRewardBingoChips, EntityType::bingo),
        };
    }
    return *rewardForCollectionCompletion;
}

// Prices work in steps: the entry with the highest key not above unlockIndex applies. With keys 0
// and 3 priced 5 and 10, index 2 costs 5 and index 3 or more costs 10. An empty map, or an index
// below the first key, gives 0. Stopping at the first larger key relies on the map running in
// ascending key order.
std::int32_t UnlockKeysConfig::GetPrice(std::int32_t unlockIndex) const {
    std::int32_t price = 0;
    for (const auto& [key, value] : UnlockMap) {
        if (key > unlockIndex) break;
        price = value;
    }
    return price;
}

namespace {

// A room row the rounds can play: no negative counts, rewards or prices, probabilities within 0..1,
// every minimum at most its maximum.
void CheckRow(const std::string& where, const BingoRoomConfig& row) {
    // Builds the full name of a value for the checks, such as rooms_config[0].CardPrice.
    auto at = [&](const char* member) { return where + "." + member; };
    // Of each range only the minimum is listed. The Ordered checks below compare every maximum
    // with its minimum, so a maximum needs no check of its own against 0. A new range needs both
    // entries.
    for (auto [member, value] : std::initializer_list<std::pair<const char*, std::int32_t>>{
             {"LevelRequiredToUnlockRoom", row.LevelRequiredToUnlockRoom},
             {"BingoChipsRewardPerBingo", row.BingoChipsRewardPerBingo},
             {"CoinsRewardPerBingo", row.CoinsRewardPerBingo},
             {"XPRewardPerBingo", row.XPRewardPerBingo},
             {"BingoChipsRewardPerChestMin", row.BingoChipsRewardPerChestMin},
             {"BingosPerRoomPersentMin", row.BingosPerRoomPersentMin},
             {"BoosterRewardPerChestMin", row.BoosterRewardPerChestMin},
             {"BotsCountMin", row.BotsCountMin},
             {"CardPrice", row.CardPrice},
             {"CardsPerPlayerMin", row.CardsPerPlayerMin},
             {"CoinsRewardPerChestMin", row.CoinsRewardPerChestMin},
             {"CoinsRewardPerCoinCellDaubMin", row.CoinsRewardPerCoinCellDaubMin},
             {"CollectionCompletionRewardBingoChips", row.CollectionCompletionRewardBingoChips},
             {"CollectionCompletionRewardCoins", row.CollectionCompletionRewardCoins},
             {"Index", row.Index},
             {"InitialChestCellsMin", row.InitialChestCellsMin},
             {"InitialCoinCellsMin", row.InitialCoinCellsMin},
             {"XPRewardPerChestMin", row.XPRewardPerChestMin},
             {"XPRewardPerGoodDaub", row.XPRewardPerGoodDaub}})
        ConfigCheck::NonNegative(at(member), value);
    // Each probability is checked by itself; nothing here looks at their sum.
    for (auto [member, value] : std::initializer_list<std::pair<const char*, float>>{
             {"BingoChipsChestRewardProbability", row.BingoChipsChestRewardProbability},
             {"BoosterChestRewardProbability", row.BoosterChestRewardProbability},
             {"CoinsChestRewardProbability", row.CoinsChestRewardProbability},
             {"PuzzlePieceChestRewardProbability", row.PuzzlePieceChestRewardProbability},
             {"XPChestRewardProbability", row.XPChestRewardProbability}})
        ConfigCheck::Probability(at(member), value);
    ConfigCheck::Ordered(at("BingoChipsRewardPerChest"), row.BingoChipsRewardPerChestMin, row.BingoChipsRewardPerChestMax);
    ConfigCheck::Ordered(at("BingosPerRoomPersent"), row.BingosPerRoomPersentMin, row.BingosPerRoomPersentMax);
    ConfigCheck::Ordered(at("BoosterRewardPerChest"), row.BoosterRewardPerChestMin, row.BoosterRewardPerChestMax);
    ConfigCheck::Ordered(at("BotsCount"), row.BotsCountMin, row.BotsCountMax);
    ConfigCheck::Ordered(at("CardsPerPlayer"), row.CardsPerPlayerMin, row.CardsPerPlayerMax);
    ConfigCheck::Ordered(at("CoinsRewardPerChest"), row.CoinsRewardPerChestMin, row.CoinsRewardPerChestMax);
    ConfigCheck::Ordered(at("CoinsRewardPerCoinCellDaub"), row.CoinsRewardPerCoinCellDaubMin,
                         row.CoinsRewardPerCoinCellDaubMax);
    ConfigCheck::Ordered(at("InitialChestCells"), row.InitialChestCellsMin, row.InitialChestCellsMax);
    ConfigCheck::Ordered(at("InitialCoinCells"), row.InitialCoinCellsMin, row.InitialCoinCellsMax);
    ConfigCheck::Ordered(at("XPRewardPerChest"), row.XPRewardPerChestMin, row.XPRewardPerChestMax);
}

// All rows are checked before the first is moved out, and the number in a row's name is its
// zero-based position in the configured list.
std::vector<std::shared_ptr<BingoRoomConfig>> ReadTable(const ITagConfigProvider& provider, const char* tag) {
    auto rows = provider.GetRequiredObjectByTag<std::vector<BingoRoomConfig>>(tag);
    for (std::size_t i = 0; i < rows.size(); ++i) CheckRow(std::string(tag) + "[" + std::to_string(i) + "]", rows[i]);
    std::vector<std::shared_ptr<BingoRoomConfig>> table;
    table.reserve(rows.size());
    for (auto& row : rows) table.push_back(std::make_shared<BingoRoomConfig>(std::move(row)));
    return table;
}

}  // namespace

void RoomsConfig::Initialize(const ITagConfigProvider& provider) {
    auto classic = ReadTable(provider, "rooms_config");
    // Only the classic table must have rows. An empty VIP table is accepted here, and
    // GetConfigByIndex deals with an empty table at lookup.
    if (classic.empty()) throw std::runtime_error("rooms_config has no rows");
    auto vip = ReadTable(provider, "vip_rooms_config");
    const auto startGamesCount = ConfigCheck::NonNegative(
        "start_games_count", provider.GetRequiredObjectByTag<std::int32_t>("start_games_count"));
    // A period that is not a positive number would never release a room, or release one every frame.
    const auto newGameTimeDays =
        ConfigCheck::Period("new_game_time", provider.GetRequiredObjectByTag<float>("new_game_time"));
    const auto startGamesCountVIP = ConfigCheck::NonNegative(
        "start_games_count_vip", provider.GetRequiredObjectByTag<std::int32_t>("start_games_count_vip"));
    const auto newGameTimeDaysVIP =
        ConfigCheck::Period("new_game_time_vip", provider.GetRequiredObjectByTag<float>("new_game_time_vip"));
    const auto oldGamesCount = ConfigCheck::NonNegative(
        "old_games_count", provider.GetRequiredObjectByTag<std::int32_t>("old_games_count"));
    const auto specialPatternTaskCount = ConfigCheck::NonNegative(
        "special_pattern_task", provider.GetRequiredObjectByTag<std::int32_t>("special_pattern_task"));
    // The leading colons pick the type, because RoomsConfig has a member of the same name.
    auto unlockKeys = provider.GetRequiredObjectByTag<::UnlockKeysConfig>("unlock_keys_config");
    // Only the prices are checked; the map's keys are taken as they come.
    for (const auto& [index, price] : unlockKeys.UnlockMap)
        ConfigCheck::NonNegative("unlock_keys_config.UnlockMap." + std::to_string(index), price);

    // Reading and checking are finished at this point, so the fields change together and no tag
    // can fail between them.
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

// Returns null, after logging the room and track, when the chosen table has no rows, so callers
// must test the result.
std::shared_ptr<RoomConfig> RoomsConfig::GetConfigByIndex(XPMode mode, std::int32_t index) const {
    const auto& table = ConfigRowLookup::Choose(mode, configsClassic, configsVIP);
    if (table.empty()) {
        Logger::LogError("No room configuration for room " + std::to_string(index) +
                             (mode == XPMode::VIP ? " of the VIP track" : " of the classic track"),
                         LoggerGroups::UNGROUPED);
        return nullptr;
    }
    // The index passed in counts from 0 while the rows' Index is matched one higher, so room 0
    // looks for Index 1. Widening to 64 bits before the addition keeps index 2147483647 from
    // overflowing. The position is used unchecked below, so FindIndex has to return a valid one
    // for any index when the table has rows.
    const auto position = ConfigRowLookup::FindIndex<std::shared_ptr<BingoRoomConfig>>(
        table, std::int64_t{index} + 1,
        [](const std::shared_ptr<BingoRoomConfig>& row) { return row->Index; });
    return table[position];
}
