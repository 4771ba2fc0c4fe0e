/*
 * Checks the random and rounding helpers of MathUtility. The random tests draw from static
 * generator state, which the fixture seeds before each one, and compare counts with the expected
 * share within a tolerance of several standard deviations. They go from plain ranges through
 * uniform and weighted picks to the shuffle. The rounding and interpolation tests draw nothing, so
 * they run without the fixture and compare tables of inputs with exact results.
 */
#include "core/MathUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Debug.h"

namespace {

// Every test starts from a fixed seed, so the statistical checks below are reproducible.
class MathUtilityTest : public ::testing::Test {
protected:
    void SetUp() override { MathUtility::SetSeed(20240611); }

    // Calls pick the given number of times and counts each result. A value that never came up has
    // no entry, so size() is the number of distinct results and at() throws for a missing one.
    template <typename F>
    static std::map<std::string, int> Tally(int draws, F pick) {
        std::map<std::string, int> counts;
        for (int i = 0; i < draws; ++i) ++counts[pick()];
        return counts;
    }
};

using WeightedList = std::vector<std::pair<std::string, int>>;

TEST_F(MathUtilityTest, IntRangeIncludesBothEnds) {
    // A range of one value has width zero and must still give that value.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(MathUtility::GetRandom(3, 3), 3);

    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(MathUtility::GetRandom(0, 1));
    EXPECT_EQ(seen, (std::set<int>{0, 1}));

    seen.clear();
    for (int i = 0; i < 2000; ++i) {
        const int v = MathUtility::GetRandom(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LE(v, 5);
        seen.insert(v);
    }
    // -5 to 5 with both ends is 11 values. With 2000 draws, missing one of them by chance is
    // practically impossible.
    EXPECT_EQ(seen.size(), 11u);
}

TEST_F(MathUtilityTest, IntRangeIsUniform) {
    std::vector<int> counts(10);
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) ++counts[MathUtility::GetRandom(0, 9)];
    for (int c : counts) {
        // Each digit is expected 10000 times, and the bounds are 9500 and 10500. The standard
        // deviation is about 95, so an even generator stays some five deviations inside.
        EXPECT_GT(c, kDraws / 10 * 95 / 100);
        EXPECT_LT(c, kDraws / 10 * 105 / 100);
    }
}

// At INT_MAX, computing max + 1 in int would overflow, and the full range holds 2^32 values, more
// than an int can count. A hundred draws from it should show both signs.
TEST_F(MathUtilityTest, IntRangeAtTheLimitsOfInt) {
    EXPECT_EQ(MathUtility::GetRandom(INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(MathUtility::GetRandom(INT_MIN, INT_MIN), INT_MIN);
    bool negative = false, positive = false;
    for (int i = 0; i < 100; ++i) {
        const int v = MathUtility::GetRandom(INT_MIN, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

// A reversed range does not throw: the call returns its first argument and logs one error. The int
// and the byte form are called once each, hence two errors.
TEST_F(MathUtilityTest, ReversedRangeIsLoggedAndGivesMin) {
    engine::LogCapture log;
    EXPECT_EQ(MathUtility::GetRandom(5, 2), 5);
    EXPECT_EQ(MathUtility::GetRandom(std::uint8_t{9}, std::uint8_t{1}), 9);
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(MathUtilityTest, ByteRangeIncludesBothEnds) {
    std::set<int> seen;
    // About 78 draws fall on each of the 256 values, so a full set is expected. An exclusive upper
    // end would leave 255 out.
    for (int i = 0; i < 20000; ++i) seen.insert(MathUtility::GetRandom(std::uint8_t{0}, std::uint8_t{255}));
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(MathUtility::GetRandom(std::uint8_t{7}, std::uint8_t{7}), 7);
}

TEST_F(MathUtilityTest, FloatRangeStaysInside) {
    EXPECT_EQ(MathUtility::GetRandom(2.5f, 2.5f), 2.5f);
    double sum = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const float v = MathUtility::GetRandom(-1.0f, 3.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 3.0f);
        sum += v;
    }
    // The mean of an even draw from -1 to 3 is 1. The average of 20000 draws has a standard error
    // near 0.008, so 0.05 leaves ample room.
    EXPECT_NEAR(sum / kDraws, 1.0, 0.05);

    // The widest range does not overflow into infinity.
    const float lowest = std::numeric_limits<float>::lowest(), highest = std::numeric_limits<float>::max();
    // highest - lowest is twice the largest float, which is infinity in single precision, so a
    // width computed in float would fail here.
    for (int i = 0; i < 100; ++i) {
        const float v = MathUtility::GetRandom(lowest, highest);
        ASSERT_TRUE(std::isfinite(v));
    }
}

// Both runs start from seed 7, but the second makes a float draw before each int draw. The
// sequences match only if float draws leave the state behind the int draws untouched.
TEST_F(MathUtilityTest, FloatDrawsDoNotDisturbTheIntSequence) {
    std::vector<int> plain, mixed;
    MathUtility::SetSeed(7);
    for (int i = 0; i < 20; ++i) plain.push_back(MathUtility::GetRandom(0, 1000));
    MathUtility::SetSeed(7);
    for (int i = 0; i < 20; ++i) {
        MathUtility::GetRandom(0.0f, 1.0f);
        mixed.push_back(MathUtility::GetRandom(0, 1000));
    }
    EXPECT_EQ(plain, mixed);
}

TEST_F(MathUtilityTest, RandomBoolOdds) {
    // The odds fit a whole number drawn from 0 to 1000 that wins when it is at most chance times
    // 1000. For 0.25 the winners are 0 to 250, which is 251 of 1001, and for 0 the single value 0
    // still wins. The call without an argument is held to 500 of 1001.
    constexpr int kDraws = 100000;
    int fair = 0, never = 0, always = 0, quarter = 0;
    for (int i = 0; i < kDraws; ++i) {
        fair += MathUtility::GetRandomBool();
        never += MathUtility::GetRandomBool(0.0f);
        always += MathUtility::GetRandomBool(1.0f);
        quarter += MathUtility::GetRandomBool(0.25f);
    }
    // 500 in 1001 (~49.95 %), 1 in 1001 (~100 of 100000), always, 251 in 1001 (~25.07 %).
    EXPECT_NEAR(fair, kDraws * 500.0 / 1001, kDraws * 0.01);
    // About 100 hits are expected with a standard deviation near 10, so the bounds catch both a
    // chance of truly zero and one that is twice too high.
    EXPECT_GT(never, 50);
    EXPECT_LT(never, 160);
    EXPECT_EQ(always, kDraws);
    EXPECT_NEAR(quarter, kDraws * 251.0 / 1001, kDraws * 0.01);
    // A chance above 1 is accepted and gives true.
    EXPECT_TRUE(MathUtility::GetRandomBool(2.0f));
}

TEST_F(MathUtilityTest, UniformPickReachesEveryElement) {
    const std::vector<std::string> values{"a", "b", "c"};
    // Each of the three values is expected 1000 times with a deviation of about 26, well within
    // the tolerance of 100.
    const auto counts = Tally(3000, [&] { return MathUtility::SelectRandomValue(values); });
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [value, count] : counts) EXPECT_NEAR(count, 1000, 100) << value;

    const int array[] = {4, 5};
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) seen.insert(MathUtility::SelectRandomValue(std::span(array)));
    EXPECT_EQ(seen, (std::set<int>{4, 5}));

    // std::vector<bool> packs its elements and cannot be viewed as a span of bool, so it is
    // checked separately from the other containers.
    EXPECT_EQ(MathUtility::SelectRandomValue(std::vector<bool>{true}), true);
}

// There is no default result for an empty input: the vector, span and vector<bool> forms each
// throw std::out_of_range.
TEST_F(MathUtilityTest, UniformPickOfNothingIsAnIndexError) {
    EXPECT_THROW(MathUtility::SelectRandomValue(std::vector<int>{}), std::out_of_range);
    EXPECT_THROW(MathUtility::SelectRandomValue(std::span<const int>{}), std::out_of_range);
    EXPECT_THROW(MathUtility::SelectRandomValue(std::vector<bool>{}), std::out_of_range);
}

TEST_F(MathUtilityTest, ParallelArrayPicks) {
    const std::vector<std::string> values{"first", "second", "third"};
    struct Case {
        std::vector<float> weights;
        // The one value these weights can yield, which must come back on each of the 500 draws.
        std::string only;
    };
    // The pick adds up the weights until the running sum reaches a random target between 0 and the
    // total. For {0, 1, 0} the sums are 0, 1, 1, so a target of 0.4 passes index 0 and stops at
    // index 1.
    const Case cases[] = {
        {{0, 0}, "first"},      // target 0: the first running sum already reaches it
        {{0, 3}, "second"},     // r > 0 skips a leading zero weight
        {{0, 0, 2}, "third"},   // ... and several
        {{5}, "first"},         // the weights decide the length of the walk
        {{0, 1, 0}, "second"},  // trailing zero weights are never reached
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 500; ++i) ASSERT_EQ(MathUtility::SelectRandomValue(values, c.weights), c.only);
    }
}

TEST_F(MathUtilityTest, ParallelArrayWeightsSetTheOdds) {
    const std::vector<std::string> values{"rare", "common"};
    const std::vector<float> weights{1, 3};
    // The weights total 4, so "rare" gets a quarter of 40000 draws, which is 10000, and "common"
    // the other 30000.
    const auto counts = Tally(40000, [&] { return MathUtility::SelectRandomValue(values, weights); });
    EXPECT_NEAR(counts.at("rare"), 10000, 500);
    EXPECT_NEAR(counts.at("common"), 30000, 500);
}

TEST_F(MathUtilityTest, ParallelArrayFallsBackToUniformPick) {
    // Negative weights: no running sum reaches the target.
    const std::vector<std::string> values{"a", "b"};
    const std::vector<float> negative{-1, -1};
    EXPECT_EQ(Tally(200, [&] { return MathUtility::SelectRandomValue(values, negative); }).size(), 2u);

    // Without weights the walk has no steps, so the pick falls back to an even choice between the
    // values.
    const std::vector<float> none;
    EXPECT_EQ(Tally(200, [&] { return MathUtility::SelectRandomValue(values, none); }).size(), 2u);
    // The fallback needs at least one value. With none it throws, as the plain uniform pick does.
    EXPECT_THROW(MathUtility::SelectRandomValue(std::vector<std::string>{}, none), std::out_of_range);
}

TEST_F(MathUtilityTest, ParallelArrayShorterValuesIsAnIndexError) {
    const std::vector<int> values{1};
    // The target passes the zero weight and lands on index 1, where there is no value. This must
    // throw rather than read past the end.
    EXPECT_THROW(MathUtility::SelectRandomValue(values, std::vector<float>{0, 1}), std::out_of_range);
}

TEST_F(MathUtilityTest, MapPickSkipsZeroWeights) {
    // Here each value carries its own integer weight. "a" has no share in the total of 5, so "b"
    // must come back each time, from the list of pairs as well as from the map.
    const WeightedList list{{"a", 0}, {"b", 5}};
    const std::map<std::string, int> map{{"a", 0}, {"b", 5}};
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(MathUtility::SelectRandomValue(list), "b");
        ASSERT_EQ(MathUtility::SelectRandomValue(map), "b");
    }
}

TEST_F(MathUtilityTest, MapPickWeightsSetTheOdds) {
    const WeightedList list{{"common", 3}, {"rare", 1}};
    const auto counts = Tally(40000, [&] { return MathUtility::SelectRandomValue(list); });
    EXPECT_NEAR(counts.at("rare"), 10000, 500);
    EXPECT_NEAR(counts.at("common"), 30000, 500);

    const std::map<std::string, int> map{{"x", 1}, {"y", 1}};
    const auto even = Tally(20000, [&] { return MathUtility::SelectRandomValue(map); });
    // Checking "x" is enough, because the rest of the 20000 draws can only be "y".
    EXPECT_NEAR(even.at("x"), 10000, 500);
}

TEST_F(MathUtilityTest, MapPickWithoutPositiveWeightIsBadKarma) {
    // None of these lists has a positive total: the sums are 0, 0, 0 and -2. In the last one, the
    // positive weight of "b" does not help, because the sum decides.
    const WeightedList cases[] = {{{"a", 0}}, {}, {{"a", 0}, {"b", 0}}, {{"a", -3}, {"b", 1}}};
    for (const auto& list : cases) {
        try {
            MathUtility::SelectRandomValue(list);
            // Reached only if the call returned normally, so a missing exception counts as a
            // failure.
            ADD_FAILURE() << "no error for a list of " << list.size();
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "SelectRandomValue - Bad karma");
        }
    }
    EXPECT_THROW(MathUtility::SelectRandomValue(std::map<int, int>{{1, 0}}), std::logic_error);
}

TEST_F(MathUtilityTest, MapPickOverflowingTotalIsAnError) {
    // The totals leave the int range by one at the top and at the bottom. std::overflow_error is a
    // runtime_error, so code that catches std::logic_error for the "Bad karma" case does not catch
    // this one.
    const WeightedList cases[] = {{{"a", INT_MAX}, {"b", 1}}, {{"a", INT_MIN}, {"b", -1}}};
    for (const auto& list : cases) {
        try {
            MathUtility::SelectRandomValue(list);
            ADD_FAILURE() << "no overflow error";
        } catch (const std::overflow_error& e) {
            EXPECT_STREQ(e.what(), "Arithmetic operation resulted in an overflow.");
        }
    }
    // The largest total still works.
    const WeightedList full{{"a", INT_MAX - 1}, {"b", 1}};
    // The weights add up to exactly INT_MAX, the last total that fits.
    EXPECT_NO_THROW(MathUtility::SelectRandomValue(full));
}

// Exclusions are passed as a pointer to a container of values, here a vector or a set. Excluded
// entries count neither in the total nor in the walk: without "a" the total drops from 15 to 10.
TEST_F(MathUtilityTest, MapPickWithExclusions) {
    const WeightedList list{{"a", 5}, {"b", 5}, {"c", 5}};
    const std::map<std::string, int> map(list.begin(), list.end());
    const std::vector<std::string> excludeA{"a"};
    const std::set<std::string> excludeAB{"a", "b"};

    const auto withoutA = Tally(3000, [&] { return MathUtility::SelectRandomValue(list, &excludeA); });
    EXPECT_EQ(withoutA.count("a"), 0u);
    EXPECT_EQ(withoutA.size(), 2u);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(MathUtility::SelectRandomValue(list, &excludeAB), "c");
        ASSERT_EQ(MathUtility::SelectRandomValue(map, &excludeAB), "c");
    }
    // A null pointer means that nothing is excluded, so all three values turn up.
    EXPECT_EQ(Tally(3000, [&] { return MathUtility::SelectRandomValue(list, nullptr); }).size(), 3u);
    EXPECT_EQ(Tally(3000, [&] { return MathUtility::SelectRandomValue(map, nullptr); }).size(), 3u);

