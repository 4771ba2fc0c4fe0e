#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Amounts, times and places as the texts shown on screen (invariant culture).
class FormatUtility {
public:
    enum class TimeFormat { HMS = 0, MS = 1, S = 2 };

    // totalSeconds split into days, hours, minutes and seconds (each truncated toward zero, so a
    // negative duration has negative parts: -3725 in MS gives "-02:-05"):
    // HMS "{0:00}:{1:00}:{2:00}" with days counted into the hours (90061 gives "25:01:01"),
    // MS "{0:00}:{1:00}" with the minutes of the hour, S "{0:00}" with the seconds of the minute.
    // Any other format value throws std::out_of_range naming "format".
    static std::string FormatToTime(int64_t totalSeconds, TimeFormat format);

    // Above 10: digits grouped by thousands with ',' (1234567 gives "1,234,567"); 10 or less,
    // negatives included, plain digits.
    static std::string FormatWithThousandsSeparator(int64_t value);

    // Below 1000: as FormatWithThousandsSeparator. Otherwise the value divided by 1000^e, with
    // e = floor(log10(value) / 3), with two decimals and the suffix K, M, B, T, P, E for e = 1..6:
    // 1500 gives "1.50K", 999999 gives "1000.00K".
    static std::string FormatWithMetricPrefix(int64_t value);

    // Ordinal text: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 111th; 0 and negatives plain.
    static std::string PlaceNumber(int num);

    static int ToInt(bool value) { return value ? 1 : 0; }

    // Base64 text decoded and read as ASCII (bytes above 127 become '?'). Text that is not Base64
    // throws engine::FormatException.
    static std::string FromBase64String(std::string_view base64);
    // Percent escapes undone first ('+' stays '+', it is a Base64 character), then as
    // FromBase64String.
    static std::string FromBase64EscapedString(std::string_view escape);
    // The text as ASCII bytes (each non-ASCII character becomes '?'), Base64-encoded, then escaped
    // with the engine's URL form escaping ('+' "%2b", '/' "%2f", '=' "%3d").
    static std::string ToBase64EscapedString(std::string_view text);
};
