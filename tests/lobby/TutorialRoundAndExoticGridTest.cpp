/*
 * Checks two unrelated pieces of lobby code: the ball order and card made for the tutorial round,
 * and the layout of the exotic games popup. The round is checked over 25 fixed seeds, so a failure
 * can be repeated from the seed in its trace. The grid tests turn a list of portal sizes into a
 * flow, hand it to a fresh view, and compare where the items, pages and fillers end up. One of
 * them pins the coordinates as numbers, and a later one works with cell positions and lets the
 * view turn them into coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/MathUtility.h"
#include "core/config/GameFlow.h"
#include "engine/template/Template.h"
#include "lobby/ExoticBingoPopup.h"
#include "lobby/TutorialSteps.h"
#include "support/WorldFixture.h"

namespace {

TEST(TutorialRound, TheCardsDiagonalIsCalledFirstAndItsLastCellIsLeftForThePowerUp) {
    for (std::uint64_t seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        MathUtility::SetSeed(seed);
        TutorialCombinationsStep::TutorialSequenceProvider provider;
        EXPECT_EQ(provider.GetCard(), nullptr);
        // The card exists only once the sequence has been asked for: GetCard gives null before
        // this call and the card after it, so the order of these lines matters.
        std::vector<std::uint8_t> balls = provider.GetSequence();
        CardDataPtr card = provider.GetCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(provider.GetCard(), card) << "every card asked for is the same card";
        ASSERT_EQ(balls.size(), 75u);
        // 75 different values with a minimum of 1 and a maximum of 75 can only be each number from
        // 1 to 75, called once.
        EXPECT_EQ(std::set<std::uint8_t>(balls.begin(), balls.end()).size(), 75u);
        EXPECT_EQ(*std::min_element(balls.begin(), balls.end()), 1);
        EXPECT_EQ(*std::max_element(balls.begin(), balls.end()), 75);
        // The centre holds 0, which no ball carries. With the three calls checked next, only
        // [4][4] is left on the diagonal.
        EXPECT_EQ(card->Cells[2][2].number, 0);
        EXPECT_EQ(balls[0], card->Cells[3][3].number);
        EXPECT_EQ(balls[1], card->Cells[1][1].number);
        EXPECT_EQ(balls[2], card->Cells[0][0].number);
        auto last = std::find(balls.begin(), balls.end(), card->Cells[4][4].number);
        EXPECT_GT(last - balls.begin(), 2) << "the power-up's cell is not among the first calls";
    }
}

// The exotic-games popup's pages: two rows of three, a 2-cell game never split by a page's end, the
// last page filled with coming-soon cells.
class ExoticGridTest : public WorldTest {
protected:
    // Makes one game for each size, in the order given, so item i of the view belongs to sizes[i].
    std::shared_ptr<GameFlow> Flow(const std::vector<int>& sizes) {
        ExoticGameList games;
        int n = 0;
        for (int size : sizes) {
            auto game = std::make_shared<ExoticGame>();
            game->Name = "game" + std::to_string(n++);
            game->PortalSize = static_cast<std::uint8_t>(size);
            games.push_back(game);
        }
        auto flow = std::make_shared<GameFlow>(std::vector<std::shared_ptr<Scene>>{}, GameList{}, std::vector<Lobby>{});
        flow->SetExoticGames(games);
        return flow;
    }
    // With cells of 100 by 50, a page is 300 wide, its columns lie at x -100, 0 and 100 and its
    // rows at y 25 and -25. The tests' literal coordinates depend on these two values.
    ExoticBingo::ExoticBingoView* View() {
        engine::GameObject* popup = engine::GameObject::Create("ExoticBingo");
        auto* view = popup->AddComponent<ExoticBingo::ExoticBingoView>();
        view->comingSoonPrefab = engine::Template::Parse(R"({"name": "ComingSoon"})", "test");
        view->cellWidth = 100;
        view->cellHeight = 50;
        return view;
    }
    static engine::Vector3 Local(engine::GameObject& o) { return o.localPosition(); }
};

TEST_F(ExoticGridTest, CellsFillPagesColumnByColumnAndAGameThatWouldRunOverStartsOnTheNextPage) {
    auto* view = View();
    // Five single cells, then a 2-cell game that would take the first page's last cell and the
    // second page's first: it moves to the second page and a coming-soon cell takes its place.
    view->Initialize(Flow({1, 0, 1, 1, 1, 2, 1}), nullptr, 12);
    ASSERT_EQ(view->Pages().size(), 2u);
    ASSERT_EQ(view->Items().size(), 7u);
    // Page 0 at x 0, page 1 at three columns further.
    EXPECT_FLOAT_EQ(Local(*view->Pages()[1].Get()).x, 300);
    // The place is relative to the page, so items on the second page have the same coordinates as
    // those on the first.
    struct Where {
        std::size_t item;
        float x, y;
        engine::GameObject* page;
    };
    engine::GameObject* first = view->Pages()[0].Get();
    engine::GameObject* second = view->Pages()[1].Get();
    // Cells run down a column before moving right. Item 1 has size 0 and still takes one cell, as
    // item 2 starts the next column. Item 5 takes both cells of the second page's first column,
    // which puts item 6 at x 0.
    for (const Where& w : {Where{0, -100, 25, first}, Where{1, -100, -25, first}, Where{2, 0, 25, first},
                           Where{3, 0, -25, first}, Where{4, 100, 25, first}, Where{5, -100, 25, second},
                           Where{6, 0, 25, second}}) {
        engine::GameObject& item = view->Items()[w.item]->gameObject();
        EXPECT_EQ(item.parent(), w.page) << w.item;
        EXPECT_FLOAT_EQ(Local(item).x, w.x) << w.item;
        EXPECT_FLOAT_EQ(Local(item).y, w.y) << w.item;
    }
    // One filler for the moved game's place, three to end the second page (after 0, 1 and 2).
    ASSERT_EQ(view->Fillers().size(), 4u);
    EXPECT_EQ(view->Fillers()[0]->parent(), first);
    EXPECT_FLOAT_EQ(Local(*view->Fillers()[0].Get()).x, 100);
    EXPECT_FLOAT_EQ(Local(*view->Fillers()[0].Get()).y, -25);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(view->Fillers()[i]->parent(), second);
    EXPECT_FLOAT_EQ(Local(*view->Fillers()[1].Get()).y, -25);
    EXPECT_FLOAT_EQ(Local(*view->Fillers()[3].Get()).x, 100);
    EXPECT_FLOAT_EQ(Local(*view->Fillers()[3].Get()).y, -25);
}

TEST_F(ExoticGridTest, AFullPageNeedsNoFillerAndAnUnknownSizeIsRefused) {
    // 4 + 2 cells are exactly the six of one page.
    auto* full = View();
    full->Initialize(Flow({4, 2}), nullptr, 12);
    EXPECT_EQ(full->Pages().size(), 1u);
    EXPECT_TRUE(full->Fillers().empty());
    auto* odd = View();
    try {
        odd->Initialize(Flow({1, 3}), nullptr, 12);
        // Reached only if Initialize returns; the expected exception skips it.
        ADD_FAILURE() << "a portal of size 3 was made";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Can't create portal with size 3");
    }
}

}  // namespace

namespace {

// A game of several cells starts at the top of a column; the cell it skips is a coming-soon cell.
TEST_F(ExoticGridTest, AGameOfSeveralCellsStartsAtTheTopOfAColumn) {
    // Positions count down the columns: 0 and 1 are the first column, 2 and 3 the second, 4 and 5
    // the third.
    struct Case {
        std::vector<int> sizes;
        std::vector<int> positions;  // of the items, all on the first page
        std::vector<int> fillers;    // positions of the coming-soon cells
    };
    // In the first case the single game takes 0, the 2-cell game skips 1 and takes 2 and 3, the
    // last game takes 4, and fillers go to 1 and 5. In the third, two single games fill the middle
    // column, so nothing is skipped.
    for (const Case& c : {Case{{1, 2, 1}, {0, 2, 4}, {1, 5}}, Case{{1, 4}, {0, 2}, {1}},
                          Case{{2, 1, 1, 2}, {0, 2, 3, 4}, {}}}) {
        SCOPED_TRACE(testing::PrintToString(c.sizes));
        auto* view = View();
        view->Initialize(Flow(c.sizes), nullptr, 12);
        ASSERT_EQ(view->Pages().size(), 1u);
        const engine::Vector2 center = view->GetCenter();
        auto at = [&](engine::GameObject& o, int position) {
            const engine::Vector3 expected = view->GetLocalPosition(position, center.x, center.y);
            return Local(o).x == expected.x && Local(o).y == expected.y;
        };
        // The loops index by the expected count, so a different number of items must stop the test
        // here.
        ASSERT_EQ(view->Items().size(), c.positions.size());
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_TRUE(at(view->Items()[i]->gameObject(), c.positions[i])) << "item " << i;
        ASSERT_EQ(view->Fillers().size(), c.fillers.size());
        for (std::size_t i = 0; i < c.fillers.size(); ++i)
            EXPECT_TRUE(at(*view->Fillers()[i].Get(), c.fillers[i])) << "filler " << i;
    }
}

}  // namespace
