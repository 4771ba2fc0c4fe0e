#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// 32-bit FNV-1a over the UTF-8 bytes: the same text gives the same hash on every run and every
// machine, unlike std::hash. StableHash32("") is 2166136261.
constexpr uint32_t StableHash32(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The same bits as a signed value, for places that keep a hash in a 32-bit int.
constexpr int32_t StableHashInt32(std::string_view text) {
    return static_cast<int32_t>(StableHash32(text));
}

}  // namespace engine
