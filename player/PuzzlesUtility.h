#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

// The rules of the 12-part room puzzles: one bit per part, three rows of four; part codes are
// row * 10 + column ("Puzzle_11" .. "Puzzle_34"). Earlier versions had six parts (two rows of three),
// each standing for two of the new parts.
class PuzzlesUtility {
public:
    static constexpr std::array<std::int32_t, 12> Puzzles = {1,  2,   4,   8,   16,   32,
                                                             64, 128, 256, 512, 1024, 2048};
    static constexpr std::int32_t FullCollectionPuzzlesCount = 12;
    static constexpr std::int32_t ALL_COLLECTED_VALUE = 4095;

    // The number of set bits.
    static std::int32_t GetPuzzlesCount(std::int32_t value);
    // Rooms whose mask is 4095 or more.
    static std::int32_t GetCollectionsCompletedCount(const std::map<std::string, std::int32_t>& puzzles);
    // The code of a single-bit mask; 0 for any other value.
    static std::int32_t GetPuzzleCodeByMask(std::int32_t mask);
    // "Puzzle_" + code of a single-bit mask; empty for any other value.
    static std::string GetPuzzlePartTemplateName(std::int32_t mask);
    // Every bit of puzzlePart is set in allPuzzles.
    static bool HasPuzzlePart(std::int32_t allPuzzles, std::int32_t puzzlePart);
    // The two new parts a former six-part code stands for; 0 for any other code.
    static std::int32_t GetMaskByOldPuzzle6Code(std::int32_t code);
    // The lowest count bits set; 0 for count <= 0.
    static std::int32_t GetMaskByPuzzlesCount(std::int32_t count);
};
