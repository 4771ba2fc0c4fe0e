#include "ExoticFixture.h"
#include "game/variants/WalkGame.h"

namespace round_test {
namespace {

// A seed whose two rounds lay loot beside the centre on the same track.
constexpr std::uint32_t kTwoRoundsSeed = 42;

class WalkGameTest : public ExoticTest {
protected:
    static void Tap(AICardView& card, int column, int row) {
        AICellView* cell = card.GetCell(column, row);
        ASSERT_NE(cell, nullptr);
        cell->SetNumberWasCalled(true);
        cell->OnCellCardClicked();
    }

    // The track a cell's number moves when its loot is a template's (the character collects it);
    // -1 for any other cell.
    static int LootTrack(AICardView& card, AICellView* cell) {
        auto* data = dynamic_cast<UpgradeData*>(card.ProgressData.get());
        auto* view = dynamic_cast<LootProgressView*>(card.progressView.Get());
        if (!data || !view || !cell || !cell->CellData()) return -1;
        const auto found = data->ProgressIndexByNumber().find(cell->CellData()->number);
        if (found == data->ProgressIndexByNumber().end() || !view->GetLootCell(found->second, 1)) return -1;
        return found->second;
    }

    // The first of the cells whose loot the character collects, on a track the filter takes.
    template <class Filter>
    static AICellView* WithLoot(AICardView& card, const std::vector<std::pair<int, int>>& places, Filter take) {
        for (auto [x, y] : places) {
            AICellView* cell = card.GetCell(x, y);
            const int track = LootTrack(card, cell);
            if (track >= 0 && take(track)) return cell;
        }
        return nullptr;
    }

    // The loot lying on a cell: the last thing in its filled group after its own mark.
    static AILootCell* LootOn(AICellView* cell) {
        engine::GameObject* group = cell ? cell->FilledGroup() : nullptr;
        if (!group || group->childCount() < 2) return nullptr;
        return group->GetChild(group->childCount() - 1)->GetComponent<AILootCell>();
    }

    // Closes what the ended round opens until the next round's setup shows.
    void ToNextSetup() {
        for (int i = 0; i < 10000 && !LetsPlay(); ++i) {
            if (auto* rewards = popups->FindPopup<RoundRewardsPopupController>()) rewards->Collect();
            if (auto* bonus = popups->FindPopup<SpecialBonusPopupController>()) popups->HidePopup(bonus, false);
            CollectLevelUp();
            Step(kFrame);
        }
    }

    static inline const std::vector<std::pair<int, int>> kNeighbours = {{2, 1}, {1, 2}, {3, 2}, {2, 3}};
    static inline const std::vector<std::pair<int, int>> kCorners = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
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

// Loot objects last from round to round: what the character left lying when a round ended is gone
// from the next round's card, and an object serving a new daub lies on its cell as a new one would
// (not collected, drawn at its own depth) until the character collects it into the new round's socket.
TEST_F(WalkGameTest, LootLeftLyingIsGoneNextRoundAndItsObjectsServeAgain) {
    MathUtility::SetSeed(kTwoRoundsSeed);
    auto& c = OpenFromTemplate<AIGameController>("DwarfsKingdom");
    Buy(1, 0);
    AICardView& card = *c.ActiveUserBingoCards.at(0).Get();
    auto* view = dynamic_cast<LootProgressView*>(card.progressView.Get());
    ASSERT_NE(view, nullptr);
    AICellView* near = WithLoot(card, kNeighbours, [](int) { return true; });
    ASSERT_NE(near, nullptr) << "seed without loot beside the centre";
    const int track = LootTrack(card, near);
    AICellView* far = WithLoot(card, kCorners, [track](int its) { return its != track; });
    ASSERT_NE(far, nullptr) << "seed without loot of another track in a corner";
    Tap(card, near->X, near->Y);
    engine::Ref<AILootCell> collected(LootOn(near));
    ASSERT_TRUE(collected);
    const int depth = collected->sprite->depth();
    Run(3.0);
    EXPECT_EQ(view->socketViews[static_cast<std::size_t>(track)]->Progress, 1);
    EXPECT_FALSE(collected->gameObject().activeInHierarchy()) << "arrived and put away";
    Tap(card, far->X, far->Y);
    engine::Ref<AILootCell> lying(LootOn(far));
    ASSERT_TRUE(lying);
    Run(1.0);
    EXPECT_EQ(card.Character()->LootsOnCard(), 1u);
    EXPECT_TRUE(lying->gameObject().activeInHierarchy());
    const std::size_t made = view->MadeLootsCount();

    RunOut(c);
    ToNextSetup();
    Buy(1, 0);
    ASSERT_EQ(c.ActiveUserBingoCards.at(0).Get(), &card);
    ASSERT_NE(card.Character(), nullptr);
    EXPECT_EQ(card.Character()->LootsOnCard(), 0u);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) EXPECT_EQ(LootOn(card.GetCell(x, y)), nullptr) << x << y;
    ASSERT_TRUE(lying.IsAlive() && collected.IsAlive());
    EXPECT_FALSE(lying->gameObject().activeInHierarchy()) << "put away with the last round";
    for (auto& socket : view->socketViews) EXPECT_EQ(socket->Progress, 0);

    AICellView* next = WithLoot(card, kNeighbours, [track](int its) { return its == track; });
    ASSERT_NE(next, nullptr) << "seed without the same track beside the centre in the second round";
    Tap(card, next->X, next->Y);
    AILootCell* again = LootOn(next);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, collected.Get()) << "the object that flew to this socket serves it again";
    EXPECT_EQ(view->MadeLootsCount(), made);
    EXPECT_TRUE(again->gameObject().activeInHierarchy());
    EXPECT_TRUE(again->ObjectToMove()->activeSelf());
    EXPECT_FALSE(again->Collected());
    EXPECT_EQ(again->sprite->depth(), depth) << "drawn on its cell, not above the card as it flew";
    Run(3.0);
    EXPECT_EQ(card.Character()->LootsOnCard(), 0u);
    EXPECT_EQ(view->socketViews[static_cast<std::size_t>(track)]->Progress, 1);
    Leave();
}

}  // namespace
}  // namespace round_test
