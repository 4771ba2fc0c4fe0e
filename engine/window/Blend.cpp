/*
 * Blends rectangles of four-byte pixels onto another picture, either at their own size or
 * stretched to the nearest pixel. Copy and CopyScaled settle the clipping, then hand the pixels
 * row by row to Row; CopyScaled first gathers them in a small buffer. Row picks one of two
 * formulas, plain or with a look, and runs it eight, four and then one pixel at a time. One row
 * can pass through all three widths, so the AVX2, SSE2 and scalar forms of a formula must round
 * alike: a change to one belongs in the others too.
 */
#include "engine/window/Blend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Only compiles the AVX2 path in; kHasAvx2 decides at run time whether Row takes it.
#define BINGO_BLEND_AVX2 1
#endif

namespace engine::blend {
namespace {

// x / 255 rounded down, exact for 0 <= x <= 65535 - 256.
inline unsigned Div255(unsigned x) {
    // The largest product here is 255 * 255 = 65025, within the exact range: 65025 + 1 + 254 =
    // 65280, and 65280 >> 8 = 255. Just below a multiple, 254 gives 255 >> 8 = 0, while 255 gives
    // 256 >> 8 = 1.
    return (x + 1 + (x >> 8)) >> 8;
}

// Per-pixel alpha, nothing multiplied: what SDL blits such a copy with (products shifted by 8, a
// clear pixel skipped and an opaque one copied).
inline void PlainPixel(const std::uint8_t* s, std::uint8_t* d) {
    const unsigned a = s[3];
    if (a == 0) return;
    // Needed for the result as well as for speed: the shift by 8 would turn an opaque 255 into
    // (255 * 255) >> 8 = 254. The clear case above likewise keeps the pixel below from losing a
    // level.
    if (a == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
        return;
    }
    const unsigned na = 255 - a;
    // With a = 128, a source of 200 over 100 gives (25600 >> 8) + (12700 >> 8) = 100 + 49 = 149.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(((s[c] * a) >> 8) + ((d[c] * na) >> 8));
    // Both shifts round down, so half alpha over an opaque pixel leaves 127 + 126 = 253, not 255.
    d[3] = static_cast<std::uint8_t>(((a * 255) >> 8) + ((d[3] * na) >> 8));
}

// A colour or alpha multiplied in, or added: the source multiplied by the look and by its alpha,
// each product divided by 255 rounded down.
inline void LookPixel(const std::uint8_t* s, std::uint8_t* d, const Look& look) {
    // The pixel's alpha is scaled by the look first, and the colours are then multiplied by that
    // result. With s[3] = 255, look.a = 128 and look.r = 128, a red of 200 becomes 100 and then
    // 50.
    const unsigned a = Div255(s[3] * unsigned{look.a});
    unsigned c[3] = {Div255(s[0] * unsigned{look.r}), Div255(s[1] * unsigned{look.g}),
                     Div255(s[2] * unsigned{look.b})};
    for (unsigned& v : c) v = Div255(v * a);
    if (look.mode == Mode::Add) {
        for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(std::min(255u, c[k] + d[k]));
        return;
    }
    const unsigned na = 255 - a;
    // Cannot exceed 255: c[k] is at most a, and the other term is at most 255 - a. A clear source
    // needs no special case, since Div255(255 * d) is exactly d.
    for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(c[k] + Div255(na * d[k]));
    d[3] = static_cast<std::uint8_t>(a + Div255(na * d[3]));
}

#if defined(__SSE2__)
inline __m128i Div255(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    // The sum peaks at 65280, so it still fits an unsigned 16-bit lane; the shifts must be the
    // logical ones.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}

// Each pixel's alpha in all four of its 16-bit lanes.
inline __m128i Alphas(__m128i p) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Four pixels of PlainPixel.
inline __m128i Plain4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi16(0xff);
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    auto half = [&](__m128i s16, __m128i d16) {
        const __m128i a = Alphas(s16);
        // The OR turns the alpha lane's factor into 255 and leaves the alpha in the colour lanes,
        // matching a * 255 in PlainPixel. The XOR below is 255 - a, as a is at most 255.
        const __m128i sf = _mm_or_si128(a, alphaLane);
        const __m128i df = _mm_xor_si128(a, ff);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, sf), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(d16, df), 8));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i clear = _mm_cmpeq_epi32(a32, _mm_setzero_si128());
    const __m128i opaque = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    // The masks stand in for PlainPixel's early returns: clear pixels take d, opaque ones s, and
    // the rest the mixed value.
    __m128i out = _mm_andnot_si128(_mm_or_si128(clear, opaque), mixed);
    out = _mm_or_si128(out, _mm_and_si128(clear, d));
    return _mm_or_si128(out, _mm_and_si128(opaque, s));
}

