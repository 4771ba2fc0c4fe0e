/*
 * Compares the engine's own blending with SDL's, byte for byte, using SDL as the reference. The
 * first test copies random pixels once with blend::Copy and once with SDL_BlitSurface onto equal
 * targets. The second paints one DrawList with two offscreen painters, one of them switched over
 * to SDL's renderer. Both count every differing byte and remember the first differing pixel, so a
 * failure tells how far the damage reaches and where it begins.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/ui/DrawList.h"
#include "engine/ui/UILabel.h"
#include "engine/window/Blend.h"
#include "engine/window/Window.h"
#include "engine/window/WindowInternal.h"

namespace engine {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Fills a surface with bytes from the caller's generator, so the same seed gives the same picture
// on each run. The result is null when SDL can't create the surface, and the caller has to check
// it.
Surface RandomSurface(int w, int h, std::mt19937& random) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) return s;
    auto* p = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) {
            // Clear and opaque alphas often, as pictures have them.
            std::uint8_t v = static_cast<std::uint8_t>(random());
            // With RGBA32 the bytes lie in the order red, green, blue, alpha, so x % 4 == 3 picks
            // the alpha. About a third of the alphas become 0 or 255, which purely random bytes
            // would rarely give.
            if (x % 4 == 3 && random() % 3 == 0) v = random() % 2 ? 0 : 255;
            p[y * s->pitch + x] = v;
        }
    return s;
}

// Only a view: the surface keeps the memory and must outlive the result. The pitch goes along
// because a row may be longer than w * 4 bytes.
blend::Pixels PixelsOf(SDL_Surface* s) {
    return {static_cast<std::uint8_t*>(s->pixels), s->pitch, s->w, s->h};
}

// The painter's blending gives what SDL's blit gives for the same copy, byte for byte: colour and
// alpha multiplied or not, blended or added, over pixels of any alpha, cut by the picture's edge and
// by a clip, in runs of four pixels and the odd ones after them.
TEST(Blend, CopiesAsSdlBlitsDo) {
    struct Case {
        const char* name;
        blend::Look look;
    };
    const Case cases[] = {
        {"per-pixel alpha", {255, 255, 255, 255, blend::Mode::Blend}},
        {"a colour", {200, 90, 255, 255, blend::Mode::Blend}},
        {"an alpha", {255, 255, 255, 131, blend::Mode::Blend}},
        {"a colour and an alpha", {17, 250, 128, 77, blend::Mode::Blend}},
        {"a clear look", {255, 255, 255, 0, blend::Mode::Blend}},
        {"added", {255, 255, 255, 255, blend::Mode::Add}},
        {"added with a colour and an alpha", {140, 255, 60, 200, blend::Mode::Add}},
    };
    struct Place {
        SDL_Rect src;
        int x, y;
        SDL_Rect clip;
    };
    // The visible widths cover full runs of four and leftovers. The first place shows 37 pixels,
    // nine runs and one over. The third loses 4 columns on the picture's left and starts at x 44,
    // so 20 pixels remain before the edge at 64. The fourth is cut to the clip's 23, five runs and
    // three over.
    const Place places[] = {
        {{0, 0, 37, 23}, 5, 4, {0, 0, 64, 48}},
        {{3, 2, 30, 19}, -6, -3, {0, 0, 64, 48}},      // off the top left
        {{-4, -2, 41, 27}, 40, 30, {0, 0, 64, 48}},    // beyond the picture and off the bottom right
        {{1, 1, 35, 21}, 9, 7, {12, 10, 23, 17}},      // clipped inside
        {{0, 0, 37, 23}, 5, 4, {50, 40, 3, 3}},        // clipped away
    };
    // One generator runs through all the cases, so each gets new pixels, yet the fixed seed lets a
    // failure be repeated.
    std::mt19937 random(38);
    for (const Case& c : cases)
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(c.name) + ", at " + std::to_string(place.x) + "," + std::to_string(place.y));
            Surface src = RandomSurface(37, 23, random), ours = RandomSurface(64, 48, random);
            ASSERT_TRUE(src && ours);
            // Converting to the same format makes a copy. It must be taken before either side
            // blends, since both need the same pixels to start from.
            Surface theirs(SDL_ConvertSurfaceFormat(ours.get(), SDL_PIXELFORMAT_RGBA32, 0));
            ASSERT_TRUE(theirs);
            // SDL keeps the look on the source surface, while blend::Copy takes it as an argument.
            // Mode, colour and alpha are therefore set here to match c.look.
            SDL_SetSurfaceBlendMode(src.get(), c.look.mode == blend::Mode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceColorMod(src.get(), c.look.r, c.look.g, c.look.b);
            SDL_SetSurfaceAlphaMod(src.get(), c.look.a);
            SDL_SetClipRect(theirs.get(), &place.clip);
            // SDL ignores the width and height of dst and writes the clipped rectangle back into
            // it, so a local copy is handed over and place stays as it is for blend::Copy.
            SDL_Rect srcRect = place.src, dst{place.x, place.y, 0, 0};
            ASSERT_EQ(SDL_BlitSurface(src.get(), &srcRect, theirs.get(), &dst), 0);
            blend::Copy(PixelsOf(src.get()), {place.src.x, place.src.y, place.src.w, place.src.h},
                        PixelsOf(ours.get()), place.x, place.y,
                        {place.clip.x, place.clip.y, place.clip.w, place.clip.h}, c.look);
            int differ = 0, first = -1;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64 * 4; ++x) {
                    const auto* a = static_cast<std::uint8_t*>(ours->pixels) + y * ours->pitch + x;
                    const auto* b = static_cast<std::uint8_t*>(theirs->pixels) + y * theirs->pitch + x;
                    if (*a == *b) continue;
                    // Stored as a pixel index, not a byte index: byte 130 of row 2 gives 2 * 64 +
                    // 32 = 160, which the message turns back into (32, 2).
                    if (first < 0) first = y * 64 + x / 4;
                    ++differ;
                }
            EXPECT_EQ(differ, 0) << "the first at (" << first % 64 << ", " << first / 64 << ")";
        }
}

// A list of every kind of copy painted by the painter's own blending and by SDL's renderer gives the
// same picture: plain, tinted, faded, added, stretched, sliced, clipped and cut by the screen's edge,
// text in colours, and filled rectangles between them.
TEST(Blend, APainterPaintsAsSdlsRendererDoes) {
    auto ours = Painter::CreateOffscreen(200, 120);
    auto theirs = Painter::CreateOffscreen(200, 120);
    if (!ours || !theirs) GTEST_SKIP() << "no software renderer";
    auto* reference = dynamic_cast<SdlPainter*>(theirs.get());
    ASSERT_NE(reference, nullptr);
    // Own blending must already be on in a new painter. Without this check the test could compare
    // SDL with itself and still pass.
    ASSERT_TRUE(dynamic_cast<SdlPainter*>(ours.get())->ownBlending());
    reference->SetOwnBlending(false);
    // With caching off, both painters paint the whole list and no kept tiles enter the comparison.
    ours->SetCaching(false);
    theirs->SetCaching(false);
    std::mt19937 random(7);
    Surface pixels = RandomSurface(29, 17, random);
    ASSERT_TRUE(pixels);
    // The texture takes tightly packed rows of 29 * 4 = 116 bytes, so the rows are copied one by
    // one, leaving out any padding the surface's pitch adds.
    std::vector<std::uint8_t> rgba(29 * 17 * 4);
    for (int y = 0; y < 17; ++y)
        std::memcpy(rgba.data() + y * 29 * 4, static_cast<std::uint8_t*>(pixels->pixels) + y * pixels->pitch, 29 * 4);
    std::shared_ptr<const Texture2D> picture = Texture2D::Create(29, 17, std::move(rgba));
    auto lines = std::make_shared<std::vector<TextLine>>();
    lines->push_back(TextLine{"Bingo 75", 0, 0, 0});
    lines->push_back(TextLine{"x2", 4, 20, 0});

    DrawList list;
    list.width = 200;
    list.height = 120;
    list.background = {0.2f, 0.3f, 0.4f, 1};
    // The returned pointer leads into list.commands and holds only until the next command is
    // pushed, as the vector may then move. Callers change the command at once, before adding
    // another.
    auto texture = [&](float x, float y, float w, float h, Color color) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Texture;
        c.texture = picture;
        c.sx = 0, c.sy = 0, c.sw = 29, c.sh = 17;
        c.x = x, c.y = y, c.w = w, c.h = h;
        c.color = color;
        list.commands.push_back(c);
        return &list.commands.back();
    };
    texture(3, 4, 29, 17, {1, 1, 1, 1});
    texture(20.6f, 10.2f, 29, 17, {0.9f, 0.4f, 1, 1});
    texture(40, 8, 29, 17, {1, 1, 1, 0.45f});
    texture(60, 30, 29, 17, {0.3f, 1, 0.7f, 0.8f})->additive = true;
    // Stretched to a fractional size and cut by the left edge. The next one runs past the right
    // and bottom edges: 150 + 80 is 230 on a screen 200 wide, and 100 + 40 is 140 on one 120 high.
    texture(-10, 50, 131.3f, 61.7f, {1, 1, 1, 1});
    texture(150, 100, 80, 40, {1, 0.8f, 0.8f, 0.9f});
    DrawCommand* clipped = texture(90, 5, 70, 50, {1, 1, 1, 1});
    clipped->clipX = 100, clipped->clipY = 12, clipped->clipW = 33.5f, clipped->clipH = 21.25f;
    DrawCommand* sliced = texture(110, 60, 61, 37, {1, 1, 0.6f, 1});
    sliced->spriteType = DrawCommand::SpriteType::Sliced;
    sliced->borderLeft = sliced->borderRight = 6, sliced->borderTop = sliced->borderBottom = 5;
    sliced->pixelScale = 1;
    DrawCommand rect;
    rect.kind = DrawCommand::Kind::Rect;
    rect.x = 30, rect.y = 40, rect.w = 50.5f, rect.h = 20.5f;
    rect.color = {0.8f, 0.1f, 0.1f, 0.5f};
    list.commands.push_back(rect);
    for (Color color : {Color{1, 1, 1, 1}, Color{1, 0.8f, 0.2f, 0.7f}}) {
        DrawCommand text;
        text.kind = DrawCommand::Kind::Text;
        // The command holds a plain pointer, so lines has to live until both painters are done.
        text.lines = lines.get();
        text.fontSize = 17;
        text.pixelScale = 1;
        text.x = color.a == 1 ? 12.0f : 95.0f, text.y = 70;
        text.color = color;
        list.commands.push_back(text);
    }
    // Added last, so a picture is also painted after text and a rectangle, not only before them.
    texture(70, 70, 29, 17, {1, 1, 1, 1});
    ours->Paint(list);
    theirs->Paint(list);
    std::vector<std::uint8_t> a, b;
    ASSERT_TRUE(ours->ReadPixels(a));
    ASSERT_TRUE(theirs->ReadPixels(b));
    ASSERT_EQ(a.size(), b.size());
    int differ = 0, first = -1;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            if (first < 0) first = static_cast<int>(i / 4);
            ++differ;
        }
    EXPECT_EQ(differ, 0) << "the first at (" << first % 200 << ", " << first / 200 << ")";
}

}  // namespace
}  // namespace engine
