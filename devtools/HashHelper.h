#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/JSONDataSerializer.h"

// A 32-bit fingerprint of a value or a list of values: the first four bytes of the MD5 digest of
// their byte form, read little-endian. The byte form (CBOR of the value) is stable, so fingerprints
// compare across runs of one build; an absent value (null) counts as the text "null".
class HashHelper {
public:
    static std::uint32_t CalculateHash(const Json& value);
    static std::uint32_t CalculateHash(const std::vector<Json>& values);
    static std::vector<std::uint8_t> ConvertToByte(const Json& value);
    static std::array<std::uint8_t, 16> CalculateHashFromBytes(const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> CombineBytes(const std::vector<std::vector<std::uint8_t>>& values);
};
