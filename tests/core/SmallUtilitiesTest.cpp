/*
 * Checks three groups of small pure functions: counting set bits, testing a range, and converting
 * colours to and from hex text. Tables of chosen edge values are backed by wider sweeps that
 * compare with the standard population count, and by round trips between the two colour
 * conversions.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "core/BitUtility.h"
#include "core/HexConverter.h"
#include "core/IntExtensions.h"

namespace {

TEST(BitUtilityTest, BitCount32) {
    // 33554431 is 2^25 - 1, so 25 ones. 4095 fills the lowest 12 bits and 4096 is the first bit
    // above them, which catches a slip at the chunk edge. Negative values count by their two's
    // complement pattern, so -1 has 32 ones.
    const std::pair<int, int> cases[] = {
        {0, 0},         {1, 1},          {33554431, 25}, {4095, 12}, {4096, 1},
        {0xfff000, 12}, {0x7f000000, 7}, {INT_MAX, 31},  {-1, 32},   {INT_MIN, 1},
    };
    for (const auto& [value, bits] : cases) EXPECT_EQ(BitUtility::GetBitCount_32(value), bits) << value;

    // Each 12-bit chunk boundary and a spread of patterns agree with a plain population count.
    std::mt19937 generator(5);
    for (int i = 0; i < 20000; ++i) {
        const auto pattern = static_cast<std::uint32_t>(generator());
        ASSERT_EQ(BitUtility::GetBitCount_32(static_cast<int>(pattern)), std::popcount(pattern)) << pattern;
    }
}

TEST(BitUtilityTest, BitCount24) {
    EXPECT_EQ(BitUtility::GetBitCount_24(4095), 12);
    EXPECT_EQ(BitUtility::GetBitCount_24(0), 0);
    // Every allowed input.
    for (std::uint32_t v = 0; v < (1u << 14); ++v) {
        ASSERT_EQ(BitUtility::GetBitCount_24(static_cast<int>(v)), std::popcount(v)) << v;
    }
    // Beyond 14 bits the single step would miscount; the whole pattern is counted instead.
    EXPECT_EQ(BitUtility::GetBitCount_24(1 << 14), 1);
    EXPECT_EQ(BitUtility::GetBitCount_24(0xffffff), 24);
    // All 32 bits of -1 are counted, so the result can exceed the 24 in the method's name.
    EXPECT_EQ(BitUtility::GetBitCount_24(-1), 32);
}

TEST(IntExtensionsTest, IsInRangeIncludesBothEnds) {
    struct Case {
        int value, min, max;
        bool expected;
    };
    // Equal ends hold exactly one value. Reversed ends are not swapped: 3 in 5..1 is false because
    // no value is both at least 5 and at most 1.
    const Case cases[] = {
        {5, 5, 5, true},  {6, 1, 5, false}, {1, 1, 5, true},
        {0, 1, 5, false}, {3, 5, 1, false}, {-2, -3, -1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntExtensions::IsInRange(c.value, c.min, c.max), c.expected)
            << c.value << " in " << c.min << ".." << c.max;
    }
    // Evaluated at compile time, with mixed argument types. 5000000000 does not fit in 32 bits,
    // and 1.5 cut down to 1 would wrongly fall within 0..1, so the value must not be narrowed to
    // int.
    static_assert(IntExtensions::IsInRange(5000000000LL, 0, 6000000000LL));
    static_assert(!IntExtensions::IsInRange(1.5f, 0, 1));
}

TEST(HexConverterTest, ColorToHex) {
    // Alpha never reaches the text, so 0 and 255 give the same result. Each channel takes two
    // digits: 0 becomes "00" and 16 becomes "10".
    EXPECT_EQ(HexConverter::ColorToHex(engine::Color32{255, 0, 16, 0}), "#ff0010");
    EXPECT_EQ(HexConverter::ColorToHex(engine::Color32{255, 0, 16, 255}), "#ff0010");
    EXPECT_EQ(HexConverter::ColorToHex(engine::Color32{0xab, 0xcd, 0xef, 1}), "#abcdef");
    EXPECT_EQ(HexConverter::ColorToHex(engine::Color{1, 0, 16 / 255.0f, 0.5f}), "#ff0010");
    // Out-of-range and NaN channels are clamped.
    EXPECT_EQ(HexConverter::ColorToHex(engine::Color{2, -1, std::numeric_limits<float>::quiet_NaN(), 1}),
              "#ff0000");
}

TEST(HexConverterTest, HexToColor) {
    const engine::Color expected{1, 0, 16 / 255.0f, 1};
    EXPECT_EQ(HexConverter::HexToColor("#ff0010"), expected);
    EXPECT_EQ(HexConverter::HexToColor("ff0010"), expected);
    EXPECT_EQ(HexConverter::HexToColor("FF0010"), expected);
    EXPECT_EQ(HexConverter::HexToColor("##ff#0010"), expected);  // every '#' goes
    EXPECT_EQ(HexConverter::HexToColor("#ff001080"), expected);  // alpha digits are ignored: always opaque
    EXPECT_EQ(HexConverter::HexToColor(""), (engine::Color{0, 0, 0, 1}));

    // A byte turned into a float channel and back must not drift by one. The samples are lower
    // case because that is how the text is written out.
    for (const char* text : {"#abcdef", "#000000", "#ffffff", "#0a1b2c"}) {
        EXPECT_EQ(HexConverter::ColorToHex(HexConverter::HexToColor(text)), text);
    }
}

TEST(HexConverterTest, HexToColorRejectsBadText) {
    // A lone "#" is refused although empty text gives black. "0x1234" and "#-10000" have six
    // characters once the '#' is gone, so a length check alone would let the prefix or the sign
    // through.
    for (const char* text : {"#", "#fff", "#ff001", "#gg0010", "#ff 010", "0x1234", "#-10000"}) {
        EXPECT_THROW(HexConverter::HexToColor(text), std::invalid_argument) << text;
    }
}

}  // namespace
