#pragma once

#include <cstdint>

namespace engine::blend {

// 32-bit pixels of R, G, B and A bytes in this order in memory (SDL_PIXELFORMAT_RGBA32), rows
// `pitch` bytes apart.
struct Pixels {
    std::uint8_t* data = nullptr;
    int pitch = 0;
    int w = 0, h = 0;
};

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class Mode { Blend, Add };

// How a picture is put down: a colour and an alpha it is multiplied by, and how it meets what lies
// below. The results are the ones SDL's software blits give for the same copy (their rounding
// included), so a picture looks the same whichever of the two painted it.
struct Look {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    Mode mode = Mode::Blend;
};

// Copies the part `src` of `from` unscaled to (x, y) of `to`, inside `clip` (which lies within `to`),
// clipped the way SDL_BlitSurface clips: to the picture first, then to the clip.
void Copy(const Pixels& from, Area src, const Pixels& to, int x, int y, const Area& clip, const Look& look);

// Copies the part `src` of `from` stretched to `dst` of `to`, inside `clip`, each pixel the one
// SDL_BlitScaled picks for the whole stretched picture (so a clipped part looks as it does in the
// whole). False, having done nothing, when `src` does not lie within the picture.
bool CopyScaled(const Pixels& from, const Area& src, const Pixels& to, const Area& dst, const Area& clip,
                const Look& look);

}  // namespace engine::blend
