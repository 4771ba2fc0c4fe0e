#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "UITestSupport.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UISprite.h"
#include "engine/window/Window.h"

namespace engine::testing {
namespace {

using Screenshot = UITest;

// Renders offscreen with the software renderer (no display) and checks the picture.
TEST_F(Screenshot, AScreenRendersOffscreenToAPng) {
    world.Device().screenWidth = 320;
    world.Device().screenHeight = 180;
    root->GetComponent<UIRoot>()->manualHeight = 360;  // two units per pixel
    auto painter = Painter::CreateOffscreen(320, 180);
    ASSERT_TRUE(painter);
    UISprite* bg = Sprite("Bg", nullptr, {}, 10, 10, 0);
    bg->SetColor({0, 0, 1, 1});
    bg->SetAnchor(root);
    bg->ResetAndUpdateAnchors();
    UISprite* red = Sprite("Red", nullptr, {-160, 0, 0}, 100, 100, 1);
    red->SetColor({1, 0, 0, 1});
    UISprite* ball = Sprite("Ball", nullptr, {160, 0, 0}, 96, 96, 2);
    ball->SetAtlas(UIAtlas::Load("Atlases/UI"));
    ball->SetSpriteName("ball_g");
    ball->SetColor({1, 1, 1, 1});
    // Clipped away: a panel whose region lies left of the green one.
    UIPanel* clip = Panel("Clip", 3);
    clip->SetClipping(UIPanel::Clipping::SoftClip);
    clip->SetBaseClipRegion({-300, 0, 20, 20});
    Sprite("Hidden", &clip->gameObject(), {160, 0, 0}, 100, 100, 0)->SetColor({1, 1, 0, 1});
    Frame();
    painter->Paint(UISystem::Get().BuildDrawList());
    std::uint8_t px[4];
    ASSERT_TRUE(painter->ReadPixel(80, 90, px));  // the red square (x -160 units is pixel 80)
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
    ASSERT_TRUE(painter->ReadPixel(10, 10, px));  // the background
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[0], 0);
    ASSERT_TRUE(painter->ReadPixel(240, 90 - 20, px));  // the green ball's ring, not the yellow square
    EXPECT_GT(px[1], 100);
    EXPECT_LT(px[0], 100);
    auto file = std::filesystem::temp_directory_path() /
                ("bingo-screenshot-test-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(painter->SavePng(file.string()));
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    int w = 0, h = 0;
    ASSERT_TRUE(Texture2D::ReadPngSize(head, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    std::filesystem::remove(file);
}

// Text lands on whole pixels: a position between pixels draws as the nearest whole one.
TEST_F(Screenshot, TextIsSnappedToWholePixels) {
    const std::vector<TextLine> lines{{"Bingo 75", 0, 0, 0}};
    auto paint = [&](float x, float y) {
        auto painter = Painter::CreateOffscreen(120, 40);
        DrawList list;
        list.width = 120;
        list.height = 40;
        DrawCommand text;
        text.kind = DrawCommand::Kind::Text;
        text.x = x;
        text.y = y;
        text.lines = &lines;
        text.fontSize = 18;
        list.commands.push_back(text);
        painter->Paint(list);
        std::vector<std::uint8_t> pixels;
        for (int py = 0; py < 40; ++py)
            for (int px = 0; px < 120; ++px) {
                std::uint8_t rgba[4];
                painter->ReadPixel(px, py, rgba);
                pixels.insert(pixels.end(), rgba, rgba + 4);
            }
        return pixels;
    };
    const auto whole = paint(11, 9);
    int lit = 0;
    for (std::size_t i = 0; i < whole.size(); i += 4) lit += whole[i] > 128;
    ASSERT_GT(lit, 20);  // the text was drawn
    EXPECT_TRUE(paint(10.6f, 8.7f) == whole);
    EXPECT_TRUE(paint(11.4f, 9.3f) == whole);
}

// A sliced sprite drawn between pixels and scaled has no gaps between its nine parts: nothing of
// what lies below shows through it along its middle row and column.
TEST_F(Screenshot, ASlicedSpriteBetweenPixelsDrawsWithoutSeams) {
    auto atlas = UIAtlas::Load("Atlases/UI");
    ASSERT_TRUE(atlas);
    const UISpriteData* panel = atlas->GetSprite("panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->hasBorder());
    for (float scale : {0.9f, 0.612f, 1.06f}) {
        SCOPED_TRACE(scale);
        auto painter = Painter::CreateOffscreen(200, 120);
        ASSERT_TRUE(painter);
        DrawList list;
        list.width = 200;
        list.height = 120;
        list.background = {1, 0, 0, 1};
        DrawCommand c;
        c.kind = DrawCommand::Kind::Sprite;
        c.spriteType = DrawCommand::SpriteType::Sliced;
        c.atlas = atlas.get();
        c.sx = panel->x;
        c.sy = panel->y;
        c.sw = panel->width;
        c.sh = panel->height;
        c.borderLeft = panel->borderLeft;
        c.borderRight = panel->borderRight;
        c.borderTop = panel->borderTop;
        c.borderBottom = panel->borderBottom;
        c.pixelScale = scale;
        c.x = 10.37f;
        c.y = 8.61f;
        c.w = 171.3f;
        c.h = 97.45f;
        c.color = {1, 1, 1, 1};
        list.commands.push_back(c);
        painter->Paint(list);
        std::uint8_t px[4];
        const int middleY = 8 + 49, middleX = 10 + 86;
        for (int x = 14; x < 178; ++x) {
            ASSERT_TRUE(painter->ReadPixel(x, middleY, px));
            EXPECT_FALSE(px[0] == 255 && px[1] == 0 && px[2] == 0) << "a gap at x " << x;
        }
        for (int y = 12; y < 102; ++y) {
            ASSERT_TRUE(painter->ReadPixel(middleX, y, px));
            EXPECT_FALSE(px[0] == 255 && px[1] == 0 && px[2] == 0) << "a gap at y " << y;
        }
    }
}

// A bar's fill cut short keeps the rounded end of its bordered picture: its pixels are those of the
// whole sliced bar up to the amount, and nothing lies beyond it.
TEST_F(Screenshot, AShortFillOfABorderedPictureKeepsItsRoundedEnd) {
    world.Device().screenWidth = 320;
    world.Device().screenHeight = 180;
    root->GetComponent<UIRoot>()->manualHeight = 180;
    auto painter = Painter::CreateOffscreen(320, 180);
    ASSERT_TRUE(painter);
    auto bar = [&](const char* name, float y, UISprite::Type type, float amount) {
        UISprite* s = Sprite(name, nullptr, {0, y, 0}, 200, 22, 1);
        s->SetAtlas(UIAtlas::Load("Atlases/UI"));
        s->SetSpriteName("button");
        s->SetColor({0.2f, 0.8f, 0.4f, 1});
        s->SetType(type);
        s->SetFillDirection(UISprite::FillDirection::Horizontal);
        s->SetFillAmount(amount);
        return s;
    };
    bar("Whole", 40, UISprite::Type::Sliced, 1);
    bar("Short", -40, UISprite::Type::Filled, 0.15f);
    Frame();
    painter->Paint(UISystem::Get().BuildDrawList());
    // Rows through the two bars: y 40 is pixel row 50, y -40 row 130; the bars start at pixel 60.
    for (int dy : {-10, -6, 0, 6, 10})
        for (int x = 60; x < 60 + 28; ++x) {
            std::uint8_t whole[4], cut[4];
            ASSERT_TRUE(painter->ReadPixel(x, 50 + dy, whole));
            ASSERT_TRUE(painter->ReadPixel(x, 130 + dy, cut));
            EXPECT_EQ(std::vector<int>(whole, whole + 4), std::vector<int>(cut, cut + 4)) << x << ", " << dy;
        }
    std::uint8_t beyond[4], back[4];
    ASSERT_TRUE(painter->ReadPixel(60 + 40, 130, beyond));
    ASSERT_TRUE(painter->ReadPixel(5, 5, back));
    EXPECT_EQ(std::vector<int>(beyond, beyond + 4), std::vector<int>(back, back + 4));
}

// An outline is a ring of copies around the text, in the eight directions, under the text itself.
TEST_F(Screenshot, AnOutlineIsARingOfCopiesUnderTheText) {
    world.Device().screenWidth = 320;
    world.Device().screenHeight = 180;
    root->GetComponent<UIRoot>()->manualHeight = 180;
    GameObject* o = GameObject::Create("Label", root);
    auto* label = o->AddComponent<UILabel>();
    label->SetText("48");
    label->SetFontSize(26);
    label->effectStyle = UILabel::Effect::Outline;
    label->effectColor = {0, 0, 0, 1};
    label->effectDistance = {2, 2};
    Frame();
    DrawList list = UISystem::Get().BuildDrawList();
    ASSERT_EQ(list.commands.size(), 9u);
    const DrawCommand& text = list.commands.back();
    std::set<std::pair<int, int>> around;
    for (std::size_t i = 0; i + 1 < list.commands.size(); ++i)
        around.insert({static_cast<int>(std::lround(list.commands[i].x - text.x)),
                       static_cast<int>(std::lround(list.commands[i].y - text.y))});
    EXPECT_EQ(around, (std::set<std::pair<int, int>>{{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}}));
}

}  // namespace
}  // namespace engine::testing
