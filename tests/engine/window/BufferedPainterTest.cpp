/*
 * Runs a BufferedPainter through 80 frames of random changes beside an offscreen painter that
 * paints everything each time. After each frame it compares the pixels in the renderer's target,
 * the buffer's own picture and the whole painting. It also adds up the uploaded pixels, to show
 * that correct pictures don't come from uploading the whole screen again and again.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/ui/DrawList.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"
#include "engine/window/WindowInternal.h"

namespace engine {
namespace {

// What a window shows through its buffer (only the repainted parts uploaded to its renderer, here a
// software one on a surface) is, frame after frame of changes, the picture a whole painting gives.
TEST(BufferedPainter, ShowsWhatAWholePaintingPaintsFrameAfterFrame) {
    constexpr int W = 320, H = 200;
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(screen, nullptr);
    auto whole = Painter::CreateOffscreen(W, H);
    // The software renderer draws into screen's memory, so screen must outlive it. It is made only
    // when the offscreen painter exists, which leaves a single skip path with just the surface to
    // free.
    SDL_Renderer* target = whole ? SDL_CreateSoftwareRenderer(screen) : nullptr;
    if (!target) {
        SDL_FreeSurface(screen);
        GTEST_SKIP() << "no software renderer";
    }
    whole->SetCaching(false);
    auto shown = std::make_unique<BufferedPainter>(target, true);
    EXPECT_EQ(shown->width(), W);
    EXPECT_EQ(shown->height(), H);
    auto atlas = UIAtlas::Load("Atlases/UI");
    ASSERT_TRUE(atlas);
    std::vector<const UISpriteData*> sprites;
    for (const char* name : {"ball_b", "ball_g", "panel", "coin", "button"})
        if (const UISpriteData* s = atlas->GetSprite(name)) sprites.push_back(s);
    ASSERT_GE(sprites.size(), 3u);

    DrawList list;
    list.width = W;
    list.height = H;
    list.background = {0.1f, 0.2f, 0.3f, 1};
    std::mt19937 random(75);
    // Positions range from 20 pixels before the screen to 19 past it, so commands get cut by the
    // edges or lie wholly outside. The fractions .5 and .25 keep edges off whole pixels, where a
    // repainted part could easily come out too small.
    auto place = [&](DrawCommand& c) {
        c.x = static_cast<float>(random() % (W + 40)) - 20.5f;
        c.y = static_cast<float>(random() % (H + 40)) - 20.25f;
        c.w = static_cast<float>(8 + random() % 90);
        c.h = static_cast<float>(8 + random() % 70);
    };
    for (int i = 0; i < 14; ++i) {
        const UISpriteData* s = sprites[i % sprites.size()];
        DrawCommand c;
        c.kind = DrawCommand::Kind::Sprite;
        c.atlas = atlas.get();
        c.sx = s->x, c.sy = s->y, c.sw = s->width, c.sh = s->height;
        c.color = {1, 1, 1, i % 3 == 0 ? 0.7f : 1};
        place(c);
        list.commands.push_back(c);
    }
    std::vector<TextLine> lines{{"75", 0, 0, 0}};
    DrawCommand text;
    text.kind = DrawCommand::Kind::Text;
    // The command points at lines, so changing the text later needs no change to the command
    // itself.
    text.lines = &lines;
    text.fontSize = 20;
    text.x = 150, text.y = 90;
    list.commands.push_back(text);

    // SDL writes straight into a, so it needs its full size beforehand.
    std::vector<std::uint8_t> a(static_cast<std::size_t>(W) * H * 4), b;
    std::uint64_t revision = 0;
    std::int64_t uploaded = 0, painted = 0;
    for (int frame = 0; frame < 80; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // A few changes a frame, none every fifth: a command moved, hidden or shown again, faded, or
        // the text changed.
        if (frame % 5 != 4) {
            for (int k = 0; k < 1 + frame % 3; ++k) {
                // The last command is the text, which is left out here because its words change
                // below in each changing frame. With 15 commands the index runs from 0 to 13.
                DrawCommand& c = list.commands[random() % (list.commands.size() - 1)];
                switch (random() % 3) {
                    case 0:
                        place(c);
                        break;
                    case 1:
                        // A width of 0 hides the command. It comes back 30 wide, whatever its
                        // width was before.
                        c.w = c.w > 0 ? 0 : 30;
                        break;
                    default:
                        c.color.a = c.color.a > 0.5f ? 0.4f : 1.0f;
                        break;
                }
            }
            lines[0].text = std::to_string(frame);
            // The revision goes up only when something changed. On every fifth frame it stays the
            // same, and the upload must then be 0.
            list.revision = ++revision;
        }
        shown->Paint(list);
        whole->Paint(list);
        if (frame % 5 == 4) {
            EXPECT_EQ(shown->uploadedPixels(), 0);
        }
        // Frame 0 is left out, since there is no earlier picture to build on and it would blur the
        // comparison of later frames.
        if (frame > 0) uploaded += shown->uploadedPixels(), painted += whole->paintedPixels();
        ASSERT_TRUE(whole->ReadPixels(b));
        ASSERT_EQ(SDL_RenderReadPixels(target, nullptr, SDL_PIXELFORMAT_RGBA32, a.data(), W * 4), 0);
        int differ = 0, first = -1;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                if (first < 0) first = static_cast<int>(i / 4);
                ++differ;
            }
        // Stops at the first wrong frame, because later frames build on the buffer and would only
        // repeat the error.
        ASSERT_EQ(differ, 0) << "the first at (" << first % W << ", " << first / W << ")";
        // The buffer's own picture is the one shown.
        ASSERT_TRUE(shown->ReadPixels(a));
        ASSERT_TRUE(a == b);
    }
    // A few changes are uploaded as a few parts of the screen.
    EXPECT_LT(uploaded * 2, painted);
    // The painter goes before the surface, as its renderer draws into that memory.
    shown.reset();
    SDL_FreeSurface(screen);
}

}  // namespace
}  // namespace engine
