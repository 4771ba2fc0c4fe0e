#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "game/CardData.h"

// The walk games' path search over a card: orthogonal steps only, through walkable (daubed) cells,
// best-first by the cost so far plus the squared distance to the target.
class AIPathFinder {
public:
    using Walkable = std::function<bool(int x, int y)>;

    AIPathFinder(int columns, int rows, Walkable walkable);

    // (a.x - b.x)^2 + (a.y - b.y)^2.
    static float Heuristic(GridPosition a, GridPosition b);
    // The cost of a step between neighbours: the same measure, 1 for an orthogonal step.
    static float NeighborDistance(GridPosition a, GridPosition b) { return Heuristic(a, b); }

    // The cells from start to target, both included (one cell when they are the same); none when the
    // target is off the board, not walkable or not connected to the start. Every cell is expanded at
    // most once, so the search always ends.
    std::optional<std::vector<GridPosition>> FindPath(GridPosition start, GridPosition target) const;
    // The same into the caller's list (emptied first; kept as it is when there is no path), so a
    // walk that searches at every step reuses one list for its answers too.
    bool FindPath(GridPosition start, GridPosition target, std::vector<GridPosition>& path) const;

private:
    bool Inside(GridPosition p) const { return p.x >= 0 && p.y >= 0 && p.x < columns && p.y < rows; }

    struct Open {
        float f;
        // Earlier entries first among equal scores, so the answer does not depend on the heap's order.
        std::size_t order;
        GridPosition p;
        bool operator>(const Open& o) const { return f != o.f ? f > o.f : order > o.order; }
    };

    int columns;
    int rows;
    Walkable walkable;
    // The search's lists, kept between searches: the walk's every step searches, and allocates nothing
    // once they have grown.
    mutable std::vector<float> cost;
    mutable std::vector<int> parent;
    mutable std::vector<char> closed;
    mutable std::vector<Open> open;
};
