#include "ExoticFixture.h"
#include "game/variants/WalkGame.h"

namespace round_test {
namespace {

class WalkGameTest : public ExoticTest {
protected:
    static void Tap(AICardView& card, int column, int row) {
        AICellView* cell = card.GetCell(column, row);
        ASSERT_NE(cell, nullptr);
        cell->SetNumberWasCalled(true);
        cell->OnCellCardClicked();
    }
};

// Alone and playing along the character collects the loot and the card wins; in a full room without
// a daub the bots win and the round still ends.
TEST_F(WalkGameTest, SeededRoundsEndWonAndLost) {
    for (bool play : {true, false}) {
        SCOPED_TRACE(play);
        MathUtility::SetSeed(41);
        auto& c = Open<AIGameController>("DwarfsKingdom");
        Buy(2, play ? 0 : -1);
        engine::Subscription along;
        if (play) along = PlayAlongOn(c);
        RunOut(c);
        EXPECT_FALSE(c.InPlay);
        EXPECT_TRUE(c.RoundRewardsGranted());
        EXPECT_EQ(c.UserPlacesNumbers().empty(), !play);
        along.Reset();
        Leave();
    }
}

// The character starts on the centre, steps onto a daubed neighbour, stays put for a daub it cannot
// reach, and only collected loot counts toward the win.
TEST_F(WalkGameTest, TheCharacterWalksOverDaubedCellsAndCollectsLoot) {
    MathUtility::SetSeed(42);
    auto& c = Open<AIGameController>("DwarfsKingdom");
    Buy(1, 0);
    AICardView& card = *c.ActiveUserBingoCards.at(0).Get();
    AI* ai = card.Character();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->CurrentCell(), card.GetCell(2, 2));
    EXPECT_EQ(ai->CurrentState(), AI::State::Idle);
    auto* data = dynamic_cast<UpgradeData*>(card.ProgressData.get());
    ASSERT_NE(data, nullptr);
    // A far corner holding a track's number: its loot lies there, out of reach.
    AICellView* far = nullptr;
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {4, 0}, {0, 4}, {4, 4}})
        if (data->ProgressIndexByNumber().count(card.GetCell(x, y)->CellData()->number)) far = card.GetCell(x, y);
    ASSERT_NE(far, nullptr) << "seed without a bound corner";
    far->SetNumberWasCalled(true);
    far->OnCellCardClicked();
    Run(1.0);
    EXPECT_EQ(ai->CurrentCell(), card.GetCell(2, 2));
    EXPECT_EQ(ai->LootsOnCard(), 1u);
    auto* view = card.progressView.Get();
    ASSERT_NE(view, nullptr);
    const std::uint8_t track = data->ProgressIndexByNumber().at(far->CellData()->number);
    EXPECT_EQ(data->Progress()[track], 1);
    EXPECT_EQ(view->socketViews[track]->Progress, 0) << "counted before it was collected";
    // A neighbour of the centre: one step.
    Tap(card, 2, 1);
    Run(1.0);
    EXPECT_EQ(ai->CurrentCell(), card.GetCell(2, 1));
    // Daub a path to the far corner: the character walks there and collects the loot.
    const int fx = far->X, fy = far->Y;
    const int step = fx < 2 ? -1 : 1;
    for (int x = 2 + step; x != fx + step; x += step) Tap(card, x, 1);
    for (int y = 1; y != fy; y += (fy < 1 ? -1 : 1)) Tap(card, fx, y + (fy < 1 ? -1 : 1));
    Run(3.0);
    EXPECT_EQ(ai->LootsOnCard(), 0u);
    EXPECT_GE(view->socketViews[track]->Progress, 1);
    Leave();
}

}  // namespace
}  // namespace round_test