// Four pixels of LookPixel.
inline __m128i Look4(__m128i s, __m128i d, __m128i mod, bool add) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi16(0xff);
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    auto half = [&](__m128i s16, __m128i d16) {
        s16 = Div255(_mm_mullo_epi16(s16, mod));
        // Must come after the multiplication by mod, so that this is the alpha already scaled by
        // the look.
        const __m128i a = Alphas(s16);
        // The colour lanes multiplied by the alpha, the alpha lane by 255 (kept).
        s16 = Div255(_mm_mullo_epi16(s16, _mm_or_si128(a, alphaLane)));
        if (add) {
            // The sum is at most 510, so the signed minimum is enough to cap it at 255.
            const __m128i sum = _mm_min_epi16(_mm_add_epi16(s16, d16), ff);
            // Adding keeps the alpha below.
            return _mm_or_si128(_mm_andnot_si128(alphaLane, sum), _mm_and_si128(alphaLane, d16));
        }
        return _mm_add_epi16(s16, Div255(_mm_mullo_epi16(d16, _mm_xor_si128(a, ff))));
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    return _mm_packus_epi16(lo, hi);
}
#endif

#if defined(BINGO_BLEND_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
inline __m256i Div255x8(__m256i x) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8);
}

inline __m256i Alphas8(__m256i p) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels of four 16-bit lanes in each 128-bit half, as in Plain4 and Look4.
inline __m256i Mix8(__m256i s16, __m256i d16, __m256i mod, bool plain, bool add) {
    const __m256i ff = _mm256_set1_epi16(0xff);
    const __m256i alphaLane = _mm256_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0);
    if (plain) {
        const __m256i a = Alphas8(s16);
        return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s16, _mm256_or_si256(a, alphaLane)), 8),
                                _mm256_srli_epi16(_mm256_mullo_epi16(d16, _mm256_xor_si256(a, ff)), 8));
    }
    s16 = Div255x8(_mm256_mullo_epi16(s16, mod));
    const __m256i a = Alphas8(s16);
    s16 = Div255x8(_mm256_mullo_epi16(s16, _mm256_or_si256(a, alphaLane)));
    if (add) {
        const __m256i sum = _mm256_min_epi16(_mm256_add_epi16(s16, d16), ff);
        return _mm256_or_si256(_mm256_andnot_si256(alphaLane, sum), _mm256_and_si256(alphaLane, d16));
    }
    return _mm256_add_epi16(s16, Div255x8(_mm256_mullo_epi16(d16, _mm256_xor_si256(a, ff))));
}

