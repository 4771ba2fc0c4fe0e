/*
 * Turns JSON values into bytes, runs MD5 over them and keeps four bytes of the digest as a number.
 * A single value and a list take the same path, except that a list's byte forms are joined first.
 */
#include "devtools/HashHelper.h"

#include "engine/runtime/Md5.h"

namespace {

// Digest bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513, whatever the byte order of the machine.
std::uint32_t FirstFourLittleEndian(const std::array<std::uint8_t, 16>& digest) {
    return static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
           static_cast<std::uint32_t>(digest[2]) << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
}

}  // namespace

std::vector<std::uint8_t> HashHelper::ConvertToByte(const Json& value) {
    if (value.is_null()) return Json::to_cbor(Json("null"));
    return Json::to_cbor(value);
}

std::array<std::uint8_t, 16> HashHelper::CalculateHashFromBytes(const std::vector<std::uint8_t>& bytes) {
    return engine::Md5(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

std::vector<std::uint8_t> HashHelper::CombineBytes(const std::vector<std::vector<std::uint8_t>>& values) {
    std::size_t size = 0;
    for (const auto& v : values) size += v.size();
    std::vector<std::uint8_t> out;
    out.reserve(size);
    for (const auto& v : values) out.insert(out.end(), v.begin(), v.end());
    return out;
}

std::uint32_t HashHelper::CalculateHash(const Json& value) {
    return FirstFourLittleEndian(CalculateHashFromBytes(ConvertToByte(value)));
}

// The parts are joined without a separator, so a list of one value has the same fingerprint as the
// value alone, and an empty list hashes zero bytes.
std::uint32_t HashHelper::CalculateHash(const std::vector<Json>& values) {
    std::vector<std::vector<std::uint8_t>> parts;
    parts.reserve(values.size());
    for (const Json& v : values) parts.push_back(ConvertToByte(v));
    return FirstFourLittleEndian(CalculateHashFromBytes(CombineBytes(parts)));
}
