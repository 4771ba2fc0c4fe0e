#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

// The game's single source of randomness and a few rounding helpers. Main thread only: the
// generators are not synchronised.
//
// Weighted maps: the walk follows the container's enumeration order, which decides which key a
// given draw lands on. Pass a std::vector of (key, weight) pairs to keep insertion order, or a
// std::map to walk in key order. A std::vector<std::pair<T, int>> is always taken as a weighted
// map; for a uniform pick among such pairs pass a std::span.
class MathUtility {
public:
    // Uniform in [min, max], both ends included. min > max is a caller error: logged, min returned.
    static int GetRandom(int min, int max);
    static std::uint8_t GetRandom(std::uint8_t min, std::uint8_t max);
    // The engine's uniform float in [min, max], both ends included (its own generator).
    static float GetRandom(float min, float max);

    // 500 chances in 1001.
    static bool GetRandomBool();
    // True when probability * 1000 >= GetRandom(0, 1000): 0 still wins one time in 1001.
    static bool GetRandomBool(float probability);

    // Uniform pick; an empty collection throws std::out_of_range.
    template <typename T, std::size_t N>
    static std::remove_cv_t<T> SelectRandomValue(std::span<T, N> values) {
        if (values.empty()) throw std::out_of_range("Index was outside the bounds of the array.");
        return values[RandomIndex(values.size())];
    }
    template <typename T, typename A>
    static T SelectRandomValue(const std::vector<T, A>& values) {
        return SelectRandomValue(std::span<const T>(values.data(), values.size()));
    }
    // std::vector<bool> has no contiguous storage.
    template <typename A>
    static bool SelectRandomValue(const std::vector<bool, A>& values) {
        if (values.empty()) throw std::out_of_range("Index was outside the bounds of the array.");
        return values[RandomIndex(values.size())];
    }

    // Weighted pick over parallel arrays: the first index whose running sum reaches total * r,
    // r in (0, 1). Leading zero weights are skipped while some weight is positive; when nothing
    // qualifies (all weights negative or NaN) the pick is uniform over values. The weights are
    // walked, so values must be at least as long (std::out_of_range otherwise).
    template <typename T>
    static T SelectRandomValue(std::span<const T> values, std::span<const float> weights) {
        double total = 0;
        for (float w : weights) total += w;
        const double target = total * NextPositiveUnitDouble();
        double sum = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            sum += weights[i];
            if (sum >= target) {
                if (i >= values.size()) throw std::out_of_range("Index was outside the bounds of the array.");
                return values[i];
            }
        }
        return SelectRandomValue(values);
    }
    template <typename T, typename A, typename B>
    static T SelectRandomValue(const std::vector<T, A>& values, const std::vector<float, B>& weights) {
        return SelectRandomValue(std::span<const T>(values.data(), values.size()),
                                 std::span<const float>(weights.data(), weights.size()));
    }

    // Weighted pick over a map of key -> weight: r uniform in [1, total], the first key whose running
    // sum reaches r. The total is checked: an overflowing sum throws std::overflow_error. A total
    // below 1 (all weights 0, empty map) throws std::logic_error("SelectRandomValue - Bad karma").
    template <typename T, typename A>
    static T SelectRandomValue(const std::vector<std::pair<T, int>, A>& weightedConfig) {
        return PickChecked(weightedConfig);
    }
    template <typename T, typename C, typename A>
    static T SelectRandomValue(const std::map<T, int, C, A>& weightedConfig) {
        return PickChecked(weightedConfig);
    }

    // The same without the keys found in itemsToExclude (nullptr: nothing excluded). This sum is not
    // checked: it wraps in 32 bits.
    template <typename T, typename A, typename E>
    static T SelectRandomValue(const std::vector<std::pair<T, int>, A>& weightedConfig,
                               const E* itemsToExclude) {
        return PickExcluding(weightedConfig, itemsToExclude);
    }
    template <typename T, typename C, typename A, typename E>
    static T SelectRandomValue(const std::map<T, int, C, A>& weightedConfig, const E* itemsToExclude) {
        return PickExcluding(weightedConfig, itemsToExclude);
    }
    template <typename T, typename A>
    static T SelectRandomValue(const std::vector<std::pair<T, int>, A>& weightedConfig, std::nullptr_t) {
        return PickExcluding(weightedConfig, static_cast<const std::vector<T>*>(nullptr));
    }
    template <typename T, typename C, typename A>
    static T SelectRandomValue(const std::map<T, int, C, A>& weightedConfig, std::nullptr_t) {
        return PickExcluding(weightedConfig, static_cast<const std::vector<T>*>(nullptr));
    }

    // Forward Fisher-Yates with byte positions (lists of up to 256 numbers). Longer lists are
    // still shuffled completely, with full-width positions.
    static void ShuffleNumbers(std::vector<std::uint8_t>& numberArray);

    // value + 0.5 truncated toward zero; NaN gives 0, values beyond the 64-bit range saturate.
    static std::int64_t Round(double value);
    // value + 0.5 truncated toward zero, all in single precision, as amounts scaled by a configured
    // multiplier are; NaN gives 0, a result beyond the 32-bit range saturates instead of wrapping.
    static int RoundToInt(float value);
    // factor * trunc(value / factor + 0.5) in single precision: the nearest multiple of factor, halves
    // up for non-negative values. factor 0 gives 0 (the float division does not trap). A result beyond
    // the 32-bit range saturates instead of wrapping.
    static int Round(int value, int factor);
    // t clamped to [0, 1]; a + floor(t * (b - a) + 0.5). For a <= b that is the plain truncation; for
    // a > b it rounds the same way, so t = 1 ends on b in both directions. The result always lies
    // between a and b, even when b - a does not fit in 64 bits. NaN t gives a.
    static std::int64_t Lerp(std::int64_t a, std::int64_t b, double t);
    // NaN passes through unchanged.
    static double Clamp01(double value);

    // Reseeds both generators; tests use it for reproducible sequences (the game seeds from the clock).
    static void SetSeed(std::uint64_t seed);

