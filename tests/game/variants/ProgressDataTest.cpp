#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/MathUtility.h"
#include "game/CardData.h"
#include "game/variants/HappyFlightData.h"
#include "game/variants/MultiBingoData.h"
#include "game/variants/TwoColumnsData.h"
#include "game/variants/UpgradeData.h"

namespace {

// Column c holds 15c+1 .. 15c+5 from the top; the free centre is 0 when asked for.
CardData MakeCard(bool withCentre) {
    CardData card;
    for (int c = 0; c < CardData::SIZE; ++c)
        for (int r = 0; r < CardData::SIZE; ++r) card.Cells[c][r].number = static_cast<std::uint8_t>(15 * c + r + 1);
    if (withCentre) card.Cells[2][2] = CellData{0, true, true, nullptr, nullptr};
    return card;
}

std::uint8_t NumberAt(int column, int row) {
    return static_cast<std::uint8_t>(15 * column + row + 1);
}

class ProgressDataTest : public ::testing::Test {
protected:
    void SetUp() override { MathUtility::SetSeed(12); }
};

// With the defaults (3 tracks of 3 numbers, 3 to win) exactly 9 distinct numbers of the card move a
// track, never the free centre; the card wins when all of them are daubed, and the celebrated track
// is picked once and kept until the record is cleared.
TEST_F(ProgressDataTest, UpgradeBindsNineNumbersAndWinsWhenThreeTracksAreComplete) {
    const CardData card = MakeCard(true);
    UpgradeData data(3, 3, 3);
    data.StartRound(card);
    const auto& map = data.ProgressIndexByNumber();
    ASSERT_EQ(map.size(), 9u);
    EXPECT_EQ(map.count(0), 0u);
    int perTrack[3] = {};
    for (const auto& [number, track] : map) {
        ASSERT_LT(track, 3);
        ++perTrack[track];
    }
    EXPECT_EQ(perTrack[0], 3);
    EXPECT_EQ(perTrack[1], 3);
    EXPECT_EQ(perTrack[2], 3);

    std::uint8_t index = 9;
    int moved = 0;
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) {
            const std::uint8_t n = card.Cells[c][r].number;
            if (n == 0) continue;
            const bool bound = map.count(n) > 0;
            EXPECT_EQ(data.DaubCell(n, index), bound) << int(n);
            if (bound) {
                EXPECT_EQ(index, map.at(n));
                ++moved;
            } else {
                EXPECT_EQ(index, 0);
            }
            if (moved < 9) {
                EXPECT_FALSE(data.IsBingo());
            }
        }
    EXPECT_EQ(data.Progress(), (std::vector<std::uint8_t>{3, 3, 3}));
    EXPECT_TRUE(data.IsBingo());
    EXPECT_TRUE(data.IsBingo(3));
    EXPECT_FALSE(data.IsBingo(2));
    const int chosen = data.GetBingoProgressIndex();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(data.GetBingoProgressIndex(), chosen);
    data.Clear();
    EXPECT_TRUE(map.empty());
    for (std::uint8_t n = 1; n <= 75; ++n) EXPECT_FALSE(data.DaubCell(n, index));
}

// Only complete tracks can be celebrated; none complete gives 0 and chooses nothing.
TEST_F(ProgressDataTest, UpgradeCelebratesOnlyACompleteTrack) {
    UpgradeData data(3, 2, 1);
    data.StartRound(MakeCard(false));
    data.SetProgressIndexByNumber({{1, 2}, {2, 2}, {3, 0}});
    std::uint8_t index = 0;
    EXPECT_EQ(data.GetBingoProgressIndex(), 0);
    data.DaubCell(3, index);
    data.DaubCell(1, index);
    EXPECT_EQ(data.GetBingoProgressIndex(), 0);
    data.DaubCell(2, index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(data.GetBingoProgressIndex(), 2);
    EXPECT_TRUE(data.IsBingo());
}

// More numbers asked for than a card holds binds what there is (logged) instead of reading past the
// shuffled list; a map pointing at a track the record does not have moves nothing.
TEST_F(ProgressDataTest, UpgradeWithTooManyNumbersBindsTheCardOnly) {
    for (const bool centre : {true, false}) {
        UpgradeData data(5, 6, 3);
        data.StartRound(MakeCard(centre));
        EXPECT_EQ(data.ProgressIndexByNumber().size(), centre ? 24u : 25u);
        for (const auto& [number, track] : data.ProgressIndexByNumber()) EXPECT_LT(track, 5);
    }
    UpgradeData data(2, 3, 2);
    data.StartRound(MakeCard(false));
    data.SetProgressIndexByNumber({{4, 7}});
    std::uint8_t index = 0;
    EXPECT_FALSE(data.DaubCell(4, index));
}

// A column's value is the unbroken stack of daubed cells from the bottom row up.
TEST_F(ProgressDataTest, TwoColumnsCountsTheStackFromTheBottom) {
    struct Case {
        std::vector<int> rows;  // daubed in this order, in column 1
        std::vector<bool> grows;
        std::uint8_t value;
    };
    const Case cases[] = {
        {{4, 3, 1}, {true, true, false}, 2},
        {{4, 3, 1, 2}, {true, true, false, true}, 4},
        {{0, 1, 2, 3}, {false, false, false, false}, 0},
        {{0, 1, 2, 3, 4}, {false, false, false, false, true}, 5},
    };
    for (const Case& c : cases) {
        CardData card = MakeCard(false);
        TwoColumnsData data(5, 3, 3);
        data.StartRound(card);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            card.Cells[1][c.rows[i]].clickedPosition = true;
            std::uint8_t index = 9;
            EXPECT_EQ(data.DaubCell(NumberAt(1, c.rows[i]), index), c.grows[i]) << i;
            EXPECT_EQ(index, 1);
        }
        EXPECT_EQ(data.Progress()[1], c.value);
    }
}

