/*
 * Books what a round earns by source and turns the accounts into popup entries and a payout. Base
 * amounts go into their source's account and the surplus from a multiplier into a separate one, so
 * a total is a plain sum. While the round runs, the Add methods fill the accounts and chests are
 * merely counted; GenerateRoundRewards then books bingo places, a completed pattern and the chest
 * contents. AddRewardsToPlayer comes last, because it pays from the accounts that generation has
 * filled.
 */
#include "game/RoundRewards.h"

#include <algorithm>
#include <stdexcept>

#include "analytics/Analytic.h"
#include "core/Logger.h"
#include "core/MathUtility.h"
#include "core/config/BingoGameConfig.h"
#include "core/config/LevelsConfig.h"
#include "core/config/RoomsConfig.h"
#include "engine/runtime/Convert.h"
#include "player/Player.h"
#include "player/PuzzlesUtility.h"

namespace {

std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return engine::SaturatingMultiply(a, b);
}

void Add(std::int32_t& account, std::int32_t amount) {
    account = engine::SaturatingAdd(account, amount);
}

// The part above the base: 50 at multiplier 3 gives 100, and multiplier 1 gives 0. Base and
// surplus are booked apart, so their sum is the multiplied amount unless an account saturates.
std::int32_t Extra(std::int32_t amount, std::int32_t multiplier) {
    return Mul(amount, multiplier - 1);
}

}  // namespace

RoundRewards::RoundRewards(Player* owner) : player(owner) {
    Clear();
}

// The multipliers return to 1 too, so a boosted round does not carry over into the next. The
// player reference stays.
void RoundRewards::Clear() {
    XpMultiplier = 1;
    CoinsMultiplier = 1;
    chests = 0;
    Rewards = RewardsBySources();
    WinPopupRewards.clear();
    NotRewardedPatterns = 0;
    rewardedPatters = 0;
}

// With xp 10 and XpMultiplier 2, the source account gains 10, MultiplierXP gains 10 and 20 is
// returned. A later change of the multiplier leaves amounts already booked as they are.
std::int32_t RoundRewards::AddXp(std::int32_t& account, std::int32_t xp) {
    Add(account, xp);
    Add(Rewards.MultiplierXP, Extra(xp, XpMultiplier));
    return Mul(xp, XpMultiplier);
}

std::int32_t RoundRewards::AddCoins(std::int32_t& account, std::int32_t coins) {
    Add(account, coins);
    Add(Rewards.MultiplierCoins, Extra(coins, CoinsMultiplier));
    return Mul(coins, CoinsMultiplier);
}

std::int32_t RoundRewards::AddXPFromCellDaub(std::int32_t xp) { return AddXp(Rewards.CellDaubXP, xp); }
std::int32_t RoundRewards::AddXPFromChest(std::int32_t xp) { return AddXp(Rewards.ChestXP, xp); }
std::int32_t RoundRewards::AddXPFromBingo(std::int32_t xp) { return AddXp(Rewards.BingoRewardXP, xp); }
std::int32_t RoundRewards::AddCoinsFromCoinCellDaubInitial(std::int32_t coins) {
    return AddCoins(Rewards.CoinCellDaubInitial, coins);
}
std::int32_t RoundRewards::AddCoinsFromCoinCellDaubByBooster(std::int32_t coins) {
    return AddCoins(Rewards.CoinCellDaubByBooster, coins);
}
std::int32_t RoundRewards::AddCoinsFromChest(std::int32_t coins) { return AddCoins(Rewards.ChestCoins, coins); }
std::int32_t RoundRewards::AddCoinsFromSpecialPattern(std::int32_t coins) {
    return AddCoins(Rewards.SpecialPatternCoins, coins);
}
std::int32_t RoundRewards::AddCoinsFromPuzzle(std::int32_t coins) { return AddCoins(Rewards.PuzzleCoins, coins); }
std::int32_t RoundRewards::AddCoinsFromBingo(std::int32_t coins) { return AddCoins(Rewards.BingoRewardCoins, coins); }

// Unlike AddXp this books the surplus alone: 10 at multiplier 3 adds 20 to MultiplierXP and
// returns 30, while the base 10 enters no account here.
std::int32_t RoundRewards::MultiplyXp(std::int32_t xp) {
    Add(Rewards.MultiplierXP, Extra(xp, XpMultiplier));
    return Mul(xp, XpMultiplier);
}

