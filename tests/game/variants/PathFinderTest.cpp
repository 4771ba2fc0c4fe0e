#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/variants/AIPathFinder.h"

namespace {

// Boards are written row by row from the top; '#' is a daubed (walkable) cell.
struct Case {
    const char* name;
    std::vector<std::string> board;
    GridPosition start, target;
    std::optional<std::vector<GridPosition>> path;
};

AIPathFinder FinderOver(const std::vector<std::string>& board) {
    return AIPathFinder(static_cast<int>(board[0].size()), static_cast<int>(board.size()),
                        [board](int x, int y) { return board[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#'; });
}

TEST(PathFinderTest, FindsOrthogonalPathsThroughDaubedCells) {
    const Case cases[] = {
        {"same cell", {".....", ".....", "..#..", ".....", "....."}, {2, 2}, {2, 2}, std::vector<GridPosition>{{2, 2}}},
        {"one step", {".....", ".....", "..##.", ".....", "....."}, {2, 2}, {3, 2}, std::vector<GridPosition>{{2, 2}, {3, 2}}},
        {"straight up",
         {"..#..", "..#..", "..#..", ".....", "....."},
         {2, 2},
         {2, 0},
         std::vector<GridPosition>{{2, 2}, {2, 1}, {2, 0}}},
        {"no diagonal step: around the corner",
         {".....", "...#.", "..##.", ".....", "....."},
         {2, 2},
         {3, 1},
         std::vector<GridPosition>{{2, 2}, {3, 2}, {3, 1}}},
        {"the only way round a wall",
         {"#####", "#...#", "#.#.#", "#.#.#", "###.#"},
         {2, 2},
         {4, 4},
         std::vector<GridPosition>{{2, 2}, {2, 3}, {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0},
                                   {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}},
        {"only diagonal neighbours", {".....", ".#...", "..#..", ".....", "....."}, {2, 2}, {1, 1}, std::nullopt},
        {"an island", {"##...", "##...", "..#..", "....#", "...##"}, {2, 2}, {4, 4}, std::nullopt},
        {"target not daubed", {".....", ".....", "..#..", ".....", "....."}, {2, 2}, {2, 3}, std::nullopt},
        {"target off the card", {".....", ".....", "..#..", ".....", "....."}, {2, 2}, {5, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FinderOver(c.board).FindPath(c.start, c.target), c.path) << c.name;
    }
}

// On a fully daubed card every answer is a shortest one, made of orthogonal steps, and a boxed-in
// start with everything else daubed ends with no path instead of searching for ever.
TEST(PathFinderTest, PathsAreShortestAndTheSearchEnds) {
    const std::vector<std::string> open(5, "#####");
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            auto path = FinderOver(open).FindPath({2, 2}, {x, y});
            ASSERT_TRUE(path);
            EXPECT_EQ(static_cast<int>(path->size()), 1 + std::abs(x - 2) + std::abs(y - 2));
            for (std::size_t i = 1; i < path->size(); ++i)
                EXPECT_EQ(AIPathFinder::NeighborDistance((*path)[i - 1], (*path)[i]), 1.0f);
        }
    const std::vector<std::string> boxed{"#####", "##.##", "#.#.#", "##.##", "#####"};
    EXPECT_EQ(FinderOver(boxed).FindPath({2, 2}, {0, 0}), std::nullopt);
    EXPECT_EQ(AIPathFinder::Heuristic({0, 0}, {3, 4}), 25.0f);
}

// The walk searches at every step with one finder while the card fills up: each search answers as a
// fresh finder would, whatever the searches before it left behind (found, failed or cut short), and
// so does a search into one list kept across them (left as it was when there is no path).
TEST(PathFinderTest, OneFinderAnswersEverySearchAsAFreshOne) {
    std::vector<std::string> board{"#....", ".....", "..#..", ".....", "....#"};
    AIPathFinder reused(5, 5, [&board](int x, int y) {
        return board[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
    });
    const GridPosition targets[] = {{0, 0}, {4, 4}, {2, 2}, {2, 0}, {0, 4}, {4, 0}};
    std::vector<GridPosition> kept;
    for (int daubs = 0; daubs < 25; ++daubs) {
        board[static_cast<std::size_t>((daubs * 7) % 5)][static_cast<std::size_t>((daubs * 3) % 5)] = '#';
        for (const GridPosition& target : targets) {
            SCOPED_TRACE("after " + std::to_string(daubs) + " daubs, to " + std::to_string(target.x) + "," +
                         std::to_string(target.y));
            const auto fresh = FinderOver(board).FindPath({2, 2}, target);
            EXPECT_EQ(reused.FindPath({2, 2}, target), fresh);
            const std::vector<GridPosition> before = kept;
            EXPECT_EQ(reused.FindPath({2, 2}, target, kept), fresh.has_value());
            EXPECT_EQ(kept, fresh ? *fresh : before);
        }
    }
}

}  // namespace
