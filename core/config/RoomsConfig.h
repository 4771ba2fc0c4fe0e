#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/IBingoConfig.h"
#include "core/config/Reward.h"
#include "core/config/XPMode.h"

// The base of a room's settings.
class RoomConfig {
public:
    virtual ~RoomConfig() = default;
    // The player level at which the room opens.
    std::int32_t LevelRequiredToUnlockRoom = 0;
};

// The economy of one bingo room: one row of "rooms_config" or "vip_rooms_config".
class BingoRoomConfig : public RoomConfig {
public:
    float BingoChipsChestRewardProbability = 0;
    std::int32_t BingoChipsRewardPerBingo = 0;
    std::int32_t CoinsRewardPerBingo = 0;
    std::int32_t XPRewardPerBingo = 0;
    std::int32_t BingoChipsRewardPerChestMax = 0;
    std::int32_t BingoChipsRewardPerChestMin = 0;
    // Bounds of the round's bingo budget, in percent of all cards in play.
    std::int32_t BingosPerRoomPersentMax = 0;
    std::int32_t BingosPerRoomPersentMin = 0;
    float BoosterChestRewardProbability = 0;
    std::int32_t BoosterRewardPerChestMax = 0;
    std::int32_t BoosterRewardPerChestMin = 0;
    std::int32_t BotsCountMax = 0;
    std::int32_t BotsCountMin = 0;
    // Price of one card in bingo chips.
    std::int32_t CardPrice = 0;
    std::int32_t CardsPerPlayerMax = 0;
    std::int32_t CardsPerPlayerMin = 0;
    float CoinsChestRewardProbability = 0;
    std::int32_t CoinsRewardPerChestMax = 0;
    std::int32_t CoinsRewardPerChestMin = 0;
    std::int32_t CoinsRewardPerCoinCellDaubMax = 0;
    std::int32_t CoinsRewardPerCoinCellDaubMin = 0;
    std::int32_t CollectionCompletionRewardBingoChips = 0;
    std::int32_t CollectionCompletionRewardCoins = 0;
    // 1-based number of the room in its table.
    std::int32_t Index = 0;
    std::int32_t InitialChestCellsMax = 0;
    std::int32_t InitialChestCellsMin = 0;
    std::int32_t InitialCoinCellsMax = 0;
    std::int32_t InitialCoinCellsMin = 0;
    float PuzzlePieceChestRewardProbability = 0;
    float XPChestRewardProbability = 0;
    std::int32_t XPRewardPerChestMax = 0;
    std::int32_t XPRewardPerChestMin = 0;
    std::int32_t XPRewardPerGoodDaub = 0;

    // A random bot count from BotsCountMin to BotsCountMax, both included.
    std::int32_t GetPlayersCount() const;
    // Built on first use and kept: the coins, then the bingo chips of completing the puzzle collection.
    const std::vector<Reward>& GetRewardForCollectionCompletion() const;

private:
    mutable std::optional<std::vector<Reward>> rewardForCollectionCompletion;
};
BINGO_JSON_RECORD(BingoRoomConfig, LevelRequiredToUnlockRoom, BingoChipsChestRewardProbability,
                  BingoChipsRewardPerBingo, CoinsRewardPerBingo, XPRewardPerBingo,
                  BingoChipsRewardPerChestMax, BingoChipsRewardPerChestMin, BingosPerRoomPersentMax,
                  BingosPerRoomPersentMin, BoosterChestRewardProbability, BoosterRewardPerChestMax,
                  BoosterRewardPerChestMin, BotsCountMax, BotsCountMin, CardPrice, CardsPerPlayerMax,
                  CardsPerPlayerMin, CoinsChestRewardProbability, CoinsRewardPerChestMax,
                  CoinsRewardPerChestMin, CoinsRewardPerCoinCellDaubMax, CoinsRewardPerCoinCellDaubMin,
                  CollectionCompletionRewardBingoChips, CollectionCompletionRewardCoins, Index,
                  InitialChestCellsMax, InitialChestCellsMin, InitialCoinCellsMax, InitialCoinCellsMin,
                  PuzzlePieceChestRewardProbability, XPChestRewardProbability, XPRewardPerChestMax,
                  XPRewardPerChestMin, XPRewardPerGoodDaub)

// The settings of a slot room; none of its own yet.
class SlotRoomConfig : public RoomConfig {};

// The price in keys of unlocking rooms, by unlock index.
struct UnlockKeysConfig {
    std::map<std::int32_t, std::int32_t> UnlockMap;

    // The value of the largest key not above unlockIndex; 0 when there is none.
    std::int32_t GetPrice(std::int32_t unlockIndex) const;
};
BINGO_JSON_RECORD(UnlockKeysConfig, UnlockMap)

// The room tables of both tracks and the release of new rooms.
class RoomsConfig : public IBingoConfig {
public:
    std::int32_t StartGamesCount = 0;
    // Days between releases of new classic rooms.
    float NewGameTimeDays = 0;
    std::int32_t StartGamesCountVIP = 0;
    float NewGameTimeDaysVIP = 0;
    std::int32_t OldGamesCount = 0;
    std::int32_t SpecialPatternTaskCount = 0;
    ::UnlockKeysConfig UnlockKeysConfig;

    // An empty classic table is rejected like a missing tag; the VIP table may be empty for a game
    // without VIP rooms.
    void Initialize(const ITagConfigProvider& provider) override;

    // The settings of the room at 0-based position index of the track (looked up as Index + 1). Any
    // mode but Classic and VIP throws std::out_of_range naming "mode"; an empty table answers nullptr
    // with an error in the log.
    std::shared_ptr<RoomConfig> GetConfigByIndex(XPMode mode, std::int32_t index) const;

private:
    std::vector<std::shared_ptr<BingoRoomConfig>> configsClassic;
    std::vector<std::shared_ptr<BingoRoomConfig>> configsVIP;
};