std::int32_t RoundRewards::MultiplyCoins(std::int32_t coins) {
    Add(Rewards.MultiplierCoins, Extra(coins, CoinsMultiplier));
    return Mul(coins, CoinsMultiplier);
}

std::int32_t RoundRewards::GetReward(std::int32_t min, std::int32_t currentPosition,
                                     const std::vector<float>& bingoRewardMultipliers) {
    float multiplier = 1;
    if (bingoRewardMultipliers.empty()) {
        Logger::LogError("No bingo reward multipliers; 1 is used", LoggerGroups::UNGROUPED);
    } else {
        // A place below 1 takes the first entry; without that test, place 0 would wrap to a huge
        // unsigned index and end up at the last one. With multipliers {2, 1.5, 1}, place 2 reads
        // 1.5 and place 7 reads 1.
        const std::size_t index =
            currentPosition < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(currentPosition) - 1,
                                                            bingoRewardMultipliers.size() - 1);
        multiplier = bingoRewardMultipliers[index];
    }
    // The added half makes the truncation round positive values to the nearest: 1.5 times 25 is
    // 37.5, plus 0.5 is 38.
    const float value = multiplier * static_cast<float>(min) + 0.5f;
    return engine::CastToInt32(static_cast<double>(value));
}

std::int64_t RoundRewards::GetXp() const {
    // The first operand is widened, which makes the whole sum 64-bit; accounts that are each near
    // the 32-bit limit cannot overflow it.
    return std::int64_t{Rewards.ChestXP} + Rewards.MultiplierXP + Rewards.CellDaubXP + Rewards.BingoRewardXP;
}

// Level-up coins are part of the sum, so the result can rise once CheckLevelUp has run.
std::int64_t RoundRewards::GetCoins() const {
    return std::int64_t{Rewards.MultiplierCoins} + Rewards.BingoRewardCoins + Rewards.ChestCoins +
           Rewards.SpecialPatternCoins + Rewards.PuzzleCoins + Rewards.CoinCellDaubInitial +
           Rewards.CoinCellDaubByBooster + Rewards.LevelCoins;
}

std::int64_t RoundRewards::GetBingos() const {
    return std::int64_t{Rewards.BingoRewardBingos} + Rewards.ChestBingos + Rewards.SpecialPatternBingos +
           Rewards.PuzzleBingos + Rewards.LevelBingos;
}

std::int64_t RoundRewards::GetPowerups() const {
    return std::int64_t{Rewards.ChestPowerups} + Rewards.SpecialPatternPowerups;
}

