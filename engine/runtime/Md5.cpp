/*
 * Hashes bytes with a single libcrypto call; text is viewed as bytes without copying and takes the
 * same path, and the hex forms print that digest.
 */
#include "engine/runtime/Md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace engine {
namespace {

std::string ToHex(const std::array<uint8_t, 16>& digest) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : digest) {
        // The high nibble goes first and zeros are kept, so byte 0x0A gives "0a" and 16 bytes give
        // 32 digits.
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

}  // namespace

std::array<uint8_t, 16> Md5(std::span<const uint8_t> data) {
    std::array<uint8_t, 16> digest{};
    // Receives the length libcrypto wrote, which must match the buffer.
    unsigned int size = 0;
    // MD5 is always there in libcrypto's default provider; a refusal would mean a broken library.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 ||
        size != digest.size())
        throw std::runtime_error("libcrypto refused the MD5 digest");
    return digest;
}

std::array<uint8_t, 16> Md5(std::string_view data) {
    return Md5(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

std::string Md5Hex(std::string_view data) {
    return ToHex(Md5(data));
}
std::string Md5Hex(std::span<const uint8_t> data) {
    return ToHex(Md5(data));
}

}  // namespace engine
