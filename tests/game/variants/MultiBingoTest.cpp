#include "ExoticFixture.h"
#include "game/variants/MultiBingo.h"

namespace round_test {
namespace {

class MultiBingoTest : public ExoticTest {
protected:
    MultiBingoGameController& OpenPharaohs() { return Open<MultiBingoGameController>("PharaohsTreasure"); }

    // Marks the numbers called on the card's data and taps their cells.
    void Tap(MultiBingoGameController& c, int card, std::initializer_list<std::pair<int, int>> cells) {
        MultiBingoCardView& view = *c.ActiveUserBingoCards.at(card).Get();
        for (auto [column, row] : cells) {
            MultiBingoCell* cell = view.GetCell(column, row);
            ASSERT_NE(cell, nullptr);
            cell->SetNumberWasCalled(true);
            cell->OnCellCardClicked();
        }
    }
};

// A daub completing a column and a row at once wins two bingos with two places; the drawing locks the
// card and "Bingo2" is the one trigger reached; the fourth bingo finishes the card and, with it the only
// card, the round; one daub can win the last two.
TEST_F(MultiBingoTest, EachCompletedLineIsABingoAndFourFinishTheCard) {
    MathUtility::SetSeed(3);
    auto& c = OpenPharaohs();
    Buy(1, 0);
    EXPECT_EQ(c.SelectedMode, PatternsMode::Exotic);
    MultiBingoCardView& card = *c.ActiveUserBingoCards.at(0).Get();
    // Column 0 rows 0..3 and row 4 columns 1..4 first: no line is complete yet.
    Tap(c, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}});
    EXPECT_EQ(card.BingoData().BingoCount, 0);
    EXPECT_TRUE(c.UserPlacesNumbers().empty());
    // [0,4] completes "Vertical 1" and "Horizontal 5" together (and no diagonal).
    Tap(c, 0, {{0, 4}});
    EXPECT_EQ(card.BingoData().BingoCount, 2);
    EXPECT_EQ(c.UserPlacesNumbers().size(), 2u);
    EXPECT_EQ(c.UserPlacesNumbers()[1], c.UserPlacesNumbers()[0] + 1);
    EXPECT_TRUE(card.IsLocked());
    EXPECT_FALSE(card.IsBingo());
    // A tap while the lines are drawn is dropped.
    MultiBingoCell* other = card.GetCell(1, 0);
    other->SetNumberWasCalled(true);
    other->OnCellCardClicked();
    EXPECT_FALSE(other->IsDaubed());
    Run(1.5);  // five cells, each waiting its delay of at least one frame
    EXPECT_FALSE(card.IsLocked());
    EXPECT_EQ(card.LastBingoCount(), 2);
    // A daubed cell is never undaubed.
    card.GetCell(0, 0)->OnCellCardClicked();
    EXPECT_TRUE(card.GetCell(0, 0)->IsDaubed());
    // [4,0] completes row 0 and the four corners at once: four bingos.
    Tap(c, 0, {{1, 0}, {2, 0}, {3, 0}});
    EXPECT_EQ(card.BingoData().BingoCount, 2);
    Tap(c, 0, {{4, 0}});
    EXPECT_EQ(card.BingoData().BingoCount, 4);
    EXPECT_TRUE(card.IsBingo());
    EXPECT_FALSE(c.InPlay);
    RunOut(c);
    EXPECT_TRUE(c.RoundRewardsGranted());
    EXPECT_EQ(c.UserPlacesNumbers().size(), 4u);
    Leave();
}

// A number not called is no bad call: the cell stays open and the card unlocked.
TEST_F(MultiBingoTest, AnUncalledNumberOnlyPlaysTheWrongDaub) {
    MathUtility::SetSeed(4);
    auto& c = OpenPharaohs();
    Buy(1, 0);
    MultiBingoCardView& card = *c.ActiveUserBingoCards.at(0).Get();
    MultiBingoCell* cell = card.GetCell(0, 0);
    cell->SetNumberWasCalled(false);
    cell->OnCellCardClicked();
    EXPECT_FALSE(cell->IsDaubed());
    EXPECT_FALSE(card.IsLocked());
    Leave();
}

TEST(MultiBingoTriggers, ByBingoCount) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "Bingo"}, {2, "Bingo2"}, {3, "Bingo3"}, {4, "Bingo4"}, {5, "Bingo4"}, {0, "Bingo4"}};
    for (const auto& [count, trigger] : cases) EXPECT_EQ(MultiBingoCardView::GetTrigger(count), trigger) << count;
}

// Seeded rounds to their end: alone and playing along, the player takes the budget; in a full room
// without a daub the bots take it and the round still ends.
TEST_F(MultiBingoTest, SeededRoundsEndWonAndLost) {
    for (bool play : {true, false}) {
        SCOPED_TRACE(play);
        MathUtility::SetSeed(21);
        auto& c = OpenPharaohs();
        Buy(2, play ? 0 : -1);
        engine::Subscription along;
        if (play) along = PlayAlongOn(c);
        RunOut(c);
        EXPECT_FALSE(c.InPlay);
        EXPECT_TRUE(c.RoundRewardsGranted());
        if (play) {
            EXPECT_FALSE(c.UserPlacesNumbers().empty());
        } else {
            EXPECT_TRUE(c.UserPlacesNumbers().empty());
        }
        // Bot bingos and the player's together never exceed the budget.
        EXPECT_LE(static_cast<int>(c.TopUsersList().size()), c.CountAllBingo());
        along.Reset();
        Leave();
    }
}

// Seeded rounds with extra time: every bingo, several of one card among them, takes the place after
// every bingo already taken.
TEST_F(MultiBingoTest, APlaceIsOneAfterEveryBingoAlreadyTakenWithExtraTimeOrWithout) {
    player->Purchases().InVIPClub = true;
    PlaceCheck::Totals totals;
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        MathUtility::SetSeed(seed);
        auto& c = OpenPharaohs();
        Buy(4);
        engine::Subscription along = PlayAlongOn(c);
        PlaceCheck check(c, totals);
        RunTakingExtraTime(c, totals);
        EXPECT_EQ(c.UserPlacesNumbers(), check.places);
        along.Reset();
        Leave();
    }
    EXPECT_GT(totals.extraTimes, 5);
    EXPECT_GT(totals.bingos, 20);
}

}  // namespace
}  // namespace round_test
