/*
 * Converts colours to "#rrggbb" text and back. Float colours are first reduced to bytes and share
 * the byte overload's formatting, while parsing strips '#', checks the length and then decodes
 * three digit pairs into channels from 0 to 1.
 */
#include "core/HexConverter.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr char kDigits[] = "0123456789abcdef";

void AppendByte(std::string& text, std::uint8_t value) {
    // High digit first: 171 gives 10 and 11, so "ab".
    text += kDigits[value >> 4];
    text += kDigits[value & 0xf];
}

// Rounded to nearest, halves to even, like the engine's colour conversion; NaN counts as 0.
std::uint8_t ToByte(float channel) {
    // The negated test also catches NaN, whose cast to an integer would be undefined.
    if (!(channel > 0)) return 0;
    if (channel >= 1) return 255;
    // 0.5 becomes 127.5, which rounds to 128.
    return static_cast<std::uint8_t>(std::nearbyint(channel * 255.0f));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // No digit is negative, so -1 marks a bad character for the caller.
    return -1;
}

}  // namespace

std::string HexConverter::ColorToHex(engine::Color32 color) {
    std::string text = "#";
    AppendByte(text, color.r);
    AppendByte(text, color.g);
    AppendByte(text, color.b);
    return text;
}

std::string HexConverter::ColorToHex(engine::Color color) {
    return ColorToHex(engine::Color32{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)});
}

engine::Color HexConverter::HexToColor(std::string_view value) {
    if (value.empty()) return engine::Color{0, 0, 0, 1};
    std::string digits;
    digits.reserve(value.size());
    for (char c : value) {
        if (c != '#') digits += c;
    }
    // Guarantees that indexes 0 to 5 exist for the loop below.
    if (digits.size() < 6) {
        throw std::invalid_argument("HexToColor: '" + std::string(value) + "' has fewer than six hex digits");
    }
    float channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(digits[2 * i]);
        const int low = HexDigit(digits[2 * i + 1]);
        if (high < 0 || low < 0) {
            throw std::invalid_argument("HexToColor: '" + std::string(value) + "' is not a hex colour");
        }
        // "80" gives 128 / 255, about 0.502, which ToByte turns back into 128.
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return engine::Color{channels[0], channels[1], channels[2], 1};
}
