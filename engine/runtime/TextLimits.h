#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Outside JSON (downloads, cached files, remote values, stored records) nests at most this deep.
// Deeper input is refused before it is parsed: the tree's recursive copies and writers would
// overflow the stack on it.
inline constexpr std::size_t MaxJsonNesting = 256;

// The deepest nesting of arrays and objects in a JSON text, skipping strings and comments; counting
// stops as soon as it passes `limit` (the answer is then limit + 1).
std::size_t JsonNestingDepth(std::string_view text, std::size_t limit = MaxJsonNesting);
inline bool JsonNestsTooDeep(std::string_view text) {
    return JsonNestingDepth(text) > MaxJsonNesting;
}

// The longest head of a text that has at most `limit` bytes and ends on a character boundary (never
// inside a UTF-8 sequence).
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

// At most `limit` bytes of an outside text for a message, cut on a character boundary and marked
// with its full length ("[[[[... (5242880 bytes)"): a log line never carries a whole download.
std::string Excerpt(std::string_view text, std::size_t limit = 80);

}  // namespace engine
