#pragma once

#include <cstdint>

#include "core/JSONDataSerializer.h"

// The kind of winning line of a round: the 13 classic lines, the room's special pattern, or a game
// with rules of its own (no line table).
enum class PatternsMode : std::int32_t { Standard = 0, Special = 1, Exotic = 2 };
BINGO_JSON_ENUM(PatternsMode, Standard, Special, Exotic)

// The mode's name as analytics and the rules popups send it.
inline const char* PatternsModeName(PatternsMode mode) {
    switch (mode) {
        case PatternsMode::Standard:
            return "Standard";
        case PatternsMode::Special:
            return "Special";
        case PatternsMode::Exotic:
            return "Exotic";
    }
    return "";
}