// The default of 3 tracks cannot hold columns 3 and 4: the record takes five, so a daub in the last
// column is counted and the win still needs three high columns.
TEST_F(ProgressDataTest, TwoColumnsWithTheDefaultThreeTracksCoversEveryColumn) {
    CardData card = MakeCard(false);
    TwoColumnsData data(3, 3, 3);
    EXPECT_EQ(data.ProgressCount(), 5);
    data.StartRound(card);
    ASSERT_EQ(data.Progress().size(), 5u);
    for (int column : {4, 3, 0})
        for (int row = 4; row >= 2; --row) {
            card.Cells[column][row].clickedPosition = true;
            std::uint8_t index = 0;
            EXPECT_TRUE(data.DaubCell(NumberAt(column, row), index));
            EXPECT_EQ(index, column);
        }
    EXPECT_EQ(data.Progress(), (std::vector<std::uint8_t>{3, 0, 0, 3, 3}));
    EXPECT_TRUE(data.IsBingo());
    EXPECT_EQ(data.GetBingoProgressIndex(), 0);
}

// Every number of a card without a centre carries a booster: 2 turbines and 23 propellers. Both
// turbines and 14 propellers reach 24 and win; all 23 propellers alone never do.
TEST_F(ProgressDataTest, FlightBoostersAndTheWinAt24) {
    const CardData card = MakeCard(false);
    for (int seed = 1; seed <= 5; ++seed) {
        MathUtility::SetSeed(static_cast<std::uint64_t>(seed));
        HappyFlightData data;
        data.StartRound(card);
        std::vector<std::uint8_t> turbines, propellers;
        for (const auto& [number, booster] : data.BonusByNumber())
            (booster == HappyFlightData::HappyFlightBuster::Turbine ? turbines : propellers).push_back(number);
        ASSERT_EQ(turbines.size(), 2u);
        ASSERT_EQ(propellers.size(), 23u);

        HappyFlightData alone;
        alone.StartRound(card);
        HappyFlightData winning;
        winning.StartRound(card);
        int changed = 0;
        auto sub = winning.ProgressChanged.Add([&] { ++changed; });
        std::uint8_t kind = 9;
        // The flight record is shuffled again on each start: daub by its own boosters.
        for (const auto& [number, booster] : winning.BonusByNumber())
            if (booster == HappyFlightData::HappyFlightBuster::Turbine) {
                EXPECT_TRUE(winning.DaubCell(number, kind));
                EXPECT_EQ(kind, 1);
            }
        int daubed = 0;
        for (const auto& [number, booster] : winning.BonusByNumber()) {
            if (booster != HappyFlightData::HappyFlightBuster::Propeller || daubed == 14) continue;
            EXPECT_FALSE(winning.IsBingo());
            EXPECT_TRUE(winning.DaubCell(number, kind));
            EXPECT_EQ(kind, 0);
            ++daubed;
        }
        EXPECT_EQ(winning.Progress()[0], 24);
        EXPECT_TRUE(winning.IsBingo());
        EXPECT_EQ(changed, 16);
        for (const auto& [number, booster] : alone.BonusByNumber())
            if (booster == HappyFlightData::HappyFlightBuster::Propeller) alone.DaubCell(number, kind);
        EXPECT_EQ(alone.Progress()[0], 23);
        EXPECT_FALSE(alone.IsBingo());
    }
    std::uint8_t kind = 9;
    HappyFlightData data;
    data.StartRound(card);
    EXPECT_FALSE(data.DaubCell(0, kind));
    EXPECT_EQ(kind, 0);
    EXPECT_THROW(HappyFlightData::GetBonusByType(static_cast<HappyFlightData::HappyFlightBuster>(2)), std::out_of_range);
}

// A line is won once per card (by identity); instant bingos count without a line; four finish it.
TEST(MultiBingoDataTest, CountsLinesAndInstantBingos) {
    const auto& lines = BingoLine::GetClassicLines();
    MultiBingoData data;
    data.Add(lines[0].GridPositions);
    EXPECT_TRUE(data.Contains(lines[0].GridPositions));
    EXPECT_FALSE(data.Contains(lines[1].GridPositions));
    const std::vector<GridPosition> copy = lines[1].GridPositions;
    data.Add(lines[1].GridPositions);
    EXPECT_FALSE(data.Contains(copy));
    ++data.BingoCount;
    EXPECT_FALSE(data.IsMaxBingoCount());
    data.Add(lines[2].GridPositions);
    EXPECT_TRUE(data.IsMaxBingoCount());
    EXPECT_EQ(data.LinesCount(), 3u);
    data.Clear();
    EXPECT_EQ(data.BingoCount, 0);
    EXPECT_FALSE(data.Contains(lines[0].GridPositions));
}

}  // namespace
