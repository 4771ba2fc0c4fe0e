#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct PowerUpData;

// One cell of a 5x5 card.
struct CellData {
    // 1..75; 0 for the free centre.
    std::uint8_t number = 0;
    // Called in this round, or made to count as called by a daubing power-up.
    bool numberWasCalled = false;
    // Daubed.
    bool clickedPosition = false;
    // The power-up lying on the cell.
    std::shared_ptr<PowerUpData> powerup;
    // A coin or chest power-up that a daubing power-up pushed aside; paid when that daub lands.
    std::shared_ptr<PowerUpData> powerup2;

    bool HasInstantBingo() const;
};

// A cell's place on a card: x the column, y the row from the top.
struct GridPosition {
    int x = 0;
    int y = 0;
    friend bool operator==(const GridPosition&, const GridPosition&) = default;
};

// A 75-ball card: Cells[column][row]. Column c holds only 15c+1 .. 15c+15 ("b" "i" "n" "g" "o").
class CardData {
public:
    static constexpr int SIZE = 5;

    std::array<std::array<CellData, SIZE>, SIZE> Cells{};

    // (number - 1) / 15 truncated toward zero: 1..15 give 0, 61..75 give 4, 0 gives 0.
    static int GetColumnByNumber(std::uint8_t number);

    // The first cell of the number's column holding the number; the free centre (0) is never found.
    bool TryGetCellByNumber(std::uint8_t number, CellData*& result);
    bool TryGetCellByNumber(std::uint8_t number, const CellData*& result) const;

    // Every position addresses a called and daubed cell; an empty line, or a position off the card,
    // gives false.
    bool CheckBingoCombination(std::span<const GridPosition> combination) const;

    CellData* CellAt(GridPosition position);
};

using CardDataPtr = std::shared_ptr<CardData>;

// The display data of a called ball.
struct BallData {
    // The column letter.
    std::string Name;
    std::string ImageName;
    std::string Number;

    // The five columns in order, with Number empty.
    static const std::array<BallData, 5>& allBalls();
    // A copy of the ball's column entry with Number set to the number in decimal.
    static BallData GetBallData(std::uint8_t number);
};

// A named winning line.
struct BingoLine {
    std::string Name;
    std::vector<GridPosition> GridPositions;

    // The 13 classic lines, built once; every caller gets the same table.
    static const std::vector<BingoLine>& GetClassicLines();
};
