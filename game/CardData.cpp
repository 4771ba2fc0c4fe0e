/*
 * Holds the rules of a 75-ball card: which column a number belongs to, how a number is found, when
 * a line is complete, and the fixed tables of balls and classic lines. Lookup goes through the
 * column first, so it relies on cards keeping each number in its own column. A line is judged only
 * from the two flags of its cells, which dealing and play set elsewhere.
 */
#include "game/CardData.h"

#include "game/PowerUpData.h"

bool CellData::HasInstantBingo() const {
    return powerup && powerup->powerUpType == PowerUpType::InstantBingo;
}

// The result is not limited to the card: 76 gives 75 / 15 = 5, so callers check the range before
// indexing.
int CardData::GetColumnByNumber(std::uint8_t number) {
    // C# integer division truncates toward zero, so 0 falls in column 0.
    return (static_cast<int>(number) - 1) / 15;
}

bool CardData::TryGetCellByNumber(std::uint8_t number, CellData*& result) {
    result = nullptr;
    const int column = GetColumnByNumber(number);
    if (column < 0 || column >= SIZE) return false;
    for (auto& cell : Cells[column])
        if (cell.number == number) {
            // Zero maps to column 0, not to the centre's column 2, so this matters for a zero cell
            // in column 0, such as on a card not yet filled.
            if (number == 0) return false;
            result = &cell;
            return true;
        }
    return false;
}

bool CardData::TryGetCellByNumber(std::uint8_t number, const CellData*& result) const {
    CellData* found = nullptr;
    // The cast only lets this overload share the search above, which changes no cell.
    const bool ok = const_cast<CardData*>(this)->TryGetCellByNumber(number, found);
    result = found;
    return ok;
}

bool CardData::CheckBingoCombination(std::span<const GridPosition> combination) const {
    // Without this an empty line would pass the loop untested and count as a bingo.
    if (combination.empty()) return false;
    for (const GridPosition& p : combination) {
        if (p.x < 0 || p.x >= SIZE || p.y < 0 || p.y >= SIZE) return false;
        const CellData& cell = Cells[p.x][p.y];
        // Both flags are needed: a cell daubed before its call does not complete a line.
        if (!cell.numberWasCalled || !cell.clickedPosition) return false;
    }
    return true;
}

CellData* CardData::CellAt(GridPosition p) {
    if (p.x < 0 || p.x >= SIZE || p.y < 0 || p.y >= SIZE) return nullptr;
    return &Cells[p.x][p.y];
}

const std::array<BallData, 5>& BallData::allBalls() {
    static const std::array<BallData, 5> balls{{
        {"b", "ball_b", ""},
        {"i", "ball_i", ""},
        {"n", "ball_n", ""},
        {"g", "ball_g", ""},
        {"o", "ball_o", ""},
    }};
    return balls;
}

BallData BallData::GetBallData(std::uint8_t number) {
    int column = (static_cast<int>(number) - 1) / 15;
    // Numbers outside 1..75 would index past the table.
    if (column < 0) column = 0;
    // For example, 37 gives 36 / 15 = 2, the "n" entry, while 90 gives 5 and is held at 4, the "o"
    // entry, with its text still "90".
    if (column > 4) column = 4;
    BallData ball = allBalls()[column];
    ball.Number = std::to_string(number);
    return ball;
}

const std::vector<BingoLine>& BingoLine::GetClassicLines() {
    static const std::vector<BingoLine> lines = [] {
        std::vector<BingoLine> table;
        for (int row = 0; row < 5; ++row) {
            BingoLine line{"Horizontal " + std::to_string(row + 1), {}};
            for (int column = 0; column < 5; ++column) line.GridPositions.push_back({column, row});
            table.push_back(std::move(line));
        }
        for (int column = 0; column < 5; ++column) {
            BingoLine line{"Vertical " + std::to_string(column + 1), {}};
            for (int row = 0; row < 5; ++row) line.GridPositions.push_back({column, row});
            table.push_back(std::move(line));
        }
        table.push_back({"Main diagonal", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}});
        // The centre is part of this line too, so on a card without a free centre it must be
        // called and daubed like the four corners.
        table.push_back({"Corners", {{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 2}}});
        table.push_back({"Anti-diagonal", {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}});
        return table;
    }();
    return lines;
}
