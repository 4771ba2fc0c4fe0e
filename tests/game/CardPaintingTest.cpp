#include "CardsFixture.h"

namespace round_test {
namespace {

bool Near(const std::array<int, 4>& px, int r, int g, int b, int tolerance = 40) {
    return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[2] - b) <= tolerance;
}

// A classic round in progress paints its four cards: cream cells with dark numbers, magenta daubs
// with white numbers over them, the orange BINGO header and the free centre's star.
TEST_F(CardsTest, AClassicRoundInProgressPaintsItsCards) {
    OpenClassicRoom();
    UseFixedRound({1, 16, 31, 47, 62, 3});
    StartRound(4, 0);
    PlayAlong();
    RunBalls(5);
    Step(kFrame);
    auto painter = Paint("classic-round");
    ASSERT_TRUE(painter);
    BingoCardUIController& card = Card(0);
    // A daubed cell: the daub mark around its number.
    BingoCardCellUIController* daubed = card.GetCell(0, 0);
    ASSERT_TRUE(daubed->IsDaubed());
    const engine::Vector3 centre = daubed->gameObject().position();
    EXPECT_TRUE(Near(PixelAt(*painter, {centre.x - 18, centre.y, 0}), 214, 51, 108)) << "daub";
    // An undaubed cell: the cream cell around a dark number.
    const engine::Vector3 plain = card.GetCell(0, 4)->gameObject().position();
    EXPECT_TRUE(Near(PixelAt(*painter, {plain.x - 22, plain.y + 20, 0}), 253, 246, 227, 12)) << "cell";
    int dark = 0;
    for (int dx = -8; dx <= 8; ++dx)
        for (int dy = -8; dy <= 8; ++dy) {
            auto px = PixelAt(*painter, {plain.x + static_cast<float>(dx), plain.y + static_cast<float>(dy), 0});
            if (px[0] < 90 && px[1] < 90 && px[2] < 120) ++dark;
        }
    EXPECT_GT(dark, 10) << "the number 5 is drawn";
    // The free centre's star and the card's header.
    const engine::Vector3 star = card.GetCell(2, 2)->gameObject().position();
    EXPECT_TRUE(Near(PixelAt(*painter, {star.x, star.y + 4, 0}), 255, 182, 39, 50)) << "centre";
    const engine::Vector3 header = card.gameObject().position() + engine::Vector3{-90, 172, 0};
    EXPECT_TRUE(Near(PixelAt(*painter, header), 255, 122, 61, 50)) << "header";
    // All four cards are on the screen, side by side.
    for (int i = 0; i < 4; ++i) {
        const engine::Vector2 at = engine::UISystem::Get().WorldToScreen(Card(i).gameObject().position());
        EXPECT_GT(at.x, 0);
        EXPECT_LT(at.x, 1280);
        EXPECT_GT(at.y, 0);
        EXPECT_LT(at.y, 720);
    }
}

}  // namespace
}  // namespace round_test
