/*
 * Searches a grid best-first, keeping for each cell its cheapest known cost, the cell it was
 * reached from and whether it is finished. The optional-returning FindPath wraps the one that
 * fills a caller's list. That one resets the shared mutable lists before searching, so one object
 * can run just one search at a time, and the walkable callback must not start another on it.
 */
#include "game/variants/AIPathFinder.h"

#include <algorithm>
#include <limits>
#include <functional>

#include "core/Logger.h"
#include "engine/runtime/Format.h"

AIPathFinder::AIPathFinder(int columns, int rows, Walkable walkable)
    : columns(std::max(columns, 0)), rows(std::max(rows, 0)), walkable(std::move(walkable)) {
    // Sized for the whole board at once: a cell enters the open list at most once from each side.
    const std::size_t count = static_cast<std::size_t>(this->columns) * static_cast<std::size_t>(this->rows);
    cost.reserve(count);
    parent.reserve(count);
    closed.reserve(count);
    // For a 5 by 5 board this is 4 * 25 + 1 = 101; the extra one is the start's own entry.
    open.reserve(4 * count + 1);
}

// Squaring makes distance outweigh step costs: three cells away in a line scores 9, while walking
// there costs 3. This pulls the search toward the target rather than proving the route shortest.
float AIPathFinder::Heuristic(GridPosition a, GridPosition b) {
    const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
    return dx * dx + dy * dy;
}

std::optional<std::vector<GridPosition>> AIPathFinder::FindPath(GridPosition start, GridPosition target) const {
    std::vector<GridPosition> path;
    if (!FindPath(start, target, path)) return std::nullopt;
    return path;
}

bool AIPathFinder::FindPath(GridPosition start, GridPosition target, std::vector<GridPosition>& path) const {
    if (!Inside(start) || !Inside(target)) {
        Logger::Log(engine::Format("No path from {0}{1} to {2}{3}: off the card", start.x, start.y, target.x, target.y),
                    LoggerGroups::UNGROUPED);
        return false;
    }
    // Answered before walkable is asked, and the start is never tested later either, so a walk may
    // begin on a cell that is not walkable.
    if (start == target) {
        path.assign(1, start);
        return true;
    }
    // An unreachable target is an everyday answer of the walk (a loot behind undaubed cells).
    if (!walkable || !walkable(target.x, target.y)) return false;

    // Row by row: with 5 columns, (2, 3) becomes 17, and 17 % 5 and 17 / 5 give it back.
    const auto index = [this](GridPosition p) { return static_cast<std::size_t>(p.y * columns + p.x); };
    const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    cost.assign(count, std::numeric_limits<float>::infinity());
    // -1 marks a cell without a parent; the start keeps it, which ends the walk back from the
    // target.
    parent.assign(count, -1);
    closed.assign(count, 0);
    open.clear();
    const auto push = [this](Open entry) {
        open.push_back(entry);
        std::push_heap(open.begin(), open.end(), std::greater<>());
    };
    std::size_t order = 0;
    cost[index(start)] = 0;
    push({Heuristic(start, target), order++, start});
    static constexpr GridPosition steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), std::greater<>());
        const GridPosition current = open.back().p;
        open.pop_back();
        // A cheaper way to a cell pushes a second entry and leaves the old one in the heap; the
        // leftover is dropped here.
        if (closed[index(current)]) continue;
        closed[index(current)] = 1;
        if (current == target) {
            // The first pass counts the cells, the second fills the list from its back, so it runs
            // from start to target without a reversal.
            std::size_t length = 0;
            for (int at = static_cast<int>(index(target)); at >= 0; at = parent[static_cast<std::size_t>(at)]) ++length;
            path.resize(length);
            for (int at = static_cast<int>(index(target)); at >= 0; at = parent[static_cast<std::size_t>(at)])
                path[--length] = {at % columns, at / columns};
            return true;
        }
        for (const GridPosition& step : steps) {
            const GridPosition next{current.x + step.x, current.y + step.y};
            if (!Inside(next) || closed[index(next)] || !walkable(next.x, next.y)) continue;
            const float g = cost[index(current)] + NeighborDistance(current, next);
            if (g >= cost[index(next)]) continue;
            cost[index(next)] = g;
            parent[index(next)] = static_cast<int>(index(current));
            push({g + Heuristic(next, target), order++, next});
        }
    }
    return false;
}