    const std::vector<std::string> all{"a", "b", "c"};
    try {
        // Excluding all entries leaves a total of 0, which ends in the same error as a list
        // without positive weights.
        MathUtility::SelectRandomValue(map, &all);
        ADD_FAILURE() << "no error when everything is excluded";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "SelectRandomValue - Bad karma");
    }
}

// Passing the second argument, even as nullptr, selects a form that does not check the total.
// INT_MAX + 1 + 1 wraps to INT_MIN + 1, and the error is then a logic_error rather than the
// overflow_error of the form with one argument.
TEST_F(MathUtilityTest, MapPickWithExclusionsWrapsInsteadOfThrowing) {
    // The excluded entry keeps the kept ones' sum in range; the unchecked sum may wrap.
    const WeightedList list{{"huge", INT_MAX}, {"b", 1}, {"c", 1}};
    const std::vector<std::string> excludeHuge{"huge"};
    EXPECT_EQ(Tally(500, [&] { return MathUtility::SelectRandomValue(list, &excludeHuge); }).size(), 2u);

    // Without exclusions the total wraps negative: nothing left to pick from.
    EXPECT_THROW(MathUtility::SelectRandomValue(list, nullptr), std::logic_error);
}

TEST_F(MathUtilityTest, ShuffleKeepsEveryNumberOnce) {
    // Sizes 0 and 1 leave nothing to swap, while 256 and 300 would break a shuffle that kept its
    // size or index in a byte.
    for (std::size_t size : {0u, 1u, 2u, 75u, 255u, 256u, 300u}) {
        std::vector<std::uint8_t> numbers(size);
        // At size 300 the values 0 to 43 occur twice. Comparing sorted copies therefore checks how
        // often each value occurs, not just that it is present.
        for (std::size_t i = 0; i < size; ++i) numbers[i] = static_cast<std::uint8_t>(i % 256);
        const auto original = numbers;
        MathUtility::ShuffleNumbers(numbers);
        auto sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        auto expected = original;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << size;
        // A short list can come back unchanged by chance, one time in two for size 2, so a new
        // order is demanded only of the long ones.
        if (size >= 75) {
            EXPECT_NE(numbers, original) << size;
        }
    }
}

