/*
 * Draws 128 random bits from one generator shared by the whole process, overwrites the version and
 * variant bits, and writes the result as hex in groups of 8, 4, 4, 4 and 12 digits.
 */
#include "engine/runtime/Guid.h"

#include <cstdint>
#include <mutex>
#include <random>

namespace engine {

std::string NewGuid() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t high, low;
    {
        // The generator changes its state on each draw, so concurrent callers must take turns.
        std::lock_guard lock(mutex);
        high = generator();
        low = generator();
    }
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // the RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string out;
    auto put = [&](std::uint64_t value, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) out += hex[(value >> (i * 4)) & 0xF];
    };
    put(high >> 32, 8);
    out += '-';
    put((high >> 16) & 0xFFFF, 4);
    out += '-';
    put(high & 0xFFFF, 4);
    out += '-';
    put(low >> 48, 4);
    out += '-';
    put(low & 0xFFFFFFFFFFFFull, 12);
    return out;
}

}  // namespace engine
