/*
 * Checks the card model on its own, with no room or screen: the cards and ball sequences that are
 * dealt, the way from a number to its column and ball, the lookup of cells and the completion of
 * lines. The tests on random deals seed MathUtility first, so a failure can be repeated. The
 * lookup and line tests use Marked instead, whose numbers follow from their positions, and Line
 * turns a classic line's name into the positions to check.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/MathUtility.h"
#include "game/CardData.h"
#include "game/CardProviders.h"
#include "game/PowerUpData.h"

namespace {

// An unknown name gives an empty list, which never counts as complete, so a misspelt name would go
// unnoticed in a case that expects false.
std::vector<GridPosition> Line(const char* name) {
    for (const auto& line : BingoLine::GetClassicLines())
        if (line.Name == name) return line.GridPositions;
    return {};
}

// Called and daubed at these positions.
CardData Marked(std::initializer_list<GridPosition> positions, bool called = true, bool daubed = true) {
    CardData card;
    // Column 0 gets 1 to 5 and column 4 gets 61 to 65; column 1, row 2 holds 15 + 2 + 1 = 18.
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) card.Cells[c][r].number = static_cast<std::uint8_t>(15 * c + r + 1);
    // The centre is marked whatever the flags say, unless it is itself among the positions,
    // because the loop below runs later and would overwrite it. Positions are not range-checked
    // here.
    card.Cells[2][2] = CellData{0, true, true, nullptr, nullptr};
    for (auto p : positions) {
        card.Cells[p.x][p.y].numberWasCalled = called;
        card.Cells[p.x][p.y].clickedPosition = daubed;
    }
    return card;
}

TEST(CardData, AClassicCardHoldsTwentyFourNumbersOfItsColumnsAndTheFreeCentre) {
    MathUtility::SetSeed(3);
    for (int round = 0; round < 20; ++round) {
        CardDataPtr card = BasicCardProvider().GetCard();
        std::set<int> numbers;
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 5; ++r) {
                const CellData& cell = card->Cells[c][r];
                EXPECT_EQ(cell.powerup, nullptr);
                // The centre's 0 lies outside its column's range of 31 to 45, so it is left out
                // before the range checks and the set.
                if (c == 2 && r == 2) {
                    EXPECT_EQ(cell.number, 0);
                    EXPECT_TRUE(cell.numberWasCalled && cell.clickedPosition);
                    continue;
                }
                EXPECT_GE(cell.number, 15 * c + 1);
                EXPECT_LE(cell.number, 15 * c + 15);
                EXPECT_FALSE(cell.numberWasCalled || cell.clickedPosition);
                numbers.insert(cell.number);
            }
        // The set drops repeats, so 24 entries mean that no number was dealt twice.
        EXPECT_EQ(numbers.size(), 24u);

        CardDataPtr full = CardProviderWithoutCenter().GetCard();
        std::set<int> all;
        for (auto& column : full->Cells)
            for (auto& cell : column) {
                all.insert(cell.number);
                EXPECT_FALSE(cell.numberWasCalled || cell.clickedPosition);
            }
        EXPECT_EQ(all.size(), 25u);
        EXPECT_GE(full->Cells[2][2].number, 31);
        EXPECT_LE(full->Cells[2][2].number, 45);
    }
}

TEST(CardData, BallSequencesHoldEachNumberOnce) {
    MathUtility::SetSeed(4);
    auto balls = BasicBallsSequenceProvider().GetSequence();
    ASSERT_EQ(balls.size(), 75u);
    // Together with the length, lowest and highest value, this proves that the sequence is exactly
    // 1 to 75 in some order.
    EXPECT_EQ(std::set<int>(balls.begin(), balls.end()).size(), 75u);
    EXPECT_EQ(*std::min_element(balls.begin(), balls.end()), 1);
    EXPECT_EQ(*std::max_element(balls.begin(), balls.end()), 75);
    auto fifteen = BasicBallsSequenceProvider::ShuffleNumbers(15);
    EXPECT_EQ(std::set<int>(fifteen.begin(), fifteen.end()), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // The same seed deals the same sequence.
    MathUtility::SetSeed(4);
    EXPECT_EQ(BasicBallsSequenceProvider().GetSequence(), balls);
}

TEST(CardData, ColumnsAndBallsByNumber) {
    struct Case {
        int number, column;
        const char *name, *image;
    };
    // The cases sit on column edges: 15 is the last number of column 0, 16 the first of column 1.
    for (Case c : {Case{1, 0, "b", "ball_b"}, Case{7, 0, "b", "ball_b"}, Case{15, 0, "b", "ball_b"},
                   Case{16, 1, "i", "ball_i"}, Case{42, 2, "n", "ball_n"}, Case{46, 3, "g", "ball_g"},
                   Case{61, 4, "o", "ball_o"}, Case{75, 4, "o", "ball_o"}}) {
        EXPECT_EQ(CardData::GetColumnByNumber(static_cast<std::uint8_t>(c.number)), c.column) << c.number;
        BallData ball = BallData::GetBallData(static_cast<std::uint8_t>(c.number));
        EXPECT_EQ(ball.Name, c.name);
        EXPECT_EQ(ball.ImageName, c.image);
        EXPECT_EQ(ball.Number, std::to_string(c.number));
    }
    EXPECT_EQ(CardData::GetColumnByNumber(0), 0);
    // Running after the lookups above, this also shows that they left no number behind in the ball
    // table.
    for (const BallData& ball : BallData::allBalls()) EXPECT_TRUE(ball.Number.empty());
}

TEST(CardData, CellsAreFoundInTheirNumbersColumnOnly) {
    CardData card = Marked({});
    CellData* cell = nullptr;
    ASSERT_TRUE(card.TryGetCellByNumber(18, cell));
    EXPECT_EQ(cell, &card.Cells[1][2]);
    EXPECT_FALSE(card.TryGetCellByNumber(6, cell));
    // The pointer still held the cell of 18, so a failed lookup must clear it.
    EXPECT_EQ(cell, nullptr);
    // The free centre is never found, not even by 0.
    EXPECT_FALSE(card.TryGetCellByNumber(0, cell));
    // A number a bad card keeps in a foreign column is not found either.
    card.Cells[0][0].number = 20;
    // 20 belongs to column 1, where Marked already put it in row 4. The lookup may therefore
    // succeed, and only the cell it returns tells whether the foreign one was taken.
    EXPECT_FALSE(card.TryGetCellByNumber(20, cell) && cell == &card.Cells[0][0]);
}

TEST(CardData, TheClassicLinesInTheirOrder) {
    const auto& lines = BingoLine::GetClassicLines();
    EXPECT_EQ(&lines, &BingoLine::GetClassicLines());
    const std::vector<std::pair<std::string, std::vector<GridPosition>>> expected{
        {"Horizontal 1", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"Horizontal 2", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"Horizontal 3", {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"Horizontal 4", {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {"Horizontal 5", {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
        {"Vertical 1", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {"Vertical 2", {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {"Vertical 3", {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {"Vertical 4", {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"Vertical 5", {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}},
        {"Main diagonal", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"Corners", {{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 2}}},
        {"Anti-diagonal", {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
    };
    // A fatal check, because the loop indexes the expected list by the size of the real one.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Name, expected[i].first);
        EXPECT_EQ(lines[i].GridPositions, expected[i].second) << lines[i].Name;
    }
}

TEST(CardData, ALineNeedsEveryCellCalledAndDaubed) {
    struct Case {
        const char* what;
        CardData card;
        const char* line;
        bool complete;
    };
    const std::vector<Case> cases{
        {"through the centre, four cells", Marked({{0, 2}, {1, 2}, {3, 2}, {4, 2}}), "Horizontal 3", true},
        {"corners alone", Marked({{0, 0}, {4, 0}, {0, 4}, {4, 4}}), "Corners", true},
        {"three corners", Marked({{0, 0}, {4, 0}, {0, 4}}), "Corners", false},
        {"daubed, not called", Marked({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, false, true), "Horizontal 1", false},
        {"called, not daubed", Marked({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, true, false), "Horizontal 1", false},
        {"a full row", Marked({{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}), "Horizontal 5", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.card.CheckBingoCombination(Line(c.line)), c.complete) << c.what;
    // With no cell to fail the test, an empty line could pass as complete; it must be refused.
    EXPECT_FALSE(Marked({}).CheckBingoCombination({}));
    // A position off the card is refused, never read.
    const GridPosition off[] = {{5, 0}};
    EXPECT_FALSE(Marked({}).CheckBingoCombination(off));
}

}  // namespace
