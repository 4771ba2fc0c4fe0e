#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// MD5 digest (RFC 1321, from OpenSSL's libcrypto), for checksums and cache keys, never for security.
std::array<uint8_t, 16> Md5(std::span<const uint8_t> data);
std::array<uint8_t, 16> Md5(std::string_view data);
// The digest as 32 lower-case hex digits: Md5Hex("") is "d41d8cd98f00b204e9800998ecf8427e".
std::string Md5Hex(std::string_view data);
std::string Md5Hex(std::span<const uint8_t> data);

}  // namespace engine