TEST_F(MathUtilityTest, ShuffleGivesEveryOrderEqually) {
    // Catches the usual Fisher-Yates slips (drawing from the whole list, or never swapping in place).
    // Keyed by text: g++ 12 reports comparing byte vectors as an over-read (a false positive) at -O2.
    std::map<std::string, int> orders;
    constexpr int kDraws = 60000;
    for (int i = 0; i < kDraws; ++i) {
        std::vector<std::uint8_t> numbers{1, 2, 3};
        MathUtility::ShuffleNumbers(numbers);
        ++orders[std::string(numbers.begin(), numbers.end())];
    }
    ASSERT_EQ(orders.size(), 6u);
    // Each of the 3! = 6 orders is expected 10000 times. Swapping each position with one drawn
    // from the whole list gives 27 equal paths, which cannot split evenly over 6 orders: some get
    // 4/27, about 8889, and others 5/27, about 11111.
    for (const auto& [order, count] : orders) EXPECT_NEAR(count, kDraws / 6, 500);
}

TEST(MathUtilityRoundTest, RoundDouble) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // Round adds a half and then cuts toward zero, so -1.5 becomes -1.0 and gives -1, while -2.6
    // becomes -2.1 and gives -2. Results outside 64 bits stop at the nearest limit, and NaN gives
    // 0.
    const std::pair<double, std::int64_t> cases[] = {
        {0.0, 0},
        {1.4, 1},
        {1.5, 2},
        {2.5, 3},
        {-0.4, 0},
        {-1.5, -1},
        {-1.6, -1},
        {-2.6, -2},
        {1e15, 1000000000000000},
        {1e300, kMax},
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(MathUtility::Round(value), expected) << value;
}

