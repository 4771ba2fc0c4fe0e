#include "core/BitUtility.h"

#include <bit>
#include <cstdint>

namespace {

// Set bits of a value below 2^12: the multiply spreads copies of it, the mask keeps one bit per
// group of five, and the modulo by 31 adds the groups.
std::uint64_t CountTwelveBits(std::uint64_t twelveBits) {
    return ((twelveBits * 0x1001001001001ULL) & 0x84210842108421ULL) % 0x1f;
}

}  // namespace

int BitUtility::GetBitCount_32(int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint64_t count = CountTwelveBits(bits & 0xfffu) + CountTwelveBits((bits & 0xfff000u) >> 12) +
                                CountTwelveBits(bits >> 24);
    return static_cast<int>(count);
}

int BitUtility::GetBitCount_24(int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    if (bits >= (1u << 14)) return std::popcount(bits);
    return static_cast<int>(((bits * 0x200040008001ULL) & 0x111111111111111ULL) % 0xf);
}
