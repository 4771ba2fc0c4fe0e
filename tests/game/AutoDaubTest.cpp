#include "CardsFixture.h"

#include "backend/TimeManager.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "game/AutoDauberForClassicGames.h"
#include "game/AutoDaubersManager.h"
#include "player/PurchasesStatistic.h"
#include "round_ui/GameUI.h"

namespace round_test {
namespace {

using Mode = AutoDauber::Mode;

class AutoDaubTest : public CardsTest {
protected:
    void Open(std::vector<std::uint8_t> balls) {
        OpenClassicRoom();
        UseFixedRound(std::move(balls));
    }
    AutoDaubersManager& Aids() { return *controller->RoundScreen()->autoDaubersManager.Get(); }
    AutoDauberForClassicGames& Dauber() { return dynamic_cast<AutoDauberForClassicGames&>(*Aids().Dauber()); }
    DaubHintTween* Hints() { return Dauber().HintAnimator().Tween(); }
    void BuyAutoDaub(int seconds) { player->Purchases().AddAutoDaubs(seconds, TimeManager::UnixTime(), "test", false, false); }
    void BuyHints(int seconds) { player->Purchases().AddDaubHints(seconds, TimeManager::UnixTime(), "test", false, false); }
};

// Auto-daub daubs every called number on the unlocked cards as a tap would, skips a card in its
// bad-call lock, and claims a completed line without a tap on BINGO.
TEST_F(AutoDaubTest, AutoDaubDaubsForThePlayerAndClaimsTheBingo) {
    Open({1, 2, 3, 4, 5});
    BuyAutoDaub(3600);
    EXPECT_EQ(Aids().CurrentMode(), Mode::AutoDaub);
    StartRound(2, 0);
    std::vector<std::pair<int, int>> bingos;
    auto sub = controller->CardBingo.Add([&](std::uint8_t card, int place) { bingos.push_back({card, place}); });
    Card(1).SwitchToBadCallState(60);
    RunBalls(4);
    Step(kFrame);
    for (std::uint8_t n = 1; n <= 4; ++n) {
        EXPECT_TRUE(CellOf(0, n)->IsDaubed()) << int(n);
        EXPECT_FALSE(CellOf(1, n)->IsDaubed()) << int(n);
    }
    EXPECT_TRUE(bingos.empty());
    BingoCardUIController& first = Card(0);
    RunBalls(5);
    Step(kFrame);
    EXPECT_TRUE(first.IsBingo());
    ASSERT_EQ(bingos.size(), 1u);
    EXPECT_EQ(bingos[0].first, 0);
}

// Hints pulse a copy over the number of every called cell on a card (also one in its bad-call lock),
// drop it when the cell is daubed, pulse the BINGO button of a ready card, and stop at the round end.
TEST_F(AutoDaubTest, HintsPulseCalledNumbersUntilTheyAreDaubed) {
    Open({1, 2, 3, 4, 5});
    BuyHints(3600);
    EXPECT_EQ(Aids().CurrentMode(), Mode::DaubHint);
    StartRound(2, 0);
    Card(1).SwitchToBadCallState(60);
    RunBalls(1);
    Step(kFrame);
    ASSERT_NE(Hints(), nullptr);
    EXPECT_EQ(Hints()->LabelsCount(), 2u);
    engine::UILabel* number = CellOf(0, 1)->GetNotDaubedLabel();
    engine::UILabel* overlay = Hints()->OverlayOf(number);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->text(), "1");
    EXPECT_EQ(overlay->effectStyle, engine::UILabel::Effect::Outline);
    // A thin edge, so the cell's small digits keep their shapes.
    EXPECT_LE(overlay->effectDistance.x, 2.0f);
    EXPECT_LE(overlay->effectDistance.y, 2.0f);
    EXPECT_GT(overlay->depth(), number->depth());
    TapOn(CellOf(0, 1)->gameObject());
    EXPECT_TRUE(CellOf(0, 1)->IsDaubed());
    EXPECT_EQ(Hints()->OverlayOf(number), nullptr);
    EXPECT_EQ(Hints()->LabelsCount(), 1u);
    for (std::uint8_t n = 2; n <= 5; ++n) {
        RunBalls(n);
        Step(kFrame);
        TapOn(CellOf(0, n)->gameObject());
    }
    EXPECT_EQ(Hints()->ButtonsCount(), 1u);
    controller->FinishRound(false);
    Step(kFrame);
    EXPECT_FALSE(Dauber().HintAnimator().Started());
    EXPECT_EQ(Hints()->LabelsCount(), 0u);
}

// An aid that runs out during a round lasts to the round's end; then the hints (when still paid) or
// play by hand follow. Buying auto-daub in hint mode switches at once.
TEST_F(AutoDaubTest, TheModeFollowsPurchasesAndKeepsWhileARoundIsInPlay) {
    Open({});
    StartRound(1, 0);
    EXPECT_EQ(Aids().CurrentMode(), Mode::Manually);
    BuyHints(60);
    EXPECT_EQ(Aids().CurrentMode(), Mode::DaubHint);
    BuyAutoDaub(10);
    EXPECT_EQ(Aids().CurrentMode(), Mode::AutoDaub);
    Run(11);
    Aids().SetCurrentMode();
    EXPECT_EQ(Aids().CurrentMode(), Mode::AutoDaub) << "kept while the round is in play";
    controller->FinishRound(false);
    Step(kFrame);
    EXPECT_EQ(Aids().CurrentMode(), Mode::DaubHint);
    Run(60);
    Aids().SetCurrentMode();
    EXPECT_EQ(Aids().CurrentMode(), Mode::Manually);
}

// After the tutorial forces play by hand, purchases change nothing for the rest of the scene.
TEST_F(AutoDaubTest, ForcedManualModeIgnoresLaterPurchases) {
    Open({1});
    controller->DisableAutoDaub();
    BuyAutoDaub(3600);
    BuyHints(3600);
    EXPECT_EQ(Aids().CurrentMode(), Mode::Manually);
    StartRound(1, 0);
    RunBalls(1);
    Step(kFrame);
    EXPECT_FALSE(CellOf(0, 1)->IsDaubed());
}

}  // namespace
}  // namespace round_test
