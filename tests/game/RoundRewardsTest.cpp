/*
 * Checks how a round's winnings are collected, turned into popup entries and paid to the player.
 * The Add methods gather amounts and apply the multiplier in force at that moment,
 * GenerateRoundRewards adds places, patterns and chests and builds WinPopupRewards, and
 * AddRewardsToPlayer pays the totals and handles level-ups. The order matters: a multiplier set
 * later does not change amounts already added. Some tests write totals directly and skip the
 * generating step to look at the payment alone.
 */
#include "RoundFixture.h"

#include "engine/Debug.h"
#include "game/RoundRewards.h"
#include "player/PuzzlesUtility.h"

namespace round_test {
namespace {

// Supplies one standard set of round parameters, so that a test states just the places and the
// pattern mode it is about.
class Rewards : public RoundTest {
protected:
    // An empty list of places means a round without a bingo. The fixed values matter to the
    // expectations below: two cards, three patterns to complete a collection and at most two
    // puzzle parts in a round.
    RoundParams Params(std::vector<int> places, PatternsMode mode = PatternsMode::Standard) {
        RoundParams params;
        params.CountCards = 2;
        params.GameName = Room()->Name;
        params.UserPlaces = std::move(places);
        params.Room = std::dynamic_pointer_cast<BingoRoomConfig>(Room()->RoomConfig);
        params.SelectedMode = mode;
        params.SpecialPatternTaskCount = 3;
        params.SpecialPatternReward = Room()->SpecialPattern->Reward;
        params.MaxPuzzlesInRound = 2;
        return params;
    }
    // Keeps the order and any duplicates, so comparing its result also checks the order in which
    // an entry lists its rewards.
    static std::vector<EntityType> Kinds(const RewardData& entry) {
        std::vector<EntityType> kinds;
        for (const auto& reward : entry.Rewards) kinds.push_back(reward.Type);
        return kinds;
    }
};

TEST(RoundRewardsPlaces, ThePlaceChoosesItsMultiplier) {
    const std::vector<float> multipliers{1.0f, 0.75f, 0.5f};
    struct Case {
        int place, coins;
    };
    // Place n reads entry n - 1, and places past the end use the last entry: 4 and 11 both give
    // 100 x 0.5 = 50.
    for (Case c : {Case{1, 100}, Case{2, 75}, Case{3, 50}, Case{4, 50}, Case{11, 50}})
        EXPECT_EQ(RoundRewards::GetReward(100, c.place, multipliers), c.coins) << c.place;
    // Halves round up: 0.75 x 3 + 0.5 is 2.75.
    EXPECT_EQ(RoundRewards::GetReward(3, 2, multipliers), 2);
    // 1.5 x 3 is 4.5, and adding 0.5 before cutting off the fraction gives 5.
    EXPECT_EQ(RoundRewards::GetReward(3, 1, {1.5f}), 5);
    engine::LogCapture log;
    // With no multipliers at all the amount is returned unchanged and one error is logged.
    EXPECT_EQ(RoundRewards::GetReward(100, 2, {}), 100);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Rewards, ARoundWithoutBingoOrChestsYieldsTheCardsEntryAlone) {
    RoundRewards rewards(player);
    rewards.AddXPFromCellDaub(2);
    rewards.AddXPFromCellDaub(2);
    rewards.AddCoinsFromCoinCellDaubInitial(15);
    rewards.GenerateRoundRewards(Params({}), *config->BingoGameConfig());
    ASSERT_EQ(rewards.WinPopupRewards.size(), 1u);
    // The cast to a reference throws if the entry is of another type, so it also checks that the
    // cards entry comes first.
    const auto& cards = dynamic_cast<const CountCardsRewardData&>(*rewards.WinPopupRewards[0]);
    EXPECT_EQ(cards.CountCards, 2);
    ASSERT_EQ(cards.Rewards.size(), 2u);
    // The two daubs of 2 are summed into one experience reward of 4 instead of being listed apart.
    EXPECT_EQ(cards.Rewards[0], Reward(4, EntityType::xp));
    EXPECT_EQ(cards.Rewards[1], Reward(15, EntityType::money));
    EXPECT_EQ(rewards.Rewards.ChestPuzzles, 0);
}

TEST_F(Rewards, BingoPlacesAreRewardedByPlaceWithTheMultipliersInForce) {
    RoundRewards rewards(player);
    rewards.AddCoinsFromCoinCellDaubInitial(10);
    // Set after the coin cell and before the places are generated, which separates amounts that
    // are already fixed from those still to be multiplied.
    rewards.CoinsMultiplier = 2;
    rewards.GenerateRoundRewards(Params({1, 2}), *config->BingoGameConfig());
    const BingoRoomConfig& room = RoomConfig();
    const auto& multipliers = config->BingoGameConfig()->BingoRewardMultipliersCoins;
    // One entry for the cards, then one for each of the two places.
    ASSERT_EQ(rewards.WinPopupRewards.size(), 3u);
    const auto& first = dynamic_cast<const BingoRewardData&>(*rewards.WinPopupRewards[1]);
    EXPECT_EQ(first.PlaceNumber, 1);
    EXPECT_EQ(Kinds(first), (std::vector<EntityType>{EntityType::money, EntityType::xp, EntityType::bingo}));
    const int placeOne = RoundRewards::GetReward(room.CoinsRewardPerBingo, 1, multipliers);
    const int placeTwo = RoundRewards::GetReward(room.CoinsRewardPerBingo, 2, multipliers);
    EXPECT_EQ(first.Rewards[0].Count, 2 * placeOne);
    // The coin cell daubed before the doubling stays single; the places double.
    EXPECT_EQ(rewards.GetCoins(), 10 + 2 * (placeOne + placeTwo));
    // The chips of both places are summed without the factor 2, as CoinsMultiplier touches coins
    // only.
    EXPECT_EQ(rewards.Rewards.BingoRewardBingos,
              RoundRewards::GetReward(room.BingoChipsRewardPerBingo, 1, config->BingoGameConfig()->BingoRewardMultipliersBingo) +
                  RoundRewards::GetReward(room.BingoChipsRewardPerBingo, 2, config->BingoGameConfig()->BingoRewardMultipliersBingo));
}

TEST_F(Rewards, ASpecialPatternCollectionCompletesAcrossItsTaskCount) {
    // Two of the three patterns are already there, so the first bingo of this round completes the
    // collection and the second goes beyond it.
    player->AddSpecialPattern(Room()->Name, 2);
    RoundRewards rewards(player);
    rewards.GenerateRoundRewards(Params({1, 2}, PatternsMode::Special), *config->BingoGameConfig());
    ASSERT_EQ(rewards.WinPopupRewards.size(), 4u);
    const auto& first = *rewards.WinPopupRewards[1];
    EXPECT_EQ(Kinds(first), (std::vector<EntityType>{EntityType::partPattern, EntityType::money, EntityType::xp,
                                                     EntityType::bingo}));
    // The second bingo still pays its place but shows no pattern part, because the collection was
    // complete by then. The collection's own reward follows as the fourth entry.
    EXPECT_EQ(Kinds(*rewards.WinPopupRewards[2]), (std::vector<EntityType>{EntityType::money, EntityType::xp, EntityType::bingo}));
    EXPECT_EQ(rewards.WinPopupRewards[3]->RewardSource(), RewardSource::SpecialPattern);
    EXPECT_EQ(rewards.RewardedPatterns(), 1);
    EXPECT_EQ(rewards.NotRewardedPatterns, 1);
    const RewardItems& items = Room()->SpecialPattern->Reward;
    EXPECT_EQ(rewards.Rewards.SpecialPatternCoins, items.Coins);
    EXPECT_EQ(rewards.Rewards.SpecialPatternPowerups, items.Powerups);
    // The report is sent while the rewards are generated, before anything is paid to the player.
    // The null for an empty list lets the assertion below stop the test instead of reading a
    // missing element.
    const auto* event = analytic->events.empty() ? nullptr : &analytic->events.back();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->name, "pattern_collection_complete");
    EXPECT_EQ(std::get<std::string>(*Parameter(event->parameters, "game")), Room()->Name);
    EXPECT_EQ(Number(event->parameters, "coins"), items.Coins);
    EXPECT_EQ(Number(event->parameters, "bingo_chips"), items.Bingos);
    EXPECT_EQ(Number(event->parameters, "power_ups"), items.Powerups);
    rewards.AddRewardsToPlayer(Room()->Name, player->Level(), *config->LevelsConfig());
    // Both patterns are added to the stored count, also the one that earned no part: 2 + 2 = 4.
    EXPECT_EQ(player->GetSpecialPatterns(Room()->Name), 4);
}

TEST_F(Rewards, ChestsNeverGiveAPuzzlePartBeyondTheRoundsLimitOrACompleteCollection) {
    BingoRoomConfig& room = RoomConfig();
    // With the whole weight on the puzzle part, each chest draws one as long as parts are allowed,
    // so the counts below follow from the limits and not from luck.
    room.PuzzlePieceChestRewardProbability = 1;
    room.CoinsChestRewardProbability = room.XPChestRewardProbability = 0;
    room.BingoChipsChestRewardProbability = room.BoosterChestRewardProbability = 0;
    const std::string name = Room()->Name;
    auto partsIn = [](const RoundRewards& r) {
        int parts = 0;
        for (const auto& entry : r.WinPopupRewards)
            for (const auto& reward : entry->Rewards) parts += reward.Type == EntityType::partPuzzle;
        return parts;
    };
    {
        MathUtility::SetSeed(31);
        RoundRewards rewards(player);
        // Five chests against a limit of two parts. This block does not pay the rewards out, so
        // the player's collection stays as it was for the next one.
        for (int i = 0; i < 5; ++i) rewards.AddChest();
        // Only the puzzle has weight: past the round's limit the weightless rest gives its first kind.
        rewards.GenerateRoundRewards(Params({}), *config->BingoGameConfig());
        EXPECT_EQ(partsIn(rewards), 2);
        EXPECT_EQ(PuzzlesUtility::GetPuzzlesCount(rewards.Rewards.ChestPuzzles), 2);
        EXPECT_EQ(rewards.WinPopupRewards.back()->RewardSource(), RewardSource::Chest);
    }
    {
        // Leaves one part missing. The first chest completes the collection, and the second gives
        // no part although the round's limit of two would still allow it.
        player->SetPuzzlesForGame(name, 11);
        RoundRewards rewards(player);
        rewards.AddChest();
        rewards.AddChest();
        rewards.GenerateRoundRewards(Params({}), *config->BingoGameConfig());
        EXPECT_EQ(partsIn(rewards), 1);
        ASSERT_EQ(rewards.WinPopupRewards.size(), 3u);
        // The completed collection comes before the chests.
        EXPECT_EQ(rewards.WinPopupRewards[1]->RewardSource(), RewardSource::Puzzle);
        EXPECT_EQ(rewards.Rewards.PuzzleCoins, room.CollectionCompletionRewardCoins);
        EXPECT_EQ(rewards.Rewards.PuzzleBingos, room.CollectionCompletionRewardBingoChips);
        EXPECT_EQ(analytic->Count("puzzle_collection_complete"), 1);
        // Stores the completed collection on the player. The block below depends on this: its
        // chest finds nothing left to collect.
        rewards.AddRewardsToPlayer(name, player->Level(), *config->LevelsConfig());
        EXPECT_EQ(player->GetPuzzlesValue(name), PuzzlesUtility::ALL_COLLECTED_VALUE);
    }
    {
        RoundRewards rewards(player);
        rewards.AddChest();
        rewards.GenerateRoundRewards(Params({}), *config->BingoGameConfig());
        EXPECT_EQ(partsIn(rewards), 0);
        EXPECT_EQ(rewards.Rewards.ChestPuzzles, 0);
    }
}

TEST_F(Rewards, ExperienceThatRaisesTwoLevelsPaysBothLevelUpRewardsWithoutMultipliers) {
    const LevelsConfig& levels = *config->LevelsConfig();
    const int level = player->Level();
    // Experience still needed for two levels: the requirements of both, less what the player
    // already holds. With requirements of 100 and 150 and 20 in hand it would be 230.
    const std::int64_t xp = levels.GetRequestExpForLevelUp(XPMode::Classic, level) +
                            levels.GetRequestExpForLevelUp(XPMode::Classic, level + 1) - player->Xp();
    const std::int64_t coins = player->Coins();
    const std::int64_t chips = player->Bingo();
    RoundRewards rewards(player);
    // The round gives no other coins, so a multiplier wrongly applied to the level rewards would
    // show up as three times the expected sum.
    rewards.CoinsMultiplier = 3;
    rewards.AddXPFromBingo(static_cast<std::int32_t>(xp));
    rewards.GenerateRoundRewards(Params({}), *config->BingoGameConfig());
    rewards.AddRewardsToPlayer(Room()->Name, level, levels);
    EXPECT_EQ(player->Level(), level + 2);
    EXPECT_EQ(rewards.Rewards.NewLevel, level + 2);
    // The reward is stored in the row of the level that is reached, so the steps pay from level +
    // 1 and level + 2, not from the starting level.
    const auto& one = levels.GetConfigForLevel(XPMode::Classic, level + 1);
    const auto& two = levels.GetConfigForLevel(XPMode::Classic, level + 2);
    EXPECT_EQ(rewards.Rewards.LevelCoins, one.LevelUpRewardCoins + two.LevelUpRewardCoins);
    EXPECT_EQ(player->Coins(), coins + one.LevelUpRewardCoins + two.LevelUpRewardCoins);
    EXPECT_EQ(player->Bingo(), chips + one.LevelUpRewardBingoChips + two.LevelUpRewardBingoChips);
}

// A level-up only pays: a negative reward in the level table takes nothing from the round's winnings.
TEST_F(Rewards, ALevelUpWithANegativeRewardAddsNothing) {
    // The rows are a copy; the edits reach the configuration through SetTag, and LevelsConfig is
    // fetched after that.
    Json rows = tags->GetRequiredObjectByTag<Json>("levels_config");
    const int level = player->Level();
    bool found = false;
    for (Json& row : rows) {
        if (row["Level"] != level + 1) continue;
        row["LevelUpRewardCoins"] = -100000;
        row["LevelUpRewardBingoChips"] = -500;
        found = true;
    }
    // Without a row for the next level the table would stay unchanged and the test would prove
    // nothing.
    ASSERT_TRUE(found);
    engine::LogCapture log;
    SetTag("levels_config", rows);
    const LevelsConfig& levels = *config->LevelsConfig();
    const std::int64_t xp = levels.GetRequestExpForLevelUp(XPMode::Classic, level) - player->Xp();
    const std::int64_t coins = player->Coins();
    const std::int64_t chips = player->Bingo();
    RoundRewards rewards(player);
    rewards.AddXPFromBingo(static_cast<std::int32_t>(xp));
    rewards.AddCoinsFromBingo(500);
    rewards.Rewards.ChestBingos = 5;
    // Paid without generating entries first, from the totals set above. The negative level rewards
    // count as 0, so the player gets the full 500 coins and 5 chips.
    rewards.AddRewardsToPlayer(Room()->Name, level, levels);
    EXPECT_EQ(player->Level(), level + 1);
    EXPECT_EQ(rewards.Rewards.LevelCoins, 0);
    EXPECT_EQ(rewards.Rewards.LevelBingos, 0);
    EXPECT_EQ(player->Coins(), coins + 500);
    EXPECT_EQ(player->Bingo(), chips + 5);
}

TEST_F(Rewards, PowerUpsFromTheRoundAreOfRandomKinds) {
    const std::int32_t before = player->PowerupsCount();
    RoundRewards rewards(player);
    rewards.Rewards.ChestPowerups = 3;
    rewards.AddRewardsToPlayer(Room()->Name, player->Level(), *config->LevelsConfig());
    // The kinds are random, so the check uses the total over all of them, which must rise by
    // exactly 3.
    EXPECT_EQ(player->PowerupsCount(), before + 3);
    EXPECT_FALSE(analytic->acquired.empty());
    EXPECT_EQ(analytic->acquired.back().transactionContext, "round_reward");
}

TEST_F(Rewards, AmountsSaturateInsteadOfWrapping) {
    RoundRewards rewards(player);
    rewards.CoinsMultiplier = 4;
    // Half the maximum times 4 is about twice what 32 bits can hold, so the product is clamped.
    // The next call clamps the sum, as the total is already at its limit.
    EXPECT_EQ(rewards.AddCoinsFromChest(std::numeric_limits<std::int32_t>::max() / 2),
              std::numeric_limits<std::int32_t>::max());
    rewards.AddCoinsFromChest(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(rewards.Rewards.ChestCoins, std::numeric_limits<std::int32_t>::max());
    EXPECT_GT(rewards.GetCoins(), 0);
    // The player's 64-bit balance has room for 5 more coins; adding 100 stops at the maximum
    // instead of turning negative.
    player->SetCoins(std::numeric_limits<std::int64_t>::max() - 5);
    player->AddCoins(100, std::nullopt, false);
    EXPECT_EQ(player->Coins(), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace round_test
