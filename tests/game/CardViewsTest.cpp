#include "CardsFixture.h"

#include "engine/ui/UIButton.h"

namespace round_test {
namespace {

std::string LabelText(engine::UILabel* label) {
    return label ? label->text() : "<none>";
}
bool Shown(engine::GameObject* object) {
    return object && object->activeInHierarchy();
}
bool Shown(engine::Component* component) {
    return component && component->gameObject().activeInHierarchy();
}

// The template's grid holds the 25 cells named by column then row, laid out column by column, the
// numbers on their labels and the free centre marked.
TEST_F(CardsTest, CellsAreBuiltFromTheTemplateInColumns) {
    OpenClassicRoom();
    UseFixedRound({});
    StartRound(1);
    BingoCardUIController& card = Card(0);
    engine::GameObject* grid = card.cellsGrid.Get();
    ASSERT_NE(grid, nullptr);
    int cells = 0;
    for (std::size_t i = 0; i < grid->childCount(); ++i)
        if (grid->GetChild(i)->activeSelf()) ++cells;
    EXPECT_EQ(cells, 25);
    BingoCardCellUIController* first = card.GetCell(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "00");
    EXPECT_EQ(card.GetCell(0, 4)->gameObject().name(), "04");
    EXPECT_EQ(card.GetCell(2, 3)->gameObject().name(), "23");
    // Column 0 on the left, row 0 at the top.
    EXPECT_LT(first->gameObject().position().x, card.GetCell(1, 0)->gameObject().position().x);
    EXPECT_GT(first->gameObject().position().y, card.GetCell(0, 1)->gameObject().position().y);
    EXPECT_EQ(LabelText(card.GetCell(0, 1)->defaultNumberLabel.Get()), "2");
    EXPECT_EQ(LabelText(card.GetCell(4, 4)->daubNumberLabel.Get()), "65");
    EXPECT_FALSE(Shown(card.GetCell(0, 1)->daubNumberLabel.Get()));
    BingoCardCellUIController* centre = card.GetCell(2, 2);
    EXPECT_EQ(LabelText(centre->defaultNumberLabel.Get()), "");
    EXPECT_TRUE(Shown(centre->filledGroup.Get()));
    EXPECT_TRUE(centre->IsDaubed());
    EXPECT_FALSE(Shown(first->daubSprite.Get()));
    // The BINGO button carries the localised title.
    EXPECT_EQ(LabelText(card.bingoButton->gameObject().GetComponentInChildren<engine::UILabel>()), "BINGO!");
}

// A mouse tap on a cell daubs that cell and no other; with auto-daub off a called number is daubed
// by the tap and reported as marked, and a good daub cannot be taken back; an uncalled one is daubed
// too, reported as a wrong mark, and a second tap undaubs it.
TEST_F(CardsTest, AMouseTapDaubsTheCellUnderIt) {
    OpenClassicRoom();
    UseFixedRound({1, 16, 31});
    StartRound(1, 0);
    RunBalls(1);
    ASSERT_EQ(controller->NumbersNotYetCalled().front(), 16);
    std::vector<std::pair<int, int>> marked, wrong, unmarked;
    auto m = controller->CalledNumberWasMarked.Add([&](std::uint8_t c, std::uint8_t n) { marked.push_back({c, n}); });
    auto w = controller->NotCalledNumberWasMarked.Add([&](std::uint8_t c, std::uint8_t n) { wrong.push_back({c, n}); });
    auto u = controller->NumberWasUnmarked.Add([&](std::uint8_t c, std::uint8_t n) { unmarked.push_back({c, n}); });

    BingoCardCellUIController* one = CellOf(0, 1);
    TapOn(one->gameObject());
    EXPECT_TRUE(one->IsDaubed());
    EXPECT_TRUE(Shown(one->daubSprite.Get()));
    EXPECT_TRUE(Shown(one->daubNumberLabel.Get()));
    EXPECT_FALSE(Shown(one->defaultNumberLabel.Get()));
    EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{0, 1}}));
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 5; ++row) {
            if ((column == 0 && row == 0) || (column == 2 && row == 2)) continue;
            EXPECT_FALSE(Card(0).GetCell(column, row)->IsDaubed()) << column << row;
        }
    TapOn(one->gameObject());
    EXPECT_TRUE(one->IsDaubed());
    EXPECT_TRUE(unmarked.empty());

    BingoCardCellUIController* uncalled = CellOf(0, 3);
    TapOn(uncalled->gameObject());
    EXPECT_TRUE(uncalled->IsDaubed());
    EXPECT_EQ(wrong, (std::vector<std::pair<int, int>>{{0, 3}}));
    TapOn(uncalled->gameObject());
    EXPECT_FALSE(uncalled->IsDaubed());
    EXPECT_EQ(unmarked, (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(marked.size(), 1u);
}

// A locked card (its bingo, or a bad call) passes no tap on.
TEST_F(CardsTest, ALockedCardPassesNoTapOn) {
    OpenClassicRoom();
    UseFixedRound({1});
    StartRound(2, 0);
    RunBalls(1);
    int clicked = 0;
    auto a = Card(0).CellClicked.Add([&](auto&, auto&) { ++clicked; });
    auto b = Card(1).CellClicked.Add([&](auto&, auto&) { ++clicked; });
    Card(0).SwitchToBingoState();
    Card(1).SwitchToBadCallState(GameController::BAD_CALL_LOCK_TIME);
    TapOn(CellOf(0, 1)->gameObject());
    CellOf(1, 2)->OnCellCardClicked();
    EXPECT_EQ(clicked, 0);
    EXPECT_FALSE(CellOf(0, 1)->IsDaubed());
    EXPECT_FALSE(CellOf(1, 2)->IsDaubed());
}

// A number is looked up in its own column only; one not on the card is not found.
TEST_F(CardsTest, CellsAreFoundByNumberInTheirColumn) {
    OpenClassicRoom();
    UseFixedRound({});
    StartRound(1, 0);
    BingoCardCellUIController* cell = nullptr;
    ASSERT_TRUE(Card(0).TryGetCellByNumber(3, cell));
    EXPECT_EQ(cell, Card(0).GetCell(0, 2));
    // 7 would be in column 0, where this card has only 1 to 5.
    EXPECT_FALSE(Card(0).TryGetCellByNumber(7, cell));
    EXPECT_EQ(cell, nullptr);
    EXPECT_FALSE(Card(0).TryGetCellByNumber(0, cell));
    // Out of the card's column table, the cell of a number placed in the wrong column is not found.
    Card(0).GetCell(1, 0)->CellData()->number = 7;
    EXPECT_FALSE(Card(0).TryGetCellByNumber(7, cell));
}

// A bad call locks the card for 15 s with a countdown (15, 15, 14 ... 1) and crosses over the cells
// daubed before their call; then the card plays again and says so. A card without the overlay is
// unlocked after the same time, not at the end of the round.
TEST_F(CardsTest, ABadCallLocksTheCardForItsTimeWithOrWithoutTheOverlay) {
    for (bool overlay : {true, false}) {
        SCOPED_TRACE(overlay);
        OpenClassicRoom();
        UseFixedRound({1, 16});
        StartRound(1, 0);
        RunBalls(1);
        BingoCardUIController& card = Card(0);
        if (!overlay) {
            card.disabledCardOverlay->SetActive(false);
            card.disabledCardOverlay = nullptr;
        }
        Daub(0, 1);
        Daub(0, 2);
        Daub(0, 3);
        std::vector<int> unblocked;
        auto u = controller->CardUnblocked.Add([&](std::uint8_t index) { unblocked.push_back(index); });
        card.OnBingoClick();
        EXPECT_TRUE(card.IsBadCall());
        EXPECT_TRUE(card.IsLocked());
        EXPECT_EQ(Shown(card.disabledCardOverlay.Get()), overlay);
        std::vector<std::string> shown;
        double lockedFor = 0;
        int crosses = -1;
        while (card.IsLocked() && lockedFor < 60) {
            const std::string text = card.unlockTimerLabel->text();
            if (card.IsLocked() && !text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
            if (crosses < 0 && card.BadMarksCount() > 0)
                crosses = static_cast<int>(card.wrongMarksContainer->childCount());
            Step(kFrame);
            lockedFor += kFrame;
        }
        EXPECT_FALSE(card.IsLocked());
        EXPECT_GE(lockedFor, 15.0);
        EXPECT_LE(lockedFor, 17.0);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front(), "00:15");
        EXPECT_EQ(shown[1], "00:14");
        EXPECT_EQ(shown.back(), "00:01");
        EXPECT_EQ(shown.size(), 15u);
        // Two wrong marks (2 and 3 were never called); 1 was called before its daub.
        EXPECT_EQ(crosses, 2);
        Step(kFrame);
        EXPECT_EQ(card.wrongMarksContainer->childCount(), 0u);
        EXPECT_EQ(card.BadMarksCount(), 0);
        EXPECT_TRUE(Shown(card.bingoButton.Get()));
        EXPECT_FALSE(Shown(card.disabledCardOverlay.Get()));
        EXPECT_EQ(unblocked, std::vector<int>{0});
        EXPECT_TRUE(controller->InPlay);
        engine::Destroy(&controller->gameObject());
        Step(kFrame);
        for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
        Step(kFrame);
    }
}

}  // namespace
}  // namespace round_test
