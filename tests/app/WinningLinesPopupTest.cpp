#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StartUpFixture.h"
#include "engine/ui/UIGrid.h"
#include "engine/ui/UISprite.h"
#include "game/CardData.h"
#include "round_ui/InfoPopups.h"
#include "round_ui/PatternView.h"

namespace {

// The winning-lines popup of the running game, from its built-in templates.
class WinningLinesPopupTest : public StartUpTest {
protected:
    WinningLinesPopupTest() {
        Launch({.headless = true});
        EXPECT_TRUE(Until([] {
            ScenesManager* scenes = ScenesManager::Instance();
            return scenes && !scenes->IsStartScene() && !scenes->IsLoading();
        }));
        StopHeadlessPlayer();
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
    EXPECT_EQ(names, (std::vector<std::string>{"00", "01", "02", "03", "04", "10", "11", "12", "13", "14", "20",
                                               "21", "22"}));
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
        EXPECT_EQ(lit, static_cast<int>(lines[i].GridPositions.size())) << lines[i].Name;
    }
}

}  // namespace