namespace {

// Values beyond the 32-bit range stop at its ends instead of wrapping.
std::int32_t Narrow(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Adds to the accounts and leaves the chest count as it is, so call it once per round: a second
// call without Clear would book the places again and draw the chests anew. The popup list is built
// locally and replaces WinPopupRewards at the end.
void RoundRewards::GenerateRoundRewards(const RoundParams& roundParams, const BingoGameConfig& bingoGameConfig) {
    std::vector<RewardDataPtr> list;
    auto cards = std::make_shared<CountCardsRewardData>();
    cards->CountCards = roundParams.CountCards;
    // These totals are read before any place, pattern or chest is booked below, so the card entry
    // shows what was collected during play and the later entries do not repeat it.
    cards->Rewards.emplace_back(Narrow(GetXp()), EntityType::xp);
    cards->Rewards.emplace_back(Narrow(GetCoins()), EntityType::money);
    list.push_back(cards);

    const std::string& gameName = roundParams.GameName;
    const bool special = roundParams.SelectedMode == PatternsMode::Special;
    std::int32_t notRewarded = 0;
    const std::int32_t patternsBefore = player ? player->GetSpecialPatterns(gameName) : 0;
    const BingoRoomConfig* room = roundParams.Room.get();
    if (!roundParams.UserPlaces.empty() && room) {
        rewardedPatters = 0;
        // Running pattern count that decides which places still earn a part. With a task of 5 and
        // 3 held before, four places give two part entries, and the other two count as not
        // rewarded.
        std::int32_t s = patternsBefore;
        for (std::int32_t place : roundParams.UserPlaces) {
            auto entry = std::make_shared<BingoRewardData>();
            entry->PlaceNumber = place;
            const std::int32_t coins =
                GetReward(room->CoinsRewardPerBingo, place, bingoGameConfig.BingoRewardMultipliersCoins);
            const std::int32_t xp = GetReward(room->XPRewardPerBingo, place, bingoGameConfig.BingoRewardMultipliersXp);
            const std::int32_t chips =
                GetReward(room->BingoChipsRewardPerBingo, place, bingoGameConfig.BingoRewardMultipliersBingo);
            if (special) {
                if (s < roundParams.SpecialPatternTaskCount) {
                    entry->Rewards.emplace_back(1, gameName, EntityType::partPattern);
                    ++rewardedPatters;
                    ++s;
                } else {
                    ++notRewarded;
                }
            }
            Add(Rewards.BingoRewardCoins, coins);
            Add(Rewards.BingoRewardXP, xp);
            // The surplus is booked beside the base, while the entry shows the multiplied amount.
            // Chips have no multiplier, so the same number serves both.
            Add(Rewards.MultiplierCoins, Extra(coins, CoinsMultiplier));
            Add(Rewards.MultiplierXP, Extra(xp, XpMultiplier));
            Add(Rewards.BingoRewardBingos, chips);
            entry->Rewards.emplace_back(Mul(coins, CoinsMultiplier), EntityType::money);
            entry->Rewards.emplace_back(Mul(xp, XpMultiplier), EntityType::xp);
            entry->Rewards.emplace_back(chips, EntityType::bingo);
            list.push_back(entry);
        }
    }

    const std::int64_t places = static_cast<std::int64_t>(roundParams.UserPlaces.size());
    // True just in the round that crosses the task count: 3 before plus 4 places reaches 5, while
    // a player who already had 5 gets no second reward. The sum is 64-bit because places is.
    if (special && places > 0 && patternsBefore < roundParams.SpecialPatternTaskCount &&
        patternsBefore + places >= roundParams.SpecialPatternTaskCount && roundParams.SpecialPatternReward) {
        const RewardItems& items = *roundParams.SpecialPatternReward;
        auto entry = std::make_shared<CompletePatternRewardData>();
        AnalyticParameters parameters{{"game", gameName}};
        // An item of zero or less leaves out its booking, its popup line and its analytics
        // parameter alike. The event reports coins after the multiplier, as the popup shows them.
        if (items.Coins > 0) {
            Add(Rewards.SpecialPatternCoins, items.Coins);
            Add(Rewards.MultiplierCoins, Extra(items.Coins, CoinsMultiplier));
            const std::int32_t shown = Mul(items.Coins, CoinsMultiplier);
            entry->Rewards.emplace_back(shown, EntityType::money);
            parameters.emplace_back("coins", std::int64_t{shown});
        }
        if (items.Bingos > 0) {
            Add(Rewards.SpecialPatternBingos, items.Bingos);
            entry->Rewards.emplace_back(items.Bingos, EntityType::bingo);
            parameters.emplace_back("bingo_chips", std::int64_t{items.Bingos});
        }
        if (items.Powerups > 0) {
            Add(Rewards.SpecialPatternPowerups, items.Powerups);
            entry->Rewards.emplace_back(items.Powerups, PowerUpType::Undefined, EntityType::powerup);
            parameters.emplace_back("power_ups", std::int64_t{items.Powerups});
        }
        list.push_back(entry);
        Analytic::SendEvent("pattern_collection_complete", parameters);
    }

    std::int32_t newPuzzles = 0;
    if (chests > 0 && room)
        AddRewardFromChests(chests, gameName, list, *room, roundParams.MaxPuzzlesInRound, newPuzzles);
    // Assigned and not added, since this is a bit mask. It becomes 0 when no chest was opened or
    // there is no room.
    Rewards.ChestPuzzles = newPuzzles;
    WinPopupRewards = std::move(list);
    NotRewardedPatterns = notRewarded;
}

// Draws one kind by the room's weights. Kinds and weights are matched by position, so a new kind
// needs an entry at the same index in both lists. When no puzzle part may be given, its entry is
// left out and the draw runs among the other four.
EntityType RoundRewards::GetEntityTypeFromChest(bool canGivePuzzle, const BingoRoomConfig& room) const {
    if (canGivePuzzle) {
        static const std::vector<EntityType> kinds{EntityType::partPuzzle, EntityType::money, EntityType::xp,
                                                   EntityType::bingo, EntityType::powerup};
        const std::vector<float> weights{room.PuzzlePieceChestRewardProbability, room.CoinsChestRewardProbability,
                                         room.XPChestRewardProbability, room.BingoChipsChestRewardProbability,
                                         room.BoosterChestRewardProbability};
        return MathUtility::SelectRandomValue(kinds, weights);
    }
    static const std::vector<EntityType> kinds{EntityType::money, EntityType::xp, EntityType::bingo,
                                               EntityType::powerup};
    const std::vector<float> weights{room.CoinsChestRewardProbability, room.XPChestRewardProbability,
                                     room.BingoChipsChestRewardProbability, room.BoosterChestRewardProbability};
    return MathUtility::SelectRandomValue(kinds, weights);
}

// Both ends of the range come from the room, except that a puzzle chest holds a single part. A
// kind the draw cannot produce throws.
std::int32_t RoundRewards::GetAmountOfRewardsFromChest(EntityType entityType, const BingoRoomConfig& room) {
    switch (entityType) {
        case EntityType::money:
            return MathUtility::GetRandom(room.CoinsRewardPerChestMin, room.CoinsRewardPerChestMax);
        case EntityType::xp:
            return MathUtility::GetRandom(room.XPRewardPerChestMin, room.XPRewardPerChestMax);
        case EntityType::powerup:
            return MathUtility::GetRandom(room.BoosterRewardPerChestMin, room.BoosterRewardPerChestMax);
        case EntityType::bingo:
            return MathUtility::GetRandom(room.BingoChipsRewardPerChestMin, room.BingoChipsRewardPerChestMax);
        case EntityType::partPuzzle:
            return 1;
        default:
            throw std::out_of_range("entityType");
    }
}

void RoundRewards::AddRewardFromChests(std::int32_t countChests, const std::string& portalName,
                                       std::vector<RewardDataPtr>& winPopupRewards, const BingoRoomConfig& room,
                                       std::int32_t maxPuzzlesConfig, std::int32_t& newPuzzles) {
    newPuzzles = 0;
    auto chestEntry = std::make_shared<ChestRewardData>();
    Player* p = player.Get();
    // Without a player the collection counts as full, which leaves a puzzle limit of zero or less
    // and keeps puzzle parts out of the draw.
    const std::int32_t owned = p ? p->GetPuzzlesCount(portalName) : PuzzlesUtility::FullCollectionPuzzlesCount;
    // The tighter of two limits holds: with a room maximum of 3 and one part still missing, one
    // chest at most may draw a part.
    const std::int32_t puzzleLimit = std::min(maxPuzzlesConfig, PuzzlesUtility::FullCollectionPuzzlesCount - owned);
    std::int32_t puzzleChests = 0;
    for (std::int32_t i = 0; i < countChests; ++i) {
        const std::int32_t stored = p ? p->GetPuzzlesValue(portalName) : PuzzlesUtility::ALL_COLLECTED_VALUE;
        const EntityType kind =
            GetEntityTypeFromChest(puzzleChests < puzzleLimit && stored < PuzzlesUtility::ALL_COLLECTED_VALUE, room);
        const std::int32_t amount = GetAmountOfRewardsFromChest(kind, room);
        switch (kind) {
            case EntityType::money:
                Add(Rewards.ChestCoins, amount);
                Add(Rewards.MultiplierCoins, Extra(amount, CoinsMultiplier));
                chestEntry->Rewards.emplace_back(Mul(amount, CoinsMultiplier), EntityType::money);
                break;
            case EntityType::xp:
                Add(Rewards.ChestXP, amount);
                Add(Rewards.MultiplierXP, Extra(amount, XpMultiplier));
                chestEntry->Rewards.emplace_back(Mul(amount, XpMultiplier), EntityType::xp);
                break;
            case EntityType::powerup:
                Add(Rewards.ChestPowerups, amount);
                // Each power-up gets a line of its own: an amount of 3 adds 3 to the account and
                // three entries of 1 to the popup.
                for (std::int32_t k = 0; k < amount; ++k)
                    chestEntry->Rewards.emplace_back(1, PowerUpType::Undefined, EntityType::powerup);
                break;
            case EntityType::bingo:
                Add(Rewards.ChestBingos, amount);
                chestEntry->Rewards.emplace_back(amount, EntityType::bingo);
                break;
            case EntityType::partPuzzle: {
                // Counted before the part is looked up, so a draw that finds no part still uses up
                // one of the allowed puzzle chests.
                ++puzzleChests;
                const std::int32_t part = p ? p->GetRandomMissingPuzzlePart(portalName, newPuzzles) : -1;
                // Leaves the switch, not the loop: this chest shows nothing and the next one is
                // opened.
                if (part <= 0) break;
                chestEntry->Rewards.emplace_back(part, portalName, EntityType::partPuzzle);
                // Joins the parts stored before, those from earlier chests and this one. If the
                // full mask were 15, stored 9, earlier 2 and new part 4 would make 15, which
                // exceeds 14 and completes the collection.
                if ((newPuzzles | part | stored) > PuzzlesUtility::ALL_COLLECTED_VALUE - 1) {
                    auto complete = std::make_shared<CompletePuzzleRewardData>();
                    const std::int32_t coins = Mul(room.CollectionCompletionRewardCoins, CoinsMultiplier);
                    Add(Rewards.PuzzleCoins, room.CollectionCompletionRewardCoins);
                    Add(Rewards.MultiplierCoins, Extra(room.CollectionCompletionRewardCoins, CoinsMultiplier));
                    Add(Rewards.PuzzleBingos, room.CollectionCompletionRewardBingoChips);
                    complete->Rewards.emplace_back(coins, EntityType::money);
                    complete->Rewards.emplace_back(room.CollectionCompletionRewardBingoChips, EntityType::bingo);
                    // Pushed at once, while the chest entry waits for the end of the loop; this
                    // puts the completed puzzle ahead of the chests.
                    winPopupRewards.push_back(complete);
                    Analytic::SendEvent("puzzle_collection_complete",
                                        {{"coins", std::int64_t{coins}},
                                         {"bingo", std::int64_t{room.CollectionCompletionRewardBingoChips}},
                                         {"game", portalName}});
                }
                // Collects the part so the next lookup receives it. The player gets the whole mask
                // later, in AddRewardsToPlayer.
                newPuzzles |= part;
                break;
            }
            default:
                throw std::out_of_range("randomEntityType");
        }
    }
    winPopupRewards.push_back(chestEntry);
}

LevelUpReward RoundRewards::CheckLevelUp(Player& player, std::int32_t oldPlayerLevel, const LevelsConfig& levelsConfig) {
    LevelUpReward reward;
    const std::int32_t level = player.Level();
    if (level <= oldPlayerLevel) return reward;
    std::int64_t coins = 0;
    std::int64_t chips = 0;
    // The old level was paid before, so the sum starts one above it: from 3 to 5 the rows of
    // levels 4 and 5 count. Sums are 64-bit and narrowed at the end.
    for (std::int32_t l = oldPlayerLevel + 1; l <= level; ++l) {
        const LevelConfig& row = levelsConfig.GetConfigForLevel(player.ExperienceMode, l);
        // A level-up only pays: a negative reward row would take from the round's winnings.
        coins += std::max(0, row.LevelUpRewardCoins);
        chips += std::max(0, row.LevelUpRewardBingoChips);
    }
    reward.NewLevel = level;
    reward.LevelCoins = Narrow(coins);
    reward.LevelBingos = Narrow(chips);
    return reward;
}

// Overwrites the level accounts, so repeating the call does not add the rewards twice, and without
// a level-up or a player they become 0.
void RoundRewards::CheckLevelUp(std::int32_t oldPlayerLevel, const LevelsConfig& levelsConfig) {
    Player* p = player.Get();
    const LevelUpReward reward = p ? CheckLevelUp(*p, oldPlayerLevel, levelsConfig) : LevelUpReward{};
    Rewards.NewLevel = reward.NewLevel;
    Rewards.LevelCoins = reward.LevelCoins;
    Rewards.LevelBingos = reward.LevelBingos;
}

void RoundRewards::AddRewardsToPlayer(const std::string& gameName, std::int32_t oldPlayerLevel,
                                      const LevelsConfig& levelsConfig) {
    Player* p = player.Get();
    if (!p) return;
    if (GetXp() > 0) {
        // Experience must go in first, because CheckLevelUp compares the player's new level with
        // the old one. The chip and coin totals below are read afterwards and so include what the
        // level-up paid.
        p->AddXp(GetXp());
        CheckLevelUp(oldPlayerLevel, levelsConfig);
    }
    if (GetBingos() > 0) p->AddBingos(GetBingos(), std::string("round_reward"), false);
    if (GetCoins() > 0) p->AddCoins(GetCoins(), std::string("round_reward"), false);
    if (GetPowerups() > 0) p->AddPowerups(Narrow(GetPowerups()), PowerUpType::Undefined, std::string("round_reward"), false);
    // Places past the task count are added too: two rewarded and two not rewarded raise the
    // player's pattern count by 4.
    if (rewardedPatters + NotRewardedPatterns > 0) p->AddSpecialPattern(gameName, rewardedPatters + NotRewardedPatterns);
    if (Rewards.ChestPuzzles > 0) p->AddPartPuzzle(Rewards.ChestPuzzles, gameName);
}
