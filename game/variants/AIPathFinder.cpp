#include "game/variants/AIPathFinder.h"

#include <algorithm>
#include <limits>
#include <queue>

#include "core/Logger.h"
#include "engine/runtime/Format.h"

AIPathFinder::AIPathFinder(int columns, int rows, Walkable walkable)
    : columns(std::max(columns, 0)), rows(std::max(rows, 0)), walkable(std::move(walkable)) {}

float AIPathFinder::Heuristic(GridPosition a, GridPosition b) {
    const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
    return dx * dx + dy * dy;
}

std::optional<std::vector<GridPosition>> AIPathFinder::FindPath(GridPosition start, GridPosition target) const {
    auto none = [&]() -> std::optional<std::vector<GridPosition>> {
        Logger::Log(engine::Format("No path from {0}{1} to {2}{3}", start.x, start.y, target.x, target.y),
                    LoggerGroups::UNGROUPED);
        return std::nullopt;
    };
    if (!Inside(start) || !Inside(target)) return none();
    if (start == target) return std::vector<GridPosition>{start};
    if (!walkable || !walkable(target.x, target.y)) return none();

    const auto index = [this](GridPosition p) { return static_cast<std::size_t>(p.y * columns + p.x); };
    const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    std::vector<float> cost(count, std::numeric_limits<float>::infinity());
    std::vector<int> parent(count, -1);
    std::vector<bool> closed(count, false);

    struct Open {
        float f;
        // Earlier entries first among equal scores, so the answer does not depend on the heap's order.
        std::size_t order;
        GridPosition p;
        bool operator>(const Open& o) const { return f != o.f ? f > o.f : order > o.order; }
    };
    std::priority_queue<Open, std::vector<Open>, std::greater<>> open;
    std::size_t order = 0;
    cost[index(start)] = 0;
    open.push({Heuristic(start, target), order++, start});
    static constexpr GridPosition steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!open.empty()) {
        const GridPosition current = open.top().p;
        open.pop();
        if (closed[index(current)]) continue;
        closed[index(current)] = true;
        if (current == target) {
            std::vector<GridPosition> path;
            for (int at = static_cast<int>(index(target)); at >= 0; at = parent[static_cast<std::size_t>(at)])
                path.push_back({at % columns, at / columns});
            std::reverse(path.begin(), path.end());
            return path;
        }
        for (const GridPosition& step : steps) {
            const GridPosition next{current.x + step.x, current.y + step.y};
            if (!Inside(next) || closed[index(next)] || !walkable(next.x, next.y)) continue;
            const float g = cost[index(current)] + NeighborDistance(current, next);
            if (g >= cost[index(next)]) continue;
            cost[index(next)] = g;
            parent[index(next)] = static_cast<int>(index(current));
            open.push({g + Heuristic(next, target), order++, next});
        }
    }
    return none();
}