TEST(MathUtilityRoundTest, RoundToIntAddsTheHalfInSinglePrecisionAndSaturates) {
    // 10000005 plus a half lies midway between two neighbouring floats and goes to the even one,
    // 10000006, so even a whole input can move up by one.
    const std::pair<float, int> cases[] = {
        {2.5f, 3},
        {0.4f, 0},
        {499.5f, 500},
        // The sum is a float: just below a half it reaches the next whole number, and above 2^23 a
        // half is a tie that rounds to even.
        {0.49999997f, 1},
        {10000005.0f, 10000006},
        {5e9f, std::numeric_limits<int>::max()},
        {-5e9f, std::numeric_limits<int>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(MathUtility::RoundToInt(value), expected) << value;
}

TEST(MathUtilityRoundTest, RoundToFactor) {
    struct Case {
        int value, factor, expected;
    };
    // The value is divided by the factor, rounded as above and multiplied back: 1250 / 100 = 12.5,
    // plus a half is 13, giving 1300. For -1249 the steps are -12.49, -11.99, -11 and -1100. A
    // factor of 0 gives 0 instead of dividing.
    const Case cases[] = {
        {1250, 100, 1300},
        {1249, 100, 1200},
        {0, 100, 0},
        {49, 100, 0},
        {50, 100, 100},
        {7, 1, 7},
        {7, 5, 5},
        {8, 5, 10},
        {-1250, 100, -1200},  // halves up for negatives too
        {-1249, 100, -1100},  // truncation toward zero after adding a half
        {1250, 0, 0},
        {INT_MAX, 1, INT_MAX},
        {INT_MIN, 1, INT_MIN},
        {INT_MAX, 2, INT_MAX},  // 2^31 does not fit: saturates rather than wrapping negative
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtility::Round(c.value, c.factor), c.expected) << c.value << " / " << c.factor;
    }
}

TEST(MathUtilityRoundTest, LerpAndClamp) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t a, b;
        double t;
        std::int64_t expected;
    };
    // t is first limited to 0 to 1, with NaN counted as 0, so 1.5 ends on b and -1 on a. Then the
    // result is rounded: 100 to 0 at 0.008 is 99.2, giving 99. From kMin to kMax the distance is
    // 2^64 - 1, too large for std::int64_t, yet both ends must come out exactly.
    const Case cases[] = {
        {0, 100, 1.5, 100},
        {0, 100, 0.333, 33},
        {0, 100, -1, 0},
        {0, 100, 0.5, 50},
        {0, 100, 0.995, 100},
        {0, 100, std::nan(""), 0},
        {-10, 10, 0.25, -5},
        {5, 5, 0.7, 5},
        // A falling lerp ends on b rather than one short of it, and rounds to nearest on the way.
        {100, 0, 1, 0},
        {100, 0, 0.5, 50},
        {100, 0, 0.008, 99},
        // b - a beyond 64 bits.
        {kMin, kMax, 0, kMin},
        {kMin, kMax, 1, kMax},
        {kMax, kMin, 1, kMin},
        {kMin, kMax, 0.5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathUtility::Lerp(c.a, c.b, c.t), c.expected) << c.a << " -> " << c.b << " at " << c.t;
    }

    EXPECT_EQ(MathUtility::Clamp01(-0.5), 0.0);
    EXPECT_EQ(MathUtility::Clamp01(0.25), 0.25);
    EXPECT_EQ(MathUtility::Clamp01(7.0), 1.0);
}

}  // namespace
