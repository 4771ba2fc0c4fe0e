#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/JSONDataSerializer.h"
#include "core/config/RewardItems.h"

// A 5x5 pattern that wins a room's special bingo. Cells are (x, y) pairs, x the column 0..4 and y the
// row 0..4 from the top; the mask has bit i set for the cell (i mod 5, i div 5), bits 0..24.
class SpecialPattern {
public:
    using Cell = std::array<std::uint8_t, 2>;

    // Entry i is (i mod 5, i div 5).
    static const std::array<Cell, 25>& indexes();
    // Entry i is 2^i, i = 0..25.
    static const std::array<std::int32_t, 26>& masks();

    std::string Name;
    RewardItems Reward;

    // The stored mask, or the one made from the cells when it is not known yet (0); kept once made.
    std::int32_t Mask() const;
    // A different value drops the cells.
    void SetMask(std::int32_t value);

    // The cells, made from the mask on first use and kept.
    const std::vector<Cell>& GetValue() const;
    void SetValue(std::vector<Cell> value) { points = std::move(value); }

    // The cells of the mask in row-major order from the top-left. A mask with a bit outside 0..24 has
    // no cell for it: that is logged as a failure, reported, and answered with no cells at all.
    std::vector<Cell> CreateValueFromMask() const;

private:
    mutable std::optional<std::vector<Cell>> points;
    mutable std::int32_t mask = 0;
};

void to_json(Json& json, const SpecialPattern& pattern);
void from_json(const Json& json, SpecialPattern& pattern);
