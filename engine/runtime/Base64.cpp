/*
 * Converts bytes to Base-64 text and back, passing three bytes and four characters through one
 * 24-bit group. Decoding drops white space, checks the whole text and only then builds bytes, so
 * the decoding loop needs no error handling.
 */
#include "engine/runtime/Base64.h"

#include "engine/runtime/FormatException.h"

namespace engine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for '=' as well, which is how padding in the middle of a text gets rejected.
int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsBase64White(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string ToBase64String(std::span<const uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing bytes count as zero. The single byte 0x4D gives the group 0x4D0000, whose
        // first two sextets are 19 and 16: "TQ==".
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string ToBase64String(std::string_view bytes) {
    return ToBase64String(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> FromBase64String(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (!IsBase64White(c)) clean += c;
    }
    // Up to two '=' at the very end; nothing but padding after the first one.
    size_t padding = 0;
    while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
    for (size_t i = 0; i + padding < clean.size(); ++i) {
        if (Value(clean[i]) < 0) throw FormatException(kBadBase64Character);
    }
    if (padding > 2) throw FormatException(kBadBase64Character);
    // Tested after the characters, so "A===" is reported as bad padding and "TQ=" as bad length.
    // An empty text passes and gives no bytes.
    if (clean.size() % 4 != 0) throw FormatException(kBadBase64Length);

    std::vector<uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4) {
        bool last = i + 4 == clean.size();
        size_t pad = last ? padding : 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Padding adds zero bits, and the pushes below skip the bytes it stands for. "TQ=="
            // becomes 0x4D0000 and yields 0x4D alone.
            int v = k < 4 - pad ? Value(clean[i + k]) : 0;
            group = (group << 6) | static_cast<uint32_t>(v);
        }
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(group >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(group));
    }
    return out;
}

}  // namespace engine
