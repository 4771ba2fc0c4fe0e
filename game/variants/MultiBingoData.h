#pragma once

#include <vector>

#include "game/CardData.h"

// The lines a multi-bingo card has won, and its bingos (lines plus instant bingos); the card is
// finished at four.
class MultiBingoData {
public:
    static constexpr int MAX_BINGO_COUNT = 4;

    MultiBingoData() { combinations.reserve(MAX_BINGO_COUNT); }

    int BingoCount = 0;

    bool IsMaxBingoCount() const { return BingoCount > 3; }
    void Add(const std::vector<GridPosition>& line) {
        combinations.push_back(&line);
        ++BingoCount;
    }
    // The round's line tables are shared, so the line's identity is enough.
    bool Contains(const std::vector<GridPosition>& line) const {
        for (const auto* won : combinations)
            if (won == &line) return true;
        return false;
    }
    void Clear() {
        combinations.clear();
        BingoCount = 0;
    }
    std::size_t LinesCount() const { return combinations.size(); }

private:
    std::vector<const std::vector<GridPosition>*> combinations;
};
