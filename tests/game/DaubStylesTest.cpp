#include "CardsFixture.h"

#include "game/DaubersStyleManager.h"
#include "round_ui/GameUI.h"

namespace round_test {
namespace {

struct Look {
    std::string atlas, daub, centre;
    friend bool operator==(const Look&, const Look&) = default;
};
std::ostream& operator<<(std::ostream& out, const Look& look) {
    return out << look.atlas << " " << look.daub << " " << look.centre;
}

// The look of a cell: the daub mark's atlas and sprite, the free-centre mark's sprite.
Look LookOf(BingoCardCellUIController& cell) {
    Look look;
    if (auto* daub = cell.daubSprite.Get()) {
        look.atlas = daub->atlas() ? daub->atlas()->path : "";
        look.daub = daub->spriteName();
    }
    if (auto* group = cell.filledGroup.Get())
        if (auto* mark = group->GetComponentInChildren<engine::UISprite>(true)) look.centre = mark->spriteName();
    return look;
}

class DaubStylesTest : public CardsTest {
protected:
    void Open() {
        OpenClassicRoom();
        UseFixedRound({});
    }
    void NextRound(int cards = 2) {
        if (controller->InPlay) controller->FinishRound(false);
        if (played) RunToRewards();
        played = true;
        for (int i = 0; i < 100 && !LetsPlay(); ++i) {
            for (auto* popup : popups->Popups()) popups->HidePopup(popup, false);
            Step(kFrame);
        }
        StartRound(cards, 0);
    }
    Look Cell(int card, int column, int row) { return LookOf(*Card(card).GetCell(column, row)); }
    void Choose(int number, int color) { player->PersonalData().SetDauber(Dauber{number, color}); }

    const Look builtIn{"Atlases/Cards", "daub", "center"};
    bool played = false;
};

// With the built-in dauber nothing is applied: the cells keep their template's look.
TEST_F(DaubStylesTest, TheBuiltInDauberKeepsTheTemplatesLook) {
    Open();
    NextRound();
    EXPECT_EQ(Cell(0, 0, 0), builtIn);
    EXPECT_EQ(Cell(1, 4, 4), builtIn);
    DaubersStyleManager* styles = controller->RoundScreen()->daubersStyleManager.Get();
    ASSERT_NE(styles, nullptr);
    ASSERT_TRUE(styles->DefaultStyle());
    EXPECT_EQ(styles->DefaultStyle()->daubSpriteName, "daub");
    EXPECT_EQ(styles->DefaultStyle()->centerSpriteName, "center");
}

// A dauber chosen between rounds waits for the next round start; one chosen during a round is worn
// at once, and going back to the built-in one brings the captured default back.
TEST_F(DaubStylesTest, TheChosenDauberIsWornAtTheRoundStartOrAtOnceDuringARound) {
    Open();
    Choose(2, 3);
    NextRound();
    const Look two{"Atlases/Daubers", "daub-2-3", "3"};
    EXPECT_EQ(Cell(0, 0, 0), two);
    EXPECT_EQ(Cell(1, 3, 1), two);
    Choose(5, 1);
    EXPECT_EQ(Cell(0, 0, 0), (Look{"Atlases/Daubers", "daub-5-1", "1"}));
    Choose(0, 0);
    EXPECT_EQ(Cell(0, 0, 0), builtIn);
    EXPECT_EQ(Cell(1, 2, 2), builtIn);
    // Between rounds: the cards stay as they are until the next round builds them.
    controller->FinishRound(false);
    Choose(1, 4);
    EXPECT_EQ(Cell(0, 0, 0), builtIn);
    NextRound();
    EXPECT_EQ(Cell(0, 0, 0), (Look{"Atlases/Daubers", "daub-1-4", "4"}));
    // The centre mark drawn is the dauber's own.
    auto* mark = Card(0).GetCell(2, 2)->filledGroup->GetComponentInChildren<engine::UISprite>(true);
    EXPECT_EQ(mark->atlas()->path, "Atlases/Daubers");
    EXPECT_NE(mark->GetAtlasSprite(), nullptr);
}

// Other personal data changing during a round (a new name) applies nothing.
TEST_F(DaubStylesTest, OtherPersonalChangesApplyNothing) {
    Open();
    Choose(3, 2);
    NextRound();
    BingoCardCellUIController& cell = *Card(0).GetCell(1, 1);
    cell.daubSprite->SetSpriteName("painted by hand");
    player->PersonalData().SetName("Somebody else", false);
    EXPECT_EQ(cell.daubSprite->spriteName(), "painted by hand");
    Choose(3, 2);
    EXPECT_EQ(cell.daubSprite->spriteName(), "painted by hand");
}

}  // namespace
}  // namespace round_test
