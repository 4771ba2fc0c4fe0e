/*
 * Checks how the level, room and bingo round tables are read from JSON tags and then looked up.
 * Small builders turn number pairs into rows, wrap them in a tag set and pass that to Initialize
 * through ProviderOf; the tests query the filled config. The cases lean on the edges: keys before
 * the first row or past the last, empty tables, a track outside the enum. Expected values follow
 * from the builders' numbers, so the two must change together.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config/BingoGameConfig.h"
#include "core/config/LevelsConfig.h"
#include "core/config/RoomsConfig.h"
#include "engine/Debug.h"
#include "tests/core/config/BuiltInTags.h"

namespace {

Json LevelRows(const std::vector<std::pair<int, int>>& levelAndXp) {
    Json rows = Json::array();
    for (auto [level, xp] : levelAndXp) {
        rows.push_back({{"BotsErrorRate", 0.25},
                        {"Level", level},
                        {"LevelUpRewardBingoChips", level * 10},
                        {"LevelUpRewardCoins", level * 100},
                        {"XPRequiredToCompleteLevel", xp}});
    }
    return rows;
}

// Both tracks are filled at once, so a test about one still passes a valid row for the other. An
// exception from Initialize goes straight through to the caller, which the rejection test depends
// on.
LevelsConfig Levels(const Json& classic, const Json& vip) {
    Json tags = {{"levels_config", classic}, {"vip_levels_config", vip}};
    LevelsConfig config;
    config.Initialize(*ProviderOf(tags));
    return config;
}

TEST(LevelsConfigTest, RowsCoverTheirLevelUpToTheNextRow) {
    // With rows at 1, 5 and 10, level 7 uses row 5, the last one starting at or below it. Levels 0
    // and -5 lie before the first row and fall back to it, and 40 stays on row 10.
    const LevelsConfig config = Levels(LevelRows({{1, 100}, {5, 500}, {10, 1000}}), LevelRows({{1, 7}}));
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {3, 1}, {5, 5}, {7, 5}, {10, 10}, {40, 10}, {-5, 1}};
    for (auto [level, row] : cases)
        EXPECT_EQ(config.GetConfigForLevel(XPMode::Classic, level).Level, row) << level;
    EXPECT_EQ(config.GetRequestExpForLevelUp(XPMode::VIP, 30), 7);
    // Level 6 has no row of its own and takes the 500 of row 5, so the progress is 250 / 500 =
    // 0.5.
    EXPECT_FLOAT_EQ(config.GetLevelProgress(250, 6, XPMode::Classic), 0.5f);
    EXPECT_THROW(config.GetConfigForLevel(static_cast<XPMode>(2), 1), std::out_of_range);
    try {
        config.GetAbsoluteXpCount(static_cast<XPMode>(2), 1);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("'mode'"), std::string::npos);
    }
}

TEST(LevelsConfigTest, AbsoluteExperienceAndLevelsAgree) {
    const LevelsConfig config = Levels(LevelRows({{1, 100}, {3, 200}, {6, 300}}), LevelRows({{1, 50}}));
    // Levels 1, 2 cost 100; 3..5 cost 200; 6 and above 300.
    const std::pair<int, std::int64_t> absolute[] = {{-1, 0},  {1, 0},   {2, 100}, {3, 200},
                                                     {4, 400}, {6, 800}, {8, 1400}};
    // Level 6 starts at 2 * 100 + 3 * 200 = 800, and level 8 two levels of 300 later, at 1400.
    // Level 1 and anything below it start at 0.
    for (auto [level, xp] : absolute)
        EXPECT_EQ(config.GetAbsoluteXpCount(XPMode::Classic, level), xp) << level;

    const std::pair<std::int64_t, int> byCount[] = {{-1, 0},   {0, 1},    {99, 1},  {100, 2},
                                                    {199, 2},  {200, 3},  {799, 5}, {800, 6},
                                                    {1099, 6}, {1100, 7}, {1400, 8}};
    // A count equal to a level's start already belongs to that level: 799 is still level 5, 800 is
    // level 6. A negative count gives level 0, one below the first level.
    for (auto [count, level] : byCount)
        EXPECT_EQ(config.GetLevelByExpCount(XPMode::Classic, count), level) << count;

    // The two answers are each other's inverse at every level start.
    for (int level = 1; level < 200; ++level) {
        const std::int64_t start = config.GetAbsoluteXpCount(XPMode::Classic, level);
        ASSERT_EQ(config.GetLevelByExpCount(XPMode::Classic, start), level);
        // One point less must land in the level before. At level 1 this asks for -1, so the loop
        // also relies on level 0 for negative counts.
        ASSERT_EQ(config.GetLevelByExpCount(XPMode::Classic, start - 1), level - 1);
    }
}

TEST(LevelsConfigTest, LargeCountsNeitherOverflowNorHang) {
    // Two billion experience per level: level 3 starts beyond the 32-bit range.
    const LevelsConfig config = Levels(LevelRows({{1, 2000000000}}), LevelRows({{1, 1}}));
    // Two completed levels of 2000000000 make 4000000000, above INT_MAX (2147483647), so the
    // product must be computed in 64 bits, not widened afterwards.
    EXPECT_EQ(config.GetAbsoluteXpCount(XPMode::Classic, 3), 4000000000LL);
    EXPECT_EQ(config.GetAbsoluteXpCount(XPMode::VIP, INT_MAX), INT_MAX - 1LL);
    EXPECT_EQ(config.GetLevelByExpCount(XPMode::Classic, 4000000000LL), 3);
    // One experience per level on the VIP track: the level count stops at the largest level.
    EXPECT_EQ(config.GetLevelByExpCount(XPMode::VIP, INT64_MAX), INT_MAX);
    EXPECT_EQ(config.GetLevelByExpCount(XPMode::VIP, 1000000000000LL), INT_MAX);
    EXPECT_EQ(config.GetLevelByExpCount(XPMode::VIP, 41), 42);
}

TEST(LevelsConfigTest, TablesThatCannotBeCountedAreRejected) {
    struct Case {
        Json classic;
        std::string message;
    };
    const Case cases[] = {
        {Json::array(), "levels_config has no rows"},
        {LevelRows({{1, 100}, {2, 0}}), "XPRequiredToCompleteLevel of level 2 must be greater than 0"},
        {LevelRows({{1, -5}}), "XPRequiredToCompleteLevel of level 1 must be greater than 0"},
    };
    for (const auto& c : cases) {
        try {
            Levels(c.classic, LevelRows({{1, 10}}));
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Before any read every level maps to an empty row and counting still ends.
    LevelsConfig empty;
    // An empty row costs 0 experience, so a loop that subtracts the cost of each level would never
    // use up the 1000 points. The expected answer is level 1.
    EXPECT_EQ(empty.GetLevelByExpCount(XPMode::Classic, 1000), 1);
    EXPECT_EQ(empty.GetAbsoluteXpCount(XPMode::Classic, 10), 0);
}

Json RoomRows(const std::vector<std::pair<int, int>>& indexAndLevel) {
    Json rows = Json::array();
    for (auto [index, level] : indexAndLevel)
        rows.push_back({{"Index", index}, {"LevelRequiredToUnlockRoom", level}, {"CardPrice", index * 2}});
    return rows;
}

// UnlockMap has string keys and lists 4 before 1, yet prices must be found by numeric order. The
// classic and VIP release times differ, 1.5 and 3, so reading one for the other would show.
Json RoomTags(const Json& classic, const Json& vip) {
    return {{"rooms_config", classic},
            {"vip_rooms_config", vip},
            {"start_games_count", 2},
            {"new_game_time", 1.5},
            {"start_games_count_vip", 1},
            {"new_game_time_vip", 3},
            {"old_games_count", 2},
            {"special_pattern_task", 10},
            {"unlock_keys_config", {{"UnlockMap", {{"4", 10}, {"1", 5}}}}}};
}

TEST(RoomsConfigTest, RoomsAreLookedUpByPositionPlusOne) {
    RoomsConfig config;
    config.Initialize(*ProviderOf(RoomTags(RoomRows({{1, 1}, {2, 3}, {3, 7}}), RoomRows({{1, 1}}))));
    // Positions count from 0 and Index from 1, so position 2 finds room 3. Position 7 is past the
    // three rooms and gives the last; -3 gives the first.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 3}, {7, 3}, {-3, 1}};
    for (auto [index, row] : cases) {
        auto room =
            std::dynamic_pointer_cast<BingoRoomConfig>(config.GetConfigByIndex(XPMode::Classic, index));
        ASSERT_TRUE(room);
        EXPECT_EQ(room->Index, row) << index;
    }
    EXPECT_EQ(config.GetConfigByIndex(XPMode::VIP, 4)->LevelRequiredToUnlockRoom, 1);
    EXPECT_THROW(config.GetConfigByIndex(static_cast<XPMode>(2), 0), std::out_of_range);
    EXPECT_FLOAT_EQ(config.NewGameTimeDays, 1.5f);

    // Keys sorted whatever their order in the text: 0 costs 0, 1..3 cost 5, 4 and above 10.
    const std::pair<int, int> prices[] = {{0, 0}, {1, 5}, {3, 5}, {4, 10}, {100, 10}, {-1, 0}};
    for (auto [index, price] : prices) EXPECT_EQ(config.UnlockKeysConfig.GetPrice(index), price) << index;
    EXPECT_EQ(::UnlockKeysConfig{}.GetPrice(3), 0);
}

TEST(RoomsConfigTest, EmptyTables) {
    RoomsConfig config;
    // Unlike the VIP table, the classic one must have a row. The same object is initialized again
    // below, so a refused read must leave it usable.
    EXPECT_THROW(config.Initialize(*ProviderOf(RoomTags(Json::array(), RoomRows({{1, 1}})))),
                 std::runtime_error);
    // A game without VIP rooms may leave the VIP table empty; a look-up there answers nothing.
    config.Initialize(*ProviderOf(RoomTags(RoomRows({{1, 1}}), Json::array())));
    engine::LogCapture log;
    EXPECT_EQ(config.GetConfigByIndex(XPMode::VIP, 0), nullptr);
    EXPECT_TRUE(log.ContainsError("No room configuration for room 0 of the VIP track"));
}

TEST(RoomsConfigTest, CollectionRewardIsBuiltOnceCoinsFirst) {
    BingoRoomConfig room;
    room.CollectionCompletionRewardCoins = 500;
    room.CollectionCompletionRewardBingoChips = 20;
    room.BotsCountMin = 3;
    room.BotsCountMax = 5;
    // The first call builds the list and later calls return that same object, so the reward fields
    // must be set before it. Changing the coins to 1 afterwards leaves the 500 in place.
    const auto& rewards = room.GetRewardForCollectionCompletion();
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards[0], Reward(500, EntityType::money));
    EXPECT_EQ(rewards[1], Reward(20, EntityType::bingo));
    room.CollectionCompletionRewardCoins = 1;
    EXPECT_EQ(&room.GetRewardForCollectionCompletion(), &rewards);
    EXPECT_EQ(rewards[0].Count, 500);
    for (int i = 0; i < 50; ++i) {
        const int players = room.GetPlayersCount();
        ASSERT_GE(players, 3);
        ASSERT_LE(players, 5);
    }
}

// The time table is the one tag that varies. The two synchronize tags hold 3 and 1, so reading one
// in place of the other would show.
BingoGameConfig GameConfig(const Json& timeBetweenCalls) {
    const Json tags = {{"bingo_game_wait_to_start", 3},
                       {"bingo_game_time_between_calls", timeBetweenCalls},
                       {"bingo_game_min_wait_to_start_seconds", 10},
                       {"bingo_game_max_wait_to_start_seconds", 20},
                       {"bingo_reward_multipliers_xp", {3, 2}},
                       {"bingo_reward_multipliers_coins", {3, 2}},
                       {"bingo_reward_multipliers_bingo", {3, 2}},
                       {"synchronize_balance_rounds", 3},
                       {"synchronize_balance_rounds_multiple_devices", 1},
                       {"max_puzzles_in_round", 2},
                       {"extra_time_balls", 5}};
    BingoGameConfig config;
    config.Initialize(*ProviderOf(tags));
    return config;
}

TEST(BingoGameConfigTest, TimeBetweenCallsBySpeed) {
    struct Case {
        Json table;
        int speed;
        float seconds;
        bool logged;
    };
    // Speeds count from 1, so speed 2 of five entries means 4 seconds. A speed past the end takes
    // the last entry without a log line, while one below 1 is logged. For speed 0, (5 + 1) div 2 =
    // 3, counted from 0, gives 2 seconds.
    const Case cases[] = {
        {{5, 4, 3, 2, 1}, 2, 4, false},
        {{5, 4, 3, 2, 1}, 9, 1, false},
        // Below 1: the entry at (n + 1) div 2.
        {{5, 4, 3, 2, 1}, 0, 2, true},
        {{5, 4, 3}, -3, 3, true},
        // A one-entry table has no entry there: its last one, never past its end.
        {{7}, 0, 7, true},
        {{6, 2}, 0, 2, true},
    };
    for (const auto& c : cases) {
        const BingoGameConfig config = GameConfig(c.table);
        engine::LogCapture log;
        EXPECT_FLOAT_EQ(config.GetTimeBetweenCalls(c.speed), c.seconds) << c.table.dump() << " " << c.speed;
        EXPECT_EQ(log.ContainsError("[UNGROUPED] Invalid game speed level " + std::to_string(c.speed)),
                  c.logged);
    }
    const BingoGameConfig config = GameConfig({5});
    EXPECT_EQ(config.ExtraTimeBalls(), 5);
    EXPECT_EQ(config.SynchronizeBalanceRoundsMultipleDevices(), 1);
    // With no entries there is no last one to fall back on, so an empty table is refused on
    // reading.
    EXPECT_THROW(GameConfig(Json::array()), std::runtime_error);
}

}  // namespace
