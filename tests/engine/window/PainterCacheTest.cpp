#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ui/DrawList.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"

namespace engine {
namespace {

// A caching painter paints again only the part of the screen a change touched, and the picture is
// the one a whole painting gives.
TEST(PainterCache, RepaintsOnlyWhatAChangeTouchedAndPaintsTheSamePicture) {
    auto cached = Painter::CreateOffscreen(320, 200);
    auto whole = Painter::CreateOffscreen(320, 200);
    if (!cached || !whole) GTEST_SKIP() << "no software renderer";
    whole->SetCaching(false);
    auto atlas = UIAtlas::Load("Atlases/UI");
    ASSERT_TRUE(atlas);
    const UISpriteData* ball = atlas->GetSprite("ball_b");
    ASSERT_NE(ball, nullptr);
    DrawList list;
    list.width = 320;
    list.height = 200;
    list.background = {0.1f, 0.2f, 0.3f, 1};
    auto sprite = [&](float x, float y, float w, float h, Color color) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Sprite;
        c.atlas = atlas.get();
        c.sx = ball->x, c.sy = ball->y, c.sw = ball->width, c.sh = ball->height;
        c.x = x, c.y = y, c.w = w, c.h = h;
        c.color = color;
        list.commands.push_back(c);
    };
    // A stretched backdrop over the whole screen, a clipped panel, and a small ball on top.
    sprite(-3.5f, -2.25f, 331.7f, 207.3f, {1, 1, 1, 0.6f});
    sprite(40.3f, 30.6f, 150.2f, 90.9f, {1, 0.5f, 0.5f, 0.8f});
    list.commands.back().clipX = 50, list.commands.back().clipY = 40;
    list.commands.back().clipW = 97.5f, list.commands.back().clipH = 61.25f;
    sprite(200, 120, 24, 24, {1, 1, 1, 1});
    std::uint64_t revision = 0;
    std::vector<std::uint8_t> a, b;
    auto paint = [&] {
        list.revision = ++revision;
        cached->Paint(list);
        whole->Paint(list);
        EXPECT_TRUE(cached->ReadPixels(a));
        EXPECT_TRUE(whole->ReadPixels(b));
        EXPECT_TRUE(a == b);
        return cached->paintedPixels();
    };
    const std::int64_t all = 320 * 200;
    EXPECT_EQ(paint(), all);
    // The same list again, and a list built again alike: nothing to paint.
    cached->Paint(list);
    EXPECT_EQ(cached->paintedPixels(), 0);
    EXPECT_EQ(paint(), 0);
    // The ball moves a little: the tiles it left and reached, over the stretched backdrop.
    list.commands.back().x += 5.5f;
    const std::int64_t moved = paint();
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 64 * 64 * 2);
    // A change inside the clipped panel and one cut by its clip.
    list.commands[1].color = {0.5f, 1, 0.5f, 0.8f};
    EXPECT_GT(paint(), 0);
    list.commands[1].clipW = 80;
    EXPECT_GT(paint(), 0);
    // A new background colour: everything.
    list.background = {0.3f, 0.2f, 0.1f, 1};
    EXPECT_EQ(paint(), all);
}

}  // namespace
}  // namespace engine