// Eight pixels at a time where the processor can: the same steps as Plain4 and Look4. Returns how
// many pixels it did.
int RowAvx2(const std::uint8_t* s, std::uint8_t* d, int n, const Look& look, bool plain) {
    const __m256i zero = _mm256_setzero_si256();
    // Arguments run from the highest lane down, so each pixel's lanes hold r, g, b, a in memory
    // order.
    const __m256i mod = _mm256_set_epi16(look.a, look.b, look.g, look.r, look.a, look.b, look.g, look.r, look.a,
                                         look.b, look.g, look.r, look.a, look.b, look.g, look.r);
    const bool add = look.mode == Mode::Add;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        const __m256i a32 = _mm256_srli_epi32(sp, 24);
        const __m256i clear = _mm256_cmpeq_epi32(a32, zero);
        const __m256i opaque = _mm256_cmpeq_epi32(a32, _mm256_set1_epi32(255));
        // Skips the store as well: eight clear pixels leave the destination untouched.
        if (plain && _mm256_movemask_epi8(clear) == -1) continue;
        __m256i out;
        if (plain && _mm256_movemask_epi8(opaque) == -1) {
            out = sp;
        } else {
            const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i * 4));
            // Unpacking works inside each 128-bit half, so lo holds pixels 0, 1, 4, 5 and hi holds
            // 2, 3, 6, 7. The pack below also works by halves and puts them back in order 0 to 7.
            const __m256i lo = Mix8(_mm256_unpacklo_epi8(sp, zero), _mm256_unpacklo_epi8(dp, zero), mod, plain, add);
            const __m256i hi = Mix8(_mm256_unpackhi_epi8(sp, zero), _mm256_unpackhi_epi8(dp, zero), mod, plain, add);
            out = _mm256_packus_epi16(lo, hi);
            if (plain) {
                out = _mm256_andnot_si256(_mm256_or_si256(clear, opaque), out);
                out = _mm256_or_si256(out, _mm256_and_si256(clear, dp));
                out = _mm256_or_si256(out, _mm256_and_si256(opaque, sp));
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), out);
    }
    // A multiple of 8, from which Row carries on.
    return i;
}
#pragma GCC pop_options

// Set during static initialisation; a Row call before that finds it false and takes the narrower
// steps, with the same results.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// One row of n pixels of `s` put down on `d`.
void Row(const std::uint8_t* s, std::uint8_t* d, int n, const Look& look) {
    // The choice changes the rounding, not just the speed: half alpha over an opaque pixel gives
    // alpha 253 by the plain formula and 255 by the other.
    const bool plain = look.mode == Mode::Blend && look.r == 255 && look.g == 255 && look.b == 255 && look.a == 255;
    // Shared by the loops below, each going on where the last stopped: with n = 15 and AVX2, 8
    // pixels, then 4, then 3 singly.
    int i = 0;
#if defined(BINGO_BLEND_AVX2)
    if (kHasAvx2 && n >= 8) i = RowAvx2(s, d, n, look, plain);
#endif
#if defined(__SSE2__)
    const bool add = look.mode == Mode::Add;
    const __m128i mod = _mm_set_epi16(look.a, look.b, look.g, look.r, look.a, look.b, look.g, look.r);
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        __m128i out;
        if (plain) {
            // Runs of clear or opaque pixels cost a test, or a test and a copy.
            const __m128i alphas = _mm_srli_epi32(sp, 24);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_setzero_si128())) == 0xffff) continue;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_set1_epi32(255))) == 0xffff)
                out = sp;
            else
                out = Plain4(sp, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4)));
        } else {
            out = Look4(sp, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4)), mod, add);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), out);
    }
#endif
    for (; i < n; ++i) {
        if (plain)
            PlainPixel(s + i * 4, d + i * 4);
        else
            LookPixel(s + i * 4, d + i * 4, look);
    }
}

}  // namespace