private:
    static std::mt19937_64& Random();
    static std::mt19937_64& EngineRandom();
    // Uniform in [0, n), n >= 1, without modulo bias.
    static std::uint64_t NextBounded(std::uint64_t n);
    // Uniform in (0, 1): [0, 1) drawn again while 0.
    static double NextPositiveUnitDouble();
    static std::size_t RandomIndex(std::size_t count) { return static_cast<std::size_t>(NextBounded(count)); }
    [[noreturn]] static void ThrowBadKarma();
    [[noreturn]] static void ThrowOverflow();

    template <typename Map>
    static auto PickChecked(const Map& weightedConfig)
        -> std::remove_cv_t<typename Map::value_type::first_type> {
        int total = 0;
        for (const auto& entry : weightedConfig) {
            if (__builtin_add_overflow(total, entry.second, &total)) ThrowOverflow();
        }
        if (total < 1) ThrowBadKarma();
        const std::int64_t r = 1 + static_cast<std::int64_t>(NextBounded(static_cast<std::uint64_t>(total)));
        // Partial sums repeat the ones checked above, so they cannot overflow.
        std::int64_t sum = 0;
        for (const auto& entry : weightedConfig) {
            sum += entry.second;
            if (sum >= r) return entry.first;
        }
        ThrowBadKarma();
    }

    template <typename E, typename K>
    static bool IsExcluded(const E* items, const K& key) {
        if (items == nullptr) return false;
        for (const auto& item : *items) {
            if (item == key) return true;
        }
        return false;
    }

    // Wrapping 32-bit addition without signed overflow.
    static int AddWrapped(int a, int b) {
        return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }

    template <typename Map, typename E>
    static auto PickExcluding(const Map& weightedConfig, const E* itemsToExclude)
        -> std::remove_cv_t<typename Map::value_type::first_type> {
        int total = 0;
        for (const auto& entry : weightedConfig) {
            if (!IsExcluded(itemsToExclude, entry.first)) total = AddWrapped(total, entry.second);
        }
        if (total < 1) ThrowBadKarma();
        const int r = 1 + static_cast<int>(NextBounded(static_cast<std::uint64_t>(total)));
        int sum = 0;
        for (const auto& entry : weightedConfig) {
            if (IsExcluded(itemsToExclude, entry.first)) continue;
            sum = AddWrapped(sum, entry.second);
            if (sum >= r) return entry.first;
        }
        ThrowBadKarma();
    }
};
