#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/Reward.h"
#include "core/config/RewardItems.h"
#include "engine/Object.h"
#include "player/PatternsMode.h"
#include "round_ui/RewardData.h"

class BingoGameConfig;
class BingoRoomConfig;
class LevelsConfig;
class Player;

// What the round controller hands the rewards when a round ends.
struct RoundParams {
    std::int32_t CountCards = 0;
    std::string GameName;
    // The places of the player's bingos, in claim order.
    std::vector<std::int32_t> UserPlaces;
    std::shared_ptr<BingoRoomConfig> Room;
    PatternsMode SelectedMode = PatternsMode::Standard;
    std::int32_t SpecialPatternTaskCount = 0;
    // None when the room has no special pattern.
    std::optional<RewardItems> SpecialPatternReward;
    std::int32_t MaxPuzzlesInRound = 0;
};

struct LevelUpReward {
    std::int32_t NewLevel = 0;
    std::int32_t LevelBingos = 0;
    std::int32_t LevelCoins = 0;
};

// A round's reward accounts: kept while the round runs, turned into the reward entries of the
// rewards popup when it ends, and added to the player. Amounts saturate at the 32-bit limits; the
// totals are 64-bit.
class RoundRewards {
public:
    struct RewardsBySources {
        std::int32_t MultiplierCoins = 0;
        std::int32_t MultiplierXP = 0;
        std::int32_t CellDaubXP = 0;
        std::int32_t CoinCellDaubInitial = 0;
        std::int32_t CoinCellDaubByBooster = 0;
        std::int32_t BingoRewardCoins = 0;
        std::int32_t BingoRewardXP = 0;
        std::int32_t BingoRewardBingos = 0;
        // The mask of the puzzle parts the round's chests brought.
        std::int32_t ChestPuzzles = 0;
        std::int32_t ChestPowerups = 0;
        std::int32_t ChestCoins = 0;
        std::int32_t ChestXP = 0;
        std::int32_t ChestBingos = 0;
        std::int32_t SpecialPatternCoins = 0;
        std::int32_t SpecialPatternBingos = 0;
        std::int32_t SpecialPatternPowerups = 0;
        std::int32_t PuzzleCoins = 0;
        std::int32_t PuzzleBingos = 0;
        // The level reached in the round (0 without a level-up) and its level-up coins and chips.
        std::int32_t NewLevel = 0;
        std::int32_t LevelCoins = 0;
        std::int32_t LevelBingos = 0;
    };

    std::vector<RewardDataPtr> WinPopupRewards;
    std::int32_t NotRewardedPatterns = 0;
    RewardsBySources Rewards;
    std::int32_t XpMultiplier = 1;
    std::int32_t CoinsMultiplier = 1;

    explicit RoundRewards(Player* player);

    void Clear();

    // Each takes the base amount into its account and answers the multiplied amount the screen shows;
    // the multiplier in force now counts.
    std::int32_t AddXPFromCellDaub(std::int32_t xp);
    std::int32_t AddXPFromChest(std::int32_t xp);
    std::int32_t AddXPFromBingo(std::int32_t xp);
    std::int32_t AddCoinsFromCoinCellDaubInitial(std::int32_t coins);
    std::int32_t AddCoinsFromCoinCellDaubByBooster(std::int32_t coins);
    std::int32_t AddCoinsFromChest(std::int32_t coins);
    std::int32_t AddCoinsFromSpecialPattern(std::int32_t coins);
    std::int32_t AddCoinsFromPuzzle(std::int32_t coins);
    std::int32_t AddCoinsFromBingo(std::int32_t coins);
    std::int32_t MultiplyXp(std::int32_t xp);
    std::int32_t MultiplyCoins(std::int32_t coins);

    void AddChest() { ++chests; }
    std::int32_t Chests() const { return chests; }
    std::int32_t RewardedPatterns() const { return rewardedPatters; }

    // The bingo reward of a place: multipliers[place - 1] (the last entry past the end) times the
    // base, plus 0.5, in single precision, truncated. No multipliers means 1 (logged).
    static std::int32_t GetReward(std::int32_t min, std::int32_t currentPosition,
                                  const std::vector<float>& bingoRewardMultipliers);

    // The popup's entries, in this order: the cards, one per bingo place, a completed special
    // pattern, a completed puzzle, the chests.
    void GenerateRoundRewards(const RoundParams& roundParams, const BingoGameConfig& bingoGameConfig);
    // Experience first (a level-up adds its coins and chips to the round's), then bingo chips, coins,
    // power-ups of random kinds, special patterns and puzzle parts.
    void AddRewardsToPlayer(const std::string& gameName, std::int32_t oldPlayerLevel, const LevelsConfig& levelsConfig);

    // The coins and chips of every level passed since oldPlayerLevel; a negative reward counts as none.
    static LevelUpReward CheckLevelUp(Player& player, std::int32_t oldPlayerLevel, const LevelsConfig& levelsConfig);
    void CheckLevelUp(std::int32_t oldPlayerLevel, const LevelsConfig& levelsConfig);

    std::int64_t GetXp() const;
    std::int64_t GetCoins() const;
    std::int64_t GetBingos() const;
    std::int64_t GetPowerups() const;

private:
    std::int32_t AddXp(std::int32_t& account, std::int32_t xp);
    std::int32_t AddCoins(std::int32_t& account, std::int32_t coins);
    void AddRewardFromChests(std::int32_t countChests, const std::string& portalName,
                             std::vector<RewardDataPtr>& winPopupRewards, const BingoRoomConfig& room,
                             std::int32_t maxPuzzlesConfig, std::int32_t& newPuzzles);
    EntityType GetEntityTypeFromChest(bool canGivePuzzle, const BingoRoomConfig& room) const;
    static std::int32_t GetAmountOfRewardsFromChest(EntityType entityType, const BingoRoomConfig& room);

    engine::Ref<Player> player;
    std::int32_t chests = 0;
    std::int32_t rewardedPatters = 0;
};