bool CopyScaled(const Pixels& from, const Area& src, const Pixels& to, const Area& dst, const Area& clip,
                const Look& look) {
    // The size limit keeps src.w << 16 and src.h << 16 below 2^31 for the fixed-point steps. An
    // empty destination or clip is not a failure and returns true below.
    if (src.x < 0 || src.y < 0 || src.w <= 0 || src.h <= 0 || src.x + src.w > from.w || src.y + src.h > from.h ||
        src.w >= 32768 || src.h >= 32768)
        return false;
    if (dst.w <= 0 || dst.h <= 0) return true;
    // Nearest pixels, stepped in 16.16 fixed point from half a step in, as SDL_BlitScaled steps:
    // each pixel's source is the one of the whole stretched picture, however it is clipped.
    const std::uint32_t stepX = (static_cast<std::uint32_t>(src.w) << 16) / static_cast<std::uint32_t>(dst.w);
    const std::uint32_t stepY = (static_cast<std::uint32_t>(src.h) << 16) / static_cast<std::uint32_t>(dst.h);
    // Nothing here checks the size of `to`, so the clip alone keeps the writes inside it.
    const int x0 = std::max(dst.x, clip.x), x1 = std::min(dst.x + dst.w, clip.x + clip.w);
    const int y0 = std::max(dst.y, clip.y), y1 = std::min(dst.y + dst.h, clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return true;
    constexpr int kChunk = 256;
    std::uint32_t row[kChunk];
    for (int y = y0; y < y1; ++y) {
        // y is at least dst.y, so the cast is of a non-negative number. The steps are rounded down
        // and start half a step in, so sy stays below src.h.
        const std::uint32_t sy = (stepY / 2 + static_cast<std::uint32_t>(y - dst.y) * stepY) >> 16;
        const std::uint8_t* line = from.data + static_cast<std::ptrdiff_t>(src.y + static_cast<int>(sy)) * from.pitch;
        std::uint8_t* d = to.data + static_cast<std::ptrdiff_t>(y) * to.pitch;
        for (int x = x0; x < x1; x += kChunk) {
            const int n = std::min(kChunk, x1 - x);
            // Worked out from dst.x for each chunk, so neither the clip nor a chunk border shifts
            // the sampling. Stretching 2 pixels to 4 gives a step of 32768 and positions 16384,
            // 49152, 81920 and 114688, hence source pixels 0, 0, 1, 1.
            std::uint32_t pos = stepX / 2 + static_cast<std::uint32_t>(x - dst.x) * stepX;
            for (int i = 0; i < n; ++i, pos += stepX)
                std::memcpy(&row[i], line + (src.x + static_cast<int>(pos >> 16)) * 4, 4);
            Row(reinterpret_cast<const std::uint8_t*>(row), d + x * 4, n, look);
        }
    }
    return true;
}

// `src` is taken by value because the clipping below rewrites it.
void Copy(const Pixels& from, Area src, const Pixels& to, int x, int y, const Area& clip, const Look& look) {
    // To the picture first, moving the destination along.
    if (src.x < 0) src.w += src.x, x -= src.x, src.x = 0;
    // The order matters, since src.y is used twice before it is cleared: src.y = -3, src.h = 10
    // and y = 5 become 0, 7 and 8.
    if (src.y < 0) src.h += src.y, y -= src.y, src.y = 0;
    src.w = std::min(src.w, from.w - src.x);
    src.h = std::min(src.h, from.h - src.y);
    // Then to the clip, moving the source along.
    if (int d = clip.x - x; d > 0) src.w -= d, x += d, src.x += d;
    // Overhang at the far edge only shortens the copy; the starting points stay put.
    if (int d = x + src.w - clip.x - clip.w; d > 0) src.w -= d;
    if (int d = clip.y - y; d > 0) src.h -= d, y += d, src.y += d;
    if (int d = y + src.h - clip.y - clip.h; d > 0) src.h -= d;
    // The clipping steps only ever shrink the size, so one that went negative on the way is still
    // caught here.
    if (src.w <= 0 || src.h <= 0) return;
    for (int row = 0; row < src.h; ++row)
        Row(from.data + static_cast<std::ptrdiff_t>(src.y + row) * from.pitch + src.x * 4,
            to.data + static_cast<std::ptrdiff_t>(y + row) * to.pitch + x * 4, src.w, look);
}

}  // namespace engine::blend
