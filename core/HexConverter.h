#pragma once

#include <string>
#include <string_view>

#include "engine/Math.h"

// Colour <-> "#rrggbb" text.
class HexConverter {
public:
    // "#" and red, green, blue as two lower-case hex digits each; alpha is dropped.
    static std::string ColorToHex(engine::Color32 color);
    // Float channels are clamped to [0, 1] and rounded to bytes first.
    static std::string ColorToHex(engine::Color color);

    // Opaque colour from hex text. Empty text gives opaque black. Every '#' is removed, then the first
    // six characters must be hex digits (red, green, blue); anything after them is ignored.
    // Throws std::invalid_argument when they are fewer or not hex.
    static engine::Color HexToColor(std::string_view value);
};
