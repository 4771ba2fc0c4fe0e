/*
 * Stateless conversions between puzzle masks, part codes, part counts and template names.
 */
#include "player/PuzzlesUtility.h"

#include <bit>

namespace {

// Parallel to Puzzles: entry i is the code of bit i, so mask 64 at index 6 gives 23. Reordering
// either table breaks the lookup.
constexpr std::array<std::int32_t, 12> kCodes = {11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34};

}  // namespace

std::int32_t PuzzlesUtility::GetPuzzlesCount(std::int32_t value) {
    return std::popcount(static_cast<std::uint32_t>(value));
}

std::int32_t PuzzlesUtility::GetCollectionsCompletedCount(
    const std::map<std::string, std::int32_t>& puzzles) {
    std::int32_t completed = 0;
    for (const auto& [room, mask] : puzzles)
        if (mask >= ALL_COLLECTED_VALUE) ++completed;
    return completed;
}

std::int32_t PuzzlesUtility::GetPuzzleCodeByMask(std::int32_t mask) {
    for (std::size_t i = 0; i < Puzzles.size(); ++i)
        if (Puzzles[i] == mask) return kCodes[i];
    return 0;
}

std::string PuzzlesUtility::GetPuzzlePartTemplateName(std::int32_t mask) {
    std::int32_t code = GetPuzzleCodeByMask(mask);
    return code == 0 ? std::string() : "Puzzle_" + std::to_string(code);
}

bool PuzzlesUtility::HasPuzzlePart(std::int32_t allPuzzles, std::int32_t puzzlePart) {
    // A part of several bits needs all of them: 11 contains 9, but 10 does not. A part of 0 is
    // contained in any mask.
    return (allPuzzles & puzzlePart) == puzzlePart;
}

std::int32_t PuzzlesUtility::GetMaskByOldPuzzle6Code(std::int32_t code) {
    // The six masks share no bit and add up to 4095, so a complete old set becomes a complete new
    // one.
    switch (code) {
        case 11:
            return 9;
        case 12:
            return 130;
        case 13:
            return 260;
        case 21:
            return 528;
        case 22:
            return 1056;
        case 23:
            return 2112;
        default:
            return 0;
    }
}

// Fills from the lowest bit: 3 gives 7 and 12 gives 4095.
std::int32_t PuzzlesUtility::GetMaskByPuzzlesCount(std::int32_t count) {
    if (count <= 0) return 0;
    // The shift wraps at 32 bits, as the 32-bit shift of the former code did.
    return static_cast<std::int32_t>((std::uint32_t{1} << (count & 31)) - 1u);
}
