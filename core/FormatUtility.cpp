/*
 * Turns numbers and durations into display text and converts text to and from Base64 with URL
 * escaping. The methods are stateless: the number formatters select a pattern or suffix by range
 * and leave the digits to the engine's formatter. The Base64 pair is limited to ASCII, replacing
 * whatever lies outside it with '?' both when encoding and when decoding.
 */
#include "core/FormatUtility.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/runtime/Base64.h"
#include "engine/runtime/Format.h"
#include "engine/runtime/Url.h"

namespace {

constexpr const char* kMetricSuffixes[8] = {"K", "M", "B", "T", "P", "E", "Z", "Y"};

// One '?' per non-ASCII character of the UTF-8 text (a stray byte counts as one character).
std::string ToAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        // The lead byte gives the expected length, but only real continuation bytes are consumed.
        // C3 A9 yields one '?', while the broken pair E2 41 yields "?A", so a cut-off character
        // does not swallow the text after it.
        size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        size_t k = 1;
        while (k < length && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
            ++k;
        out += '?';
        i += k;
    }
    return out;
}

}  // namespace

std::string FormatUtility::FormatToTime(int64_t totalSeconds, TimeFormat format) {
    int64_t days = totalSeconds / 86400;
    // For 90061 seconds this gives 1 day, 25 % 24 = 1 hour, 1501 % 60 = 1 minute and 1 second; HMS
    // then adds the day back as 24 hours.
    int64_t hours = totalSeconds / 3600 % 24;
    int64_t minutes = totalSeconds / 60 % 60;
    int64_t seconds = totalSeconds % 60;
    switch (format) {
        case TimeFormat::HMS:
            return engine::Format("{0:00}:{1:00}:{2:00}", days * 24 + hours, minutes, seconds);
        case TimeFormat::MS:
            return engine::Format("{0:00}:{1:00}", minutes, seconds);
        case TimeFormat::S:
            return engine::Format("{0:00}", seconds);
    }
    // Reached only by a value cast from outside the enum.
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'format')");
}

std::string FormatUtility::FormatWithThousandsSeparator(int64_t value) {
    return value > 10 ? engine::ToString(value, "0,0.") : engine::ToString(value);
}

std::string FormatUtility::FormatWithMetricPrefix(int64_t value) {
    // Returning early also keeps zero and negative values away from the logarithm.
    if (value < 1000) return FormatWithThousandsSeparator(value);
    // A 64-bit value stops at e = 6; the clamp only guards the table.
    int e = static_cast<int>(std::floor(std::log10(static_cast<double>(value)) / 3));
    e = std::clamp(e, 1, 8);
    // For 2500000 the logarithm is about 6.4, so e is 2, the scaled value 2.5 and the text
    // "2.50M". The exponent is settled before rounding, which is why 999999 stays in thousands and
    // rounds up to 1000.00.
    double scaled = static_cast<double>(value) / std::pow(1000.0, e);
    return engine::Format("{0:F}{1}", scaled, kMetricSuffixes[e - 1]);
}

std::string FormatUtility::PlaceNumber(int num) {
    std::string digits = std::to_string(num);
    if (num <= 0) return digits;
    int lastTwo = num % 100;
    // The teens are tested before the last digit: 112 ends in 2 but leaves 12 here and becomes
    // "112th", while 122 goes on to "122nd".
    if (lastTwo >= 11 && lastTwo <= 13) return digits + "th";
    switch (num % 10) {
        case 1:
            return digits + "st";
        case 2:
            return digits + "nd";
        case 3:
            return digits + "rd";
        default:
            return digits + "th";
    }
}

std::string FormatUtility::FromBase64String(std::string_view base64) {
    std::vector<uint8_t> bytes = engine::FromBase64String(base64);
    std::string text;
    text.reserve(bytes.size());
    for (uint8_t byte : bytes) text += byte < 0x80 ? static_cast<char>(byte) : '?';
    return text;
}

std::string FormatUtility::FromBase64EscapedString(std::string_view escape) {
    return FromBase64String(engine::UrlUnescape(escape));
}

std::string FormatUtility::ToBase64EscapedString(std::string_view text) {
    // Escaping comes last because Base64 can contain '+', '/' and '='. FromBase64EscapedString
    // undoes the two steps in reverse, so ASCII text comes back unchanged.
    return engine::WwwEscapeUrl(engine::ToBase64String(ToAscii(text)));
}
