#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr const char* kBadBase64Character =
    "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
    "characters, or an illegal character among the padding characters.";
inline constexpr const char* kBadBase64Length = "Invalid length for a Base-64 char array or string.";

// Standard alphabet with '=' padding, no line breaks.
std::string ToBase64String(std::span<const uint8_t> bytes);
std::string ToBase64String(std::string_view bytes);

// White space (space, tab, CR, LF) is ignored anywhere. Throws FormatException: kBadBase64Character
// for a character outside the alphabet or misplaced padding, kBadBase64Length when the rest is not
// a whole number of 4-character groups.
std::vector<uint8_t> FromBase64String(std::string_view text);

}  // namespace engine
