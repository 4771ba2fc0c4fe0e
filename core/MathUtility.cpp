#include "core/MathUtility.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/Debug.h"

namespace {

std::uint64_t ClockSeed() {
    const auto wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto mono = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return wall ^ (mono * 0x9E3779B97F4A7C15ULL);
}

// The float generator gets a different stream from the same seed.
constexpr std::uint64_t kEngineSeedMix = 0xD1B54A32D192ED03ULL;

// Rejection sampling: drop the low draws that would make x % n favour small values.
std::uint64_t Bounded(std::mt19937_64& generator, std::uint64_t n) {
    const std::uint64_t threshold = (0 - n) % n;
    for (;;) {
        const std::uint64_t x = generator();
        if (x >= threshold) return x % n;
    }
}

void LogBadRange(long long min, long long max) {
    engine::Debug::LogError("MathUtility.GetRandom: min " + std::to_string(min) + " is greater than max " +
                            std::to_string(max));
}

// Truncation toward zero that saturates instead of reaching undefined behaviour (NaN gives 0).
std::int64_t TruncateToInt64(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (x < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

int TruncateToInt32(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (x < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

// |x| of a whole number x, capped at cap (which also keeps it below 2^64).
std::uint64_t CappedMagnitude(double x, std::uint64_t cap) {
    const double m = std::fabs(x);
    if (m >= 18446744073709551616.0) return cap;
    return std::min(static_cast<std::uint64_t>(m), cap);
}

}  // namespace

std::mt19937_64& MathUtility::Random() {
    static std::mt19937_64 random(ClockSeed());
    return random;
}

std::mt19937_64& MathUtility::EngineRandom() {
    static std::mt19937_64 engineRandom(ClockSeed() ^ kEngineSeedMix);
    return engineRandom;
}

void MathUtility::SetSeed(std::uint64_t seed) {
    Random().seed(seed);
    EngineRandom().seed(seed ^ kEngineSeedMix);
}

std::uint64_t MathUtility::NextBounded(std::uint64_t n) {
    return Bounded(Random(), n);
}

double MathUtility::NextPositiveUnitDouble() {
    for (;;) {
        // 53 random bits: every double of [0, 1) on a 2^-53 grid.
        const double r = static_cast<double>(Random()() >> 11) * 0x1.0p-53;
        if (r != 0) return r;
    }
}

void MathUtility::ThrowBadKarma() {
    throw std::logic_error("SelectRandomValue - Bad karma");
}

void MathUtility::ThrowOverflow() {
    throw std::overflow_error("Arithmetic operation resulted in an overflow.");
}

int MathUtility::GetRandom(int min, int max) {
    if (min > max) {
        LogBadRange(min, max);
        return min;
    }
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1;
    return static_cast<int>(min + static_cast<std::int64_t>(NextBounded(span)));
}

std::uint8_t MathUtility::GetRandom(std::uint8_t min, std::uint8_t max) {
    if (min > max) {
        LogBadRange(min, max);
        return min;
    }
    return static_cast<std::uint8_t>(min + NextBounded(static_cast<std::uint64_t>(max - min) + 1));
}

float MathUtility::GetRandom(float min, float max) {
    // 2^24 + 1 evenly spaced steps so that both ends can come out.
    constexpr std::uint64_t kSteps = std::uint64_t{1} << 24;
    const double u = static_cast<double>(Bounded(EngineRandom(), kSteps + 1)) / static_cast<double>(kSteps);
    const double lo = min;
    const double hi = max;
    const double value = lo + (hi - lo) * u;
    // Computed in double so the float range cannot overflow; the clamp keeps rounding inside the ends.
    return static_cast<float>(std::clamp(value, std::min(lo, hi), std::max(lo, hi)));
}

bool MathUtility::GetRandomBool() {
    return GetRandom(0, 1000) > 500;
}

bool MathUtility::GetRandomBool(float probability) {
    return probability * 1000.0f >= static_cast<float>(GetRandom(0, 1000));
}

void MathUtility::ShuffleNumbers(std::vector<std::uint8_t>& numberArray) {
    const std::size_t count = numberArray.size();
    const bool bytePositions = count <= 256;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t a = numberArray[i];
        const std::size_t j =
            bytePositions ? GetRandom(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(count - 1))
                          : i + static_cast<std::size_t>(NextBounded(count - i));
        numberArray[i] = numberArray[j];
        numberArray[j] = a;
    }
}

std::int64_t MathUtility::Round(double value) {
    return TruncateToInt64(value + 0.5);
}

int MathUtility::RoundToInt(float value) { return TruncateToInt32(value + 0.5f); }

int MathUtility::Round(int value, int factor) {
    // value / 0f is infinite or NaN, and any count of zero-sized steps is 0.
    if (factor == 0) return 0;
    const float steps = static_cast<float>(value) / static_cast<float>(factor) + 0.5f;
    const std::int64_t product = static_cast<std::int64_t>(TruncateToInt32(steps)) * factor;
    return static_cast<int>(
        std::clamp<std::int64_t>(product, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::int64_t MathUtility::Lerp(std::int64_t a, std::int64_t b, double t) {
    t = Clamp01(t);
    if (std::isnan(t)) return a;
    // b - a as an exact magnitude and a direction, so that extreme ends do not wrap.
    const bool up = b >= a;
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    const std::uint64_t distance = up ? ub - ua : ua - ub;
    const double delta = up ? static_cast<double>(distance) : -static_cast<double>(distance);
    // Halves round up in both directions: a falling lerp reaches b at t = 1 like a rising one.
    const double steps = std::floor(t * delta + 0.5);
    // The rounded offset never passes b, so the sum fits; add in unsigned arithmetic because the
    // offset itself may not.
    const std::uint64_t magnitude = CappedMagnitude(steps, distance);
    return static_cast<std::int64_t>(up ? ua + magnitude : ua - magnitude);
}

double MathUtility::Clamp01(double value) {
    if (value < 0) return 0;
    if (value > 1) return 1;
    return value;
}
