/*
 * Opens the combinations popup on the classic bingo lines in the launched game and checks the mini
 * cards it draws. Both tests read the popup's grid two levels deep, first the rows and then the
 * cells in each row, into one flat list in reading order. That list has the same order as the
 * lines, so one index pairs a cell with its line. The first test checks which balls are lit, the
 * second where the balls stand on the screen, and the second can also save a picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StartUpFixture.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UISprite.h"
#include "engine/ui/UISystem.h"
#include "engine/window/Window.h"
#include "game/CardData.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/PatternView.h"

namespace {

// The winning-lines popup of the running game, from its built-in templates.
class WinningLinesPopupTest : public StartUpTest {
protected:
    // Launches the game, closes whatever popup is open and lets a frame pass, so that each test
    // begins with only its own popup. EXPECT is used because the ASSERT macros return from the
    // function, which a constructor does not allow.
    WinningLinesPopupTest() {
        EXPECT_TRUE(LaunchPastTheStartScene());
        PopupsManager::Instance()->HideAllPopups(false);
        Frame();
    }
};

TEST_F(WinningLinesPopupTest, TheClassicLinesEachGetAMiniCardWithTheirCellsLit) {
    const std::vector<BingoLine>& lines = BingoLine::GetClassicLines();
    CombinationsPopupController* popup = PopupsManager::Instance()->ShowCombinationsPopup(lines);
    ASSERT_NE(popup, nullptr);
    auto* view = popup->GetComponent<CombinationsPopupView>();
    ASSERT_TRUE(view && view->gridWithRows);
    Frame();
    engine::GameObject& rows = view->gridWithRows->gameObject();
    std::vector<CombinationCell*> cells;
    std::vector<std::string> names;
    for (std::size_t r = 0; r < rows.childCount(); ++r)
        for (std::size_t c = 0; c < rows.GetChild(r)->childCount(); ++c) {
            engine::GameObject* cell = rows.GetChild(r)->GetChild(c);
            names.push_back(cell->name());
            cells.push_back(cell->GetComponent<CombinationCell>());
        }
    // A cell's name is its row digit followed by its column digit. Five, five and three cells make
    // 13, so the size check below also expects 13 classic lines.
    EXPECT_EQ(names, (std::vector<std::string>{"00", "01", "02", "03", "04", "10", "11", "12", "13", "14", "20",
                                               "21", "22"}));
    // Must stop the test on a mismatch, because the loop below indexes the lines by the cell's
    // position.
    ASSERT_EQ(cells.size(), lines.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        ASSERT_NE(cells[i], nullptr) << i;
        int lit = 0;
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) {
                engine::UISprite* sprite = cells[i]->BallSprite(x, y);
                ASSERT_NE(sprite, nullptr) << i;
                bool inLine = false;
                for (const GridPosition& p : lines[i].GridPositions) inLine = inLine || (p.x == x && p.y == y);
                EXPECT_EQ(sprite->gameObject().activeSelf(), inLine) << lines[i].Name << " " << x << y;
                lit += sprite->gameObject().activeSelf() ? 1 : 0;
            }
        // The squares already match one by one; the count adds that a line holds no position twice
        // and none outside 0 to 4, since either would leave fewer lit balls than positions.
        EXPECT_EQ(lit, static_cast<int>(lines[i].GridPositions.size())) << lines[i].Name;
    }
}

// A line's x is the card's column and its y the row: "Horizontal" lines run across the mini card,
// "Vertical" ones down it, as on the player's own card.
TEST_F(WinningLinesPopupTest, TheMiniCardsDrawColumnsAcrossAndRowsDown) {
    const std::vector<BingoLine>& lines = BingoLine::GetClassicLines();
    CombinationsPopupController* popup = PopupsManager::Instance()->ShowCombinationsPopup(lines);
    ASSERT_NE(popup, nullptr);
    auto* view = popup->GetComponent<CombinationsPopupView>();
    ASSERT_TRUE(view && view->gridWithRows);
    Frame();
    std::vector<CombinationCell*> cells;
    engine::GameObject& rows = view->gridWithRows->gameObject();
    for (std::size_t r = 0; r < rows.childCount(); ++r)
        for (std::size_t c = 0; c < rows.GetChild(r)->childCount(); ++c)
            cells.push_back(rows.GetChild(r)->GetChild(c)->GetComponent<CombinationCell>());
    ASSERT_EQ(cells.size(), lines.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        ASSERT_NE(cells[i], nullptr) << i;
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) {
                engine::UISprite* sprite = cells[i]->BallSprite(x, y);
                ASSERT_NE(sprite, nullptr);
                const engine::Vector3 at = sprite->gameObject().position();
                // The first column has no left neighbour. For the others, the neighbour was found
                // non-null in an earlier turn of the loops, so it is used without another check.
                if (x > 0) {
                    const engine::Vector3 left = cells[i]->BallSprite(x - 1, y)->gameObject().position();
                    EXPECT_GT(at.x, left.x) << lines[i].Name << " " << x << y;
                    EXPECT_FLOAT_EQ(at.y, left.y) << lines[i].Name << " " << x << y;
                }
                if (y > 0) {
                    const engine::Vector3 above = cells[i]->BallSprite(x, y - 1)->gameObject().position();
                    // World y grows upwards, so a row further down the card has the smaller y.
                    EXPECT_LT(at.y, above.y) << lines[i].Name << " " << x << y;
                    EXPECT_FLOAT_EQ(at.x, above.x) << lines[i].Name << " " << x << y;
                }
            }
    }
    // "Horizontal 1" lights the top row: five balls side by side.
    float firstY = 0;
    for (int x = 0; x < 5; ++x) {
        engine::UISprite* sprite = cells[0]->BallSprite(x, 0);
        ASSERT_TRUE(sprite && sprite->gameObject().activeSelf()) << x;
        // The first ball sets the height that the other four must share.
        if (x == 0) firstY = sprite->gameObject().position().y;
        EXPECT_FLOAT_EQ(sprite->gameObject().position().y, firstY) << x;
    }
    // Without an offscreen painter the drawing is skipped and the test still passes. With one, the
    // popup is painted every time, but a PNG is written only when BINGO_SCREENSHOTS names a
    // folder.
    if (auto painter = engine::Painter::CreateOffscreen(1280, 720)) {
        painter->Paint(engine::UISystem::Get().BuildDrawList());
        const char* keep = std::getenv("BINGO_SCREENSHOTS");
        if (keep && *keep) {
            EXPECT_TRUE(painter->SavePng((std::filesystem::path(keep) / "winning-lines.png").string()));
        }
    }
}

}  // namespace
